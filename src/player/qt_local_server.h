#pragma once
// A small HTTP server bound to 127.0.0.1 that serves the player page, the
// runtime files and the movie to the embedded browser. Every URL lives under
// a random per-run token; anything else is refused. Request parsing and the
// decision of what a path may reach live in local_request.h and served_file.h.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include "player/local_request.h"

class QTcpServer;

namespace lf::player {

class ServerConnection;

class LocalServer : public QObject {
  Q_OBJECT
 public:
  // `token` is the secret first path segment; empty: a random one for this run.
  explicit LocalServer(const QString& token = QString(), QObject* parent = nullptr);
  // Listens on `preferredPort` when it is free, else on any free port.
  bool Start(quint16 preferredPort = 0);
  QString BaseUrl() const;  // "http://127.0.0.1:PORT/TOKEN/"
  const QString& Token() const { return token_; }

  // Serves fixed bytes at TOKEN/path.
  void AddBytes(const QString& path, QByteArray bytes, const QByteArray& mimeType);
  // Serves the regular files below a folder at TOKEN/prefix/... (one segment); no
  // hidden names, and nothing that resolves outside the folder. With `keepHashedFiles`,
  // files whose names carry a content hash may be cached by the browser; everything
  // else is served for this request only.
  void AddFolder(const QString& prefix, const QString& folder, bool keepHashedFiles = false);

 private:
  friend class ServerConnection;
  void OnConnection();

  QTcpServer* server_;
  QString token_;
  http::RouteTable routes_;
  QHash<QString, QPair<QByteArray, QByteArray>> bytes_;  // path -> (mime, body)
  QHash<QString, QString> folders_;                      // prefix -> folder
  QSet<QString> cachedFolders_;                          // prefixes whose hashed files may be cached
};

QByteArray MimeTypeForPath(const QString& path);

// 32 random hexadecimal digits from the system's random source.
QString RandomToken();

}  // namespace lf::player
