#pragma once
// The real platform services on Qt.

#include "services.h"

#include <memory>
#include <random>

class QMessageBox;
class QWidget;

namespace forms {

class QtTimerEngine : public TimerEngine {
public:
    std::unique_ptr<TimerDriver> create(std::function<void()> onFire) override;
};

class QtMessageBox : public MessageBoxService {
public:
    void msgBox(const QString &prompt, int style, const QString &title) override;
};

class QtBeep : public BeepService {
public:
    void beep() override;
};

class ClockRandom : public RandomService {
public:
    ClockRandom();
    void randomize() override;
    double rnd() override;

private:
    std::mt19937_64 m_gen;
};

class QtScreen : public ScreenService {
public:
    double widthTwips() override;
    double heightTwips() override;
};

// Pressing and releasing Alt moves into the menu bar, its first title lit, where a menu's access
// key opens it, as in the toolkit the windows were laid out for (on this platform's default style
// it does not).
void installMenuAltNavigation();

// The box that msgBox() runs: an exclamation (48) or information (64) icon drawn for the screen's
// pixel ratio, and an OK button with the other buttons' classic face and no icon.
std::unique_ptr<QMessageBox> messageBox(const QString &prompt, int style, const QString &title,
                                        QWidget *parent);

// Turns the carriage returns that separate prompt lines into line breaks for display.
QString promptForDisplay(const QString &prompt);

} // namespace forms
