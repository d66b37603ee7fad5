// Times the window list of lumenforge.getwindowlist on the X display: the list built N times in
// one process, per call.
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/qt_x11.h"
#include "window/window_commands.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication app(argc, argv);
  std::string list;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) list = lf::window::WindowListText(lf::app::X11Windows());
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  int entries = 0;
  for (char c : list) entries += c == ';';
  std::printf("%d windows listed, %.1f us per list\n", entries, took.count() / rounds);
  return 0;
}
