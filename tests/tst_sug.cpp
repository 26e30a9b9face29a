// The Suggestion Cards window: opened in place of the game window, it pages through its three
// panels in a fixed cycle, shows its two help message boxes, and every way out (Back, its close
// box, the game window's exit sequence) unloads it and leaves the game's own state alone. Its
// Shuffle Cards puts the cards back and draws, from the reseeded random source, the panel the
// next click shows; paging runs on in the cycle from there.

#include "fakes.h"

#include <QFontMetrics>
#include <QTest>

using testing::Harness;

namespace {

// The panel on show: 0 for none, 1 to 3, or -1 when more than one is up.
int panelShown(velmora::frmSug &s)
{
    // Visible() is read on each of the three labels, so a panel counts as shown only by its own
    // flag, whatever the card face or pile is doing.
    const bool v[3] = {s.Label1->Visible(), s.Label2->Visible(), s.Label3->Visible()};
    // Counting the flags tells the three outcomes apart: no panel, exactly one, or an overlap that
    // the tests treat as a failure (-1).
    const int count = int(v[0]) + int(v[1]) + int(v[2]);
    if (count == 0)
        return 0;
    if (count > 1)
        return -1;
    // This is reached only when exactly one flag is set, so the first true flag names the panel.
    return v[0] ? 1 : v[1] ? 2 : 3;
}

// The widget the Tab key moves to from w.
QWidget *nextTabStop(QWidget *w)
{
    // Qt's focus chain holds every widget in order, including those that never take focus, so it
    // has to be filtered.
    QWidget *next = w->nextInFocusChain();
    // A widget is a Tab stop only if its focus policy includes the TabFocus bit. The loop stops on
    // coming back round to w, so a chain with no Tab stop returns w itself.
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Each click goes to the card pile, which is the only widget that advances the cards.
void clickPile(velmora::frmSug &s, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(s.Image1, Qt::LeftButton);
}

// Suggestion Cards chosen from the game window's menu.
void openSuggestions(Harness &h)
{
    // The menu action is triggered directly, so opening the window goes through the same slot the
    // menu uses.
    h.p().Mainfrm().mnuSuggest->trigger();
}

// The game window on screen, Suggestion Cards opened and its pile clicked `clicks` times.
velmora::frmSug &visitAfterClicks(Harness &h, int clicks)
{
    // The game window must be on screen before its menu can open Suggestion Cards.
    h.startAndHandOver();
    openSuggestions(h);
    // With zero clicks the window stays just as it opened: pile and buttons, no face, no panel.
    clickPile(h.p().frmSug(), clicks);
    // The reference is fetched again rather than kept from an earlier call, so it names the form
    // loaded by this visit.
    return h.p().frmSug();
}

// What the card face side shows, and the panel the next click brings.
struct FaceSide {
    // The panel on show, as panelShown reports it.
    int panel;
    // Whether the card face image is up.
    bool face;
    // The number of the panel the next pile click shows.
    qint16 sugNum;
    // The defaulted comparison checks all three members, so an unchanged FaceSide means no panel,
    // face or next-card change.
    bool operator==(const FaceSide &) const = default;
};

FaceSide faceSide(velmora::frmSug &s)
{
    // A snapshot is taken before an action and compared after it, to prove the action left the
    // card side alone.
    return {panelShown(s), s.Image2->Visible(), s.SugNum};
}

// The text is kept whole, with its \r line break, because the message box prompt is compared
// exactly.
const QString kInstructionsPrompt =
    QStringLiteral("\"Suggestion Cards\" are included as an aid in keeping the \"spark\" glowing daily!\r"
                   "Click the \"Shuffle Cards\" button, then click on the card pile to view the card.  Continue "
                   "clicking on the card pile to view more cards. When you have finished viewing the cards, click "
                   "on the \"Back\" button to return you to the main screen.");

} // namespace

// Each *_data slot feeds rows to the test slot of the same name. Every test builds its own
// Harness, so no state carries between rows.
class SugTest : public QObject {
    Q_OBJECT
private slots:
    void openingShowsPileAndButtonsOnly();
    void layoutAndStacking();
    void panelTextsFit_data();
    void panelTextsFit();
    void paging_data();
    void paging();
    void shuffleDrawsFirstPanel_data();
    void shuffleDrawsFirstPanel();
    void leavingRestoresGameAndStartsAfresh_data();
    void leavingRestoresGameAndStartsAfresh();
    void messageBoxes_data();
    void messageBoxes();
    void countdownRunsOnThroughVisit();
    void exitSequenceEndsProgram_data();
    void exitSequenceEndsProgram();
    void clicksElsewhereChangeNothing_data();
    void clicksElsewhereChangeNothing();
};

void SugTest::openingShowsPileAndButtonsOnly()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    QVERIFY(!p.frmSug().isLoaded());
    openSuggestions(h);
    auto &s = p.frmSug();
    QVERIFY(s.window()->isVisible());
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QCOMPARE(s.loadCount(), 1);
    // A fresh load starts SugNum at 1, so the first pile click shows panel 1.
    QCOMPARE(s.SugNum, qint16(1));
    QVERIFY(s.Image1->Visible());
    QVERIFY(s.Command1->Visible());
    QVERIFY(s.Command2->Visible());
    QVERIFY(!s.Image2->Visible());
    QCOMPARE(panelShown(s), 0);
    // The window is centred on the fake screen; both offsets are computed as in the form and
    // compared as floats.
    QCOMPARE(s.Left(), float((h.screen.width - s.Width()) / 2));
    QCOMPARE(s.Top(), float((h.screen.height - s.Height()) / 2));
}

