// A framed window is centred on its outer size before it is first shown, with the frame the X11
// window manager says it will give (_NET_REQUEST_FRAME_EXTENTS), so it appears where it stays.
// Without X11 nothing is asked; a window manager that offers the request but never answers costs
// a bounded wait once; where the frame is not known before the show, the window is centred again
// once the window manager has framed it.
//
// The request is sent once per run, for the first framed window, to the root of that window's
// own screen; later windows of the same kind use its answer.
//
// The offscreen run under CTest covers the first case only. tests/e2e_frame_extents.sh runs the
// binary again on Xvfb, one test function per process: with openbox (VELMORA_TEST_WM=answering)
// and with no window manager but a root window that claims the request (VELMORA_TEST_WM=silent).
// tests/e2e_frame_request.sh runs the once-per-run and own-screen cases, the latter on the second
// screen of a two-screen display.

#include "fakes.h"
#include "forms/frameextents.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using testing::Harness;

namespace {

bool onX11(const char *windowManager)
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
        && qgetenv("VELMORA_TEST_WM") == QByteArray(windowManager);
}

// The harness's screen is the real one, so that centred means centred on this display.
void useRealScreen(Harness &h)
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    h.screen.width = s.width() * 15.0;
    h.screen.height = s.height() * 15.0;
}

xcb_connection_t *xcb()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = xcb();
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(xcb())).data->root;
}

// What the window manager lists as supported on the root window.
QList<xcb_atom_t> supported()
{
    xcb_connection_t *c = xcb();
    auto *r = xcb_get_property_reply(
        c, xcb_get_property(c, false, rootWindow(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
    QList<xcb_atom_t> atoms;
    if (r) {
        const auto *v = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        atoms = QList<xcb_atom_t>(v, v + xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t)));
    }
    std::free(r);
    return atoms;
}

// Stands in for a window manager that lists these (none: no window manager at all).
void setSupported(const QList<xcb_atom_t> &atoms)
{
    xcb_connection_t *c = xcb();
    if (atoms.isEmpty())
        xcb_delete_property(c, rootWindow(), atom("_NET_SUPPORTED"));
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, rootWindow(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.constData());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip
}

// Counts the frame requests that reach the root of each screen of the display, on connections of
// its own, one per root, since a sent event does not tell which root it went to. (Any client
// may watch a root's substructure; only the window manager redirects it.)
class RequestWatch {
public:
    RequestWatch()
    {
        xcb_connection_t *first = xcb_connect(nullptr, &m_defaultScreen);
        const char *name = "_NET_REQUEST_FRAME_EXTENTS";
        auto *r = xcb_intern_atom_reply(first, xcb_intern_atom(first, false, uint16_t(std::strlen(name)), name), nullptr);
        m_request = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(first)); it.rem; xcb_screen_next(&it)) {
            xcb_connection_t *c = m_watchers.isEmpty() ? first : xcb_connect(nullptr, nullptr);
            xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
            roundTrip(c);
            m_watchers.append(c);
        }
        m_seen = QList<int>(m_watchers.size(), 0);
    }
    ~RequestWatch()
    {
        for (xcb_connection_t *c : m_watchers)
            xcb_disconnect(c);
    }

    int defaultScreen() const { return m_defaultScreen; }
    int screens() const { return int(m_watchers.size()); }

    // Requests seen on each screen's root so far: all this process has sent until now.
    QList<int> perScreen()
    {
        roundTrip(xcb());
        for (int i = 0; i < m_watchers.size(); ++i) {
            roundTrip(m_watchers[i]);
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_watchers[i])) {
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                    && reinterpret_cast<const xcb_client_message_event_t *>(e)->type == m_request)
                    ++m_seen[i];
                std::free(e);
            }
        }
        return m_seen;
    }
    int total()
    {
        int n = 0;
        for (int k : perScreen())
            n += k;
        return n;
    }

private:
    static void roundTrip(xcb_connection_t *c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    int m_defaultScreen = 0;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    QList<xcb_connection_t *> m_watchers;
    QList<int> m_seen;
};

// What waits on the X server or the window manager gets this long: only a hang runs into it.
constexpr int kXWaitMs = 60000;

