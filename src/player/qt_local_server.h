#pragma once
// A small HTTP server bound to 127.0.0.1 that serves the player page, the
// runtime files and the movie to the embedded browser. Every URL lives under
// a random per-run token; anything else is refused.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace lf::player {

class LocalServer : public QObject {
  Q_OBJECT
 public:
  // `token` is the secret first path segment; empty: a random one for this run.
  explicit LocalServer(const QString& token = QString(), QObject* parent = nullptr);
  // Listens on `preferredPort` when it is free, else on any free port.
  bool Start(quint16 preferredPort = 0);
  QString BaseUrl() const;  // "http://127.0.0.1:PORT/TOKEN/"

  // Serves fixed bytes at TOKEN/path.
  void AddBytes(const QString& path, QByteArray bytes, const QByteArray& mimeType);
  // Serves the files of a folder at TOKEN/prefix/... (no "..", no hidden files).
  void AddFolder(const QString& prefix, const QString& folder);

 private:
  void OnConnection();
  void OnReadable(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const QByteArray& method, const QString& path);
  static void Reply(QTcpSocket* socket, int status, const QByteArray& mime, const QByteArray& body,
                    bool headOnly);

  QTcpServer* server_;
  QString token_;
  QHash<QString, QPair<QByteArray, QByteArray>> bytes_;  // path -> (mime, body)
  QHash<QString, QString> folders_;                      // prefix -> folder
};

QByteArray MimeTypeForPath(const QString& path);

// 32 random hexadecimal digits from the system's random source.
QString RandomToken();

}  // namespace lf::player
