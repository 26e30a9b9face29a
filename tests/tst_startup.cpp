// Start-up through the intro window and the six-second hand-over to the game window, and
// Help > Info bringing the intro picture back without a hand-over.

#include "fakes.h"

#include <QTest>

using testing::Harness;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void startUpShowsIntroAndLoadsGameHidden();
    void handOverAtSixSeconds();
    void clickOnIntroDuringOpeningChangesNothing();
    void infoRecallsIntroWithoutHandOver_data();
    void infoRecallsIntroWithoutHandOver();
    void introClickWhileGameHiddenDoesNothing();
    void closeRequestOnIntro_data();
    void closeRequestOnIntro();
};

// Checks the state right after start(), before any virtual time passes. The intro is on screen
// with its Timer2 running. The game window is loaded exactly once but hidden. The other three
// forms have not been loaded at all.
void StartupTest::startUpShowsIntroAndLoadsGameHidden()
{
    Harness h;
    h.start();
    auto &p = h.p();
    QVERIFY(p.frmIntro().isLoaded());
    QVERIFY(p.frmIntro().window()->isVisible());
    QVERIFY(p.Mainfrm().isLoaded());
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    QCOMPARE(p.frmIntro().loadCount(), 1);
    QVERIFY(p.frmIntro().Timer2->Enabled());
    // Centred: (screen - outer size) / 2.
    QCOMPARE(p.Mainfrm().Left(), float((h.screen.width - p.Mainfrm().Width()) / 2));
    QCOMPARE(p.Mainfrm().Top(), float((h.screen.height - p.Mainfrm().Height()) / 2));
    QCOMPARE(p.frmIntro().Left(), float((h.screen.width - 7515) / 2));
    QCOMPARE(p.frmIntro().Top(), float((h.screen.height - 6000) / 2));
    // About, the instructions and the suggestion cards load only on demand, so none of them may
    // exist yet.
    for (auto *f : {static_cast<forms::Form *>(&p.frmAbout()), static_cast<forms::Form *>(&p.frmInstr()),
                    static_cast<forms::Form *>(&p.frmSug())})
        QVERIFY(!f->isLoaded());
}

// Walks the virtual clock up to the hand-over. At 5999 ms nothing has changed yet, and the single
// extra millisecond that reaches 6000 unloads the intro and shows the game window.
void StartupTest::handOverAtSixSeconds()
{
    Harness h;
    h.start();
    auto &p = h.p();
    h.advance(5999);
    QVERIFY(p.frmIntro().isLoaded());
    QVERIFY(!p.Mainfrm().window()->isVisible());
    h.advance(1);
    QVERIFY(!p.frmIntro().isLoaded());
    QVERIFY(p.Mainfrm().window()->isVisible());
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    // A long quiet stretch afterwards must not reload the intro. No timer may stay armed on the
    // clock once the hand-over is done.
    h.advance(60000);
    QCOMPARE(p.frmIntro().loadCount(), 1);
    QVERIFY(!p.frmIntro().isLoaded());
    QCOMPARE(h.clock.armedCount(), 0);
}

// A click on the intro picture during the opening neither hides it nor brings the hand-over
// forward. The hand-over still comes at 2000 + 4000 = 6000 ms.
void StartupTest::clickOnIntroDuringOpeningChangesNothing()
{
    Harness h;
    h.start();
    auto &p = h.p();
    h.advance(2000);
    QTest::mouseClick(p.frmIntro().Image1, Qt::LeftButton);
    QVERIFY(p.frmIntro().window()->isVisible());
    h.advance(4000);
    QVERIFY(!p.frmIntro().isLoaded());
    QVERIFY(p.Mainfrm().window()->isVisible());
}

// With 0 clicks the recalled intro is still on screen when Info comes again. With 1 click it has
// been hidden first.
void StartupTest::infoRecallsIntroWithoutHandOver_data()
{
    QTest::addColumn<int>("clicksBeforeSecondInfo");
    QTest::newRow("Recalled, Info again") << 0;
    QTest::newRow("Dismissed, Info again") << 1;
}

