// Starts a program and reports, in milliseconds from the moment it was spawned, when a window
// of it with the given title is viewable on the X display (mapped, and every ancestor mapped:
// what `xdotool search --onlyvisible` sees). The program itself is not touched. Afterwards it
// waits for the program and passes its exit status on.
//
//   bench_launch TITLE TIMEOUT_MS PROGRAM [ARGS...]
//   stdout: "pid N", then "visible_ms X" (or "visible_ms timeout") and "cpu_ms Y", the processor
//   time the program's threads had used by then (less sensitive to other load than X)

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string propertyText(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    std::string s;
    if (xcb_get_property_reply_t *r = xcb_get_property_reply(c, cookie, nullptr)) {
        s.assign(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
    }
    return s;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Nanosecond run times of every thread of the process, from /proc/PID/task/*/schedstat.
double cpuMs(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            if (FILE *f = fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r")) {
                double run = 0;
                if (fscanf(f, "%lf", &run) == 1)
                    ns += run;
                fclose(f);
            }
        }
        closedir(d);
    }
    return ns / 1e6;
}

int waitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s TITLE TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const double timeoutMs = atof(argv[2]);

    // Everything about the display is set up before the spawn, so none of it is counted.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "bench_launch: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip: selection active

    // New top-level windows are announced on the root; a reparenting window manager moves them
    // later, but they keep their ids, so they are followed by id.
    std::vector<xcb_window_t> candidates;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        perror("bench_launch: spawn");
        return 2;
    }
    printf("pid %d\n", int(pid));
    fflush(stdout);

    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    bool found = false;
    while (!found) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
                auto *cn = reinterpret_cast<xcb_create_notify_event_t *>(e);
                if (cn->parent == root)
                    candidates.push_back(cn->window);
            }
            free(e);
        }
        // All queries go out together; one wait for the replies.
        struct Query {
            xcb_get_window_attributes_cookie_t attrs;
            xcb_get_property_cookie_t name, netName;
        };
        std::vector<Query> queries;
        for (xcb_window_t w : candidates)
            queries.push_back({xcb_get_window_attributes(c, w),
                               xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                               xcb_get_property(c, 0, w, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 256)});
        for (const Query &q : queries) {
            xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, q.attrs, nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            const std::string name = propertyText(c, q.name);
            const std::string netName = propertyText(c, q.netName);
            found = found || (viewable && (name == title || netName == title));
        }
        if (found)
            break;
        const double elapsed = msSince(t0);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            printf("visible_ms exited\n");
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (elapsed > timeoutMs) {
            printf("visible_ms timeout\n");
            fflush(stdout);
            xcb_disconnect(c);
            return waitChild(pid);
        }
        poll(&pfd, 1, 1);
    }
    printf("visible_ms %.1f\n", msSince(t0));
    printf("cpu_ms %.1f\n", cpuMs(pid));
    fflush(stdout);
    xcb_disconnect(c);
    return waitChild(pid);
}
