#pragma once
// The platform services the windows use, behind small interfaces so that tests can run
// the real windows on a virtual clock with scripted randomness and recorded sounds.

#include <QString>
#include <functional>
#include <memory>

namespace forms {

// One interval timer's connection to a clock. start() (re)arms it: the first event comes one
// interval later, then one per interval until stop().
class TimerDriver {
public:
    virtual ~TimerDriver() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
};

class TimerEngine {
public:
    virtual ~TimerEngine() = default;
    virtual std::unique_ptr<TimerDriver> create(std::function<void()> onFire) = 0;
};

// Message box styles used by the windows.
enum MsgBoxStyle : int { vbExclamation = 48, vbInformation = 64 };

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Modal; prompt lines are separated by a carriage return alone. Returns when OK is pressed.
    virtual void msgBox(const QString &prompt, int style, const QString &title) = 0;
};

class BeepService {
public:
    virtual ~BeepService() = default;
    virtual void beep() = 0;
};

class SoundService {
public:
    virtual ~SoundService() = default;
    // Starts playing the named wave file and returns at once. Never plays a default sound;
    // plays nothing, silently, when the file is missing or unplayable.
    virtual void playSound(const QString &fileName) = 0;
};

class RandomService {
public:
    virtual ~RandomService() = default;
    virtual void randomize() = 0; // reseed from the clock
    virtual double rnd() = 0;     // 0 <= r < 1
};

class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual double widthTwips() = 0;
    virtual double heightTwips() = 0;
};

struct Services {
    TimerEngine *timers = nullptr;
    MessageBoxService *msgbox = nullptr;
    BeepService *beep = nullptr;
    SoundService *sound = nullptr;
    RandomService *random = nullptr;
    ScreenService *screen = nullptr;
};

} // namespace forms
