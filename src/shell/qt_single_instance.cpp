/*
 * Keeps one running player per key: the first process to take the lock file owns the key and
 * listens on a local socket, and any later process sends a raise request to that socket and gives
 * up. Each connection the owner receives brings the stored window to the front, whatever was sent.
 */
#include "shell/qt_single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>

namespace lf::shell {

namespace {
QString InstanceName(const QString& key) {
  // Socket names are per user; keep them short and free of path characters.
  QString safe = key;
  // Every character other than letters, digits, dot, underscore and hyphen becomes an underscore,
  // and only the first 64 are kept; the user id keeps different users' sockets apart.
  safe.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
  return QStringLiteral("lumenforge-%1-%2").arg(::getuid()).arg(safe.left(64));
}
}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::Claim() {
  const QString name = InstanceName(key_);
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  lock_ = std::make_unique<QLockFile>(folder + "/" + name + ".lock");
  lock_->setStaleLockTime(0);  // a lock whose process is gone is taken over
  // Another live process holds the lock, so it is asked to raise its window and the claim fails.
  if (!lock_->tryLock(100)) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(1000)) {
      socket.write("raise\n");
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
    }
    return false;
  }
  // Holding the lock means no live owner uses the name, so a socket file left behind by an owner
  // that ended without cleanup is removed; otherwise listen would fail.
  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::OnConnection);
  server_->listen(name);
  return true;
}

void SingleInstanceGuard::OnConnection() {
  // Drains every pending connection: each one raises the window once, and each socket is deleted
  // once its peer disconnects.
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

}  // namespace lf::shell
