#pragma once
// What Qt's X11 plugin leaves to the program: a focus change that arrives for a window the
// program has hidden meanwhile, and a window that someone else destroys.

namespace forms {

// Installs, once per run, the filter of the X events below on the application's event
// dispatcher; on other platforms it sees nothing.
//   - FocusIn, and the _NET_ACTIVE_WINDOW message that Qt also takes for one, for a top-level
//     window that is hidden now are dropped. They were sent before the window was unmapped (the
//     end of a menu's keyboard grab, for one) and would make Qt activate the hidden window,
//     which moves its focus one step along the tab order.
//   - DestroyNotify for a top-level window is a close request to that window, as from its
//     close box: Qt 6 neither closes nor hides a window whose X window is gone.
void watchX11Events();

} // namespace forms
