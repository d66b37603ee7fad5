// The input filter's cost: 10,000 mouse moves delivered to a window's player widget with the
// filter installed, against the same moves with the filter switched off, side by side in one
// run (one round each, after a warm-up round; bench/input_filter_bench.sh takes the median of five
// runs). Runs on Qt's offscreen platform; no display needed.
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/qt_input_filter.h"
#include "families/headless_bridge.h"

namespace {

constexpr int kMoves = 10000;

// A player widget that does a little work per event, as a real one does far more.
class PlayerWidget : public QWidget {
 public:
  long long moves = 0;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override { moves += static_cast<long long>(event->position().x()); }
};

double RoundNs(QWidget* player) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kMoves; ++i) {
    const QPointF local(i % 300, i % 200);
    QMouseEvent move(QEvent::MouseMove, local, player->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(player, &move);
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QMainWindow window;
  auto* player = new PlayerWidget;
  player->setMouseTracking(true);
  window.setCentralWidget(player);
  window.resize(320, 240);
  window.show();

  lf::families::HeadlessHost host;
  lf::families::HeadlessBridge headless(host, host);
  lf::app::QtInputFilter filter(headless.wiring.Families().Input(), &window, player);

  RoundNs(player);  // warm-up: caches and lazily made structures
  const double off = RoundNs(player);
  app.installEventFilter(&filter);
  const double on = RoundNs(player);
  app.removeEventFilter(&filter);
  const double offAgain = RoundNs(player);
  const double reference = (off + offAgain) / 2;

  std::printf("%d mouse moves, one round each\n", kMoves);
  std::printf("filter off (reference): %.1f ns per move\n", reference / kMoves);
  std::printf("filter on:              %.1f ns per move\n", on / kMoves);
  std::printf(
      "ratio: %.3fx (target <= 1.05x of the player's main-thread time; this widget does almost nothing\n"
      "       per move, so the ratio here is an upper bound)\n",
      on / reference);
  return 0;
}
