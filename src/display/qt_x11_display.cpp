/*
 * Provides screen grabbing, display modes and synthetic input through the X server Qt is connected
 * to. Each call looks up the X11 Display through Qt's native interface and does nothing, or
 * reports failure, when there is none. Captures read the root window into a black canvas clipped
 * to the screen. Mode changes go through XRandR on the first connected output whose switch
 * succeeds and remember the size before the first full-screen switch. Input goes through XTest and
 * is flushed at once. A scoped TrapXErrors catches X errors during grabs and switches.
 */
#include "display/qt_x11_display.h"

#include <QGuiApplication>
#include <algorithm>

// Xlib's macros clash with Qt's names: include it last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace lf::display {

namespace {

Display* X11Display() {
  // nativeInterface gives null when Qt's platform is not X11, which leaves the Display null.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// An X error inside (a mode the server refuses, a rectangle it will not give) is recorded
// instead of ending the process.
class TrapXErrors {
 public:
  explicit TrapXErrors(Display* display) : display_(display) {
    // Syncing before the handler is installed keeps errors from earlier requests from being
    // counted as this scope's failures.
    XSync(display_, False);
    failed_ = false;
    // A lambda with no captures converts to the plain function pointer Xlib needs, which is why
    // failed_ is static.
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) {
      failed_ = true;
      return 0;
    });
  }
  ~TrapXErrors() {
    // Syncing first delivers errors from the guarded requests to this handler before the previous
    // handler returns.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  bool Failed() {
    XSync(display_, False);
    return failed_;
  }
  TrapXErrors(const TrapXErrors&) = delete;
  TrapXErrors& operator=(const TrapXErrors&) = delete;

 private:
  static inline bool failed_ = false;
  Display* display_;
  XErrorHandler previous_;
};

// The depth and the stored bits per pixel differ: a depth of 24 is commonly stored in 32 bits. The
// pixmap format matching the depth decides, and the depth itself is the fallback.
int BitsPerPixel(Display* d) {
  const int depth = DefaultDepth(d, DefaultScreen(d));
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
  int bits = depth;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

// Copies the part of the root window inside (left, top, width, height) onto the black canvas.
void PasteRoot(Display* d, int left, int top, services::ScreenCapture& canvas) {
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, root, &attributes)) return;
  // The request is clipped to the root window: left = -10 with width 100 gives x0 = 0 and x1 = 90.
  // The sums use long so that adding the width cannot overflow int.
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min<long>(static_cast<long>(left) + canvas.width, attributes.width);
  const int y1 = std::min<long>(static_cast<long>(top) + canvas.height, attributes.height);
  // A rectangle wholly off the screen leaves the canvas black.
  if (x1 <= x0 || y1 <= y0) return;
  TrapXErrors trap(d);
  XImage* image =
      XGetImage(d, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (!image || trap.Failed()) {
    if (image) XDestroyImage(image);
    return;
  }
  // Each masked field is scaled to 0..255: for mask 0xF800 the shift is 11 and max is 31, so a
  // field of 31 gives 255 and 16 gives 131.
  const auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
  };
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned long pixel = XGetPixel(image, x - x0, y - y0);
      // Offsets are taken from the requested left and top, not from x0 and y0, so clipped pixels
      // land where they sit in the requested rectangle.
      uint8_t* out = &canvas.bgra[4 * (static_cast<size_t>(y - top) * static_cast<size_t>(canvas.width) +
                                       static_cast<size_t>(x - left))];
      out[0] = channel(pixel, image->blue_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->red_mask);
      out[3] = 0xFF;
    }
  }
  XDestroyImage(image);
}

class X11ScreenGrabber : public services::ScreenGrabber {
 public:
  services::ScreenCapture Grab(int left, int top, int width, int height, bool) override {
    services::ScreenCapture canvas = services::BlackCapture(width, height);
    if (Display* d = X11Display()) {
      canvas.bitsPerPixel = BitsPerPixel(d) >= 24 ? 32 : 24;
      PasteRoot(d, left, top, canvas);
    }
    return canvas;
  }
};

// The screen's modes through XRandR: the output's own mode list, at the root's bits per pixel.
class XRandrDisplayModes : public DisplayModes {
 public:
  std::vector<DisplayMode> Modes() override {
    std::vector<DisplayMode> modes;
    Display* d = X11Display();
    if (!d) return modes;
    const int bits = BitsPerPixel(d);
    XRRScreenResources* resources = XRRGetScreenResources(d, DefaultRootWindow(d));
    if (!resources) return modes;
    // Every mode the screen resources hold is listed, whatever the output, so sizes repeat once
    // per refresh rate.
    for (int i = 0; i < resources->nmode; ++i)
      modes.push_back(
          {static_cast<int>(resources->modes[i].width), static_cast<int>(resources->modes[i].height), bits});
    XRRFreeScreenResources(resources);
    return modes;
  }

  bool SetSize(int width, int height) override { return Switch(width, height, false); }

