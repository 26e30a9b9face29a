// The game window's layout, centring and exit sequence: every exit path closes every window,
// ends the program and never creates a window on the way out.

#include "fakes.h"

#include <QMenuBar>
#include <QTest>

using testing::Harness;

class GameWindowTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void menuBar();
    void tabOrderAndButtons();
    void pilePictureDrawnWhereLayoutPutsIt();
    void centring_data();
    void centring();
    void exitPaths_data();
    void exitPaths();
    void exitWithHiddenGameWindowAndSuggestionCardsOpen();
    void accessKeyS();
    void menuBarKeyboardModeRunsCommand();
};

// For each control, the expected twips rectangle and its own Visible flag just after start, before
// the hand-over. Four of the ten controls start hidden.
void GameWindowTest::layout_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<bool>("visible");
    QTest::newRow("Command2") << "Command2" << QRectF(7965, 5265, 1215, 495) << true;
    QTest::newRow("Command1") << "Command1" << QRectF(150, 5265, 1215, 495) << true;
    QTest::newRow("Frame1") << "Frame1" << QRectF(3405, 5145, 2565, 660) << false;
    QTest::newRow("Command3") << "Command3" << QRectF(1335, 180, 960, 390) << true;
    QTest::newRow("Label3") << "Label3" << QRectF(630, 225, 435, 300) << true;
    QTest::newRow("Label2") << "Label2" << QRectF(255, 225, 330, 300) << true;
    QTest::newRow("lblEndGame") << "lblEndGame" << QRectF(5265, 1395, 2775, 3555) << false;
    QTest::newRow("Label1") << "Label1" << QRectF(5295, 885, 2775, 3255) << false;
    // A negative top of -30 twips is kept as it is in the twips rectangle.
    QTest::newRow("Image2") << "Image2" << QRectF(4770, -30, 3855, 5505) << false;
    QTest::newRow("Image1") << "Image1" << QRectF(900, 300, 3150, 4800) << true;
}

// Reads the four twips properties as stored, so the comparison is exact and does not go through
// pixels.
template <class C>
static QRectF twipsOf(C *c)
{
    return QRectF(c->Left(), c->Top(), c->Width(), c->Height());
}

void GameWindowTest::layout()
{
    QFETCH(QString, control);
    QFETCH(QRectF, twips);
    QFETCH(bool, visible);
    Harness h;
    h.start();
    auto &m = h.p().Mainfrm();
    // Each control is listed so that the row's name picks one out. The map is const, so an unknown
    // name yields an empty rectangle and false, and the comparison fails.
    const QMap<QString, std::pair<QRectF, bool>> actual = {
        {"Command2", {twipsOf(m.Command2.data()), m.Command2->Visible()}},
        {"Command1", {twipsOf(m.Command1.data()), m.Command1->Visible()}},
        {"Frame1", {twipsOf(m.Frame1.data()), m.Frame1->Visible()}},
        {"Command3", {twipsOf(m.Command3.data()), m.Command3->Visible()}},
        {"Label3", {twipsOf(m.Label3.data()), m.Label3->Visible()}},
        {"Label2", {twipsOf(m.Label2.data()), m.Label2->Visible()}},
        {"lblEndGame", {twipsOf(m.lblEndGame.data()), m.lblEndGame->Visible()}},
        {"Label1", {twipsOf(m.Label1.data()), m.Label1->Visible()}},
        {"Image2", {twipsOf(m.Image2.data()), m.Image2->Visible()}},
        {"Image1", {twipsOf(m.Image1.data()), m.Image1->Visible()}},
    };
    QCOMPARE(actual[control].first, twips);
    QCOMPARE(actual[control].second, visible);
}

