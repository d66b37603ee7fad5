/*
 * Implements the event loop on Qt Core. Delayed callbacks are single-shot timers tied to the
 * context object timers_, so destroying it drops those still pending. Waits run a nested loop
 * until a precise timer quits it, and negative delays count as 0.
 */
#include "services/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace lf::services {

QtEventLoop::QtEventLoop() : timers_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::After(int ms, std::function<void()> callback) {
  QTimer::singleShot(std::max(0, ms), timers_.get(), std::move(callback));
}

void QtEventLoop::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(std::max(0, ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

long long QtEventLoop::Now() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace lf::services
