/*
 * Connects the window commands to X11 through the display and xcb connection that Qt's X11 native
 * interface exposes. Every function but DisplayProblem first fetches that display and returns its
 * empty or no-op result when there is none. Window properties are read through ListProperty, and
 * window lists come from TopLevels, which prefers the window manager's stacking list and falls
 * back to the root's children. Most Xlib calls on a window run under an IgnoreXErrors guard, which
 * syncs before and after so that only errors from its own requests reach its silent handler.
 * X11HideDocks keeps the docks it unmapped in a file-level list until it is asked to map them
 * again.
 */
#include "app/qt_x11.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>

// Xlib's macros clash with Qt's names: include it last and keep it in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace lf::app {

// Probes with a throwaway xcb connection rather than the toolkit's. A connection that failed to
// open must still be released with xcb_disconnect. An explicit platform choice or a Wayland
// session skips the probe and reports no problem.
std::string DisplayProblem() {
  // A variable counts as set only when it exists and is non-empty, so an empty DISPLAY behaves as
  // if it were unset.
  const auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  if (set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY")) return "";
  if (!set("DISPLAY")) return "no display: set DISPLAY, or run it under Xvfb";
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (failed)
    return std::string("cannot open display ") + std::getenv("DISPLAY") + ": set DISPLAY, or run it under Xvfb";
  return "";
}

namespace {

// Null when there is no application object or the platform is not X11 (Wayland, offscreen); this
// null is what sends every function below to its fallback.
Display* X11Display() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// X errors (a window that vanished meanwhile) are answered with an empty result, never with
// Xlib's default handler, which ends the process.
class IgnoreXErrors {
 public:
  // The first sync sends earlier requests and collects their errors, so those errors reach the
  // previous handler rather than this silent one.
  explicit IgnoreXErrors(Display* display) : display_(display) {
    XSync(display_, False);
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  // Syncing again before the handler is restored makes the server answer every request made under
  // the guard while errors are still swallowed; without it, a late error would reach the previous
  // handler.
  ~IgnoreXErrors() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A property of 32-bit items (XIDs or atoms).
std::vector<unsigned long> ListProperty(Display* d, Window w, const char* name, Atom type) {
  Atom actualType;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // Reads up to 1 << 20 items at once without deleting the property. A failed read, a type
  // mismatch or a format other than 32 gives an empty list. Xlib returns format-32 data as an
  // array of long, hence the unsigned long items.
  if (XGetWindowProperty(d, w, Intern(d, name), 0, 1 << 20, False, type, &actualType, &format, &count, &after, &data) ==
          Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + count);
  }
  // Data is freed whenever Xlib returned some, including when the format was not 32 and nothing
  // was copied.
  if (data) XFree(data);
  return out;
}

// Top of the stacking order first.
std::vector<Window> TopLevels(Display* d) {
  const Window root = DefaultRootWindow(d);
  // The window manager's list runs bottom to top, and the reversal at the end puts the top first.
  std::vector<unsigned long> list = ListProperty(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  std::vector<Window> out(list.begin(), list.end());
  // Without a stacking list, the root's direct children stand in; XQueryTree also lists them
  // bottom to top, so one reversal serves both sources.
  if (out.empty()) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children)
      out.assign(children, children + count);
    if (children) XFree(children);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// A window without a type property has no types and so is not a dock.
bool IsDock(Display* d, Window w) {
  const Atom dock = Intern(d, "_NET_WM_WINDOW_TYPE_DOCK");
  for (unsigned long type : ListProperty(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM))
    if (type == dock) return true;
  return false;
}

// Kept between calls so that showing the docks again maps only those hidden here and leaves docks
// hidden by others alone.
std::vector<Window> hiddenDocks;  // unmapped by X11HideDocks, to map again

}  // namespace

void FlushDisplay() {
  if (Display* d = X11Display()) XFlush(d);
}

std::optional<QMargins> X11FrameExtents(const QWidget* window) {
  Display* d = X11Display();
  if (!d || !window || !window->windowHandle()) return std::nullopt;
  IgnoreXErrors guard(d);
  const std::vector<unsigned long> extents =
      ListProperty(d, static_cast<Window>(window->winId()), "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // The extents come as left, right, top, bottom, while QMargins takes left, top, right, bottom,
  // so the middle two swap: 2,2,30,2 becomes QMargins(2,30,2,2).
  if (extents.size() != 4) return std::nullopt;
  // left, right, top, bottom
  return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                  static_cast<int>(extents[3]));
}

std::optional<QRect> X11ClientGeometry(const QWidget* window) {
  Display* d = X11Display();
  if (!d || !window || !window->windowHandle()) return std::nullopt;
  IgnoreXErrors guard(d);
  const auto w = static_cast<Window>(window->winId());
  XWindowAttributes attributes;
  int x = 0, y = 0;
  Window child;
  // The attributes give the size; translating the window's origin to the root gives its place on
  // the screen, without any frame.
  if (!XGetWindowAttributes(d, w, &attributes) ||
      !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
    return std::nullopt;
  return QRect(x, y, attributes.width, attributes.height);
}

void ShapeWindow(QWidget* window, bool on, const std::vector<services::Rect>& rects) {
  Display* d = X11Display();
  if (!d || !window) return;
  int event, error;
  // Without the Shape extension the call does nothing and the window keeps its current shape.
  if (!XShapeQueryExtension(d, &event, &error)) return;
  const Window w = static_cast<Window>(window->winId());
  IgnoreXErrors guard(d);
  if (!on) {
    // A None mask with ShapeSet removes the bounding shape, so the window is rectangular again.
    XShapeCombineMask(d, w, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  std::vector<XRectangle> xrects;
  xrects.reserve(rects.size());
  // X rectangles hold 16-bit fields, so each value is narrowed to short or unsigned short.
  for (const services::Rect& r : rects) {
    xrects.push_back({static_cast<short>(r.left), static_cast<short>(r.top), static_cast<unsigned short>(r.width),
                      static_cast<unsigned short>(r.height)});
  }
  // ShapeSet replaces any earlier shape with the union of these rectangles, so an empty list sets
  // an empty shape. Unsorted promises nothing about their order.
  XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, xrects.data(), static_cast<int>(xrects.size()), ShapeSet,
                          Unsorted);
}

// Over xcb, every request of a window goes out before any reply is awaited, so the list costs
// about one round trip whatever the number of windows, and a window that vanished meanwhile only
// gives an error reply.
std::vector<services::TopLevelWindow> X11Windows() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* d = X11Display();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  // Both handles are needed: atoms and the window list go through Xlib, and the batched queries go
  // through xcb.
  if (!d || !c) return {};
  const std::vector<Window> windows = TopLevels(d);
  const xcb_atom_t netWmName = Intern(d, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Intern(d, "UTF8_STRING");
  struct Pending {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t utf8Name, name;
  };
  std::vector<Pending> pending;
  pending.reserve(windows.size());
  // Four requests per window are queued here, and no reply is read until all of them are out.
  for (Window w : windows) {
    pending.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                       xcb_get_property(c, 0, w, netWmName, utf8, 0, 1024),
                       xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024)});
  }
  // Copies the property bytes as they are, with no terminator assumed, then frees the reply. A
  // failed or missing property gives an empty string.
  const auto text = [c](xcb_get_property_cookie_t cookie) {
    std::string out;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
      out.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                 static_cast<size_t>(xcb_get_property_value_length(reply)));
      free(reply);
    }
    return out;
  };
  std::vector<services::TopLevelWindow> out;
  for (size_t i = 0; i < windows.size(); ++i) {
    // Replies are read in the order they were sent, and a failed request gives a null reply. Both
    // name replies are read even for a window that is then skipped, so every queued reply is
    // collected and freed.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, pending[i].attributes, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, pending[i].geometry, nullptr);
    std::string utf8Name = text(pending[i].utf8Name);
    std::string name = text(pending[i].name);
    // A window whose attributes or geometry failed, such as one destroyed after the list was read,
    // is left out.
    if (attributes && geometry) {
      services::TopLevelWindow entry;
      entry.handle = windows[i];
      // The UTF-8 _NET_WM_NAME wins; the older WM_NAME is used when it is empty or absent.
      entry.title = utf8Name.empty() ? name : utf8Name;
      entry.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      // The geometry is relative to the window's parent, so for a window the window manager has
      // put inside a frame it is the place within that frame.
      entry.geometry = {geometry->x, geometry->y, geometry->width, geometry->height};
      out.push_back(std::move(entry));
    }
    free(attributes);
    free(geometry);
  }
  return out;
}

