// Help > About: the borderless About window with the flying heart, its Close button and the
// way back to the game window, which stays loaded and running meanwhile.

#include "fakes.h"

#include <QTest>

using testing::Harness;

namespace {

// One tick of the About window's timer, in virtual milliseconds; each tick moves the heart 60
// twips and swaps its wings.
constexpr int kTick = 75;

enum class Wings { Raised, Lowered };

// Opens Help > About on a game window that is already on screen.
void openAbout(Harness &h)
{
    h.p().Mainfrm().mnuAbout->trigger();
}

// Matches Main's picture by cacheKey against the two hidden twins; anything else aborts the whole
// test run through qFatal.
Wings wingsOf(velmora::frmAbout &about)
{
    const qint64 key = about.Main->Picture().cacheKey();
    if (key == about.heart1->Picture().cacheKey())
        return Wings::Raised;
    if (key == about.heart2->Picture().cacheKey())
        return Wings::Lowered;
    qFatal("Main holds neither heart picture");
}

// Records, at the moment the game window is shown, whether the About window is still loaded.
class ShowWatcher : public QObject {
public:
    // Filters the game window's events from the moment it is made, so it sees only the shows that
    // follow.
    ShowWatcher(QWidget *game, velmora::frmAbout &about) : m_about(about) { game->installEventFilter(this); }
    QList<bool> aboutLoadedAtShow;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            aboutLoadedAtShow.append(m_about.isLoaded());
        // Never swallows the event, so the game window still shows as usual.
        return false;
    }

private:
    velmora::frmAbout &m_about;
};

} // namespace

// Lets Wings be a column in the data-driven tests.
Q_DECLARE_METATYPE(Wings)

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void opensCentredInPlaceOfGameWindow();
    void layout();
    void heartFlight_data();
    void heartFlight();
    void wrapsEvery128TicksAndNeverShowsAt6570();
    void reopeningStartsAfresh_data();
    void reopeningStartsAfresh();
    void closeUnloadsThenShowsGameWindow_data();
    void closeUnloadsThenShowsGameWindow();
    void instructionsWindowIsLeftAlone();
    void countdownRunsOnWhileGameWindowHidden();
    void exitSequenceUnloadsAboutWithoutShowingGame();
};

void AboutTest::opensCentredInPlaceOfGameWindow()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    h.screen.width = 19201; // an odd difference keeps its half twip
    openAbout(h);
    QVERIFY(p.frmAbout().isLoaded());
    QVERIFY(p.frmAbout().window()->isVisible());
    QVERIFY(p.Mainfrm().isLoaded());
    // Hidden but still loaded: About takes the game window's place on screen without a second
    // load.
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    // 6255.5 is (19201 − 6690) / 2, the window's width taken from the screen's and halved.
    QCOMPARE(p.frmAbout().Left(), float((19201 - 6690) / 2.0));
    QCOMPARE(p.frmAbout().Left(), 6255.5f);
    QCOMPARE(p.frmAbout().Top(), float((h.screen.height - 6075) / 2.0));
    // At 15 twips to the pixel, 6690 × 6075 twips make 446 × 405 pixels.
    QCOMPARE(p.frmAbout().window()->size(), QSize(446, 405));
    const Qt::WindowFlags flags = p.frmAbout().window()->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    // The window type alone, with hint flags such as the frameless one masked out, must be a tool
    // window.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
}

