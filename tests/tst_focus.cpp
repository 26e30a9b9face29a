// Keyboard focus and the menu bars' keyboard mode as the toolkit gives them. A window shown or
// activated again has the focus on the control that last had it, whatever window was in front
// meanwhile and however that one closed. Alt then a menu letter works every time: Alt alone
// enters the keyboard mode with the first title lit, and Alt again, Esc or a click leaves it.
// A window whose X window is destroyed from outside goes as from its close box.
//
// The functions whose names end in X11 need an X display and skip elsewhere; tests/e2e_focus.sh
// runs them under Xvfb with a window manager, beside the real program driven with xdotool.

#include "fakes.h"
#include "game.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

using testing::Harness;

namespace {

enum class Trip { About, Instructions, Suggestions, Info };
enum class WayIn { Mouse, AccessKeys, MenuMode };
enum class WayOut { Mouse, AccessKey, CloseBox };

const char *tripName(Trip t)
{
    switch (t) {
    case Trip::About: return "About";
    case Trip::Instructions: return "Instructions";
    case Trip::Suggestions: return "Suggestion Cards";
    case Trip::Info: return "Info";
    }
    return "";
}

bool waitActive(QWidget *w)
{
    if (!w->isActiveWindow())
        w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Press and release Alt alone, as the keyboard sends it.
void altAlone()
{
    QWidget *w = QApplication::focusWidget();
    QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup : QApplication::focusWidget(), k, modifiers);
}

void clickTitle(QMenuBar *bar, QAction *title)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
}

void clickItem(QMenu *menu, QAction *item)
{
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// The game window's command for `trip`, by `way`.
void goOut(Harness &h, Trip trip, WayIn way)
{
    auto &m = h.p().Mainfrm();
    QAction *item = trip == Trip::About ? m.mnuAbout.data()
                  : trip == Trip::Instructions ? m.mnuInstruct.data()
                  : trip == Trip::Info ? m.mnuinfo.data()
                                       : nullptr;
    const Qt::Key letter = trip == Trip::About ? Qt::Key_A : trip == Trip::Instructions ? Qt::Key_I : Qt::Key_F;
    switch (way) {
    case WayIn::Mouse:
        if (!item) {
            clickTitle(m.menuBar(), m.mnuSuggest);
            return;
        }
        clickTitle(m.menuBar(), m.mnuHelp->menuAction());
        clickItem(m.mnuHelp, item);
        return;
    case WayIn::AccessKeys:
        QVERIFY(item); // Alt+S is the Shuffle Cards button's
        key(Qt::Key_H, Qt::AltModifier);
        key(letter);
        return;
    case WayIn::MenuMode:
        altAlone();
        if (!item) {
            key(Qt::Key_S);
            return;
        }
        key(Qt::Key_H);
        key(letter);
        return;
    }
}

forms::Form &tripWindow(Harness &h, Trip trip)
{
    auto &p = h.p();
    switch (trip) {
    case Trip::About: return p.frmAbout();
    case Trip::Instructions: return p.frmInstr();
    case Trip::Suggestions: return p.frmSug();
    case Trip::Info: return p.frmIntro();
    }
    return p.frmAbout();
}

// Back to the game window from `trip`'s window, by `way`.
void comeBack(Harness &h, Trip trip, WayOut way)
{
    auto &p = h.p();
    if (trip == Trip::Info) {
        // The picture hides the intro window; it has no key and no close box of its own.
        QTest::mouseClick(p.frmIntro().Image1, Qt::LeftButton);
        return;
    }
    QPushButton *button = trip == Trip::About ? p.frmAbout().Command1.data()
                        : trip == Trip::Instructions ? p.frmInstr().Command1.data()
                                                     : p.frmSug().Command1.data();
    if (way == WayOut::Mouse)
        QTest::mouseClick(button, Qt::LeftButton);
    else if (way == WayOut::AccessKey)
        key(trip == Trip::Suggestions ? Qt::Key_B : Qt::Key_C, Qt::AltModifier);
    else
        tripWindow(h, trip).window()->close();
}

// The game window on screen and active, with the 0:30 card up, so that all three buttons show.
void gameWithTimerPanel(Harness &h)
{
    testing::startGame(h, {7, 1, 2, 3, 4, 5, 6, 8, 9, 10});
    testing::clickPile(h);
    QVERIFY(h.p().Mainfrm().Command3->isVisible());
    QVERIFY(waitActive(h.p().Mainfrm().window()));
}

QWidget *gameButton(Harness &h, int n)
{
    auto &m = h.p().Mainfrm();
    return n == 1 ? static_cast<QWidget *>(m.Command1) : n == 2 ? static_cast<QWidget *>(m.Command2) : m.Command3.data();
}

// The game window on screen, or Suggestion Cards opened from it, active.
forms::Form &activeWithMenuBar(Harness &h, bool onSuggestions)
{
    auto &p = h.p();
    h.startAndHandOver();
    if (!waitActive(p.Mainfrm().window()))
        qFatal("the game window did not become active");
    if (!onSuggestions)
        return p.Mainfrm();
    p.Mainfrm().mnuSuggest->trigger();
    if (!waitActive(p.frmSug().window()))
        qFatal("Suggestion Cards did not become active");
    return p.frmSug();
}

// An X event as the X11 plugin hands it to the event dispatcher's filters.
bool dispatchX11Event(void *event)
{
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event, &result);
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t *xcb()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

} // namespace

