#include "net/ftp/pump.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace lf::net {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  QEventLoop loop;
  QTimer tick;  // wakes the loop to look at the clock
  tick.start(50);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace lf::net
