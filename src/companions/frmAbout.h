#pragma once
// The About window: the program's name and version on a grey band under a winged heart that
// flies across the top, flapping its wings. Close goes back to the game window.

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/timer.h"

#include <QPointer>

namespace velmora {

class frmAbout : public forms::Form {
public:
    frmAbout(forms::FormRegistry &registry, forms::Services &services, forms::Form &game);

    // Controls, named as in the layout; they exist while the window is loaded.
    QPointer<forms::Image> Main, heart1, heart2;
    QPointer<forms::Frame> Frame1;
    QPointer<forms::Label> lblTitle;
    QPointer<forms::CommandButton> Command1;
    QPointer<forms::Timer> Timer1;

    void Command1_Click(); // Close
    void Timer1_Timer();

protected:
    void build() override;
    void Form_Load() override;
    // The window has no border and no task-bar button: a close from outside must not leave
    // the game window hidden with no way back, so it does what Close does.
    void closeRequested() override;

private:
    void heartStep(bool &toggle);

    // The game window: the only other window this one shows or reads.
    forms::Form &Mainfrm;
    // Each handler flips its own; both start false at every load, so every opening looks
    // like the first.
    bool m_loadToggle = false;
    bool m_tickToggle = false;
};

} // namespace velmora
