#pragma once
// Recording stand-ins for the platform services, and a harness that runs the whole program
// on them: the real windows, a virtual clock, scripted randomness.

#include "app/program.h"
#include "forms/services.h"
#include "virtualclock.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace testing {

struct MsgBoxCall {
    QString prompt;
    int style;
    QString title;
};

class RecordingMsgBox : public forms::MessageBoxService {
public:
    void msgBox(const QString &prompt, int style, const QString &title) override
    {
        calls.append({prompt, style, title});
        if (onShow)
            onShow(calls.last());
    }
    QList<MsgBoxCall> calls;
    std::function<void(const MsgBoxCall &)> onShow;
};

// Records the virtual time of every beep or sound.
class RecordingBeep : public forms::BeepService {
public:
    explicit RecordingBeep(const VirtualClock &clock) : m_clock(clock) {}
    void beep() override { times.append(m_clock.now()); }
    QList<qint64> times;

private:
    const VirtualClock &m_clock;
};

class RecordingSound : public forms::SoundService {
public:
    explicit RecordingSound(const VirtualClock &clock) : m_clock(clock) {}
    void playSound(const QString &name) override
    {
        names.append(name);
        times.append(m_clock.now());
    }
    QStringList names;
    QList<qint64> times;

private:
    const VirtualClock &m_clock;
};

// Gives scripted numbers first, then numbers from a fixed-seed generator.
class ScriptedRandom : public forms::RandomService {
public:
    void randomize() override { ++reseeds; }
    double rnd() override;
    std::deque<double> script;
    int reseeds = 0;
    int draws = 0;

private:
    quint64 m_state = 0x9E3779B97F4A7C15ull;
};

class FixedScreen : public forms::ScreenService {
public:
    double widthTwips() override { return width; }
    double heightTwips() override { return height; }
    double width = 1280 * 15.0;
    double height = 1024 * 15.0;
};

// The whole program on fake services. start() runs the start-up routine without an event loop.
class Harness {
public:
    Harness();
    ~Harness();

    void start();
    void advance(qint64 ms) { clock.advance(ms); }
    // Start-up plus the six-second hand-over: the game window on screen, the intro gone.
    void startAndHandOver();

    VirtualClock clock;
    RecordingMsgBox msgbox;
    RecordingBeep beep{clock};
    RecordingSound sound{clock};
    ScriptedRandom random;
    FixedScreen screen;
    forms::Services services{&clock, &msgbox, &beep, &sound, &random, &screen};
    std::unique_ptr<velmora::Program> program;

    velmora::Program &p() { return *program; }
};

} // namespace testing
