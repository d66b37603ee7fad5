#include "platform/media_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>
#include <optional>

namespace lf::platform {
namespace {

// The keys of every multimedia plugin that loads, in the order Qt's plugin paths give them.
QStringList LoadablePluginKeys() {
  QStringList keys;
  QStringList folders = QCoreApplication::libraryPaths();
  if (folders.isEmpty()) folders = {QString::fromUtf8(qgetenv("QT_PLUGIN_PATH"))};
  for (const QString& folder : folders) {
    QDir dir(folder + "/multimedia");
    for (const QString& file : dir.entryList({"*.so"}, QDir::Files)) {
      QPluginLoader loader(dir.filePath(file));
      const QJsonArray pluginKeys = loader.metaData().value("MetaData").toObject().value("Keys").toArray();
      if (pluginKeys.isEmpty() || !loader.load()) continue;
      for (const auto& key : pluginKeys) keys.append(key.toString().toLower());
    }
  }
  return keys;
}

}  // namespace

std::string LoadableMediaBackend() {
  static const std::optional<QStringList> keys = LoadablePluginKeys();
  const QString wanted = QString::fromUtf8(qgetenv("QT_MEDIA_BACKEND")).toLower();
  if (!wanted.isEmpty()) return keys->contains(wanted) ? wanted.toStdString() : std::string();
  if (keys->contains("gstreamer")) return "gstreamer";
  return keys->isEmpty() ? std::string() : keys->front().toStdString();
}

bool PrepareMediaBackend() {
  const std::string backend = LoadableMediaBackend();
  if (backend.empty()) return false;
  // The FFmpeg backend has been seen to crash without an audio device: name the choice.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", QByteArray::fromStdString(backend));
  return true;
}

}  // namespace lf::platform
