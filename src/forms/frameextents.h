#pragma once
// The frame a window manager will put around a window, asked for before the window is first
// mapped, so a window can be centred on its outer size from its very first show.

#include <QMargins>
#include <optional>

class QWidget;

namespace forms {

// How long a window manager may take to answer. It answers in a few milliseconds on a quiet
// machine but was seen to take over 300 ms on a busy one, and a late answer means a window that
// jumps; only one that never answers should run into this.
constexpr int kFrameRequestTimeoutMs = 2000;

// Asks the X11 window manager for the frame it would give a top-level window like `like` (its
// window flags and fixed size) with _NET_REQUEST_FRAME_EXTENTS on the root of `like`'s screen,
// waiting at most `timeoutMs` for the answer; `like` itself is left as it is. The answer is kept
// for the run: a later window of the same kind on the same screen asks nothing. Nothing when the
// platform is not X11, the window manager does not offer the request, or it does not answer in
// time; after one unanswered request nothing is asked again.
std::optional<QMargins> requestFrameExtents(const QWidget *like, int timeoutMs = kFrameRequestTimeoutMs);

} // namespace forms
