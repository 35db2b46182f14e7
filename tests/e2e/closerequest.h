// Asking a window to close as a window manager does: a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW, sent to the window itself. Plain xcb,
// for the end-to-end test's probe (x11probe) and the process benchmarks'
// (bench/xprobe).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rotation::x11 {

// The atom of that name, or XCB_ATOM_NONE where the server gives none.
inline xcb_atom_t InternAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// Sends the request and waits until the server has handled it: a connection
// closed right after the flush lost up to half of its requests under Xvfb.
inline void RequestClose(xcb_connection_t *c, xcb_window_t window)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = InternAtom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = InternAtom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
}

} // namespace rotation::x11
