// The forms layer's window life cycle: load on first use, show and hide, unload that never
// creates, deferred destruction so a handler can unload its own window and run on, timers that
// end with their window, and the end of the program when no window is loaded.

#include "fakes.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/timer.h"

#include <QTest>

using namespace testing;

namespace {

// A form that counts how often its load, unload and terminate handlers run. Its controls are held
// in QPointers, so a test can see them become null once the window's widgets are destroyed.
class Probe : public forms::Form {
public:
    Probe(forms::FormRegistry &r, forms::Services &s) : Form(r, s) {}
    int loads = 0, unloads = 0, terminates = 0;
    // An optional hook run from inside the unload handler. It lets a test call back into the form
    // while it is unloading.
    std::function<void()> onUnload;
    QPointer<forms::Timer> tick;
    QPointer<forms::CommandButton> button;
    int ticks = 0;

protected:
    // Runs on every load and builds the controls afresh. The 100 ms timer is created switched on,
    // so after Show it ticks at 100 and 200 ms within the first 250 ms.
    void build() override
    {
        setClientSize(3000, 1500);
        // The timer is given the form's window, and it stops with that window: after Unload the
        // clock reports no armed timer.
        tick = new forms::Timer(*svc.timers, window(), 100, true);
        tick->Timer_Event = [this] { ++ticks; };
        button = new forms::CommandButton(client(), QStringLiteral("&Go"));
    }
    void Form_Load() override { ++loads; }
    void Form_Unload(int &) override
    {
        ++unloads;
        if (onUnload)
            onUnload();
    }
    void Form_Terminate() override { ++terminates; }
};

// Two probes share one registry and one set of services. They are declared after what they
// reference, so they are built after it and destroyed before it.
struct Rig {
    VirtualClock clock;
    FixedScreen screen;
    // Only the clock and the screen are supplied; the other four services are null.
    forms::Services services{&clock, nullptr, nullptr, nullptr, nullptr, &screen};
    forms::FormRegistry registry;
    Probe a{registry, services};
    Probe b{registry, services};
};

} // namespace

class FormsTest : public QObject {
    Q_OBJECT
private slots:
    void firstUseLoads_data();
    void firstUseLoads();
    void showOfLoadedWindowRunsNoLoadHandler();
    void unloadOfUnloadedWindowDoesNothing();
    void nestedUnloadRunsHandlerOnce();
    void handlerMayUnloadItsOwnWindowAndRunOn();
    void timersEndWithTheirWindow();
    void timerFirstFiresOneIntervalAfterSwitchOn();
    void programEndsWhenLastWindowUnloadsNotWhenHidden();
    void closeRequestUnloads();
    void reloadStartsFromTheLayout();
    void twipsReadBackExactly_data();
    void twipsReadBackExactly();
    void colours_data();
    void colours();
    void stretchedImageFollowsPictureAndSize();
};

// Each row is a different first touch of an unloaded window. Reading a property loads the window
// just as Show does, and only Show leaves it visible.
void FormsTest::firstUseLoads_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<bool>("visibleAfter");
    QTest::newRow("read visible flag") << "visible" << false;
    QTest::newRow("show") << "show" << true;
    QTest::newRow("hide") << "hide" << false;
    QTest::newRow("read left") << "left" << false;
}

void FormsTest::firstUseLoads()
{
    QFETCH(QString, use);
    QFETCH(bool, visibleAfter);
    Rig r;
    QVERIFY(!r.a.isLoaded());
    // Reading Visible on an unloaded window loads it and still returns false.
    if (use == "visible")
        QCOMPARE(r.a.Visible(), false);
    else if (use == "show")
        r.a.Show();
    else if (use == "hide")
        r.a.Hide();
    else
        r.a.Left();
    // Whatever the first touch was, the window is now loaded and the load handler has run exactly
    // once.
    QVERIFY(r.a.isLoaded());
    QCOMPARE(r.a.loads, 1);
    QCOMPARE(r.registry.loadedCount(), 1);
    QCOMPARE(r.a.Visible(), visibleAfter);
    // Reading Visible again on a loaded window does not run the load handler a second time.
    QCOMPARE(r.a.loads, 1);
}

void FormsTest::showOfLoadedWindowRunsNoLoadHandler()
{
    Rig r;
    r.a.Show();
    r.a.Hide();
    r.a.Show();
    r.a.Show();
    // The load handler runs once, at the first Show, however many times the window is hidden and
    // shown after that.
    QCOMPARE(r.a.loads, 1);
    QVERIFY(r.a.Visible());
}

