/*
 * Builds the Suggestion Cards window: a clickable card pile, a card face under three hidden text
 * panels, Shuffle Cards and Back buttons, and a Help menu. SugNum is the state shared by the
 * handlers. Image1_Click shows the card face and the panel SugNum names, then moves SugNum on.
 * Command2_Click hides everything and sets SugNum at random. Form_Load sets it back to 1 at every
 * load. Leaving by Back or by any unload shows the game window again.
 */
#include "frmSug.h"

#include "assets/pictures.h"

#include <QMenuBar>

namespace velmora {

using forms::CommandButton;
using forms::Image;
using forms::Label;
namespace colors = forms::colors;

namespace {

// The three panel texts. Each "\n\n" leaves a blank line between items, because the labels wrap
// plain text.
const QString kSuggestion1 = QStringLiteral(
    "Little things, every day:\n\n"
    "Leave a love note where your partner will find it: in a pocket, on the mirror, "
    "inside a book.\n\n"
    "Send a message in the middle of the day, just to say \"I'm thinking of you.\"\n\n"
    "Kiss hello and goodbye, every time.\n\n"
    "Hold hands when you walk together.\n\n"
    "Say \"thank you\" for the little things.");

const QString kSuggestion2 = QStringLiteral(
    "Keep one evening a week just for the two of you.\n\n"
    "A picnic on the living-room floor counts!\n\n"
    "Take turns planning a surprise.");

const QString kSuggestion3 = QStringLiteral(
    "Put the phones away at dinner and really talk.\n\n"
    "Before you fall asleep, tell your partner one thing you loved about them today.\n\n"
    "Laugh together, often.");

// One suggestion panel: grey card, red text, hidden until the pile is clicked.
Label *newPanel(QWidget *parent, float left, float top, float width, float height, const QString &text)
{
    // Parented to the client area after the card face, so each panel lies above it. The panel
    // starts hidden, and only the pile's clicks show it.
    auto *panel = new Label(parent, colors::LightGrey, Label::Border::None, Qt::AlignLeft);
    panel->Move(left, top, width, height);
    panel->setForeColor(colors::Red);
    panel->setCaption(text);
    panel->setVisibleFlag(false);
    return panel;
}

} // namespace

frmSug::frmSug(forms::FormRegistry &registry, forms::Services &services, forms::Form &game)
    : forms::Form(registry, services), Mainfrm(game)
{
}

void frmSug::build()
{
    setCaption(QStringLiteral("Suggestion Cards"));
    setClientSize(9285, 5865);
    setLayoutPosition(165, 795);
    setBackColor(colors::Black);
    setIcon(pictures::heartIcon());

    QMenuBar *bar = createMenuBar();
    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuInstruct = mnuHelp->addAction(QStringLiteral("&Instructions"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));
    connect(mnuInstruct, &QAction::triggered, this, [this] { mnuInstruct_Click(); });
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });

    // Created bottom of the stack first: a later sibling lies above an earlier one.
    QWidget *c = client();
    // Created first, so the card face lies under the three panels placed on it.
    Image2 = new Image(c, pictures::cardFace(), false);
    Image2->Move(4755, -30, 3855, 5505);
    Image2->setVisibleFlag(false);

    // Label1 keeps its inherited font. Label3 starts higher (855) and runs taller (3930) than the
    // other two.
    Label1 = newPanel(c, 5265, 1065, 2775, 3645, kSuggestion1);
    Label2 = newPanel(c, 5265, 1065, 2775, 3405, kSuggestion2);
    Label2->setFont(forms::layoutFont(QStringLiteral("MS Sans Serif"), 12, true));
    Label3 = newPanel(c, 5265, 855, 2775, 3930, kSuggestion3);
    Label3->setFont(forms::layoutFont(QStringLiteral("MS Sans Serif"), 13.5, false));

    Image1 = new Image(c, pictures::suggestionPile(), false);
    Image1->Move(900, 300, 3150, 4800);
    Image1->Click = [this] { Image1_Click(); };

    // Created in tab order, Shuffle Cards first; then raised to lie on top, as the layout stacks it.
    // (QWidget::setTabOrder cannot put the window's last tab stop in front of the one before it.)
    Command2 = new CommandButton(c, QStringLiteral("&Shuffle Cards"));
    Command2->Move(150, 5265, 1215, 495);
    Command1 = new CommandButton(c, QStringLiteral("&Back"));
    Command1->Move(7965, 5265, 1215, 495);
    Command2->raise();
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // Form_Load runs right after build and sets SugNum to 1. Even a 0 left here would fall to the
    // default case and show panel 1.
    SugNum = 0;
}