void GameWindowTest::menuBar()
{
    Harness h;
    h.start();
    auto &m = h.p().Mainfrm();
    QCOMPARE(m.window()->windowTitle(), QStringLiteral("Velmora Version 2.0"));
    const QList<QAction *> top = m.menuBar()->actions();
    // There are three top-level entries. The middle one is a command with no submenu, so
    // triggering it runs the command directly.
    QCOMPARE(top.size(), 3);
    QCOMPARE(top[0]->text(), QStringLiteral("&File"));
    QCOMPARE(top[1], m.mnuSuggest.data());
    QCOMPARE(top[1]->text(), QStringLiteral("&Suggestion Cards"));
    QVERIFY(!top[1]->menu());
    QCOMPARE(top[2]->text(), QStringLiteral("&Help"));
    QCOMPARE(m.mnuFile->actions(), QList<QAction *>{m.mnuExit.data()});
    QCOMPARE(m.mnuExit->text(), QStringLiteral("E&xit"));
    const QList<QAction *> help = m.mnuHelp->actions();
    QCOMPARE(help, (QList<QAction *>{m.mnuinfo.data(), m.mnuInstruct.data(), m.mnuAbout.data()}));
    QCOMPARE(m.mnuinfo->text(), QStringLiteral("In&fo"));
    QCOMPARE(m.mnuInstruct->text(), QStringLiteral("&Instructions"));
    QCOMPARE(m.mnuAbout->text(), QStringLiteral("&About"));
    // Every command is enabled, not checkable and has no shortcut, so only the ampersand access
    // keys reach them.
    for (QAction *a : {m.mnuExit.data(), m.mnuSuggest.data(), m.mnuinfo.data(), m.mnuInstruct.data(), m.mnuAbout.data()}) {
        QVERIFY(a->isEnabled());
        QVERIFY(!a->isCheckable());
        QVERIFY(a->shortcut().isEmpty());
    }
}

