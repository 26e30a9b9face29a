// Watches an X11 screen for the end-to-end tests through the window system's own state: every
// top-level window the window manager maps (its frame, with the title of the window inside), its
// outer geometry at that moment, and every later change of that geometry. Geometry is followed
// from the create, configure and reparent events in the order the server sent them, so a map
// line gives the place the frame was mapped at, however late this program gets to read it.
//
//   xwatch             prints "ready" once it listens, then one line per change, the time in
//                      seconds first:
//                        T map X Y WIDTH HEIGHT TITLE
//                        T icon SIZES TITLE   (at each map: the window's _NET_WM_ICON sizes,
//                                              as 32x32,16x16, or none)
//                        T configure X Y WIDTH HEIGHT TITLE   (a mapped frame moved or resized)
//                        T unmap TITLE
//                      T is the wall-clock time (seconds since the epoch, as bash's
//                      EPOCHREALTIME), so that a script can set its own moments beside them.
//                      When its standard input ends, it waits until every frame it saw mapped is
//                      unmapped again, prints "end" and exits; 1 if that does not come in 60 s.
//   xwatch --wm-ready  waits (up to 60 s) until the window manager answers a frame request, that
//                      is until it has started far enough to frame the program's windows.
// Windows that bypass the window manager (menus, tool tips) are left out.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_connection_t *c;
xcb_window_t root;
std::chrono::steady_clock::time_point t0;
// Far beyond what a quiet machine takes (openbox starts and answers in well under a second; the
// frames go within milliseconds of the program's end), so only a hang runs into it.
constexpr double kLimitSeconds = 60;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }
double stamp() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

xcb_atom_t atom(const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

std::string ownTitle(xcb_window_t w)
{
    static const xcb_atom_t netName = atom("_NET_WM_NAME");
    for (xcb_atom_t prop : {netName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string s;
        if (r && xcb_get_property_value_length(r) > 0)
            s.assign(static_cast<const char *>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        free(r);
        if (!s.empty())
            return s;
    }
    return {};
}

// The program's own window in a frame (or the window itself when no window manager frames it):
// the first one down the tree with a title.
xcb_window_t client(xcb_window_t w, int depth = 0)
{
    if (!ownTitle(w).empty())
        return w;
    if (depth == 3)
        return XCB_WINDOW_NONE;
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree) {
        const xcb_window_t *kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = client(kids[i], depth + 1);
        free(tree);
    }
    return found;
}

// The sizes of the icons in _NET_WM_ICON (width, height, then that many pixels, and again).
std::string iconSizes(xcb_window_t w)
{
    static const xcb_atom_t netIcon = atom("_NET_WM_ICON");
    auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, netIcon, XCB_ATOM_CARDINAL, 0, 1u << 20), nullptr);
    std::string sizes;
    if (r && r->format == 32) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
        const size_t n = size_t(xcb_get_property_value_length(r)) / 4;
        for (size_t i = 0; i + 2 <= n && v[i] && v[i + 1]; i += 2 + size_t(v[i]) * v[i + 1])
            sizes += (sizes.empty() ? "" : ",") + std::to_string(v[i]) + "x" + std::to_string(v[i + 1]);
    }
    free(r);
    return sizes.empty() ? "none" : sizes;
}

// Waits up to `ms` for the X connection to have something to read; false once it is broken.
bool waitForX(int ms)
{
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, ms);
    return !xcb_connection_has_error(c);
}

int waitForWindowManager()
{
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    while (now() < kLimitSeconds) {
        // Asked again and again: a request sent before the window manager listens is lost.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
        xcb_flush(c);
        if (!waitForX(100))
            return 1;
        while (xcb_generic_event_t *e = xcb_poll_for_event(c))
            free(e);
        auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        const bool answered = r && xcb_get_property_value_length(r) == 16;
        free(r);
        if (answered)
            return 0;
    }
    fprintf(stderr, "xwatch: the window manager did not answer a frame request in %.0f s\n", kLimitSeconds);
    return 1;
}

struct Window {
    int x = 0, y = 0, width = 0, height = 0; // outer: border included
    bool managed = false;                     // mapped and not bypassing the window manager
    std::string title;
};

class Watch {
public:
    void handle(xcb_generic_event_t *e);
    int mappedCount() const;

private:
    // A window's title and icon, read when it is created and again at each change: a window
    // shown only for a moment may be gone before its map is read.
    struct Names {
        std::string title, icon = "none";
    };
    void follow(xcb_window_t w);
    void reread(xcb_window_t w, xcb_atom_t property);
    void place(xcb_window_t w, int x, int y, int width, int height, int border);
    std::map<xcb_window_t, Window> m_windows; // the root's children
    std::map<xcb_window_t, Names> m_names;     // every window created on the root
    std::map<xcb_window_t, xcb_window_t> m_inside; // frame: the window it was given
};