void AboutTest::layout()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    openAbout(h);
    auto &a = p.frmAbout();
    QCOMPARE(a.window()->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(a.lblTitle->Caption(), QStringLiteral("\"Velmora\"         Version 2.0"));
    QCOMPARE(a.lblTitle->parentWidget(), static_cast<QWidget *>(a.Frame1.data()));
    QCOMPARE(a.lblTitle->font().bold(), true);
    QCOMPARE(a.lblTitle->font().pointSizeF(), 9.75);
    QVERIFY(a.lblTitle->alignment().testFlag(Qt::AlignHCenter));
    QCOMPARE(a.Frame1->title(), QString());
    QCOMPARE(a.Frame1->Left(), -30.f);
    // The band runs from −30 to 6720, overhanging the 6690-twip window by 30 twips on each side.
    QCOMPARE(a.Frame1->Left() + a.Frame1->Width(), 6720.f);
    QCOMPARE(a.Command1->Caption(), QStringLiteral("&Close"));
    QCOMPARE(a.Command1->geometry(), QRect(360, 368, 81, 33));
    QCOMPARE(a.Timer1->Interval(), kTick);
    QVERIFY(a.Timer1->Enabled());
    for (forms::Image *img : {a.Main.data(), a.heart1.data(), a.heart2.data()}) {
        QVERIFY(img->Stretch());
        QCOMPARE(img->Width(), 1170.f);
        QCOMPARE(img->Height(), 1185.f);
    }
    QVERIFY(a.Main->Visible());
    QVERIFY(!a.heart1->Visible());
    QVERIFY(!a.heart2->Visible());
    QVERIFY(a.heart1->Picture().cacheKey() != a.heart2->Picture().cacheKey());
    // The heart's path lies wholly above the band, and the heart above its hidden twins.
    QVERIFY(a.Main->Top() + a.Main->Height() < a.Frame1->Top());
    // Later siblings are drawn on top, so Main must come after both twins.
    const QObjectList order = a.client()->children();
    QVERIFY(order.indexOf(a.Main.data()) > order.indexOf(a.heart1.data()));
    QVERIFY(order.indexOf(a.Main.data()) > order.indexOf(a.heart2.data()));
}

void AboutTest::heartFlight_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<float>("left");
    QTest::addColumn<Wings>("wings");
    // Left starts at −1050 and gains 60 a tick: tick 126 reaches −1050 + 126 × 60 = 6510, and tick
    // 127, which would reach 6570, falls back to −1110, so tick 128 is at −1050 again, 128 ticks a
    // round.
    QTest::newRow("after load") << 0 << -1050.f << Wings::Lowered;
    QTest::newRow("tick 1") << 1 << -990.f << Wings::Lowered;
    // Wings are lowered at load and after each odd tick, raised after each even one.
    QTest::newRow("tick 2") << 2 << -930.f << Wings::Raised;
    QTest::newRow("tick 3") << 3 << -870.f << Wings::Lowered;
    QTest::newRow("tick 126") << 126 << 6510.f << Wings::Raised;
    QTest::newRow("tick 127 wraps") << 127 << -1110.f << Wings::Lowered;
    QTest::newRow("tick 128") << 128 << -1050.f << Wings::Raised;
    QTest::newRow("tick 254") << 254 << 6510.f << Wings::Raised;
    QTest::newRow("tick 255 wraps") << 255 << -1110.f << Wings::Lowered;
    QTest::newRow("tick 256") << 256 << -1050.f << Wings::Raised;
    QTest::newRow("tick 383 wraps") << 383 << -1110.f << Wings::Lowered;
    QTest::newRow("tick 384") << 384 << -1050.f << Wings::Raised;
}

void AboutTest::heartFlight()
{
    QFETCH(int, ticks);
    QFETCH(float, left);
    QFETCH(Wings, wings);
    Harness h;
    h.startAndHandOver();
    openAbout(h);
    auto &a = h.p().frmAbout();
    // Advancing exactly ticks × 75 ms fires exactly that many ticks, the last one landing on the
    // target.
    h.advance(qint64(ticks) * kTick);
    QCOMPARE(a.Main->Left(), left);
    QCOMPARE(wingsOf(a), wings);
    QCOMPARE(a.Main->Top(), -30.f);
    QCOMPARE(a.Main->Width(), 1170.f);
    QCOMPARE(a.Main->Height(), 1185.f);
    // Drawn where it stands: 15 twips to the pixel.
    QCOMPARE(a.Main->x(), int(left) / 15);
}