void GameWindowTest::tabOrderAndButtons()
{
    Harness h;
    h.start();
    auto &m = h.p().Mainfrm();
    QCOMPARE(m.Command1->Caption(), QStringLiteral("&Shuffle Cards"));
    QCOMPARE(m.Command2->Caption(), QStringLiteral("E&xit"));
    QCOMPARE(m.Command3->Caption(), QStringLiteral("&Start Timer"));
    QCOMPARE(m.Frame1->title(), QStringLiteral("Timer"));
    // The tab stops, in focus-chain order from Shuffle Cards.
    QList<QWidget *> stops;
    // Walks the focus chain from Shuffle Cards and collects the first three widgets that accept
    // Tab focus.
    for (QWidget *w = m.Command1; stops.size() < 3; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            stops.append(w);
    QCOMPARE(stops, (QList<QWidget *>{m.Command1.data(), m.Command2.data(), m.Command3.data()}));
    for (auto *b : {m.Command1.data(), m.Command2.data(), m.Command3.data()}) {
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
    QCOMPARE(m.Label1->font().bold(), true);
    QCOMPARE(m.Label1->font().pointSizeF(), 9.75);
    QVERIFY(m.Label1->wordWrap());
    QCOMPARE(m.Label2->frameShape(), QFrame::Box);
    QVERIFY(m.Label2->alignment() & Qt::AlignHCenter);
    // The intervals are in milliseconds, and all three timers start switched off.
    QCOMPARE(m.Timer1->Interval(), 1000);
    QCOMPARE(m.Timer2->Interval(), 100);
    QCOMPARE(m.Timer3->Interval(), 1000);
    QVERIFY(!m.Timer1->Enabled() && !m.Timer2->Enabled() && !m.Timer3->Enabled());
}

void GameWindowTest::pilePictureDrawnWhereLayoutPutsIt()
{
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    const QImage shot = m.client()->grab().toImage();
    const QImage pile = m.Image1->Picture().toImage();
    // 900, 300 and 3150 by 4800 twips, at 15 twips per pixel, give 60, 20 and 210 by 320 pixels.
    QCOMPARE(m.Image1->geometry(), QRect(60, 20, 210, 320));
    // The picture is drawn at its own size from the box's corner.
    for (const QPoint pt : {QPoint(105, 160), QPoint(10, 10), QPoint(200, 300)})
        QCOMPARE(shot.pixelColor(QPoint(60, 20) + pt), pile.pixelColor(pt));
    // A point left of the picture box shows the window's black background.
    QCOMPARE(shot.pixelColor(30, 200), QColor(Qt::black));
}

void GameWindowTest::centring_data()
{
    QTest::addColumn<double>("screenWidth");
    QTest::addColumn<double>("screenHeight");
    QTest::newRow("even") << 1280 * 15.0 << 1024 * 15.0;
    // Adding 1 twip to each side changes whether the difference is odd, and so whether the centred
    // position ends in half a twip.
    QTest::newRow("odd difference keeps the half twip") << 1280 * 15.0 + 1 << 1024 * 15.0 + 1;
    // 6000 by 4500 twips is smaller than the windows, so the centred position is negative on both
    // axes.
    QTest::newRow("screen smaller than the window") << 400 * 15.0 << 300 * 15.0;
}

void GameWindowTest::centring()
{
    QFETCH(double, screenWidth);
    QFETCH(double, screenHeight);
    Harness h;
    h.screen.width = screenWidth;
    h.screen.height = screenHeight;
    h.start();
    // Both windows are centred at load as (screen minus size) / 2, with no rounding and no
    // clamping to the screen.
    for (forms::Form *f : {static_cast<forms::Form *>(&h.p().Mainfrm()), static_cast<forms::Form *>(&h.p().frmIntro())}) {
        const double left = (screenWidth - f->Width()) / 2;
        const double top = (screenHeight - f->Height()) / 2;
        QCOMPARE(f->Left(), float(left));
        QCOMPARE(f->Top(), float(top));
        if (screenWidth < 600 * 15)
            QVERIFY(f->Left() < 0 && f->Top() < 0);
    }
    // The 7515 stands for the intro window's width in this check. In the even row, 19200 - 7515 =
    // 11685 is odd, so Left is 5842.5 with a fraction of 0.5. In the odd row, 11686 gives 5843
    // with a fraction of 0. In the small row, -1515 gives -757.5, whose floor is -758, so the
    // fraction is 0.5.
    QCOMPARE(h.p().frmIntro().Left() - std::floor(h.p().frmIntro().Left()),
             std::fmod(screenWidth - 7515, 2.0) != 0 ? 0.5f : 0.0f);
}

void GameWindowTest::exitPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("before");
    const QStringList paths = {"Exit button", "File > Exit", "close box"};
    const QStringList befores = {"nothing open", "intro recalled", "intro dismissed", "instructions open"};
    // Three exit paths times four states before the exit make twelve rows.
    for (const QString &p : paths)
        for (const QString &b : befores)
            QTest::newRow(qPrintable(p + ", " + b)) << p << b;
}

void GameWindowTest::exitPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, before);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    // The Info command loads the intro window again. Clicking its picture dismisses it.
    if (before.startsWith("intro")) {
        p.Mainfrm().mnuinfo->trigger();
        if (before == "intro dismissed")
            p.frmIntro().Image1_Click();
    } else if (before == "instructions open") {
        p.Mainfrm().mnuInstruct->trigger();
    }
    // The load counts are taken before the exit, so any load during the exit shows up as a rise.
    const int introLoads = p.frmIntro().loadCount();
    const int instrLoads = p.frmInstr().loadCount();

    if (path == "Exit button")
        p.Mainfrm().Command2->click();
    else if (path == "File > Exit")
        p.Mainfrm().mnuExit->trigger();
    else
        p.Mainfrm().window()->close();
    // Flushing runs the deferred destruction, and with it the terminate handler.
    testing::flushDeferredDeletes();

    QVERIFY(p.registry().ended());
    QCOMPARE(p.registry().loadedCount(), 0);
    for (forms::Form *f : {static_cast<forms::Form *>(&p.Mainfrm()), static_cast<forms::Form *>(&p.frmIntro()),
                           static_cast<forms::Form *>(&p.frmAbout()), static_cast<forms::Form *>(&p.frmInstr()),
                           static_cast<forms::Form *>(&p.frmSug())})
        QVERIFY(!f->isLoaded());
    // Nothing was created on the way out.
    QCOMPARE(p.frmIntro().loadCount(), introLoads);
    QCOMPARE(p.frmInstr().loadCount(), instrLoads);
    // No row opens About or Suggestion Cards, so any load of them could only come from the exit.
    QCOMPARE(p.frmAbout().loadCount(), 0);
    QCOMPARE(p.frmSug().loadCount(), 0);
    // One load means the exit did not reload the game window after unloading it.
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    // The terminate handler ran after the window went, and loaded nothing either.
    QCOMPARE(p.Mainfrm().terminateCount(), 1);
    // Ten seconds later no timer is armed and nothing has loaded again, so no timer outlived its
    // window.
    h.advance(10000);
    QCOMPARE(h.clock.armedCount(), 0);
    QCOMPARE(p.registry().loadedCount(), 0);
}

