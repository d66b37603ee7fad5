/*
 * Takes the host Qt's folder variables out of the process environment and trims QT_QPA_PLATFORM to
 * the platforms whose plugin file is in the engine's plugins/platforms folder.
 * ClearHostQtEnvironment splits the list, and CarriesPlatform scans that folder once for each
 * item.
 */
#include "launcher/host_qt_environment.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace lf::launcher {

namespace fs = std::filesystem;

namespace {

// Every folder variable Qt 6.4's libraries read (Core, Gui, Qml, WebEngine).
constexpr const char* kHostQtFolders[] = {
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QML2_IMPORT_PATH",
    "QML_IMPORT_PATH",
    "QML_PLUGIN_PATH",
    "QTWEBENGINEPROCESS_PATH",
    "QTWEBENGINE_RESOURCES_PATH",
    "QTWEBENGINE_LOCALES_PATH",
    "QTWEBENGINE_DICTIONARIES_PATH",
};

// A platform plugin's file is libq<name>.so, or libq<name>-<variant>.so (wayland-generic).
bool CarriesPlatform(const fs::path& platforms, std::string_view name) {
  // An empty name, as from ";;" or ":opt", never matches a file.
  if (name.empty()) return false;
  std::error_code ec;
  // The error_code form turns a missing folder into no entries, so every platform is dropped
  // instead of an exception being thrown.
  for (const fs::directory_entry& entry : fs::directory_iterator(platforms, ec)) {
    const std::string file = entry.path().filename().string();
    const std::string stem = "libq" + std::string(name);
    // For name "wayland", libqwayland.so and libqwayland-generic.so match, but libqwaylandegl.so
    // does not.
    if (file == stem + ".so" || (file.rfind(stem + "-", 0) == 0 && file.ends_with(".so"))) return true;
  }
  return false;
}

// QT_QPA_PLATFORM is a list "name[:options];..." that Qt tries in turn.
std::string CarriedPlatforms(std::string_view wanted, const fs::path& platforms) {
  std::string kept;
  while (!wanted.empty()) {
    const size_t end = wanted.find(';');
    const std::string_view item = wanted.substr(0, end);
    // Only the name before ':' is checked, but the whole item is kept. With only libqxcb.so
    // present, "wayland;xcb:opt" becomes "xcb:opt".
    if (CarriesPlatform(platforms, item.substr(0, item.find(':')))) kept.append(kept.empty() ? "" : ";").append(item);
    // The last item has no ';' after it, so the loop ends there.
    if (end == std::string_view::npos) break;
    wanted.remove_prefix(end + 1);
  }
  return kept;
}

}  // namespace

void ClearHostQtEnvironment(const fs::path& engineDir) {
  for (const char* name : kHostQtFolders) ::unsetenv(name);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform) return;
  const std::string kept = CarriedPlatforms(platform, engineDir / "plugins/platforms");
  // Unsetting, instead of setting an empty list, lets Qt fall back to its default platform.
  kept.empty() ? ::unsetenv("QT_QPA_PLATFORM") : ::setenv("QT_QPA_PLATFORM", kept.c_str(), 1);
}

}  // namespace lf::launcher