void FormsTest::unloadOfUnloadedWindowDoesNothing()
{
    Rig r;
    // Unload of a window that was never loaded does not load it first. No handler runs at all.
    r.a.Unload();
    flushDeferredDeletes();
    QVERIFY(!r.a.isLoaded());
    QCOMPARE(r.a.loads, 0);
    QCOMPARE(r.a.unloads, 0);
    QCOMPARE(r.a.terminates, 0);
    QCOMPARE(r.registry.loadedCount(), 0);
    // A registry whose windows were never loaded has not ended. The end comes only from the last
    // unload, not from a loaded count of zero.
    QVERIFY(!r.registry.ended());
}

void FormsTest::nestedUnloadRunsHandlerOnce()
{
    Rig r;
    // Inside its own unload handler the window is unloaded again and then asked to show.
    r.a.onUnload = [&] {
        r.a.Unload();
        r.a.Show(); // a request to show a window on its way out is dropped
    };
    r.a.Show();
    r.a.Unload();
    flushDeferredDeletes();
    // The inner Unload does not run the handler again, and the inner Show does not reload the
    // window.
    QCOMPARE(r.a.unloads, 1);
    QVERIFY(!r.a.isLoaded());
    QCOMPARE(r.a.loads, 1);
    QCOMPARE(r.a.terminates, 1);
}

void FormsTest::handlerMayUnloadItsOwnWindowAndRunOn()
{
    Rig r;
    r.a.Show();
    r.b.Load();
    bool ranOn = false;
    // The click handler belongs to a button on the very window it unloads.
    QObject::connect(r.a.button, &QPushButton::clicked, [&] {
        QPointer<QWidget> w = r.a.window();
        r.a.Unload();
        // The Qt window is still there until this handler returns.
        QVERIFY(w);
        r.b.Show();
        ranOn = true;
    });
    r.a.button->click();
    QVERIFY(ranOn);
    QVERIFY(!r.a.isLoaded());
    QVERIFY(r.b.Visible());
    // Terminate has not run yet, because destruction is deferred until after the handler returns.
    // It runs only when deferred deletes are flushed.
    QCOMPARE(r.a.terminates, 0);
    flushDeferredDeletes();
    QCOMPARE(r.a.terminates, 1);
}

void FormsTest::timersEndWithTheirWindow()
{
    Rig r;
    r.a.Show();
    r.clock.advance(250);
    QCOMPARE(r.a.ticks, 2);
    r.a.Unload();
    r.clock.advance(1000);
    QCOMPARE(r.a.ticks, 2);
    // After Unload, the timer neither fires nor stays armed on the virtual clock.
    QCOMPARE(r.clock.armedCount(), 0);
}

void FormsTest::timerFirstFiresOneIntervalAfterSwitchOn()
{
    Rig r;
    r.a.Load();
    // The timer starts switched on from build(), so it is switched off here first.
    r.a.tick->setEnabled(false);
    r.clock.advance(1000);
    // Switching it on starts a full interval from now: 99 ms later nothing has fired, and at 100
    // ms the first tick comes.
    r.a.tick->setEnabled(true);
    r.clock.advance(99);
    QCOMPARE(r.a.ticks, 0);
    r.clock.advance(1);
    QCOMPARE(r.a.ticks, 1);
    // Switching on a timer that is on already keeps its rhythm.
    r.clock.advance(50);
    r.a.tick->setEnabled(true);
    r.clock.advance(50);
    QCOMPARE(r.a.ticks, 2);
}

void FormsTest::programEndsWhenLastWindowUnloadsNotWhenHidden()
{
    Rig r;
    int ends = 0;
    r.registry.onLastUnloaded = [&] { ++ends; };
    r.a.Show();
    r.b.Show();
    r.a.Hide();
    r.b.Hide();
    QCOMPARE(ends, 0);
    r.a.Unload();
    QCOMPARE(ends, 0);
    r.b.Unload();
    // Hiding both windows did not end the program, and neither did the first unload. The hook
    // fires only when the second and last loaded window unloads.
    QCOMPARE(ends, 1);
    QVERIFY(r.registry.ended());
}

void FormsTest::closeRequestUnloads()
{
    Rig r;
    r.a.Show();
    r.a.window()->close();
    // A close request on the window runs the unload handler and unloads at once, before deferred
    // deletes are flushed.
    QVERIFY(!r.a.isLoaded());
    QCOMPARE(r.a.unloads, 1);
}