Q_DECLARE_METATYPE(Trip)
Q_DECLARE_METATYPE(WayIn)
Q_DECLARE_METATYPE(WayOut)

class FocusTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsFocus_data();
    void roundTripKeepsFocus();
    void lateActivationOfHiddenWindowMovesNoFocus();
    void altThenLetterEveryTime_data();
    void altThenLetterEveryTime();
    void altAloneLightsFirstTitle_data();
    void altAloneLightsFirstTitle();
    void menuModeLeaves_data();
    void menuModeLeaves();
    void destroyedWindowGoesAsByCloseBox_data();
    void destroyedWindowGoesAsByCloseBox();
    void hiddenWindowTakesNoLateFocusX11();
    void destroyedWindowGoesAsByCloseBoxX11();
};

void FocusTest::roundTripKeepsFocus_data()
{
    QTest::addColumn<Trip>("trip");
    QTest::addColumn<WayIn>("in");
    QTest::addColumn<WayOut>("out");
    QTest::addColumn<int>("button");
    const char *inNames[] = {"mouse", "access keys", "menu mode"};
    const char *outNames[] = {"mouse", "access key", "close box"};
    for (Trip trip : {Trip::About, Trip::Instructions, Trip::Suggestions, Trip::Info}) {
        for (WayIn in : {WayIn::Mouse, WayIn::AccessKeys, WayIn::MenuMode}) {
            if (trip == Trip::Suggestions && in == WayIn::AccessKeys)
                continue; // Alt+S presses Shuffle Cards
            for (WayOut out : {WayOut::Mouse, WayOut::AccessKey, WayOut::CloseBox}) {
                if (trip == Trip::Info && out != WayOut::Mouse)
                    continue;
                for (int button = 1; button <= 3; ++button)
                    QTest::addRow("%s, in by %s, out by %s, Command%d", tripName(trip), inNames[int(in)],
                                  outNames[int(out)], button)
                        << trip << in << out << button;
            }
        }
    }
}

// Twice out and back: the game window's focus stays on the control that had it, and Space then
// presses that one.
void FocusTest::roundTripKeepsFocus()
{
    QFETCH(Trip, trip);
    QFETCH(WayIn, in);
    QFETCH(WayOut, out);
    QFETCH(int, button);
    Harness h;
    gameWithTimerPanel(h);
    auto &m = h.p().Mainfrm();
    QWidget *focused = gameButton(h, button);
    focused->setFocus(Qt::TabFocusReason);
    for (int visit = 0; visit < 2; ++visit) {
        goOut(h, trip, in);
        forms::Form &other = tripWindow(h, trip);
        QVERIFY(other.isLoaded() && other.window()->isVisible());
        QVERIFY(waitActive(other.window()));
        comeBack(h, trip, out);
        // An access key presses its button a moment later, as the button shows itself pressed.
        QTRY_VERIFY(!other.isLoaded() || !other.window()->isVisible());
        QVERIFY(m.window()->isVisible());
        // The window manager activates the game window again when the other one goes.
        QVERIFY(waitActive(m.window()));
        QCOMPARE(QApplication::focusWidget(), focused);
    }
    QCOMPARE(h.random.reseeds, 1);
    QTest::keyClick(focused, Qt::Key_Space);
    QCOMPARE(h.random.reseeds, button == 1 ? 2 : 1);
    QCOMPARE(m.Timer1->Enabled(), button == 3);
    QCOMPARE(m.isLoaded(), button != 2);
}

// What a late X focus-in does to the hidden game window once Qt takes it: Qt activates the
// window and, its focused control being hidden with it, moves the focus one step on. The window
// shown again has its control back all the same.
void FocusTest::lateActivationOfHiddenWindowMovesNoFocus()
{
    Harness h;
    gameWithTimerPanel(h);
    auto &m = h.p().Mainfrm();
    m.Command1->setFocus(Qt::TabFocusReason);
    m.mnuAbout->trigger();
    QVERIFY(!m.window()->isVisible());
    QApplication::setActiveWindow(m.window());
    QVERIFY(waitActive(h.p().frmAbout().window()));
    h.p().frmAbout().Command1_Click();
    QVERIFY(waitActive(m.window()));
    QCOMPARE(QApplication::focusWidget(), m.Command1.data());
}

