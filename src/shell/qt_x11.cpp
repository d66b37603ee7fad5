/*
 * Reaches the X server beneath Qt to shape the player window, list and focus other top-level
 * windows, and hide dock windows. Each entry point takes Qt's X11 display and does nothing, or
 * returns an empty result, when the application is not running on X11. Requests that touch windows
 * which may have vanished run under an IgnoreXErrors guard, so X errors leave results empty
 * instead of ending the process. Docks hidden by X11HideDocks are remembered in a file-level list
 * and mapped again on the next call with false.
 */
#include "shell/qt_x11.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <string>

// Xlib's macros clash with Qt's names: include it last and keep it in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace lf::shell {

namespace {

Display* X11Display() {
  // Null when there is no application object yet or when the platform is not X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// X errors (a window that vanished meanwhile) are answered with an empty result, never with
// Xlib's default handler, which ends the process.
class IgnoreXErrors {
 public:
  explicit IgnoreXErrors(Display* display) : display_(display) {
    // Syncing first sends errors from earlier requests to the previous handler, and syncing again
    // on exit makes errors from the guarded requests reach the ignoring handler before it is
    // replaced.
    XSync(display_, False);
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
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
  // Asks for up to 2^20 32-bit items of the requested type; a property stored in any other format
  // gives an empty list.
  if (XGetWindowProperty(d, w, Intern(d, name), 0, 1 << 20, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    // Xlib returns format-32 items as longs, so the buffer is read as unsigned long and not as
    // 32-bit words.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

std::string Title(Display* d, Window w) {
  Atom actualType;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The UTF-8 _NET_WM_NAME, up to 4096 32-bit units, is tried first; the WM_NAME from XFetchName
  // is used only when that is missing or empty.
  if (XGetWindowProperty(d, w, Intern(d, "_NET_WM_NAME"), 0, 4096, False, Intern(d, "UTF8_STRING"), &actualType,
                         &format, &count, &after, &data) == Success &&
      data && format == 8) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
  }
  return title;
}

// Top of the stacking order first.
std::vector<Window> TopLevels(Display* d) {
  const Window root = DefaultRootWindow(d);
  // Window managers following EWMH list their managed windows bottom to top; without that list the
  // root's children are used, which XQueryTree also returns bottom to top.
  std::vector<unsigned long> list = ListProperty(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  std::vector<Window> out(list.begin(), list.end());
  if (out.empty()) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children) out.assign(children, children + count);
    if (children) XFree(children);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

bool IsDock(Display* d, Window w) {
  const Atom dock = Intern(d, "_NET_WM_WINDOW_TYPE_DOCK");
  for (unsigned long type : ListProperty(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM))
    if (type == dock) return true;
  return false;
}

// Kept across calls, so showing the docks again maps exactly the windows unmapped here.
std::vector<Window> hiddenDocks;  // unmapped by X11HideDocks, to map again

}  // namespace

void FlushDisplay() {
  if (Display* d = X11Display()) XFlush(d);
}

void ShapeWindow(QWidget* window, bool on, const std::vector<services::Rect>& rects) {
  Display* d = X11Display();
  if (!d || !window) return;
  int event, error;
  // Without the SHAPE extension, the window is left unchanged.
  if (!XShapeQueryExtension(d, &event, &error)) return;
  const Window w = static_cast<Window>(window->winId());
  IgnoreXErrors guard(d);
  if (!on) {
    // A None mask removes the bounding shape, which gives back the plain rectangular window.
    XShapeCombineMask(d, w, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  std::vector<XRectangle> xrects;
  xrects.reserve(rects.size());
  for (const services::Rect& r : rects) {
    // Each rectangle is relative to the window's origin and is cast into XRectangle's 16-bit
    // fields.
    xrects.push_back({static_cast<short>(r.left), static_cast<short>(r.top), static_cast<unsigned short>(r.width),
                      static_cast<unsigned short>(r.height)});
  }
  // ShapeSet replaces any earlier shape with the union of the rectangles.
  XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, xrects.data(), static_cast<int>(xrects.size()), ShapeSet,
                          Unsorted);
}

std::vector<services::TopLevelWindow> X11Windows() {
  Display* d = X11Display();
  if (!d) return {};
  IgnoreXErrors guard(d);
  std::vector<services::TopLevelWindow> out;
  for (Window w : TopLevels(d)) {
    XWindowAttributes a;
    // Windows that cannot be queried, e.g. ones closed in the meantime, are left out.
    if (!XGetWindowAttributes(d, w, &a)) continue;
    services::TopLevelWindow entry;
    entry.handle = w;
    entry.title = Title(d, w);
    entry.visible = a.map_state == IsViewable;
    // XGetWindowAttributes gives x and y relative to the window's parent.
    entry.geometry = {a.x, a.y, a.width, a.height};
    out.push_back(std::move(entry));
  }
  return out;
}

void X11FocusWindow(uint64_t handle) {
  Display* d = X11Display();
  if (!d) return;
  const std::vector<Window> known = TopLevels(d);
  // Only a handle found among the current top-level windows is acted on; any other value returns
  // without sending any request.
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
  // _NET_SUPPORTING_WM_CHECK on the root marks a running EWMH window manager; when it is missing,
  // nothing answers the message above.
  if (ListProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
    XSetInputFocus(d, w, RevertToParent, CurrentTime);  // no window manager to ask
}

void X11HideDocks(bool hide) {
  Display* d = X11Display();
  if (!d) return;
  IgnoreXErrors guard(d);
  // Showing maps every remembered dock again and then forgets them all.
  if (!hide) {
    for (Window w : hiddenDocks) XMapWindow(d, w);
    hiddenDocks.clear();
    return;
  }
  for (Window w : TopLevels(d)) {
    XWindowAttributes a;
    // Only mapped dock windows are hidden, and one already remembered is not added twice, so
    // repeated hides keep a single entry for each dock.
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || !IsDock(d, w)) continue;
    if (std::find(hiddenDocks.begin(), hiddenDocks.end(), w) != hiddenDocks.end()) continue;
    XUnmapWindow(d, w);
    hiddenDocks.push_back(w);
  }
}

}  // namespace lf::shell
