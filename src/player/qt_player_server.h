#pragma once
// The player's loopback server with what it serves: the host page, the runtime's
// files, the helper movie, the movie itself and the folder of a local Base. Its
// token and port stay the same from run to run for one projector and user, so the
// movie's address, and with it the page storage that holds its shared objects, stays too.
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <string>
#include <vector>

namespace lf::player {

class LocalServer;

class PlayerServer : public QObject {
 public:
  // `runtimeDir` holds ruffle.js and its files.
  PlayerServer(const QString& runtimeDir, QObject* parent);

  const QString& Token() const;
  QUrl HostPageUrl() const;
  QString HelperUrl() const;
  // Serves the movie's bytes under a name of the projector's own; gives its address.
  QString ServeMovie(const std::vector<uint8_t>& bytes);
  // The address relative URLs resolve against: a file: base is served from its folder.
  QString MapBase(const std::string& base);

 private:
  LocalServer* server_;
};

}  // namespace lf::player
