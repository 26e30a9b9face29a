#pragma once
// The intro window: the intro picture that opens the program and hands over to the game
// window after six seconds; Help > Info shows it again, without the hand-over.

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/timer.h"

#include <QPointer>

namespace velmora {

class frmIntro : public forms::Form {
public:
    frmIntro(forms::FormRegistry &registry, forms::Services &services, forms::Form &game);

    QPointer<forms::Timer> Timer2;
    QPointer<forms::Image> Image1;

    void Timer2_Timer();
    void Image1_Click();

protected:
    void build() override;
    void Form_Load() override;
    // The window has no border: a close from outside before the hand-over must not leave the
    // game window loaded and hidden with nothing on screen, so the hand-over comes at once.
    void closeRequested() override;

private:
    // The game window: the only other window this one shows or reads.
    forms::Form &Mainfrm;
};

} // namespace velmora
