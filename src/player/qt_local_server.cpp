/*
 * Runs an HTTP/1.1 server on the loopback interface. It serves registered byte bodies and files
 * from registered folders below a random token path. LocalServer holds the routes, bodies and
 * folders. Each accepted socket gets a ServerConnection that is its child, so both go when the
 * socket's deleteLater runs on disconnect. A connection answers one request at a time: it parses
 * heads with ParseRequestHead, routes them with Decide, and writes headers at once. It then
 * streams the body from bytesWritten, and only after the body is out does it parse the next
 * request.
 */
#include "player/qt_local_server.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "player/served_file.h"

namespace lf::player {

namespace {
constexpr qint64 kChunkSize = 64 * 1024;  // bodies go out in pieces of this size
}  // namespace

// One client connection: reads request heads one at a time and streams each
// answer's body in chunks as the socket drains, so no file is ever read whole.
class ServerConnection : public QObject {
 public:
  ServerConnection(LocalServer* server, QTcpSocket* socket) : QObject(socket), server_(server), socket_(socket) {
    // Qt buffers at most one byte more than the head bound, which is just enough for the parser to
    // report kTooLarge.
    socket_->setReadBufferSize(qint64(http::kMaxRequestHead) + 1);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { Pump(); });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
      SendMoreBody();
      Pump();  // a pipelined request may wait for this body to end
    });
  }

 private:
  // The loop answers pipelined requests already buffered, in order. It stops while a body is still
  // going out so that answers never interleave; bytesWritten resumes it. Each read tops buffer_ up
  // to at most kMaxRequestHead+1 bytes.
  void Pump() {
    while (!Busy() && !closing_) {
      buffer_ += socket_->read(qint64(http::kMaxRequestHead) + 1 - buffer_.size());
      const http::ParseResult parsed =
          http::ParseRequestHead(std::string_view(buffer_.constData(), size_t(buffer_.size())));
      switch (parsed.outcome) {
        case http::ParseOutcome::kNeedMore: return;
        case http::ParseOutcome::kTooLarge: return Fail(431);
        case http::ParseOutcome::kBadRequest: return Fail(400);
        case http::ParseOutcome::kRequest:
          // Consumed bytes are dropped before answering, so the next pass starts at the next
          // request.
          buffer_.remove(0, qsizetype(parsed.consumed));
          Answer(parsed.head);
          break;
      }
    }
  }

  void Answer(const http::RequestHead& head) {
    const http::Route route = server_->routes_.Decide(head);
    switch (route.kind) {
      case http::Route::Kind::kStatus: return SendStatus(route.status, route.headOnly, false);
      case http::Route::Kind::kBytes: {
        // AddBytes registers a route and its body together, so a fixed route found by Decide has
        // an entry here.
        const auto& [mime, body] = server_->bytes_.value(QString::fromStdString(route.name));
        SendHeader(200, mime, body.size(), false);
        // For HEAD, bytes_ stays empty, Busy stays false, and SendMoreBody writes nothing.
        if (!route.headOnly) bytes_ = body;
        return SendMoreBody();
      }
      case http::Route::Kind::kFile: return SendFile(route);
    }
  }

  void SendFile(const http::Route& route) {
    const QString folder = server_->folders_.value(QString::fromStdString(route.name));
    ServedFileResult opened = OpenServedFile(QFile::encodeName(folder).toStdString(), route.relative);
    // A failed open is answered as a plain status page with the opener's status.
    if (opened.status != 200) return SendStatus(opened.status, route.headOnly, false);
    const qint64 size = qint64(opened.file.size());
    // Long-term caching applies only to folders added with keepHashedFiles, and only to names with
    // a content hash; everything else is sent with no-store.
    const bool cacheable = server_->cachedFolders_.contains(QString::fromStdString(route.name)) &&
                           http::IsContentHashedName(route.relative);
    SendHeader(200, MimeTypeForPath(QString::fromStdString(route.relative)), size, false, cacheable);
    if (route.headOnly) return;
    file_ = std::make_unique<QFile>();
    // The header has already been written, so if the open fails the connection is aborted rather
    // than sent a body of the wrong length.
    if (!file_->open(opened.file.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      socket_->abort();
      return;
    }
    opened.file.Release();
    fileLeft_ = size;
    SendMoreBody();
  }

  // Keeps about two chunks queued in the socket until the body is out.
  void SendMoreBody() {
    // At most about 2 × 64 KiB = 128 KiB is kept queued in the socket; each bytesWritten signal
    // tops it up again.
    while (Busy() && socket_->bytesToWrite() < 2 * kChunkSize) {
      if (file_) {
        const QByteArray chunk = file_->read(std::min(kChunkSize, fileLeft_));
        if (chunk.isEmpty()) {  // the file shrank under us: the promised length cannot be kept
          file_.reset();
          socket_->abort();
          return;
        }
        fileLeft_ -= chunk.size();
        socket_->write(chunk);
        if (fileLeft_ == 0) file_.reset();
      } else {
        // A 150000-byte body goes out as 65536, 65536 and 18928 bytes. After the third write
        // bytesSent_ is 196608, which is at least the size, so the body is cleared and Busy turns
        // false.
        socket_->write(bytes_.mid(bytesSent_, kChunkSize));
        bytesSent_ += kChunkSize;
        if (bytesSent_ >= bytes_.size()) {
          bytes_.clear();
          bytesSent_ = 0;
        }
      }
    }
  }

  bool Busy() const { return file_ != nullptr || !bytes_.isEmpty(); }

  // Setting closing_ stops Pump. disconnectFromHost closes the socket only after the status page
  // has been written.
  void Fail(int status) {
    SendStatus(status, false, true);
    closing_ = true;
    socket_->disconnectFromHost();
  }

  void SendStatus(int status, bool headOnly, bool close) {
    // For example, 404 gives the 14-byte body "404 Not Found\n".
    const QByteArray body = QByteArray::number(status) + ' ' + http::ReasonPhrase(status) + '\n';
    SendHeader(status, "text/plain; charset=utf-8", body.size(), close);
    // A HEAD request gets the same Content-Length but no body.
    if (!headOnly) socket_->write(body);
  }

  void SendHeader(int status, const QByteArray& mime, qint64 length, bool close, bool cacheable = false) {
    socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + http::ReasonPhrase(status) +
                   "\r\nContent-Type: " + mime + "\r\nContent-Length: " + QByteArray::number(length) +
                   "\r\nCache-Control: " + (cacheable ? "max-age=31536000, immutable" : "no-store") +
                   "\r\nX-Content-Type-Options: nosniff\r\nConnection: " + (close ? "close" : "keep-alive") +
                   "\r\n\r\n");
  }

  LocalServer* server_;
  QTcpSocket* socket_;
  QByteArray buffer_;  // received bytes not yet answered
  bool closing_ = false;
  std::unique_ptr<QFile> file_;  // the file body being sent
  qint64 fileLeft_ = 0;
  QByteArray bytes_;  // the fixed body being sent
  qsizetype bytesSent_ = 0;
};

