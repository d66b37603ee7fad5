/*
 * SIGTERM and SIGINT handlers only write a byte into a non-blocking pipe. A socket notifier on the
 * pipe's read end then runs OnQuitAsked inside the event loop, where Qt calls are allowed.
 * OnQuitAsked drains the pipe, sets the flag read by QuitAsked, closes modal boxes and runs the
 * action given to SetQuitAction, or leaves the event loop when none was given.
 */
#include "app/qt_quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>

#include "platform/trace_log.h"

namespace lf::app {
namespace {

// The handler only wakes the event loop through this pipe.
int quitPipe[2] = {-1, -1};
std::function<void()> quitAction;
std::atomic<bool> quitAsked{false};

// Only write() is called here, as it may run inside a signal handler. With the pipe non-blocking,
// a full pipe drops the byte instead of blocking the handler.
void OnQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

// Answers every open modal box as its close box would, innermost first.
void CloseModalBoxes() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) modal->hide();  // a box that refuses to close
    // A box that stays modal even after hide() ends the loop, so it never spins forever.
    if (QApplication::activeModalWidget() == modal) return;
  }
}

void OnQuitAsked(QApplication& app) {
  char byte;
  while (::read(quitPipe[0], &byte, 1) > 0) {
  }
  platform::TraceLine("[player] asked to end");
  quitAsked = true;
  CloseModalBoxes();
  if (quitAction) {
    quitAction();
  } else {
    app.quit();
  }
}

}  // namespace

void EndOnQuitSignals(QApplication& app) {
  // If the pipe cannot be made, no handler is installed and both signals keep their default
  // action.
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { OnQuitAsked(app); });
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void SetQuitAction(std::function<void()> action) { quitAction = std::move(action); }

bool QuitAsked() { return quitAsked; }

}  // namespace lf::app
