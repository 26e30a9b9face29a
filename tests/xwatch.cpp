// Watches an X11 screen for the end-to-end tests: every top-level frame the window manager maps
// (with the title of the window inside), every later change of its position, and the first lit
// row of the screen's middle column, which during the hand-over is the top of a title bar.
// Prints one line per change, with the time in seconds, until it is killed or the time is up.
// With --wm-ready it only waits (up to ten seconds) until the window manager answers a frame
// request, that is until it has started far enough to frame the program's windows.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

xcb_connection_t *c;
xcb_window_t root;
std::chrono::steady_clock::time_point t0;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }

xcb_atom_t atom(const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

std::string title(xcb_window_t w, int depth = 0)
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
    if (depth == 3)
        return {};
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    std::string found;
    if (tree) {
        const xcb_window_t *kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found.empty(); ++i)
            found = title(kids[i], depth + 1);
        free(tree);
    }
    return found;
}

// The first row of the middle column that is not black (the screen is started black).
int firstLitRow(int x, int height)
{
    auto *r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), 0, 1, uint16_t(height), ~0u), nullptr);
    if (!r)
        return -2;
    const auto *px = reinterpret_cast<const uint32_t *>(xcb_get_image_data(r));
    int top = -1;
    for (int y = 0; y < height; ++y)
        if (px[y] & 0xFFFFFF) {
            top = y;
            break;
        }
    free(r);
    return top;
}

int waitForWindowManager()
{
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    while (now() < 10) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
        xcb_flush(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        const bool answered = r && xcb_get_property_value_length(r) == 16;
        free(r);
        if (answered)
            return 0;
    }
    return 1;
}

struct Frame {
    int x, y;
    std::string title;
};

} // namespace

int main(int argc, char **argv)
{
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root = screen->root;
    t0 = std::chrono::steady_clock::now();
    if (argc > 1 && strcmp(argv[1], "--wm-ready") == 0)
        return waitForWindowManager();
    const double seconds = argc > 1 ? atof(argv[1]) : 60;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    t0 = std::chrono::steady_clock::now();
    setvbuf(stdout, nullptr, _IOLBF, 0);

    std::map<xcb_window_t, Frame> mapped;
    int lastTop = -3;
    while (now() < seconds) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            switch (e->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (m->event != root)
                    break;
                auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), nullptr);
                if (g) {
                    Frame f{g->x, g->y, title(m->window)};
                    printf("%.4f map %d %d %d %d %s\n", now(), f.x, f.y, g->width + 2 * g->border_width,
                           g->height + 2 * g->border_width, f.title.c_str());
                    mapped[m->window] = f;
                    free(g);
                }
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                auto *u = reinterpret_cast<xcb_unmap_notify_event_t *>(e);
                if (u->event == root && mapped.erase(u->window))
                    printf("%.4f unmap\n", now());
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                auto *n = reinterpret_cast<xcb_configure_notify_event_t *>(e);
                auto it = mapped.find(n->window);
                if (n->event != root || it == mapped.end() || (n->x == it->second.x && n->y == it->second.y))
                    break;
                printf("%.4f move %d %d %s\n", now(), n->x, n->y, it->second.title.c_str());
                it->second.x = n->x;
                it->second.y = n->y;
                break;
            }
            default:
                break;
            }
            free(e);
        }
        if (xcb_connection_has_error(c))
            return 1;
        const int top = firstLitRow(screen->width_in_pixels / 2, screen->height_in_pixels);
        if (top != lastTop) {
            printf("%.4f top %d\n", now(), top);
            lastTop = top;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    xcb_disconnect(c);
    return 0;
}