void FocusTest::altThenLetterEveryTime_data()
{
    QTest::addColumn<bool>("onSuggestions");
    QTest::addColumn<int>("letter");
    QTest::addColumn<WayOut>("back");
    QTest::newRow("game window: S, back by Back") << false << int(Qt::Key_S) << WayOut::Mouse;
    QTest::newRow("game window: S, back by Alt+B") << false << int(Qt::Key_S) << WayOut::AccessKey;
    QTest::newRow("game window: S, back by close box") << false << int(Qt::Key_S) << WayOut::CloseBox;
    QTest::newRow("game window: F") << false << int(Qt::Key_F) << WayOut::Mouse;
    QTest::newRow("game window: H") << false << int(Qt::Key_H) << WayOut::Mouse;
    QTest::newRow("Suggestion Cards: H") << true << int(Qt::Key_H) << WayOut::Mouse;
}

// Four times in a row: Alt, then the letter runs the command or opens the menu.
void FocusTest::altThenLetterEveryTime()
{
    QFETCH(bool, onSuggestions);
    QFETCH(int, letter);
    QFETCH(WayOut, back);
    Harness h;
    auto &p = h.p();
    forms::Form &form = activeWithMenuBar(h, onSuggestions);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    for (int time = 1; time <= 4; ++time) {
        altAlone();
        key(Qt::Key(letter));
        if (letter == Qt::Key_S) {
            QVERIFY2(p.frmSug().isLoaded() && p.frmSug().window()->isVisible(), qPrintable(QString::number(time)));
            QVERIFY(waitActive(p.frmSug().window()));
            comeBack(h, Trip::Suggestions, back);
            QTRY_VERIFY(!p.frmSug().isLoaded());
            QVERIFY(waitActive(p.Mainfrm().window()));
        } else {
            QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY2(menu, qPrintable(QString::number(time)));
            QCOMPARE(menu->menuAction()->text().remove(QLatin1Char('&')).front(), QChar(letter));
            key(Qt::Key_Escape); // the menu closes, its title stays lit
            QVERIFY(!QApplication::activePopupWidget());
            QVERIFY(form.menuBar()->hasFocus());
            key(Qt::Key_Escape);
        }
        QVERIFY(!form.menuBar()->hasFocus());
        QCOMPARE(QApplication::focusWidget(), focused);
    }
}

void FocusTest::altAloneLightsFirstTitle_data()
{
    QTest::addColumn<bool>("onSuggestions");
    QTest::newRow("game window") << false;
    QTest::newRow("Suggestion Cards") << true;
}

// Alt alone puts the menu bar in its keyboard mode with the first title lit: the bar takes the
// focus, the first title is the current one, and it is drawn otherwise than before.
void FocusTest::altAloneLightsFirstTitle()
{
    QFETCH(bool, onSuggestions);
    Harness h;
    QMenuBar *bar = activeWithMenuBar(h, onSuggestions).menuBar();
    QAction *first = bar->actions().first();
    const QRect title = bar->actionGeometry(first);
    const QImage before = bar->grab(title).toImage();
    altAlone();
    QVERIFY(bar->hasFocus());
    QCOMPARE(bar->activeAction(), first);
    QVERIFY(bar->grab(title).toImage() != before);
}

void FocusTest::menuModeLeaves_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Alt again") << "alt";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("click on the card pile") << "pile";
    QTest::newRow("click on the bar beside the titles") << "bar";
}

// Every way out of the keyboard mode leaves the title unlit and the focus where it was, and the
// next Alt enters the mode again.
void FocusTest::menuModeLeaves()
{
    QFETCH(QString, how);
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    QVERIFY(waitActive(m.window()));
    m.Command2->setFocus(Qt::TabFocusReason);
    QMenuBar *bar = m.menuBar();
    for (int time = 1; time <= 2; ++time) {
        altAlone();
        QVERIFY2(bar->hasFocus(), qPrintable(QString::number(time)));
        if (how == QLatin1String("alt"))
            altAlone();
        else if (how == QLatin1String("esc"))
            key(Qt::Key_Escape);
        else if (how == QLatin1String("pile"))
            QTest::mouseClick(m.Image1, Qt::LeftButton);
        else
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, bar->height() / 2));
        QVERIFY(!bar->hasFocus());
        QCOMPARE(bar->activeAction(), nullptr);
        QCOMPARE(QApplication::focusWidget(), m.Command2.data());
    }
    // The click on the pile went on to the pile: no shuffle yet, so it asks for one.
    QCOMPARE(h.msgbox.calls.size(), how == QLatin1String("pile") ? 2 : 0);
}

