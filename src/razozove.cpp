// Program entry of the player stub. The full start-up (runtime bootstrap,
// command-line roles, single instance, the main window) is built up here.
#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::fprintf(stderr, "lumenforge-player: no movie player yet\n");
  return 0;
}
