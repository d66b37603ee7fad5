#include "player/qt_local_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace lf::player {

namespace {
constexpr qsizetype kMaxRequestHeader = 16 * 1024;

}  // namespace

QString RandomToken() {
  QByteArray raw(16, '\0');
  for (auto& c : raw) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

QByteArray MimeTypeForPath(const QString& path) {
  static const QHash<QString, QByteArray> kTypes = {
      {"html", "text/html; charset=utf-8"}, {"js", "text/javascript"}, {"wasm", "application/wasm"},
      {"swf", "application/x-shockwave-flash"}, {"json", "application/json"}, {"map", "application/json"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"mp3", "audio/mpeg"}, {"xml", "text/xml"}, {"txt", "text/plain; charset=utf-8"}};
  return kTypes.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

LocalServer::LocalServer(const QString& token, QObject* parent)
    : QObject(parent), server_(new QTcpServer(this)), token_(token.isEmpty() ? RandomToken() : token) {
  connect(server_, &QTcpServer::newConnection, this, &LocalServer::OnConnection);
}

bool LocalServer::Start(quint16 preferredPort) {
  return (preferredPort != 0 && server_->listen(QHostAddress::LocalHost, preferredPort)) ||
         server_->listen(QHostAddress::LocalHost, 0);
}

QString LocalServer::BaseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1/%2/").arg(server_->serverPort()).arg(token_);
}

void LocalServer::AddBytes(const QString& path, QByteArray bytes, const QByteArray& mimeType) {
  bytes_.insert(path, {mimeType, std::move(bytes)});
}

void LocalServer::AddFolder(const QString& prefix, const QString& folder) { folders_.insert(prefix, folder); }

void LocalServer::OnConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void LocalServer::OnReadable(QTcpSocket* socket) {
  // Requests are GET/HEAD without a body; keep reading until the header ends.
  QByteArray buffered = socket->property("lf_buffer").toByteArray() + socket->readAll();
  while (true) {
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
      if (buffered.size() > kMaxRequestHeader) {
        Reply(socket, 431, "text/plain", "header too large", false);
        socket->disconnectFromHost();
        return;
      }
      socket->setProperty("lf_buffer", buffered);
      return;
    }
    const QByteArray requestLine = buffered.left(buffered.indexOf("\r\n"));
    buffered.remove(0, end + 4);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3) {
      Reply(socket, 400, "text/plain", "bad request", false);
      socket->disconnectFromHost();
      return;
    }
    Answer(socket, parts[0], QUrl::fromPercentEncoding(parts[1].left(parts[1].indexOf('?') < 0 ? parts[1].size()
                                                                                                 : parts[1].indexOf('?'))));
  }
}

void LocalServer::Answer(QTcpSocket* socket, const QByteArray& method, const QString& path) {
  const bool head = method == "HEAD";
  if (method != "GET" && !head) return Reply(socket, 405, "text/plain", "method not allowed", false);
  const QString prefix = "/" + token_ + "/";
  if (!path.startsWith(prefix)) return Reply(socket, 404, "text/plain", "not found", head);
  const QString rel = path.mid(prefix.size());
  if (auto it = bytes_.constFind(rel); it != bytes_.constEnd()) return Reply(socket, 200, it->first, it->second, head);
  for (auto it = folders_.constBegin(); it != folders_.constEnd(); ++it) {
    if (!rel.startsWith(it.key() + "/")) continue;
    const QString inner = rel.mid(it.key().size() + 1);
    const QStringList segments = inner.split('/');
    if (inner.isEmpty() || segments.contains("..") || segments.contains(".") || inner.contains('\\'))
      return Reply(socket, 403, "text/plain", "forbidden", head);
    QFile file(QDir(it.value()).filePath(inner));
    if (!file.open(QIODevice::ReadOnly)) return Reply(socket, 404, "text/plain", "not found", head);
    return Reply(socket, 200, MimeTypeForPath(inner), file.readAll(), head);
  }
  Reply(socket, 404, "text/plain", "not found", head);
}

void LocalServer::Reply(QTcpSocket* socket, int status, const QByteArray& mime, const QByteArray& body, bool headOnly) {
  QByteArray header = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                      "\r\nContent-Type: " + mime + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n";
  socket->write(header);
  if (!headOnly) socket->write(body);
}

}  // namespace lf::player