void SugTest::layoutAndStacking()
{
    Harness h;
    auto &s = visitAfterClicks(h, 0);
    QCOMPARE(s.window()->windowTitle(), QStringLiteral("Suggestion Cards"));
    QVERIFY(!s.window()->windowIcon().isNull());
    // The client area's size is checked separately from the window frame, so menu and title bar
    // height do not count.
    QCOMPARE(s.client()->size(), QSize(619, 391));
    QCOMPARE(s.client()->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(s.Command2->Caption(), QStringLiteral("&Shuffle Cards"));
    QCOMPARE(s.Command1->Caption(), QStringLiteral("&Back"));
    // Tab order runs Shuffle Cards first, then Back.
    QCOMPARE(nextTabStop(s.window()), static_cast<QWidget *>(s.Command2.data()));
    QCOMPARE(nextTabStop(s.Command2), static_cast<QWidget *>(s.Command1.data()));
    QVERIFY(!s.Command1->isDefault() && !s.Command2->isDefault());
    QVERIFY(!s.Image1->Stretch());
    QVERIFY(!s.Image2->Stretch());
    QCOMPARE(s.mnuHelp->title(), QStringLiteral("&Help"));
    QCOMPARE(s.mnuInstruct->text(), QStringLiteral("&Instructions"));
    QCOMPARE(s.mnuAbout->text(), QStringLiteral("&About"));

    const QFont panel2 = s.Label2->font();
    QCOMPARE(panel2.pointSizeF(), 12.0);
    QVERIFY(panel2.bold());
    const QFont panel3 = s.Label3->font();
    QCOMPARE(panel3.pointSizeF(), 13.5);
    QVERIFY(!panel3.bold());
    QCOMPARE(s.Label1->font(), s.window()->font());
    for (auto *l : {s.Label1.data(), s.Label2.data(), s.Label3.data()}) {
        QCOMPARE(l->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    // Each panel lies over the card face, and the buttons over its lower corner.
    QWidget *c = s.client();
    for (auto *l : {s.Label1.data(), s.Label2.data(), s.Label3.data()}) {
        // Starting from SugNum 1, one click per loop shows Label1, Label2 and Label3 in turn.
        // childAt skips hidden widgets, so a hit proves the label being checked is both shown and
        // on top at its centre.
        clickPile(s, 1);
        QCOMPARE(c->childAt(l->geometry().center()), static_cast<QWidget *>(l));
    }
    QCOMPARE(c->childAt(s.Command1->geometry().center()), static_cast<QWidget *>(s.Command1.data()));
    // Qt keeps children in stacking order, last on top, so Shuffle Cards must be raised above
    // every other child.
    QCOMPARE(c->children().constLast(), static_cast<QObject *>(s.Command2.data()));
    QVERIFY(s.Image2->geometry().intersects(s.Command1->geometry()));
    QVERIFY(s.Image2->geometry().contains(s.Label3->geometry()));
    QVERIFY(s.Image2->geometry().contains(s.Label1->geometry()));
    QVERIFY(!s.Image2->geometry().intersects(s.Image1->geometry()));
}

void SugTest::panelTextsFit_data()
{
    QTest::addColumn<int>("panel");
    QTest::newRow("Panel 1") << 1;
    QTest::newRow("Panel 2") << 2;
    QTest::newRow("Panel 3") << 3;
}

void SugTest::panelTextsFit()
{
    QFETCH(int, panel);
    Harness h;
    auto &s = visitAfterClicks(h, 0);
    forms::Label *l = panel == 1 ? s.Label1.data() : panel == 2 ? s.Label2.data() : s.Label3.data();
    QVERIFY(!l->Caption().trimmed().isEmpty());
    const QFontMetrics fm(l->font());
    // The 100000 px height is large enough that the wrapped text is never clipped, so the height
    // measured is the full height the caption needs at the label's width.
    const QRect needed = fm.boundingRect(QRect(0, 0, l->width(), 100000), Qt::AlignLeft | Qt::TextWordWrap,
                                         l->Caption());
    // The message shows both heights, so a failing panel reports by how much it overflows.
    QVERIFY2(needed.height() <= l->height(), qPrintable(QStringLiteral("%1 px needed, %2 px available")
                                                              .arg(needed.height())
                                                              .arg(l->height())));
    QVERIFY(needed.width() <= l->width());
}

void SugTest::paging_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("sugNumAfter");
    // Each row is clicks, panel shown, then the SugNum left for the next click. After 3 clicks,
    // panel 3 is up and SugNum has wrapped to 1, so the 4th click shows panel 1 again.
    QTest::newRow("1st click") << 1 << 1 << 2;
    QTest::newRow("2nd click") << 2 << 2 << 3;
    QTest::newRow("3rd click") << 3 << 3 << 1;
    QTest::newRow("4th click") << 4 << 1 << 2;
    QTest::newRow("5th click") << 5 << 2 << 3;
    QTest::newRow("6th click") << 6 << 3 << 1;
    QTest::newRow("7th click") << 7 << 1 << 2;
}

void SugTest::paging()
{
    QFETCH(int, clicks);
    QFETCH(int, panel);
    QFETCH(int, sugNumAfter);
    Harness h;
    auto &s = visitAfterClicks(h, 0);
    // Every click in between must show the face and one panel, not only the last click.
    for (int i = 1; i <= clicks; ++i) {
        clickPile(s, 1);
        QVERIFY(s.Image2->Visible());
        QVERIFY(panelShown(s) > 0);
    }
    QCOMPARE(panelShown(s), panel);
    QCOMPARE(s.SugNum, qint16(sugNumAfter));
    QVERIFY(s.Image2->Visible());
    QVERIFY(s.Image1->Visible());
    QVERIFY(!h.p().Mainfrm().window()->isVisible());
    // Paging alone raises no message box.
    QCOMPARE(h.msgbox.calls.size(), 0);
}

void SugTest::shuffleDrawsFirstPanel_data()
{
    QTest::addColumn<int>("clicksBefore");
    QTest::addColumn<double>("draw");
    QTest::addColumn<int>("firstPanel");
    const struct {
        const char *name;
        double draw;
        int panel;
    } draws[] = {{"0", 0.0, 1}, {"0.5", 0.5, 2}, {"just below 1", 0.9999999999, 3}};
    // Nine rows cover three draws times three starting points, so the first panel is checked to
    // depend only on the draw and not on where paging had reached. The draws test the bottom,
    // middle and top of [0, 1).
    for (int clicks : {0, 2, 3})
        for (const auto &d : draws)
            QTest::addRow("draw %s after %d clicks", d.name, clicks) << clicks << d.draw << d.panel;
}

void SugTest::shuffleDrawsFirstPanel()
{
    QFETCH(int, clicksBefore);
    QFETCH(double, draw);
    QFETCH(int, firstPanel);
    Harness h;
    auto &s = visitAfterClicks(h, clicksBefore);
    // The counters are read after setup, so only the reseed and draw caused by the Shuffle click
    // itself are measured.
    const int reseeds = h.random.reseeds;
    const int draws = h.random.draws;
    // The Shuffle click's single draw is expected to use this scripted value.
    h.random.script = {draw};

    QTest::mouseClick(s.Command2, Qt::LeftButton);
    QCOMPARE(h.random.reseeds, reseeds + 1);
    QCOMPARE(h.random.draws, draws + 1);
    // Shuffling puts the cards back: no face, no panel, pile still showing.
    QVERIFY(!s.Image2->Visible());
    QCOMPARE(panelShown(s), 0);
    QVERIFY(s.Image1->Visible());
    QCOMPARE(s.SugNum, qint16(firstPanel));

    for (int i = 0; i < 4; ++i) {
        clickPile(s, 1);
        QVERIFY(s.Image2->Visible());
        // Paging runs on in the cycle from the drawn panel. For example, with firstPanel 3 and i
        // 1: (3 - 1 + 1) % 3 + 1 = 1, so panel 3 is followed by panel 1.
        QCOMPARE(panelShown(s), (firstPanel - 1 + i) % 3 + 1);
    }
    // Four more pile clicks make no further draw, so only Shuffle reaches the random source.
    QCOMPARE(h.random.draws, draws + 1);
    QCOMPARE(h.msgbox.calls.size(), 0);
    QVERIFY(!h.p().Mainfrm().window()->isVisible());
}

void SugTest::leavingRestoresGameAndStartsAfresh_data()
{
    QTest::addColumn<bool>("byBack");
    QTest::addColumn<int>("clicks");
    for (int clicks : {0, 1, 2, 3, 4}) {
        QTest::addRow("Back after %d clicks", clicks) << true << clicks;
        QTest::addRow("Close box after %d clicks", clicks) << false << clicks;
    }
}

void SugTest::leavingRestoresGameAndStartsAfresh()
{
    QFETCH(bool, byBack);
    QFETCH(int, clicks);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    auto &m = p.Mainfrm();
    // These calls put the game window into a non-initial state, with num at 3, so that any reset
    // or change during the visit would show up.
    m.Command1->click();
    m.Image1_Click();
    m.Image1_Click();
    const auto d = m.d;
    const qint16 num = m.num;
    const QString card = m.Label1->Caption();
    QCOMPARE(num, qint16(3));

    openSuggestions(h);
    auto &s = p.frmSug();
    clickPile(s, clicks);
    if (byBack)
        QTest::mouseClick(s.Command1, Qt::LeftButton);
    else
        s.window()->close();
    QVERIFY(!s.isLoaded());
    QVERIFY(m.window()->isVisible());
    // Leaving Suggestion Cards must not be taken for the last window closing.
    QVERIFY(!p.registry().ended());
    // Once deferred deletes have run, the form must still be unloaded and its terminate handler
    // must have run exactly once, not again on deletion.
    testing::flushDeferredDeletes();
    QVERIFY(!s.isLoaded());
    QCOMPARE(s.terminateCount(), 1);
    // The game window was only hidden and shown again, never reloaded.
    QCOMPARE(m.loadCount(), 1);
    QVERIFY(m.d == d);
    QCOMPARE(m.num, num);
    QCOMPARE(m.Label1->Caption(), card);
    QVERIFY(m.Label1->Visible());
    QVERIFY(m.Image2->Visible());

    openSuggestions(h);
    // A second visit loads the form afresh (loadCount 2) and starts again from SugNum 1, with no
    // panel left over from the first visit.
    QCOMPARE(s.loadCount(), 2);
    QVERIFY(!m.window()->isVisible());
    QVERIFY(!s.Image2->Visible());
    QCOMPARE(panelShown(s), 0);
    QCOMPARE(s.SugNum, qint16(1));
    clickPile(s, 1);
    QCOMPARE(panelShown(s), 1);
}

void SugTest::messageBoxes_data()
{
    QTest::addColumn<bool>("instructions");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("prompt");
    const QString instrTitle = QStringLiteral("Suggestion Card Instructions");
    const QString aboutTitle = QStringLiteral("About \"Velmora\"");
    const QString aboutPrompt = QStringLiteral("\"Velmora\" Version 2.0\r\r"
                                               "Small ideas for keeping love close, every day.\r"
                                               "Made with care for couples everywhere.");
    for (int clicks : {0, 2, 3}) {
        QTest::addRow("Instructions after %d clicks", clicks) << true << clicks << instrTitle << kInstructionsPrompt;
        QTest::addRow("About after %d clicks", clicks) << false << clicks << aboutTitle << aboutPrompt;
    }
}

void SugTest::messageBoxes()
{
    QFETCH(bool, instructions);
    QFETCH(int, clicks);
    QFETCH(QString, title);
    QFETCH(QString, prompt);
    Harness h;
    auto &p = h.p();
    auto &s = visitAfterClicks(h, clicks);
    const FaceSide before = faceSide(s);
    (instructions ? s.mnuInstruct : s.mnuAbout)->trigger();
    QCOMPARE(h.msgbox.calls.size(), 1);
    QCOMPARE(h.msgbox.calls[0].style, 64);
    QCOMPARE(h.msgbox.calls[0].title, title);
    QCOMPARE(h.msgbox.calls[0].prompt, prompt);
    // Line breaks in both prompts are \r only.
    QVERIFY(!h.msgbox.calls[0].prompt.contains(QLatin1Char('\n')));
    // Showing a message box leaves the card side as it was.
    QVERIFY(faceSide(s) == before);
    // Neither box opens another window.
    QVERIFY(!p.frmInstr().isLoaded());
    QVERIFY(!p.frmAbout().isLoaded());
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QVERIFY(s.window()->isVisible());
}

void SugTest::countdownRunsOnThroughVisit()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    auto &m = p.Mainfrm();
    // With this draw, the game window is expected to set d[1] to 7; the assertion after the click
    // guards that premise before the timing is checked.
    h.random.script = {0.65};
    m.Command1->click();
    QCOMPARE(m.d[1], qint16(7));
    m.Image1_Click();
    m.Command3->click();
    QVERIFY(m.Timer1->Enabled());

    openSuggestions(h);
    // Opening Suggestion Cards does not stop the game window's timer.
    QVERIFY(m.Timer1->Enabled());
    clickPile(p.frmSug(), 2);
    // Once 31100 ms of fake time have passed, the countdown has ended exactly once, with one beep
    // and one time.wav. The game window stays hidden and the panel chosen by the two clicks stays
    // up.
    h.advance(31100);
    QCOMPARE(h.beep.times.size(), 1);
    QCOMPARE(h.sound.names, QStringList{QStringLiteral("time.wav")});
    QVERIFY(!m.window()->isVisible());
    QVERIFY(p.frmSug().window()->isVisible());
    QCOMPARE(panelShown(p.frmSug()), 2);
}

void SugTest::exitSequenceEndsProgram_data()
{
    QTest::addColumn<bool>("introOpen");
    QTest::newRow("Suggestion Cards open") << false;
    QTest::newRow("Intro recalled by Info, then Suggestion Cards") << true;
}

void SugTest::exitSequenceEndsProgram()
{
    QFETCH(bool, introOpen);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    if (introOpen)
        p.Mainfrm().mnuinfo->trigger();
    openSuggestions(h);
    clickPile(p.frmSug(), 1);
    QCOMPARE(p.frmIntro().isLoaded() && p.frmIntro().window()->isVisible(), introOpen);
    QVERIFY(!p.Mainfrm().window()->isVisible());

    // The hidden game window is closed directly, which runs its exit sequence while Suggestion
    // Cards is up.
    p.Mainfrm().window()->close();
    for (auto *f : std::initializer_list<forms::Form *>{&p.Mainfrm(), &p.frmIntro(), &p.frmAbout(), &p.frmInstr(),
                                                        &p.frmSug()})
        QVERIFY(!f->isLoaded());
    QVERIFY(p.registry().ended());
    // Every form is unloaded and the registry reports the end.
    QCOMPARE(p.registry().loadedCount(), 0);
    testing::flushDeferredDeletes();
    QVERIFY(!p.Mainfrm().isLoaded());
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    QCOMPARE(p.frmSug().loadCount(), 1);
    // No clock timer is left armed after the exit.
    QCOMPARE(h.clock.armedCount(), 0);
}

void SugTest::clicksElsewhereChangeNothing_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("target");
    for (int clicks : {1, 2, 3}) {
        QTest::addRow("Card face after %d clicks", clicks) << clicks << QStringLiteral("face");
        QTest::addRow("Panel after %d clicks", clicks) << clicks << QStringLiteral("panel");
    }
}

void SugTest::clicksElsewhereChangeNothing()
{
    QFETCH(int, clicks);
    QFETCH(QString, target);
    Harness h;
    auto &p = h.p();
    auto &s = visitAfterClicks(h, clicks);
    const FaceSide before = faceSide(s);

    // Since clicks is at least 1, before.panel is 1 to 3, and the visible panel label is picked.
    QWidget *w = target == QLatin1String("face") ? static_cast<QWidget *>(s.Image2.data())
        : before.panel == 1                      ? static_cast<QWidget *>(s.Label1.data())
        : before.panel == 2                      ? static_cast<QWidget *>(s.Label2.data())
                                                 : static_cast<QWidget *>(s.Label3.data());
    QTest::mouseClick(w, Qt::LeftButton);
    // Neither the card face nor a panel advances the cards; only the pile does.
    QVERIFY(faceSide(s) == before);
    QVERIFY(s.window()->isVisible());
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QCOMPARE(h.msgbox.calls.size(), 0);
}

// The moc output is included here because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SugTest)
#include "tst_sug.moc"
