// A framed window is centred on its outer size before it is first shown, with the frame the X11
// window manager says it will give (_NET_REQUEST_FRAME_EXTENTS), so it appears where it stays.
// Without X11 nothing is asked; a window manager that offers the request but never answers costs
// a bounded wait once, and the windows fall back to learning the frame after the first show.
//
// The offscreen run under CTest covers the first case only. tests/e2e_frame_extents.sh runs the
// binary again on Xvfb: with openbox (VELMORA_TEST_WM=answering) and with no window manager but a
// root window that claims the request (VELMORA_TEST_WM=silent).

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
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

// Stands in for a window manager that lists the request as supported (or lists nothing).
void claimSupport(bool claim)
{
    xcb_connection_t *c = xcb();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (claim) {
        const xcb_atom_t atoms[] = {atom("_NET_REQUEST_FRAME_EXTENTS"), atom("_NET_FRAME_EXTENTS")};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2, atoms);
    } else {
        xcb_delete_property(c, root, atom("_NET_SUPPORTED"));
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip
}

qint64 msToAsk(const QWidget &w, std::optional<QMargins> &answer)
{
    QElapsedTimer t;
    t.start();
    answer = forms::requestFrameExtents(&w);
    return t.elapsed();
}

} // namespace

class FrameExtentsTest : public QObject {
    Q_OBJECT
private slots:
    void nothingAskedWithoutX11();
    void firstPositionIsCentredOnTheFrame_data();
    void firstPositionIsCentredOnTheFrame();
    void silentWindowManagerCostsOneBoundedWait();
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
    forms::Form *f = window == "Mainfrm" ? static_cast<forms::Form *>(&p.Mainfrm)
        : window == "frmInstr"           ? static_cast<forms::Form *>(&p.frmInstr)
                                         : static_cast<forms::Form *>(&p.frmSug);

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
        QTRY_VERIFY(p.Mainfrm.window()->isVisible());
        (window == "frmInstr" ? p.Mainfrm.mnuInstruct : p.Mainfrm.mnuSuggest)->trigger();
        atLoad();
    }
    QVERIFY2(width > clientWidth, "the frame was known at load");
    QCOMPARE(top, float((h.screen.height - height) / 2));
    QCOMPARE(left, float((h.screen.width - width) / 2));

    QWidget *w = f->window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY(w->frameGeometry() != w->geometry());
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

    claimSupport(false);
    QVERIFY(msToAsk(w, answer) < 100);
    QVERIFY(!answer);
    QVERIFY2(!w.testAttribute(Qt::WA_WState_Created), "the window itself is not created");

    claimSupport(true);
    const qint64 waited = msToAsk(w, answer);
    QVERIFY(!answer);
    QVERIFY2(waited >= 190 && waited < 1000, qPrintable(QString::number(waited)));
    QVERIFY2(msToAsk(w, answer) < 100, "not asked again");

    // The program still starts and hands over, centred on the client area and menu bar alone.
    Harness h;
    useRealScreen(h);
    h.startAndHandOver();
    auto &m = h.p().Mainfrm;
    QVERIFY(m.window()->isVisible());
    QCOMPARE(m.Width(), 9285.0f);
    QCOMPARE(m.Top(), float((h.screen.height - m.Height()) / 2));
    claimSupport(false);
}

QTEST_MAIN(FrameExtentsTest)
#include "tst_frameextents.moc"