void GameWindowTest::exitWithHiddenGameWindowAndSuggestionCardsOpen()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    p.Mainfrm().mnuSuggest->trigger();
    QVERIFY(p.frmSug().isLoaded());
    // Opening Suggestion Cards hides the game window but leaves it loaded.
    QVERIFY(!p.Mainfrm().Visible());
    // A close request from outside the program's own controls.
    p.Mainfrm().window()->close();
    testing::flushDeferredDeletes();
    QVERIFY(p.registry().ended());
    QVERIFY(!p.Mainfrm().isLoaded());
    QVERIFY(!p.frmSug().isLoaded());
    QCOMPARE(p.Mainfrm().loadCount(), 1);
}

void GameWindowTest::accessKeyS()
{
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    m.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.window()));
    // Only Shuffle Cards carries S on screen: Alt+S presses it.
    QTest::keyClick(m.Command2, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(h.random.reseeds, 1);
    QVERIFY(m.d[1] != 0);
    QVERIFY(!h.p().frmSug().isLoaded());

    // With Start Timer on screen too, Alt+S moves the focus between the two and presses neither.
    h.random.script = {0.65}; // deal position 1: card 7, a timer card
    m.Command1->click();
    // The shuffle and the draw bring Start Timer on screen, and its access key is also S.
    m.Image1_Click();
    QVERIFY(m.Command3->isVisible());
    m.Command1->setFocus();
    QTest::keyClick(m.Command1, Qt::Key_S, Qt::AltModifier);
    QVERIFY(m.Command3->hasFocus());
    QTest::keyClick(m.Command3, Qt::Key_S, Qt::AltModifier);
    QVERIFY(m.Command1->hasFocus());
    // Only the click above reseeded. The two Alt+S presses moved the focus, pressed neither button
    // and started no timer.
    QCOMPARE(h.random.reseeds, 2);
    QVERIFY(!m.Timer1->Enabled());
    QVERIFY(!h.p().frmSug().isLoaded());
}

void GameWindowTest::menuBarKeyboardModeRunsCommand()
{
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    m.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.window()));
    // Alt pressed and released leaves the focus on the menu bar; S then runs the command that
    // sits on the bar, and a letter of no command there changes nothing.
    m.menuBar()->setFocus();
    // Q matches no command on the bar, so nothing opens.
    QTest::keyClick(m.menuBar(), Qt::Key_Q);
    QVERIFY(!h.p().frmSug().isLoaded());
    QTest::keyClick(m.menuBar(), Qt::Key_S);
    QVERIFY(h.p().frmSug().isLoaded());
    QVERIFY(h.p().frmSug().window()->isVisible());
    // Running Suggestion Cards from the bar shows that window and hides the game window, as the
    // menu command does.
    QVERIFY(!m.window()->isVisible());
    // No reseed means the S went to the bar's command and not to Shuffle Cards.
    QCOMPARE(h.random.reseeds, 0);
}

QTEST_MAIN(GameWindowTest)
#include "tst_gamewindow.moc"