void FocusTest::destroyedWindowGoesAsByCloseBox_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Suggestion Cards") << "frmSug";
    QTest::newRow("About") << "frmAbout";
    QTest::newRow("Instructions") << "frmInstr";
    QTest::newRow("game window") << "Mainfrm";
}

// Offscreen, the X event is handed to the application's filters as the X11 plugin hands it.
void FocusTest::destroyedWindowGoesAsByCloseBox()
{
    QFETCH(QString, window);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    forms::Form *form = nullptr;
    if (window == QLatin1String("frmSug")) {
        p.Mainfrm().mnuSuggest->trigger();
        form = &p.frmSug();
    } else if (window == QLatin1String("frmAbout")) {
        p.Mainfrm().mnuAbout->trigger();
        form = &p.frmAbout();
    } else if (window == QLatin1String("frmInstr")) {
        p.Mainfrm().mnuInstruct->trigger();
        form = &p.frmInstr();
    } else {
        p.frmInstr().Show(); // closed with the rest by the exit sequence
        form = &p.Mainfrm();
    }
    xcb_destroy_notify_event_t destroyed{};
    destroyed.response_type = XCB_DESTROY_NOTIFY;
    destroyed.event = destroyed.window = xcb_window_t(form->window()->winId());
    QVERIFY(!dispatchX11Event(&destroyed));
    QTRY_VERIFY(!form->isLoaded());
    if (form == &p.Mainfrm()) {
        QVERIFY(p.registry().ended());
        QVERIFY(!p.frmInstr().isLoaded());
    } else {
        QVERIFY(p.Mainfrm().window()->isVisible());
        QVERIFY(!p.registry().ended());
    }
}

// On X: a focus-in and a _NET_ACTIVE_WINDOW message that reach the game window after it was
// hidden leave it inactive, with its focus where it was.
void FocusTest::hiddenWindowTakesNoLateFocusX11()
{
    if (!onX11())
        QSKIP("needs an X display (tests/e2e_focus.sh)");
    Harness h;
    gameWithTimerPanel(h);
    auto &m = h.p().Mainfrm();
    m.Command1->setFocus(Qt::TabFocusReason);
    const xcb_window_t game = xcb_window_t(m.window()->winId());
    m.mnuAbout->trigger();
    QVERIFY(waitActive(h.p().frmAbout().window()));

    xcb_focus_in_event_t focusIn{};
    focusIn.response_type = XCB_FOCUS_IN;
    focusIn.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    focusIn.mode = XCB_NOTIFY_MODE_UNGRAB;
    focusIn.event = game;
    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = game;
    {
        static const char name[] = "_NET_ACTIVE_WINDOW";
        auto *r = xcb_intern_atom_reply(xcb(), xcb_intern_atom(xcb(), false, sizeof name - 1, name), nullptr);
        QVERIFY(r);
        activate.type = r->atom;
        std::free(r);
    }
    activate.data.data32[0] = 1;
    xcb_send_event(xcb(), false, game, XCB_EVENT_MASK_FOCUS_CHANGE, reinterpret_cast<const char *>(&focusIn));
    xcb_send_event(xcb(), false, game, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&activate));
    xcb_flush(xcb());
    // A window the About window opens and closes at once: its map, round trip and unmap come
    // after the two events, so once it is gone Qt has dealt with them.
    QWidget marker;
    marker.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    marker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marker));
    marker.hide();
    QVERIFY(!m.window()->isActiveWindow());
    QCOMPARE(m.window()->focusWidget(), m.Command1.data());
}

// On X: a window whose X window another client destroys is unloaded as by its close box.
void FocusTest::destroyedWindowGoesAsByCloseBoxX11()
{
    if (!onX11())
        QSKIP("needs an X display (tests/e2e_focus.sh)");
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    QVERIFY(waitActive(p.Mainfrm().window()));
    p.Mainfrm().mnuSuggest->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(p.frmSug().window()));
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    xcb_destroy_window(other, xcb_window_t(p.frmSug().window()->winId()));
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // done by now
    xcb_disconnect(other);
    QTRY_VERIFY_WITH_TIMEOUT(!p.frmSug().isLoaded(), 20000);
    QVERIFY(p.Mainfrm().window()->isVisible());
    QVERIFY(!p.registry().ended());
}

QTEST_MAIN(FocusTest)
#include "tst_focus.moc"