void frmSug::Form_Load()
{
    // Set at every load, so each opening starts the cycle at the first panel.
    SugNum = 1;
    centre(CentreOrder::LeftFirst);
}

void frmSug::Form_Unload(int &Cancel)
{
    // The cancel flag is not used. Every unload, by Back or otherwise, brings the game window
    // back.
    Q_UNUSED(Cancel);
    Mainfrm.Show();
}

void frmSug::Command1_Click()
{
    Unload();
    Mainfrm.Show();
}

// Shuffle Cards: the cards go back on the pile, and chance picks the panel that comes up first.
// Any of 1, 2 or 3 suits the paging below, since every panel is hidden now.
void frmSug::Command2_Click()
{
    Image2->setVisibleFlag(false);
    Label1->setVisibleFlag(false);
    Label2->setVisibleFlag(false);
    Label3->setVisibleFlag(false);
    svc.random->randomize();
    // The random value is scaled and then truncated. For example, 0.7 gives 0.7 * 3 + 1 = 3.1,
    // which truncates to 3.
    SugNum = qint16(int(svc.random->rnd() * 3 + 1));
}

// The card pile: the card face with the next panel, 1 -> 2 -> 3 -> 1.
void frmSug::Image1_Click()
{
    // Hiding the third panel here covers the wrap from 3 back to 1, because the default branch
    // hides nothing else.
    if (Label3->Visible())
        Label3->setVisibleFlag(false);
    Image2->setVisibleFlag(true);
    switch (SugNum) {
    case 2:
        Label1->setVisibleFlag(false);
        Label2->setVisibleFlag(true);
        SugNum = 3;
        break;
    case 3:
        Label2->setVisibleFlag(false);
        Label3->setVisibleFlag(true);
        // 4 marks that panel 3 has just been shown. The check below turns it into 1, so the next
        // click shows panel 1.
        SugNum = 4;
        break;
    // Takes 1 and any other value, such as the 0 set in build.
    default:
        Label1->setVisibleFlag(true);
        SugNum = 2;
        break;
    }
    if (SugNum == 4)
        SugNum = 1;
}

void frmSug::mnuInstruct_Click()
{
    // QChar(13), a carriage return, separates the two paragraphs of the message.
    svc.msgbox->msgBox(QStringLiteral("\"Suggestion Cards\" are included as an aid in keeping the \"spark\" glowing daily!")
                           + QChar(13)
                           + QStringLiteral("Click the \"Shuffle Cards\" button, then click on the card pile to view the card.  "
                                            "Continue clicking on the card pile to view more cards. When you have finished "
                                            "viewing the cards, click on the \"Back\" button to return you to the main screen."),
                       forms::vbInformation, QStringLiteral("Suggestion Card Instructions"));
}

void frmSug::mnuAbout_Click()
{
    // Two carriage returns leave a blank line between the title line and the text.
    svc.msgbox->msgBox(QStringLiteral("\"Velmora\" Version 2.0") + QChar(13) + QChar(13)
                           + QStringLiteral("Small ideas for keeping love close, every day.") + QChar(13)
                           + QStringLiteral("Made with care for couples everywhere."),
                       forms::vbInformation, QStringLiteral("About \"Velmora\""));
}

} // namespace velmora
