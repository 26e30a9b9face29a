/*
 * The game window and its rules. build makes the menu, the controls and three timers, and installs
 * an application-wide key filter. Shuffle Cards (Command1_Click) fills d[1..10] with the card
 * numbers 1 to 10 in a random order. Each click on the pile (Image1_Click) shows the text of the
 * next position, with num as the cursor. Cards 6, 7 and 10 bring up the timer panel. Start Timer
 * counts down with Timer1, then Timer2 and Timer3 flash the panel red once. Every exit path
 * unloads the companion windows through their pointers.
 */
#include "Mainfrm.h"

#include "assets/pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace velmora {

using forms::CommandButton;
using forms::Frame;
using forms::Image;
using forms::Label;
using forms::Timer;
namespace colors = forms::colors;

namespace {

// Index 0 is left empty so a card number from d indexes its text directly.
const QString kCardTexts[11] = {
    QString(),
    QStringLiteral("Sit facing one another. Hold hands. Tell your partner five things that you most admire about him/her."),
    QStringLiteral("Sit facing one another. Hold hands. Tell your partner what you think is his/her sexiest feature."),
    QStringLiteral("(This involves both partners). Sit facing one another. Place your hand over your partner's heart. Close your eyes, and breathe slowly, until your breathing matches that of your partner. Remove your hands, and open your eyes (keep your eyes focused on your partner). Continue breathing in unison for a few minutes longer."),
    QStringLiteral("Starting at the forehead, and working down, gently kiss your partner, until he/she tells you to stop."),
    QStringLiteral("Sit facing one another. Tell your partner what the sexiest thing was that he/she did for you."),
    QStringLiteral("Stand facing one another. Using only your finger tips, gently move your fingers over your partner's body, lingering at your partners most pleasurable area(s). (Do this for at least 3 minutes)."),
    QStringLiteral("Gently kiss your partner's lips for 30 seconds."),
    QStringLiteral("Stand. Hold one another. Say to each other, \"I love you\" several times."),
    QStringLiteral("While kissing your partner's ear, whisper what he/she does that turns you on the most."),
    QStringLiteral("Stand. Hold one another. Close your eyes and slowly move to the rhythm of your partner. (Do this for at least 3 minutes)."),
};

// Shown at the top of the card when the deck is done. The label below covers all but its top
// 34 px, so the heading stays on one line with room to spare beneath it.
const QString kClosingText = QStringLiteral("You've shared every card!");

// Shown by lblEndGame only once num has reached 11.
const QString kEndOfDeckText = QStringLiteral(
    "Thank you for giving this time to each other.\n\n"
    "May the closeness you shared tonight stay with you long after the cards are put away.\n\n"
    "To play again, click the \"Shuffle Cards\" button.");

const QString kSystemFont = QStringLiteral("System");

} // namespace

Mainfrm::Mainfrm(forms::FormRegistry &registry, forms::Services &services) : forms::Form(registry, services) {}

// Must run before any menu or exit handler, since those dereference the four pointers unchecked.
void Mainfrm::setCompanions(forms::Form &intro, forms::Form &about, forms::Form &instr, forms::Form &sug)
{
    frmIntro = &intro;
    frmAbout = &about;
    frmInstr = &instr;
    frmSug = &sug;
}