void AboutTest::wrapsEvery128TicksAndNeverShowsAt6570()
{
    Harness h;
    h.startAndHandOver();
    openAbout(h);
    auto &a = h.p().frmAbout();
    QList<int> wraps;
    float before = a.Main->Left();
    // 520 ticks take the heart through four wraps.
    for (int tick = 1; tick <= 520; ++tick) {
        h.advance(kTick);
        const float now = a.Main->Left();
        // The message names the tick where 6570 appeared.
        QVERIFY2(now != 6570.f, qPrintable(QString::number(tick)));
        QVERIFY(now >= -1110.f && now <= 6510.f);
        // A drop in Left marks a wrap; any other tick must add exactly 60.
        if (now < before)
            wraps.append(tick);
        else
            QCOMPARE(now, before + 60.f);
        QCOMPARE(wingsOf(a), tick % 2 ? Wings::Lowered : Wings::Raised);
        before = now;
    }
    QCOMPARE(wraps, (QList<int>{127, 255, 383, 511}));
}

void AboutTest::reopeningStartsAfresh_data()
{
    QTest::addColumn<int>("ticksBeforeClose");
    QTest::newRow("closed at once") << 0;
    // Odd and even counts close the window with the wings lowered and raised.
    QTest::newRow("after an odd tick count") << 41;
    QTest::newRow("after an even tick count") << 200;
}

void AboutTest::reopeningStartsAfresh()
{
    QFETCH(int, ticksBeforeClose);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    openAbout(h);
    auto &a = p.frmAbout();
    h.advance(qint64(ticksBeforeClose) * kTick);
    // Moving the window first shows that reopening centres it again instead of keeping the old
    // place.
    a.setLeft(1234.5f);
    a.setTop(99.f);
    a.Command1->click();
    h.advance(30); // part of a tick interval goes by, as it would for the user
    QVERIFY(!a.isLoaded());
    // No timer is left armed once About is unloaded, so none can fire into the closed window.
    QCOMPARE(h.clock.armedCount(), 0);

    openAbout(h);
    // The same form object, loaded a second time.
    QCOMPARE(a.loadCount(), 2);
    QCOMPARE(a.Left(), float((h.screen.width - 6690) / 2.0));
    QCOMPARE(a.Top(), float((h.screen.height - 6075) / 2.0));
    QCOMPARE(a.Main->Left(), -1050.f);
    QCOMPARE(wingsOf(a), Wings::Lowered);
    // The new timer counts from the new load, and the wings start as at the first opening.
    h.advance(kTick - 1);
    // Reopened at some moment t, the new timer is due at t + 75: 74 ms fire nothing, and the 75th
    // moves the heart to −990.
    QCOMPARE(a.Main->Left(), -1050.f);
    h.advance(1);
    QCOMPARE(a.Main->Left(), -990.f);
    // The first tick after reopening leaves the wings lowered, as tick 1 did after the first
    // opening.
    QCOMPARE(wingsOf(a), Wings::Lowered);
    h.advance(kTick);
    QCOMPARE(a.Main->Left(), -930.f);
    QCOMPARE(wingsOf(a), Wings::Raised);
}

void AboutTest::closeUnloadsThenShowsGameWindow_data()
{
    // True closes the window itself through QWidget::close rather than pressing Close.
    QTest::addColumn<bool>("fromOutside");
    QTest::newRow("Close button") << false;
    QTest::newRow("close request to the window") << true;
}

void AboutTest::closeUnloadsThenShowsGameWindow()
{
    QFETCH(bool, fromOutside);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    openAbout(h);
    h.advance(10 * kTick);
    // Made after opening, so the only show it can record is the one closing brings.
    ShowWatcher watch(p.Mainfrm().window(), p.frmAbout());
    QPointer<QWidget> aboutWindow = p.frmAbout().window();
    if (fromOutside)
        aboutWindow->close();
    else
        p.frmAbout().Command1->click();
    // Exactly one show, and About was already unloaded when it came: the unload comes first.
    QCOMPARE(watch.aboutLoadedAtShow, QList<bool>{false});
    QVERIFY(!p.frmAbout().isLoaded());
    QVERIFY(p.Mainfrm().window()->isVisible());
    QCOMPARE(p.Mainfrm().loadCount(), 1);
    // Closing About does not end the program.
    QVERIFY(!h.p().registry().ended());
    testing::flushDeferredDeletes();
    // The window goes only once deferred deletes run, so the QPointer is null only after the
    // flush.
    QVERIFY(aboutWindow.isNull());
    QCOMPARE(h.clock.armedCount(), 0);
    // Ten seconds on, nothing has loaded About again.
    h.advance(10000);
    QVERIFY(!p.frmAbout().isLoaded());
    QCOMPARE(p.frmAbout().loadCount(), 1);
}