qint64 msToAsk(const QWidget &w, std::optional<QMargins> &answer, int timeoutMs = forms::kFrameRequestTimeoutMs)
{
    QElapsedTimer t;
    t.start();
    answer = forms::requestFrameExtents(&w, timeoutMs);
    return t.elapsed();
}

// A request that goes out to the claimed root is never answered and waits all of the long
// timeout given here; one that does not go out returns at once.
bool notAsked(const QWidget &w, std::optional<QMargins> &answer)
{
    return msToAsk(w, answer, kXWaitMs) < kXWaitMs;
}

} // namespace

class FrameExtentsTest : public QObject {
    Q_OBJECT
private slots:
    void nothingAskedWithoutX11();
    void firstPositionIsCentredOnTheFrame_data();
    void firstPositionIsCentredOnTheFrame();
    void silentWindowManagerCostsOneBoundedWait();
    void unaskedFrameIsCorrectedAfterTheFirstShow();
    void askedOncePerRun();
    void askedOnTheWindowsOwnScreen();
};

void FrameExtentsTest::nothingAskedWithoutX11()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("runs without X11");
    QWidget w;
    w.setFixedSize(100, 50);
    QVERIFY(!forms::requestFrameExtents(&w));
    QVERIFY2(!w.testAttribute(Qt::WA_WState_Created), "no native window is created");
}

void FrameExtentsTest::firstPositionIsCentredOnTheFrame_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("game window at the hand-over") << "Mainfrm";
    QTest::newRow("Help > Instructions") << "frmInstr";
    QTest::newRow("Suggestion Cards") << "frmSug";
}