void Mainfrm::build()
{
    setCaption(QStringLiteral("Velmora Version 2.0"));
    setClientSize(9285, 5865);
    setLayoutPosition(165, 795);
    setBackColor(colors::Black);
    setForeColor(colors::Red);
    setIcon(pictures::heartIcon());

    QMenuBar *bar = createMenuBar();
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuSuggest = bar->addAction(QStringLiteral("&Suggestion Cards"));
    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuinfo = mnuHelp->addAction(QStringLiteral("In&fo"));
    mnuInstruct = mnuHelp->addAction(QStringLiteral("&Instructions"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));
    connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
    connect(mnuSuggest, &QAction::triggered, this, [this] { mnuSuggest_Click(); });
    connect(mnuinfo, &QAction::triggered, this, [this] { mnuinfo_Click(); });
    connect(mnuInstruct, &QAction::triggered, this, [this] { mnuInstruct_Click(); });
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });

    // Created bottom of the stack first: a later sibling lies above an earlier one.
    QWidget *c = client();
    // The card pile; its clicks drive the deal.
    Image1 = new Image(c, pictures::cardPile(), false);
    Image1->Move(900, 300, 3150, 4800);
    Image1->Click = [this] { Image1_Click(); };

    Image2 = new Image(c, pictures::cardFace(), false);
    // The card face stays hidden until a card is drawn.
    Image2->Move(4770, -30, 3855, 5505);
    Image2->setVisibleFlag(false);

    // Holds the current card's text. Its caption is compared with str entries to pick the timer
    // length.
    Label1 = new Label(c, colors::LightGrey, Label::Border::None, Qt::AlignLeft);
    Label1->Move(5295, 885, 2775, 3255);
    Label1->setForeColor(colors::Red);
    Label1->setFont(forms::layoutFont(kSystemFont, 9.75, true));
    Label1->setVisibleFlag(false);

    lblEndGame = new Label(c, colors::LightGrey, Label::Border::None, Qt::AlignLeft);
    lblEndGame->Move(5265, 1395, 2775, 3555);
    lblEndGame->setForeColor(colors::Red);
    lblEndGame->setCaption(kEndOfDeckText);
    lblEndGame->setVisibleFlag(false);

    Frame1 = new Frame(c, QStringLiteral("Timer"), colors::LightGrey);
    Frame1->Move(3405, 5145, 2565, 660);
    // Label2 shows the minutes and Label3 the seconds, both written by timeDisplay.
    Label2 = new Label(Frame1, colors::LightGrey, Label::Border::FixedSingle, Qt::AlignHCenter);
    Label2->Move(255, 225, 330, 300);
    Label2->setFont(forms::layoutFont(kSystemFont, 9.75, true));
    Label3 = new Label(Frame1, colors::LightGrey, Label::Border::FixedSingle, Qt::AlignHCenter);
    Label3->Move(630, 225, 435, 300);
    Label3->setFont(forms::layoutFont(kSystemFont, 9.75, true));
    Command3 = new CommandButton(Frame1, QStringLiteral("&Start Timer"));
    Command3->Move(1335, 180, 960, 390);
    Frame1->setVisibleFlag(false);

    Command1 = new CommandButton(c, QStringLiteral("&Shuffle Cards"));
    Command1->Move(150, 5265, 1215, 495);
    Command2 = new CommandButton(c, QStringLiteral("E&xit"));
    Command2->Move(7965, 5265, 1215, 495);
    // Tab order: Shuffle Cards, Exit, then Start Timer.
    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Command3);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    // Timer1 ticks the countdown each 1000 ms. Timer2 starts the flash 100 ms after the end, and
    // Timer3 ends it 1000 ms later. Each timer is enabled only by the handler before it in that
    // chain.
    Timer1 = new Timer(*svc.timers, window(), 1000, false);
    Timer1->Timer_Event = [this] { Timer1_Timer(); };
    Timer2 = new Timer(*svc.timers, window(), 100, false);
    Timer2->Timer_Event = [this] { Timer2_Timer(); };
    Timer3 = new Timer(*svc.timers, window(), 1000, false);
    Timer3->Timer_Event = [this] { Timer3_Timer(); };

    // Installed on the whole application so Alt+S is seen whichever widget has focus. Form_Unload
    // removes it.
    qApp->installEventFilter(this);

    // All of d at 0 is what Image1_Click reads as no shuffle yet.
    Min = 0;
    sec = 0;
    str.fill(QString());
    d.fill(0);
    num = 0;
}

void Mainfrm::Form_Load()
{
    centre(CentreOrder::TopFirst);
}

// The exit sequence: every window, each only if it is loaded, the game window last.
void Mainfrm::exitSequence()
{
    frmIntro->Unload();
    frmAbout->Unload();
    frmInstr->Unload();
    frmSug->Unload();
    // This window goes last, after its companions.
    Unload();
}

// Cancel is never set, so the unload always goes on. The key filter is removed before the windows
// are unloaded.
void Mainfrm::Form_Unload(int &Cancel)
{
    Q_UNUSED(Cancel);
    qApp->removeEventFilter(this);
    exitSequence();
}

