/*
 * Runs test timers on a virtual time line: drivers join their clock's list when made and leave it
 * when destroyed, and advance() fires whichever armed one falls due first, again and again, until
 * none is due by the target.
 */
#include "virtualclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace testing {

class VirtualDriver : public forms::TimerDriver {
public:
    VirtualDriver(VirtualClock &clock, std::function<void()> fire) : m_clock(&clock), m_fire(std::move(fire))
    {
        clock.m_drivers.push_back(this);
    }
    ~VirtualDriver() override
    {
        if (m_clock) {
            auto &v = m_clock->m_drivers;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    }
    void start(int intervalMs) override
    {
        armed = true;
        interval = intervalMs;
        due = m_clock->m_now + intervalMs;
        // Drivers due at the same moment fire in the order of these numbers, which start and each
        // firing renew.
        seq = ++m_clock->m_seq;
    }
    void stop() override { armed = false; }

    VirtualClock *m_clock;
    std::function<void()> m_fire;
    bool armed = false;
    int interval = 0;
    qint64 due = 0;
    quint64 seq = 0;
};

VirtualClock::~VirtualClock()
{
    // Drivers that outlive the clock then skip removing themselves from it.
    for (VirtualDriver *d : m_drivers)
        d->m_clock = nullptr;
}

std::unique_ptr<forms::TimerDriver> VirtualClock::create(std::function<void()> onFire)
{
    return std::make_unique<VirtualDriver>(*this, std::move(onFire));
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        VirtualDriver *next = nullptr;
        for (VirtualDriver *d : m_drivers)
            if (d->armed && d->due <= target && (!next || d->due < next->due || (d->due == next->due && d->seq < next->seq)))
                next = d;
        if (!next)
            break;
        m_now = next->due;
        // At least 1 ms on, because a zero interval would stay due at the same moment and fire
        // without end; with 75 ms, a driver started at 0 fires at 75 and 150 in advance(150).
        next->due += std::max(1, next->interval);
        next->seq = ++m_seq;
        next->m_fire();
        flushDeferredDeletes();
    }
    m_now = target;
}

int VirtualClock::armedCount() const
{
    return int(std::count_if(m_drivers.begin(), m_drivers.end(), [](VirtualDriver *d) { return d->armed; }));
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testing