void Watch::follow(xcb_window_t w)
{
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    // Read after listening: a change before the read is in it, one after it is an event.
    m_names[w].title = ownTitle(w);
    m_names[w].icon = iconSizes(w);
}

void Watch::reread(xcb_window_t w, xcb_atom_t property)
{
    static const xcb_atom_t netName = atom("_NET_WM_NAME"), netIcon = atom("_NET_WM_ICON");
    auto it = m_names.find(w);
    if (it == m_names.end())
        return;
    if (property == netName || property == XCB_ATOM_WM_NAME) {
        if (std::string t = ownTitle(w); !t.empty()) // kept when the window is already gone
            it->second.title = t;
    } else if (property == netIcon) {
        it->second.icon = iconSizes(w);
    }
}

void Watch::place(xcb_window_t w, int x, int y, int width, int height, int border)
{
    Window &win = m_windows[w];
    const int outerW = width + 2 * border, outerH = height + 2 * border;
    const bool changed = x != win.x || y != win.y || outerW != win.width || outerH != win.height;
    win.x = x;
    win.y = y;
    win.width = outerW;
    win.height = outerH;
    if (win.managed && changed)
        printf("%.4f configure %d %d %d %d %s\n", stamp(), x, y, outerW, outerH, win.title.c_str());
}

void Watch::handle(xcb_generic_event_t *e)
{
    switch (e->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        auto *n = reinterpret_cast<xcb_create_notify_event_t *>(e);
        if (n->parent != root)
            break;
        place(n->window, n->x, n->y, n->width, n->height, n->border_width);
        if (!n->override_redirect)
            follow(n->window);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto *n = reinterpret_cast<xcb_property_notify_event_t *>(e);
        reread(n->window, n->atom);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto *n = reinterpret_cast<xcb_configure_notify_event_t *>(e);
        if (n->event == root)
            place(n->window, n->x, n->y, n->width, n->height, n->border_width);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        auto *n = reinterpret_cast<xcb_reparent_notify_event_t *>(e);
        if (n->event != root)
            break;
        if (n->parent != root) {
            m_windows.erase(n->window);
            m_inside[n->parent] = n->window;
        } else if (auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, n->window), nullptr)) {
            place(n->window, n->x, n->y, g->width, g->height, g->border_width);
            free(g);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto *n = reinterpret_cast<xcb_destroy_notify_event_t *>(e);
        if (n->event == root)
            m_windows.erase(n->window);
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
        if (m->event != root || m->override_redirect)
            break;
        auto it = m_windows.find(m->window);
        if (it == m_windows.end()) { // there before the watch began
            auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), nullptr);
            if (!g)
                break;
            place(m->window, g->x, g->y, g->width, g->height, g->border_width);
            free(g);
            it = m_windows.find(m->window);
        }
        Window &w = it->second;
        w.managed = true;
        const auto frame = m_inside.find(m->window);
        xcb_window_t inside = frame != m_inside.end() ? frame->second : m->window;
        if (!m_names.count(inside) && (inside = client(m->window))) // there before the watch began
            m_names[inside] = {ownTitle(inside), iconSizes(inside)};
        const Names names = inside ? m_names[inside] : Names{};
        w.title = names.title;
        printf("%.4f map %d %d %d %d %s\n", stamp(), w.x, w.y, w.width, w.height, w.title.c_str());
        printf("%.4f icon %s %s\n", stamp(), names.icon.c_str(), w.title.c_str());
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto *u = reinterpret_cast<xcb_unmap_notify_event_t *>(e);
        auto it = m_windows.find(u->window);
        if (u->event == root && it != m_windows.end() && it->second.managed) {
            it->second.managed = false;
            printf("%.4f unmap %s\n", stamp(), it->second.title.c_str());
        }
        break;
    }
    default:
        break;
    }
}

int Watch::mappedCount() const
{
    int n = 0;
    for (const auto &[id, w] : m_windows)
        n += w.managed ? 1 : 0;
    return n;
}

int watch()
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // listening from here on
    setvbuf(stdout, nullptr, _IOLBF, 0);
    printf("%.4f ready\n", stamp());

    Watch w;
    bool inputOpen = true;
    double endAsked = 0;
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            w.handle(e);
            free(e);
        }
        if (xcb_connection_has_error(c))
            return 1;
        if (!inputOpen && w.mappedCount() == 0) {
            printf("%.4f end\n", stamp());
            return 0;
        }
        if (!inputOpen && now() - endAsked > kLimitSeconds) {
            printf("%.4f %d frames still mapped %.0f s after the end was asked\n", stamp(), w.mappedCount(),
                   kLimitSeconds);
            return 1;
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        poll(fds, 2, inputOpen ? -1 : 1000);
        if (inputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            if (read(0, buf, sizeof buf) <= 0) {
                inputOpen = false;
                endAsked = now();
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    t0 = std::chrono::steady_clock::now();
    const int status = argc > 1 && strcmp(argv[1], "--wm-ready") == 0 ? waitForWindowManager() : watch();
    xcb_disconnect(c);
    return status;
}
