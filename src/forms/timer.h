#pragma once
// An interval timer owned by one window: an interval and an on/off flag. While on it raises its
// event once per interval, the first one interval after it was switched on. It is a child of its
// window, so it ends with the window.

#include "services.h"

#include <QObject>
#include <functional>
#include <memory>

namespace forms {

class Timer : public QObject {
public:
    Timer(TimerEngine &engine, QObject *window, int intervalMs, bool enabled);
    ~Timer() override;

    bool Enabled() const { return m_enabled; }
    // Switching on a timer that is already on leaves its running interval alone.
    void setEnabled(bool on);
    int Interval() const { return m_interval; }

    std::function<void()> Timer_Event;

private:
    void fire();

    std::unique_ptr<TimerDriver> m_driver;
    int m_interval;
    bool m_enabled = false;
};

} // namespace forms