  bool EnterFullScreen(int width, int height, int bits) override {
    Display* d = X11Display();
    // Only the root's own bits per pixel is accepted: 16 on a 32-bit screen fails without a
    // switch.
    return d && bits == BitsPerPixel(d) && Switch(width, height, true);
  }

  void RestoreOriginal() override {
    if (!saved_) return;
    Switch(original_.width, original_.height, false);
    saved_ = false;
  }

 private:
  // Sets the first connected output's CRTC to a mode of that size, resizing the screen to fit;
  // `remember` keeps the size before the first such change for RestoreOriginal.
  bool Switch(int width, int height, bool remember) {
    Display* d = X11Display();
    if (!d || width <= 0 || height <= 0) return false;
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* res = XRRGetScreenResources(d, root);
    if (!res) return false;
    bool done = false;
    TrapXErrors trap(d);
    // The loop stops at the first output whose switch succeeds; a failed switch lets the next
    // output try.
    for (int o = 0; o < res->noutput && !done; ++o) {
      XRROutputInfo* output = XRRGetOutputInfo(d, res, res->outputs[o]);
      if (output && output->connection == RR_Connected && output->crtc) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, output->crtc);
        RRMode mode = None;
        // A mode must be in the output's own list and have the exact size. The first match in the
        // output's order wins.
        for (int m = 0; m < output->nmode && mode == None; ++m)
          for (int i = 0; i < res->nmode; ++i)
            if (res->modes[i].id == output->modes[m] && static_cast<int>(res->modes[i].width) == width &&
                static_cast<int>(res->modes[i].height) == height)
              mode = res->modes[i].id;
        if (crtc && mode != None) {
          // The size is recorded before Apply runs, so it is kept even if this switch fails; later
          // switches leave it alone.
          if (remember && !saved_) {
            original_ = {static_cast<int>(crtc->width), static_cast<int>(crtc->height), 0};
            saved_ = true;
          }
          done = Apply(d, root, res, output->crtc, crtc, mode, width, height) && !trap.Failed();
        }
        if (crtc) XRRFreeCrtcInfo(crtc);
      }
      if (output) XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(res);
    return done;
  }

  static bool Apply(Display* d, Window root, XRRScreenResources* res, RRCrtc id, XRRCrtcInfo* crtc, RRMode mode,
                    int width, int height) {
    int minW, minH, maxW, maxH;
    if (!XRRGetScreenSizeRange(d, root, &minW, &minH, &maxW, &maxH)) return false;
    if (width < minW || height < minH || width > maxW || height > maxH) return false;
    // The screen must hold the CRTC at every step: off, resize, on again.
    XRRSetCrtcConfig(d, res, id, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    // The physical size keeps the same mm per pixel: 520 mm at 1920 px becomes 520 * 1024 / 1920 =
    // 277 mm at 1024 px. The results are at least 1.
    const int mmWidth = DisplayWidthMM(d, DefaultScreen(d)) * width / std::max(DisplayWidth(d, DefaultScreen(d)), 1);
    const int mmHeight =
        DisplayHeightMM(d, DefaultScreen(d)) * height / std::max(DisplayHeight(d, DefaultScreen(d)), 1);
    XRRSetScreenSize(d, root, width, height, std::max(mmWidth, 1), std::max(mmHeight, 1));
    const Status status =
        XRRSetCrtcConfig(d, res, id, CurrentTime, 0, 0, mode, crtc->rotation, crtc->outputs, crtc->noutput);
    XSync(d, False);
    // Only the status of the second CRTC call decides the result; the first call's status is not
    // checked.
    return status == RRSetConfigSuccess;
  }

  bool saved_ = false;
  DisplayMode original_;
};

class XTestInput : public JoystickInput {
 public:
  void Press(SyntheticInput input) override { Send(input, True); }
  void Release(SyntheticInput input) override { Send(input, False); }
  void MoveCursor(int x, int y) override {
    if (Display* d = X11Display()) {
      XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
      XFlush(d);
    }
  }

 private:
  static void Send(SyntheticInput input, Bool down) {
    Display* d = X11Display();
    if (!d) return;
    if (input == SyntheticInput::kLeftButton) {
      XTestFakeButtonEvent(d, 1, down, CurrentTime);
    } else {
      // A and S go through their keysyms, so the keycode follows the server's current keymap.
      const KeySym sym = input == SyntheticInput::kSpace ? XK_space : input == SyntheticInput::kKeyA ? XK_a : XK_s;
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime);
    }
    XFlush(d);
  }
};

}  // namespace

std::unique_ptr<services::ScreenGrabber> MakeX11ScreenGrabber() { return std::make_unique<X11ScreenGrabber>(); }
std::unique_ptr<DisplayModes> MakeXRandrDisplayModes() { return std::make_unique<XRandrDisplayModes>(); }
std::unique_ptr<JoystickInput> MakeXTestInput() { return std::make_unique<XTestInput>(); }

}  // namespace lf::display
