#pragma once
// A test clock for the windows' interval timers: time moves only when a test advances it, and
// every timer that falls due meanwhile fires in order, handlers included.

#include "forms/services.h"

#include <QtGlobal>
#include <vector>

namespace testing {

class VirtualClock : public forms::TimerEngine {
public:
    ~VirtualClock() override;
    std::unique_ptr<forms::TimerDriver> create(std::function<void()> onFire) override;

    qint64 now() const { return m_now; }
    void advance(qint64 ms);
    void advanceTo(qint64 t) { advance(t - m_now); }
    int armedCount() const;

private:
    friend class VirtualDriver;
    struct Entry;
    std::vector<class VirtualDriver *> m_drivers;
    qint64 m_now = 0;
    quint64 m_seq = 0;
};

// Runs the destruction of windows unloaded meanwhile, as the event loop would.
void flushDeferredDeletes();

} // namespace testing