void AboutTest::instructionsWindowIsLeftAlone()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    p.Mainfrm().mnuInstruct->trigger();
    QVERIFY(p.frmInstr().window()->isVisible());
    // The Instructions window is open first, so About must hide only the game window.
    openAbout(h);
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QVERIFY(p.frmInstr().isLoaded());
    QVERIFY(p.frmInstr().window()->isVisible());
    h.advance(5000);
    p.frmAbout().Command1->click();
    QVERIFY(p.frmInstr().isLoaded());
    QVERIFY(p.frmInstr().window()->isVisible());
    QCOMPARE(p.frmInstr().loadCount(), 1);
    QVERIFY(p.Mainfrm().window()->isVisible());
}

void AboutTest::countdownRunsOnWhileGameWindowHidden()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    h.random.script = {0.65}; // deal position 1: card 7, the 30-second timer card
    p.Mainfrm().Command1->click();
    QCOMPARE(p.Mainfrm().d[1], qint16(7));
    // Calls the click handler directly rather than through a mouse click.
    p.Mainfrm().Image1_Click();
    QVERIFY(p.Mainfrm().Frame1->Visible());
    p.Mainfrm().Command3->click();
    QVERIFY(p.Mainfrm().Timer1->Enabled());

    openAbout(h);
    QVERIFY(!p.Mainfrm().window()->isVisible());
    // Past the card's 30 seconds while the game window is hidden, its countdown still runs out:
    // one beep, time.wav once, and the panel red.
    h.advance(31100);
    QCOMPARE(h.beep.times.size(), 1);
    QCOMPARE(h.sound.names, QStringList{QStringLiteral("time.wav")});
    QCOMPARE(p.Mainfrm().Frame1->BackColor(), forms::colors::Red);
    QVERIFY(!p.Mainfrm().window()->isVisible());
    QVERIFY(p.frmAbout().isLoaded());

    p.frmAbout().Command1->click();
    // The same card and timer panel as before Help > About.
    QVERIFY(p.Mainfrm().window()->isVisible());
    QCOMPARE(p.Mainfrm().Label1->Caption(), p.Mainfrm().str[7]);
    QVERIFY(p.Mainfrm().Image2->Visible());
    QVERIFY(p.Mainfrm().Frame1->Visible());
    // The panel reads 0:00 after the countdown.
    QCOMPARE(p.Mainfrm().Label2->Caption(), QStringLiteral("0"));
    QCOMPARE(p.Mainfrm().Label3->Caption(), QStringLiteral("00"));
    QCOMPARE(p.Mainfrm().num, qint16(2));
    h.advance(1000);
    // One more second turns the panel back to light grey.
    QCOMPARE(p.Mainfrm().Frame1->BackColor(), forms::colors::LightGrey);
}

void AboutTest::exitSequenceUnloadsAboutWithoutShowingGame()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    openAbout(h);
    ShowWatcher watch(p.Mainfrm().window(), p.frmAbout());
    p.Mainfrm().mnuExit->trigger();
    // The exit never shows the game window, not even for a moment.
    QVERIFY(watch.aboutLoadedAtShow.isEmpty());
    QVERIFY(!p.frmAbout().isLoaded());
    QVERIFY(!p.Mainfrm().isLoaded());
    QVERIFY(p.registry().ended());
    // About was not loaded again during the exit.
    QCOMPARE(p.frmAbout().loadCount(), 1);
}

// The test class is declared in this file, so its moc output is included at the end.
QTEST_MAIN(AboutTest)
#include "tst_about.moc"
