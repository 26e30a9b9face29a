#include "frameextents.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace forms {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Interned once per run, all three in one round trip.
struct Atoms {
    xcb_atom_t supported = XCB_ATOM_NONE, request = XCB_ATOM_NONE, extents = XCB_ATOM_NONE;
};

const Atoms &atoms(xcb_connection_t *c)
{
    static const Atoms interned = [c] {
        const char *names[] = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"};
        xcb_intern_atom_cookie_t cookies[3];
        for (int i = 0; i < 3; ++i)
            cookies[i] = xcb_intern_atom(c, false, uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t got[3];
        for (int i = 0; i < 3; ++i) {
            Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
            got[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        return Atoms{got[0], got[1], got[2]};
    }();
    return interned;
}

bool rootSupports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t supported, xcb_atom_t wanted)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, false, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->type != XCB_ATOM_ATOM || r->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < n; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

std::optional<QMargins> readExtents(xcb_connection_t *c, xcb_window_t w, xcb_atom_t extents)
{
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, false, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!r || r->type != XCB_ATOM_CARDINAL || r->format != 32 || xcb_get_property_value_length(r.get()) != 16)
        return std::nullopt;
    // left, right, top, bottom
    const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// The window manager that ignored a request once is not asked again: every window would wait.
bool s_unanswered = false;

// What the window manager answered, for each kind of window (its flags) on each screen.
struct Answer {
    QPointer<QScreen> screen;
    Qt::WindowFlags flags;
    QMargins frame;
};
std::vector<Answer> s_answers;

// The root window of each screen, as the first window made on it told.
std::vector<std::pair<QPointer<QScreen>, xcb_window_t>> s_roots;

xcb_window_t knownRoot(const QScreen *screen)
{
    for (const auto &[s, root] : s_roots)
        if (s && s == screen)
            return root;
    return XCB_WINDOW_NONE;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t w)
{
    Reply<xcb_get_geometry_reply_t> r(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    return r ? r->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

std::optional<QMargins> requestFrameExtents(const QWidget *like, int timeoutMs)
{
    if (s_unanswered || !like || !like->isWindow()
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    QScreen *screen = like->screen();
    for (const Answer &a : s_answers)
        if (a.screen && a.screen == screen && a.flags == like->windowFlags())
            return a.frame;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const Atoms &atom = atoms(c);
    if (!atom.request || !atom.extents)
        return std::nullopt;

    // A stand-in of the same kind is asked about, not the window itself: the answer comes with a
    // made-up position that Qt would take for the window's own, and the window itself is better
    // left to be created and placed by its first show as usual. It is made on the window's
    // screen, whose root is where the window manager of that screen listens.
    std::optional<QWidget> standIn;
    auto makeStandIn = [&] {
        standIn.emplace(nullptr, like->windowFlags());
        standIn->setScreen(screen);
        standIn->setWindowTitle(like->windowTitle());
        standIn->setFixedSize(like->size());
        return xcb_window_t(standIn->winId());
    };
    xcb_window_t root = knownRoot(screen);
    if (!root) {
        root = rootOf(c, makeStandIn());
        if (!root)
            return std::nullopt;
        s_roots.emplace_back(screen, root);
    }
    if (!rootSupports(c, root, atom.supported, atom.request))
        return std::nullopt;
    const auto w = standIn ? xcb_window_t(standIn->winId()) : makeStandIn();

    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom.request;
    xcb_send_event(c, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);

    // The answer is a property on the window; poll it rather than take events from under Qt.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (auto m = readExtents(c, w, atom.extents)) {
            s_answers.push_back({screen, like->windowFlags(), *m});
            return m;
        }
        if (clock.elapsed() >= timeoutMs)
            break;
        QThread::msleep(1);
    }
    s_unanswered = true;
    return std::nullopt;
}

} // namespace forms
