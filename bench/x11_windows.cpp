// Opens N small titled top-level windows on the X display and keeps them until killed: the
// desktop for bench/window_list_bench.sh.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_windows: no display\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), (i % 20) * 40, (i / 20) * 40, 60, 40, 0, 0, 0xFFFFFF);
    XStoreName(d, w, ("bench window " + std::to_string(i)).c_str());
    XMapWindow(d, w);
  }
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  pause();
  return 0;
}