// Alt+S belongs to "&Shuffle Cards", "&Start Timer" and the menu's "&Suggestion Cards". The
// buttons come first: with only Shuffle Cards on screen Alt+S presses it; with Start Timer on
// screen too it moves the focus between the two, as duplicate access keys do. The menu command
// stays on Alt, then S.
bool Mainfrm::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting ShortcutOverride stops Qt from matching the key to a shortcut, so the same key
    // comes back as a KeyPress, which does the work.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only Alt alone with S counts, and only for widgets in this window; other windows keep their
    // own Alt+S.
    if (key->key() != Qt::Key_S || key->modifiers() != Qt::AltModifier || !widget || !window()
        || widget->window() != window())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // deliver it as a key press instead of a shortcut
        return true;
    }
    // Auto-repeat is ignored, so holding the keys acts once.
    if (!key->isAutoRepeat())
        accessKeyS();
    return true;
}

void Mainfrm::accessKeyS()
{
    // Start Timer counts as on screen only when both its frame and the button are visible.
    if (!(Frame1->Visible() && Command3->Visible())) {
        Command1->setFocus(Qt::ShortcutFocusReason);
        Command1->click();
        return;
    }
    if (Command1->hasFocus())
        Command3->setFocus(Qt::ShortcutFocusReason);
    else
        Command1->setFocus(Qt::ShortcutFocusReason);
}

void Mainfrm::Form_Terminate()
{
    exitSequence();
}

void Mainfrm::mnuExit_Click()
{
    exitSequence();
}

// Only the intro window is unloaded here; the others follow through Form_Unload's exit sequence.
void Mainfrm::Command2_Click()
{
    frmIntro->Unload();
    Unload();
}

void Mainfrm::mnuSuggest_Click()
{
    frmSug->Show();
    Hide();
}

void Mainfrm::mnuinfo_Click()
{
    frmIntro->Show();
}

void Mainfrm::mnuInstruct_Click()
{
    frmInstr->Show();
}

void Mainfrm::mnuAbout_Click()
{
    frmAbout->Show();
    Hide();
}

// Shuffle Cards: clear the table and draw a new deal order.
void Mainfrm::Command1_Click()
{
    lblEndGame->setVisibleFlag(false);
    Image2->setVisibleFlag(false);
    Label1->setCaption(QString());
    Label1->setVisibleFlag(false);
    Label2->setVisibleFlag(false);
    Label3->setVisibleFlag(false);
    Command3->setVisibleFlag(false);
    Frame1->setVisibleFlag(false);
    // With num at 0, the next pile click starts at position 1.
    num = 0;
    svc.random->randomize();
    // Rejection sampling: each position is redrawn until it differs from every earlier one. For
    // example, with d[1]=4, a draw of 4 for d[2] is drawn again. The last slot has only one of ten
    // values free.
    drawPosition(1);
    for (int k = 2; k <= 10; ++k) {
        drawPosition(k);
        for (;;) {
            bool repeated = false;
            // repeated stays true once set; the loop always checks all earlier positions.
            for (int j = 1; j < k; ++j)
                repeated = repeated || d[k] == d[j];
            if (!repeated)
                break;
            drawPosition(k);
        }
    }
}

void Mainfrm::drawPosition(int k)
{
    // For rnd() in [0,1) this gives 1..10. For example, 0.37 gives 4.7, which truncates to 4.
    d[k] = qint16(int(svc.random->rnd() * 10 + 1));
}

