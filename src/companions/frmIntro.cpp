/*
 * Shows the intro picture in a borderless window. At first start, a six-second timer shows the
 * game window, then hides and unloads this one. Shown again later, it stays until hidden or
 * closed.
 */
#include "frmIntro.h"

#include "assets/pictures.h"

namespace velmora {

frmIntro::frmIntro(forms::FormRegistry &registry, forms::Services &services, forms::Form &game)
    : forms::Form(registry, services), Mainfrm(game)
{
}

void frmIntro::build()
{
    setCaption(QStringLiteral("Intro"));
    setBorderless();
    setClientSize(7515, 6000);
    setLayoutPosition(1275, 1185);
    setBackColor(forms::colors::Black);
    setForeColor(forms::colors::White);

    Timer2 = new forms::Timer(*svc.timers, window(), 6000, true);
    Timer2->Timer_Event = [this] { Timer2_Timer(); };

    Image1 = new forms::Image(client(), pictures::intro(), false);
    Image1->Move(0, 0, 7500, 6000);
    Image1->Click = [this] { Image1_Click(); };
}

void frmIntro::Form_Load()
{
    centre(CentreOrder::LeftFirst);
    // An already visible game window means a later showing, so the timer is switched off and no
    // hand-over happens.
    if (Mainfrm.Visible())
        Timer2->setEnabled(false);
}

// The hand-over: the game window appears before the intro goes, so the screen is never empty.
void frmIntro::Timer2_Timer()
{
    Mainfrm.Show();
    Hide();
    Unload();
}

void frmIntro::closeRequested()
{
    // A running timer means the hand-over has not come yet, so it happens now.
    if (Timer2->Enabled())
        Timer2_Timer();
    else
        Unload();
}

void frmIntro::Image1_Click()
{
    // A click hides the window only once the game window is showing.
    if (Mainfrm.Visible())
        Hide();
}

} // namespace velmora
