#include "player/qt_player_server.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include "player/helper_movie.h"
#include "player/host_page.h"
#include "player/qt_local_server.h"

namespace lf::player {

namespace {
const QString kHelperPath = QStringLiteral("lumenforge-helper.swf");

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A port that stays the same for this program and user, below the range the
// system hands out for outgoing connections (FNV-1a: the same in every run).
quint16 PreferredPort() {
  const QByteArray key = QCoreApplication::applicationName().toUtf8() + '/' + QByteArray::number(::getuid());
  uint32_t hash = 2166136261u;
  for (const char c : key) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<quint16>(20000 + hash % 12000);
}

// The secret path segment of this projector's server, kept private in its data
// folder so that the movie's address stays the same; a fresh one when it cannot be kept.
QString ProjectorToken() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QFile file(folder + "/server-token");
  if (file.open(QIODevice::ReadOnly)) {
    const QString token = QString::fromLatin1(file.readAll()).trimmed();
    static const QRegularExpression hex("^[0-9a-f]{32}$");
    if (hex.match(token).hasMatch() &&
        file.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser))
      return token;
    file.close();
  }
  const QString token = RandomToken();
  QDir().mkpath(folder);
  QSaveFile out(file.fileName());
  if (out.open(QIODevice::WriteOnly) && out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    out.write(token.toLatin1());
    out.commit();
  }
  return token;
}
}  // namespace

PlayerServer::PlayerServer(const QString& runtimeDir, QObject* parent)
    : QObject(parent), server_(new LocalServer(ProjectorToken(), this)) {
  server_->Start(PreferredPort());
  server_->AddBytes("index.html", QByteArray::fromStdString(BuildHostPage("ruffle/")), "text/html; charset=utf-8");
  // The runtime's chunks carry content hashes: cached, the browser also keeps the compiled
  // player code between runs.
  server_->AddFolder("ruffle", runtimeDir, true);
  server_->AddBytes(kHelperPath, Bytes(BuildHelperMovie()), "application/x-shockwave-flash");
}

const QString& PlayerServer::Token() const { return server_->Token(); }

QUrl PlayerServer::HostPageUrl() const { return QUrl(server_->BaseUrl() + "index.html"); }

QString PlayerServer::HelperUrl() const { return server_->BaseUrl() + kHelperPath; }

QString PlayerServer::ServeMovie(const std::vector<uint8_t>& bytes) {
  const QString name = "movie/" + QCoreApplication::applicationName() + ".swf";
  server_->AddBytes(name, Bytes(bytes), "application/x-shockwave-flash");
  return server_->BaseUrl() + name;
}

QString PlayerServer::MapBase(const std::string& base) {
  const QUrl url(QString::fromStdString(base));
  if (!url.isLocalFile()) return QString::fromStdString(base);
  server_->AddFolder("base", url.toLocalFile());
  return server_->BaseUrl() + "base/";
}

}  // namespace lf::player