void FormsTest::reloadStartsFromTheLayout()
{
    Rig r;
    r.a.Show();
    // The button is hidden before the unload. After the reload it is visible again, because
    // build() makes new controls from the layout.
    r.a.button->setVisibleFlag(false);
    r.a.Unload();
    flushDeferredDeletes();
    // The old button was destroyed with its window, so its QPointer is null.
    QVERIFY(!r.a.button);
    r.a.Show();
    QCOMPARE(r.a.loads, 2);
    QVERIFY(r.a.button->Visible());
}

void FormsTest::twipsReadBackExactly_data()
{
    QTest::addColumn<float>("twips");
    QTest::addColumn<int>("pixels");
    // Each row uses 15 twips per pixel: -1050 becomes -70, 2887.5 (192.5 px) rounds to 193, and
    // 1001 (66.73 px) rounds to 67.
    QTest::newRow("lattice") << -1050.0f << -70;
    QTest::newRow("half twip") << 2887.5f << 193;
    QTest::newRow("negative half") << -7.5f << -1; // rounds half away from zero
    QTest::newRow("not a whole pixel") << 1001.0f << 67;
}

void FormsTest::twipsReadBackExactly()
{
    QFETCH(float, twips);
    QFETCH(int, pixels);
    Rig r;
    r.a.Load();
    r.a.button->Move(0, 0, 900, 300);
    r.a.button->setLeft(twips);
    // Left reads back exactly the twips value that was set, not one recomputed from the rounded
    // pixel position. The same holds for the form's own Left.
    QCOMPARE(r.a.button->Left(), twips);
    QCOMPARE(r.a.button->x(), pixels);
    r.a.setLeft(twips);
    QCOMPARE(r.a.Left(), twips);
}

void FormsTest::colours_data()
{
    QTest::addColumn<quint32>("bgr");
    QTest::addColumn<QColor>("rgb");
    // Red sits in the low byte and blue in bits 16 to 23. So 0x00123456 is red 0x56, green 0x34,
    // blue 0x12, and 12632256 is 0xC0C0C0, which is 192 in each channel.
    QTest::newRow("red") << 0x000000FFu << QColor(255, 0, 0);
    QTest::newRow("blue") << 0x00FF0000u << QColor(0, 0, 255);
    QTest::newRow("light grey") << 12632256u << QColor(192, 192, 192);
    QTest::newRow("mixed") << 0x00123456u << QColor(0x56, 0x34, 0x12);
}

void FormsTest::colours()
{
    QFETCH(quint32, bgr);
    QFETCH(QColor, rgb);
    // The same pair is checked in both directions, so the two conversions are inverses on these
    // values.
    QCOMPARE(forms::bgrColor(bgr), rgb);
    QCOMPARE(forms::toBgr(rgb), bgr);
}

// A stretched picture is scaled once and kept: swapping pictures back and forth (as the About
// heart does at every step) and resizing the box must still draw the current picture over the
// whole box.
void FormsTest::stretchedImageFollowsPictureAndSize()
{
    auto solid = [](const QColor &c) {
        QPixmap p(10, 10);
        p.fill(c);
        return p;
    };
    const QPixmap red = solid(Qt::red), blue = solid(Qt::blue);
    Rig r;
    r.a.Load();
    forms::Image img(r.a.client(), red, true);
    // 450 by 300 twips at 15 twips per pixel.
    img.Move(0, 0, 450, 300); // 30 x 20 pixels
    // The top-left and bottom-right pixels together show whether the picture covers the whole box.
    auto corners = [&img] {
        const QImage shot = img.grab().toImage();
        return QList<QColor>{shot.pixelColor(0, 0), shot.pixelColor(shot.width() - 1, shot.height() - 1)};
    };
    QCOMPARE(corners(), (QList<QColor>{Qt::red, Qt::red}));
    img.setPicture(blue);
    QCOMPARE(corners(), (QList<QColor>{Qt::blue, Qt::blue}));
    // Going back to red must draw red again, not a scaled copy of the picture drawn before it.
    img.setPicture(red);
    QCOMPARE(corners(), (QList<QColor>{Qt::red, Qt::red}));
    // 900 by 600 twips gives 60 by 40 pixels. The red corners show that the scaled picture follows
    // the new size.
    img.Move(0, 0, 900, 600);
    QCOMPARE(img.grab().size(), QSize(60, 40));
    QCOMPARE(corners(), (QList<QColor>{Qt::red, Qt::red}));
}

QTEST_MAIN(FormsTest)
#include "tst_forms.moc"
