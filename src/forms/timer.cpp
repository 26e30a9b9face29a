/*
 * The timer arms or stops its driver only when the on/off flag actually changes. Events that
 * arrive while it is off, or while it has no handler, are dropped.
 */
#include "timer.h"

namespace forms {

Timer::Timer(TimerEngine &engine, QObject *window, int intervalMs, bool enabled)
    : QObject(window), m_driver(engine.create([this] { fire(); })), m_interval(intervalMs)
{
    setEnabled(enabled);
}

Timer::~Timer() = default;

void Timer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on)
        m_driver->start(m_interval);
    else
        m_driver->stop();
}

void Timer::fire()
{
    if (m_enabled && Timer_Event)
        Timer_Event();
}

} // namespace forms