void StartupTest::infoRecallsIntroWithoutHandOver()
{
    QFETCH(int, clicksBeforeSecondInfo);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    // Info after the hand-over loads the intro a second time, but leaves its Timer2 off, so no
    // second hand-over follows even after the 20 s wait.
    p.Mainfrm().mnuinfo->trigger();
    QVERIFY(p.frmIntro().window()->isVisible());
    QCOMPARE(p.frmIntro().loadCount(), 2);
    QVERIFY(!p.frmIntro().Timer2->Enabled());
    // Moved by the user; a later Info must not centre it again.
    p.frmIntro().setLeft(1234.5f);
    h.advance(20000);
    QVERIFY(p.frmIntro().window()->isVisible());
    QVERIFY(p.Mainfrm().window()->isVisible());
    // A click on the recalled intro hides it but keeps it loaded, which is why isLoaded still
    // holds below.
    for (int i = 0; i < clicksBeforeSecondInfo; ++i)
        QTest::mouseClick(p.frmIntro().Image1, Qt::LeftButton);
    QCOMPARE(p.frmIntro().window()->isVisible(), clicksBeforeSecondInfo == 0);
    QVERIFY(p.frmIntro().isLoaded());
    // The second Info reuses the loaded form: there is no third load, and the position set above
    // is kept.
    p.Mainfrm().mnuinfo->trigger();
    QVERIFY(p.frmIntro().window()->isVisible());
    QCOMPARE(p.frmIntro().loadCount(), 2);
    QCOMPARE(p.frmIntro().Left(), 1234.5f);
    QVERIFY(!p.frmIntro().Timer2->Enabled());
}

// With the intro recalled and the game window hidden, a click on the picture leaves the intro up.
// Once the game window is shown again, the same click hides the intro.
void StartupTest::introClickWhileGameHiddenDoesNothing()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    p.Mainfrm().mnuinfo->trigger();
    p.Mainfrm().Hide();
    QTest::mouseClick(p.frmIntro().Image1, Qt::LeftButton);
    QVERIFY(p.frmIntro().window()->isVisible());
    p.Mainfrm().Show();
    QTest::mouseClick(p.frmIntro().Image1, Qt::LeftButton);
    QVERIFY(!p.frmIntro().window()->isVisible());
}

void StartupTest::closeRequestOnIntro_data()
{
    // In the true row the clock reaches the hand-over at 6000 ms and Info recalls the intro before
    // the close request. In the false row the request comes at 2000 ms, while the opening is still
    // pending.
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("before the hand-over: it comes at once") << false;
    QTest::newRow("recalled by Info: the intro goes") << true;
}

// The borderless intro window can still get a close request from the system; before the
// hand-over that used to leave the game window loaded and hidden, with nothing on screen.
void StartupTest::closeRequestOnIntro()
{
    QFETCH(bool, handedOver);
    Harness h;
    h.start();
    auto &p = h.p();
    h.advance(handedOver ? 6000 : 2000);
    if (handedOver)
        p.Mainfrm().mnuinfo->trigger();
    p.frmIntro().window()->close();
    // Runs the deletions that the close posted, so the unload has finished before the checks.
    testing::flushDeferredDeletes();
    QVERIFY(!p.frmIntro().isLoaded());
    QVERIFY(p.Mainfrm().window()->isVisible());
    QVERIFY(!p.registry().ended());
    // The extra 10 s shows that neither form loads again and that no delayed hand-over fires.
    h.advance(10000);
    QVERIFY(!p.frmIntro().isLoaded());
    // The intro was loaded once at start and, in the handed-over row, once more by Info.
    QCOMPARE(p.frmIntro().loadCount(), handedOver ? 2 : 1);
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    QVERIFY(p.Mainfrm().window()->isVisible());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
