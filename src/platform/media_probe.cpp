#include "platform/media_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>
#include <optional>
#include <vector>

namespace lf::platform {
namespace {

// A multimedia plugin as its file's metadata describes it; loaded only when asked about, as
// loading one costs its libraries (the FFmpeg plugin's take some 35 ms of CPU to link).
struct MediaPlugin {
  QString path;
  QStringList keys;
  std::optional<bool> loads;

  bool Loads() {
    if (!loads) loads = QPluginLoader(path).load();
    return *loads;
  }
};

// Every multimedia plugin with keys, in the order Qt's plugin paths give them.
std::vector<MediaPlugin> FindPlugins() {
  std::vector<MediaPlugin> plugins;
  QStringList folders = QCoreApplication::libraryPaths();
  if (folders.isEmpty()) folders = {QString::fromUtf8(qgetenv("QT_PLUGIN_PATH"))};
  for (const QString& folder : folders) {
    QDir dir(folder + "/multimedia");
    for (const QString& file : dir.entryList({"*.so"}, QDir::Files)) {
      MediaPlugin plugin{dir.filePath(file), {}, std::nullopt};
      const QJsonArray keys =
          QPluginLoader(plugin.path).metaData().value("MetaData").toObject().value("Keys").toArray();
      for (const auto& key : keys) plugin.keys.append(key.toString().toLower());
      if (!plugin.keys.isEmpty()) plugins.push_back(std::move(plugin));
    }
  }
  return plugins;
}

std::vector<MediaPlugin>& Plugins() {
  static std::vector<MediaPlugin> plugins = FindPlugins();
  return plugins;
}

bool KeyLoads(const QString& key) {
  for (MediaPlugin& plugin : Plugins()) {
    if (plugin.keys.contains(key) && plugin.Loads()) return true;
  }
  return false;
}

}  // namespace

std::string LoadableMediaBackend() {
  const QString wanted = QString::fromUtf8(qgetenv("QT_MEDIA_BACKEND")).toLower();
  if (!wanted.isEmpty()) return KeyLoads(wanted) ? wanted.toStdString() : std::string();
  if (KeyLoads("gstreamer")) return "gstreamer";
  for (MediaPlugin& plugin : Plugins()) {
    if (plugin.Loads()) return plugin.keys.front().toStdString();
  }
  return {};
}

bool PrepareMediaBackend() {
  const std::string backend = LoadableMediaBackend();
  if (backend.empty()) return false;
  // The FFmpeg backend has been seen to crash without an audio device: name the choice.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", QByteArray::fromStdString(backend));
  return true;
}

}  // namespace lf::platform
