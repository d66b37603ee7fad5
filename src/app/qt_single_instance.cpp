#include "app/qt_single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include "platform/private_folder.h"
#include "platform/trace_log.h"

namespace lf::app {

namespace {
// Both live in the user's own temporary folder, where no other user can take their names.
QString InstanceName(const QString& key) {
  QString safe = key;
  safe.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
  return safe.left(64);
}
}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::Claim() {
  QString folder;
  try {
    folder = QString::fromStdString(platform::PrivateTempFolder());
  } catch (const std::exception& e) {
    // Without a folder of our own there is no safe place for the guard: run unguarded.
    platform::TraceLine(std::string("[player] no single-instance guard: ") + e.what());
    return true;
  }
  const QString base = folder + "/" + InstanceName(key_);
  const QString socketPath = base + ".instance";
  lock_ = std::make_unique<QLockFile>(base + ".lock");
  lock_->setStaleLockTime(0);  // a lock whose process is gone is taken over
  if (!lock_->tryLock(100)) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(1000)) {
      socket.write("raise\n");
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
    }
    return false;
  }
  QLocalServer::removeServer(socketPath);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::OnConnection);
  if (!server_->listen(socketPath))
    platform::TraceLine("[player] cannot listen on " + socketPath.toStdString() + ": " +
                        server_->errorString().toStdString());
  return true;
}

void SingleInstanceGuard::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    BringToFront(window_);
  }
}

void BringToFront(QWidget* window) {
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace lf::app