void X11FocusWindow(uint64_t handle) {
  Display* d = X11Display();
  if (!d) return;
  const std::vector<Window> known = TopLevels(d);
  // Only ids in the current top-level list are acted on, so a stale or unknown id never reaches
  // the X calls below.
  if (std::find(known.begin(), known.end(), static_cast<Window>(handle)) == known.end()) return;
  const Window w = static_cast<Window>(handle);
  IgnoreXErrors guard(d);
  XMapRaised(d, w);  // restores an iconified window
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = Intern(d, "_NET_ACTIVE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: honoured without focus-stealing checks
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  // A root without _NET_SUPPORTING_WM_CHECK is taken to mean there is no window manager, so focus
  // is set directly; otherwise the message above is left to the window manager.
  if (ListProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
    XSetInputFocus(d, w, RevertToParent, CurrentTime);  // no window manager to ask
}

void X11SetSkipTaskbar(const QWidget* window, bool skip) {
  Display* d = X11Display();
  if (!d) return;
  IgnoreXErrors guard(d);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(window->winId());
  e.xclient.message_type = Intern(d, "_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  // The third data slot, for a second property, stays zero from the value initialisation, so only
  // this one state changes.
  e.xclient.data.l[1] = static_cast<long>(Intern(d, "_NET_WM_STATE_SKIP_TASKBAR"));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

void X11HideDocks(bool hide) {
  Display* d = X11Display();
  if (!d) return;
  IgnoreXErrors guard(d);
  if (!hide) {
    // No check is made that each dock still exists; the error for one that has vanished is
    // swallowed by the guard.
    for (Window w : hiddenDocks) XMapWindow(d, w);
    hiddenDocks.clear();
    return;
  }
  for (Window w : TopLevels(d)) {
    XWindowAttributes a;
    // Only docks that are viewable now are hidden, so a dock already unmapped elsewhere is never
    // mapped later by this code.
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || !IsDock(d, w)) continue;
    // A dock already recorded is not added twice, so repeated hide calls keep one entry per dock.
    if (std::find(hiddenDocks.begin(), hiddenDocks.end(), w) != hiddenDocks.end()) continue;
    XUnmapWindow(d, w);
    hiddenDocks.push_back(w);
  }
}

}  // namespace lf::app