void FrameExtentsTest::firstPositionIsCentredOnTheFrame()
{
    if (!onX11("answering"))
        QSKIP("needs X11 with a window manager that answers");
    QFETCH(QString, window);
    Harness h;
    useRealScreen(h);
    h.start();
    auto &p = h.p();
    forms::Form *f = window == "Mainfrm" ? static_cast<forms::Form *>(&p.Mainfrm())
        : window == "frmInstr"           ? static_cast<forms::Form *>(&p.frmInstr())
                                         : static_cast<forms::Form *>(&p.frmSug());

    // What the load handler centred on, read before anything is shown.
    float clientWidth = 0, left = 0, top = 0, width = 0, height = 0;
    auto atLoad = [&] {
        clientWidth = float(f->client()->width() * 15);
        left = f->Left();
        top = f->Top();
        width = f->Width();
        height = f->Height();
    };
    if (window == "Mainfrm") {
        atLoad();
        h.advance(6000);
    } else {
        h.advance(6000);
        QTRY_VERIFY_WITH_TIMEOUT(p.Mainfrm().window()->isVisible(), kXWaitMs);
        (window == "frmInstr" ? p.Mainfrm().mnuInstruct : p.Mainfrm().mnuSuggest)->trigger();
        atLoad();
    }
    QVERIFY2(width > clientWidth, "the frame was known at load");
    QCOMPARE(top, float((h.screen.height - height) / 2));
    QCOMPARE(left, float((h.screen.width - width) / 2));

    QWidget *w = f->window();
    QVERIFY(QTest::qWaitForWindowExposed(w, kXWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(w->frameGeometry() != w->geometry(), kXWaitMs);
    const QRect outer = w->frameGeometry();
    QCOMPARE(width, float(outer.width() * 15));
    QCOMPARE(height, float(outer.height() * 15));
    QCOMPARE(outer.topLeft(), QPoint(int(std::lround(left / 15)), int(std::lround(top / 15))));
    QCoreApplication::processEvents();
    QCOMPARE(f->Left(), left);
    QCOMPARE(f->Top(), top);
}

void FrameExtentsTest::silentWindowManagerCostsOneBoundedWait()
{
    if (!onX11("silent"))
        QSKIP("needs X11 with no window manager");
    QWidget w;
    w.setFixedSize(100, 50);
    std::optional<QMargins> answer;

    setSupported({});
    QVERIFY2(notAsked(w, answer), "asked with no window manager");
    QVERIFY(!answer);
    QVERIFY2(!w.testAttribute(Qt::WA_WState_Created), "the window itself is not created");

    setSupported({atom("_NET_REQUEST_FRAME_EXTENTS"), atom("_NET_FRAME_EXTENTS")});
    // The upper bound catches a wait that does not end.
    const qint64 waited = msToAsk(w, answer);
    QVERIFY(!answer);
    QVERIFY2(waited >= forms::kFrameRequestTimeoutMs && waited < 10 * forms::kFrameRequestTimeoutMs,
             qPrintable(QString::number(waited)));
    QVERIFY2(notAsked(w, answer), "asked again");

    // The program still starts and hands over, centred on the client area and menu bar alone.
    Harness h;
    useRealScreen(h);
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    QVERIFY(m.window()->isVisible());
    QCOMPARE(m.Width(), 9285.0f);
    QCOMPARE(m.Top(), float((h.screen.height - m.Height()) / 2));
    setSupported({});
}

void FrameExtentsTest::unaskedFrameIsCorrectedAfterTheFirstShow()
{
    if (!onX11("answering"))
        QSKIP("needs X11 with a window manager that frames windows");
    // The window manager frames windows but does not take frame requests.
    const QList<xcb_atom_t> all = supported();
    QList<xcb_atom_t> without = all;
    without.removeAll(atom("_NET_REQUEST_FRAME_EXTENTS"));
    setSupported(without);

    Harness h;
    useRealScreen(h);
    h.start();
    auto &m = h.p().Mainfrm();
    const float clientOnly = m.Width();
    h.advance(6000);
    QWidget *w = m.window();
    QVERIFY(QTest::qWaitForWindowExposed(w, kXWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(m.Width() > clientOnly, kXWaitMs);
    const QRect outer = w->frameGeometry();
    QCOMPARE(m.Width(), float(outer.width() * 15));
    // Centred again on the frame, a moment after it became known.
    QTRY_COMPARE_WITH_TIMEOUT(m.Top(), float((h.screen.height - m.Height()) / 2), kXWaitMs);
    QCOMPARE(m.Left(), float((h.screen.width - m.Width()) / 2));
    QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry().topLeft(),
                              QPoint(int(std::lround(m.Left() / 15)), int(std::lround(m.Top() / 15))), kXWaitMs);
    setSupported(all);
}

// Only the game window's load asks; the instructions and Suggestion Cards windows, and the
// instructions window loaded again, are still centred on the frame from that one answer.
void FrameExtentsTest::askedOncePerRun()
{
    if (!onX11("answering"))
        QSKIP("needs X11 with a window manager that answers");
    RequestWatch watch;
    Harness h;
    useRealScreen(h);
    h.start();
    QCOMPARE(watch.total(), 1);
    h.advance(6000);
    auto &p = h.p();
    QTRY_VERIFY_WITH_TIMEOUT(p.Mainfrm().window()->isVisible(), kXWaitMs);
    const float frameWidth = p.Mainfrm().Width() - 9285;
    QVERIFY(frameWidth > 0);

    p.Mainfrm().mnuInstruct->trigger();
    p.frmInstr().Command1->click();
    p.Mainfrm().mnuSuggest->trigger();
    QCOMPARE(p.frmSug().Width() - 9285, frameWidth);
    p.frmSug().Command1->click();
    p.Mainfrm().mnuInstruct->trigger();
    QCOMPARE(p.frmInstr().Width() - 9285, frameWidth);
    QCOMPARE(p.frmInstr().Left(), float((h.screen.width - p.frmInstr().Width()) / 2));
    QCOMPARE(watch.total(), 1);
}

// On a display's second screen the request goes to that screen's root, where its window manager
// answers at once, and none to the first screen's.
void FrameExtentsTest::askedOnTheWindowsOwnScreen()
{
    if (!onX11("answering"))
        QSKIP("needs X11 with a window manager that answers");
    RequestWatch watch;
    if (watch.screens() < 2 || watch.defaultScreen() == 0)
        QSKIP("needs DISPLAY on a display's second screen");
    QWidget w;
    w.setFixedSize(100, 50);
    // The window manager has only just started: give it time to answer.
    const std::optional<QMargins> answer = forms::requestFrameExtents(&w, kXWaitMs);
    QList<int> expected(watch.screens(), 0);
    expected[watch.defaultScreen()] = 1;
    QCOMPARE(watch.perScreen(), expected);
    QVERIFY2(answer, "the window manager of the window's screen answers");
    QVERIFY(answer->top() > 0);
}

QTEST_MAIN(FrameExtentsTest)
#include "tst_frameextents.moc"
