#include "frmAbout.h"

#include "assets/pictures.h"

namespace velmora {

using forms::CommandButton;
using forms::Frame;
using forms::Image;
using forms::Label;
using forms::Timer;
namespace colors = forms::colors;

frmAbout::frmAbout(forms::FormRegistry &registry, forms::Services &services, forms::Form &game)
    : forms::Form(registry, services), Mainfrm(game)
{
}

void frmAbout::build()
{
    setCaption(QStringLiteral("Form1"));
    setBorderless();
    setClientSize(6690, 6075);
    setLayoutPosition(1365, 465);
    setBackColor(colors::Black);
    setForeColor(colors::White);

    // Created bottom of the stack first: a later sibling lies above an earlier one.
    QWidget *c = client();
    Command1 = new CommandButton(c, QStringLiteral("&Close"));
    Command1->Move(5400, 5520, 1215, 495);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    Frame1 = new Frame(c, QString(), colors::LightGrey);
    Frame1->Move(-30, 1200, 6750, 1440);
    lblTitle = new Label(Frame1, colors::LightGrey, Label::Border::None, Qt::AlignHCenter);
    lblTitle->Move(1260, 165, 4290, 315);
    lblTitle->setForeColor(colors::Black);
    lblTitle->setFont(forms::layoutFont(QStringLiteral("System"), 9.75, true));
    lblTitle->setCaption(QStringLiteral("\"Velmora\"         Version 2.0"));

    heart2 = new Image(c, pictures::heartWingsLowered(), true);
    heart2->Move(5520, 0, 1170, 1185);
    heart2->setVisibleFlag(false);
    heart1 = new Image(c, pictures::heartWingsRaised(), true);
    heart1->Move(5520, 0, 1170, 1185);
    heart1->setVisibleFlag(false);
    Main = new Image(c, pictures::heartWingsRaised(), true);
    Main->Move(-1110, -30, 1170, 1185);

    Timer1 = new Timer(*svc.timers, window(), 75, true);
    Timer1->Timer_Event = [this] { Timer1_Timer(); };

    m_loadToggle = false;
    m_tickToggle = false;
}

void frmAbout::Form_Load()
{
    centre(CentreOrder::LeftFirst);
    heartStep(m_loadToggle);
}

// One step of the flight: 60 twips to the right, the other wing position.
void frmAbout::heartStep(bool &toggle)
{
    Main->setLeft(Main->Left() + 60);
    if (toggle)
        Main->setPicture(heart1->Picture());
    else
        Main->setPicture(heart2->Picture());
    toggle = !toggle;
}

void frmAbout::Timer1_Timer()
{
    heartStep(m_tickToggle);
    // Out at the right edge: back to the start, so the heart is never drawn at 6570.
    if (Main->Left() == 6570)
        Main->setLeft(-1110);
}

// Close: unload first, then the game window comes back.
void frmAbout::Command1_Click()
{
    Unload();
    Mainfrm.Show();
}

void frmAbout::closeRequested()
{
    Command1_Click();
}

} // namespace velmora