// The card pile: reveal the card at the next deal position.
void Mainfrm::Image1_Click()
{
    // d[1] is 0 only before the first shuffle.
    if (d[1] != 0) {
        Timer1->setEnabled(false);
        Label2->setVisibleFlag(false);
        Label3->setVisibleFlag(false);
        Command3->setVisibleFlag(false);
        Frame1->setVisibleFlag(false);
        Image2->setVisibleFlag(false);
        Label1->setVisibleFlag(false);
        // str is refilled from the constants on every click; str[11] is the closing heading.
        for (int c = 1; c <= 10; ++c)
            str[c] = kCardTexts[c];
        str[11] = kClosingText;

        if (num != 11) {
            // num 0 or 1 both show position 1. After a card, num becomes k+1, so it walks 2 to 11.
            // For example, num 10 shows d[10] and sets num to 11, and the next click takes the end
            // branch.
            const int k = (num >= 2 && num <= 10) ? num : 1;
            const int c = d[k];
            Image2->setVisibleFlag(true);
            Label1->setVisibleFlag(true);
            Label1->setCaption(str[c]);
            // Cards 6, 7 and 10 are the timed ones.
            if (c == 6 || c == 7 || c == 10) {
                Frame1->setVisibleFlag(true);
                Label2->setVisibleFlag(true);
                Label3->setVisibleFlag(true);
                Command3->setVisibleFlag(true);
            }
            num = qint16(k + 1);
            // Card 7 sets up 30 seconds; cards 6 and 10 show 3:00 with 2:59 stored.
            if (Label1->Caption() == str[7]) {
                Label3->setCaption(QStringLiteral("30"));
                Label2->setCaption(QStringLiteral("0"));
                Min = 0;
                sec = 30;
            } else if (Label1->Caption() == str[6] || Label1->Caption() == str[10]) {
                Label3->setCaption(QStringLiteral("00"));
                Label2->setCaption(QStringLiteral("3"));
                Min = 2;
                sec = 59;
            }
            return;
        }
    }

    // End of the deck, or no shuffle yet.
    if (num == 11) {
        Label1->setVisibleFlag(true);
        Image2->setVisibleFlag(true);
    }
    // The closing heading is set even with no shuffle, but Label1 is shown only at num 11.
    Label1->setCaption(str[11]);
    if (num == 11)
        lblEndGame->setVisibleFlag(true);
    // Reached with num 0 only when d[1] is 0, since after a shuffle the first branch returns.
    if (num == 0)
        svc.msgbox->msgBox(QStringLiteral("Click on the \"Shuffle Cards\" button to shuffle the cards.            ")
                               + QChar(13) + QStringLiteral("Then click on the card pile to reveal the cards."),
                           forms::vbExclamation, QStringLiteral("To Start the Game"));
}

// Seconds always in two digits, minutes as a plain number.
void Mainfrm::timeDisplay()
{
    // For example, Min 2 and sec 5 show as "2" and "05".
    Label3->setCaption(QString::number(sec));
    Label2->setCaption(QString::number(Min));
    if (sec >= 0 && sec <= 9)
        Label3->setCaption(QStringLiteral("0%1").arg(sec));
}

// Start Timer.
void Mainfrm::Command3_Click()
{
    // The count is reset from the card text, so each press restarts a full period.
    if (Label1->Caption() == str[7]) {
        Min = 0;
        sec = 30;
    }
    if (Label1->Caption() == str[6] || Label1->Caption() == str[10]) {
        Min = 2;
        sec = 59;
    }
    Timer1->setEnabled(true);
    timeDisplay();
    // What was just shown is counted off, so the first tick shows one second less.
    sec = qint16(sec - 1);
}

// Countdown tick: show, count a second off, and end one tick after 0:00 was shown.
void Mainfrm::Timer1_Timer()
{
    timeDisplay();
    sec = qint16(sec - 1);
    if (sec == -1) {
        sec = 59;
        Min = qint16(Min - 1);
    }
    // After 0:00 is shown, sec wraps to 59 and Min to -1. The next tick counts sec to 58 and
    // matches here, so the stop comes one tick after 0:00. The labels are then set back to 0:00.
    if (Min == -1 && sec == 58) {
        Timer1->setEnabled(false);
        svc.beep->beep();
        Label3->setCaption(QStringLiteral("00"));
        Label2->setCaption(QStringLiteral("0"));
        Timer2->setEnabled(true);
    }
}

// Flash start: the timer panel turns red and the sound plays.
void Mainfrm::Timer2_Timer()
{
    Label3->setBackColor(colors::Red);
    Label2->setBackColor(colors::Red);
    Frame1->setBackColor(colors::Red);
    // Disabling itself makes Timer2 fire once; Timer3 turns the panel grey after its 1000 ms.
    Timer2->setEnabled(false);
    Timer3->setEnabled(true);
    svc.sound->playSound(QStringLiteral("time.wav"));
}

// Flash end: back to grey.
void Mainfrm::Timer3_Timer()
{
    // Disabling itself makes Timer3 fire once, so each countdown gives one flash.
    Label3->setBackColor(colors::LightGrey);
    Label2->setBackColor(colors::LightGrey);
    Frame1->setBackColor(colors::LightGrey);
    Timer3->setEnabled(false);
}

} // namespace velmora
