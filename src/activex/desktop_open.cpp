/*
 * Starts xdg-open on a path without blocking. The child is reaped later from the event loop,
 * through a socket notifier on the child's pidfd. The notifier and the pidfd live until the child
 * has ended.
 */
#include "activex/desktop_open.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <stdexcept>

#include "platform/spawn.h"

namespace lf::activex {

void OpenWithDesktop(const std::string& path) {
  const char* searchPath = std::getenv("PATH");
  // When PATH is unset, the search falls back to /usr/bin:/bin.
  const std::string opener = platform::FindInPath("xdg-open", searchPath ? searchPath : "/usr/bin:/bin");
  if (opener.empty()) throw std::runtime_error("xdg-open is not installed");
  const platform::Child child = platform::Spawn({opener, {"xdg-open", path}, "", platform::SpawnPriority::kNormal});
  auto* ended = new QSocketNotifier(child.pidfd, QSocketNotifier::Read);
  QObject::connect(ended, &QSocketNotifier::activated, ended, [ended, child] {
    // A wake-up before the child has ended leaves the notifier armed for the next one.
    if (!platform::ReapIfEnded(child)) return;
    ended->setEnabled(false);
    ::close(child.pidfd);
    ended->deleteLater();
  });
}

}  // namespace lf::activex