// 16 bytes from the system generator become a 32-character lower-case hex token.
QString RandomToken() {
  QByteArray raw(16, '\0');
  for (auto& c : raw) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

QByteArray MimeTypeForPath(const QString& path) {
  static const QHash<QString, QByteArray> kTypes = {{"html", "text/html; charset=utf-8"},
                                                    {"js", "text/javascript"},
                                                    {"wasm", "application/wasm"},
                                                    {"swf", "application/x-shockwave-flash"},
                                                    {"json", "application/json"},
                                                    {"map", "application/json"},
                                                    {"png", "image/png"},
                                                    {"jpg", "image/jpeg"},
                                                    {"jpeg", "image/jpeg"},
                                                    {"gif", "image/gif"},
                                                    {"mp3", "audio/mpeg"},
                                                    {"xml", "text/xml"},
                                                    {"txt", "text/plain; charset=utf-8"}};
  // The suffix is taken after the last dot and lower-cased, so "a.JS" is text/javascript and
  // "x.tar.gz" is application/octet-stream.
  return kTypes.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

// An empty token is replaced by a random one, and the route table is built from the token actually
// used.
LocalServer::LocalServer(const QString& token, QObject* parent)
    : QObject(parent),
      server_(new QTcpServer(this)),
      token_(token.isEmpty() ? RandomToken() : token),
      routes_(token_.toStdString()) {
  connect(server_, &QTcpServer::newConnection, this, &LocalServer::OnConnection);
}

// Listens on the loopback address only. It tries the preferred port first and then any free port,
// and returns false only when both attempts fail.
bool LocalServer::Start(quint16 preferredPort) {
  return (preferredPort != 0 && server_->listen(QHostAddress::LocalHost, preferredPort)) ||
         server_->listen(QHostAddress::LocalHost, 0);
}

QString LocalServer::BaseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1/%2/").arg(server_->serverPort()).arg(token_);
}

void LocalServer::AddBytes(const QString& path, QByteArray bytes, const QByteArray& mimeType) {
  // Adding the same path again replaces its body and type; the route set keeps a single entry.
  bytes_.insert(path, {mimeType, std::move(bytes)});
  routes_.AddFixed(path.toStdString());
}

void LocalServer::AddFolder(const QString& prefix, const QString& folder, bool keepHashedFiles) {
  folders_.insert(prefix, folder);
  // Adding a prefix again replaces its folder and its caching flag.
  if (keepHashedFiles) {
    cachedFolders_.insert(prefix);
  } else {
    cachedFolders_.remove(prefix);
  }
  routes_.AddFolder(prefix.toStdString());
}

void LocalServer::OnConnection() {
  // Drains every pending connection in one call. Each connection object lives as the socket's
  // child and is freed with it.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    new ServerConnection(this, socket);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace lf::player
