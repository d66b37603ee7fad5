/*
 * Resolves user and system folders from environment variables, the account database and the XDG
 * user-dirs file. Each XDG base folder uses its variable only when the value is an absolute path,
 * and otherwise a folder under HomeFolder(). Results pass through WithoutTrailingSlash.
 * XdgUserFolder reads the first matching line of ConfigHome()/user-dirs.dirs and falls back to
 * fixed sub-folders of the home folder. The other functions report the current folder, the host
 * name, the user's full name and a volume serial derived from the file system id.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace lf::platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The value of KEY="..." in user-dirs.dirs, with $HOME expanded.
std::string UserDirsEntry(const std::string& key) {
  // When the file is missing the stream is in a failed state, so the loop ends at once and "" is
  // returned.
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  const std::string prefix = "XDG_" + key + "_DIR=";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Example: XDG_DOCUMENTS_DIR="$HOME/Docs" with HOME set to /home/u gives /home/u/Docs.
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    // Only the first matching line counts; a relative or empty value yields "", which sends
    // XdgUserFolder to its fallback.
    return value.empty() || value[0] != '/' ? std::string() : WithoutTrailingSlash(value);
  }
  return "";
}

}  // namespace

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty()) {
    // An empty HOME falls back to the account's home folder; when neither is available, "" is
    // returned.
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return WithoutTrailingSlash(home);
}

std::string TempFolder() {
  const std::string tmp = Env("TMPDIR");
  return WithoutTrailingSlash(tmp.empty() ? "/tmp" : tmp);
}

std::string DataHome() {
  const std::string v = Env("XDG_DATA_HOME");
  return v.empty() || v[0] != '/' ? HomeFolder() + "/.local/share" : WithoutTrailingSlash(v);
}

std::string ConfigHome() {
  const std::string v = Env("XDG_CONFIG_HOME");
  return v.empty() || v[0] != '/' ? HomeFolder() + "/.config" : WithoutTrailingSlash(v);
}

std::string CacheHome() {
  const std::string v = Env("XDG_CACHE_HOME");
  return v.empty() || v[0] != '/' ? HomeFolder() + "/.cache" : WithoutTrailingSlash(v);
}

std::string LumenforgeDataFolder() { return DataHome() + "/lumenforge"; }

std::string RuntimeInstallFolder() { return LumenforgeDataFolder() + "/runtime"; }

std::string XdgUserFolder(const std::string& key) {
  if (std::string folder = UserDirsEntry(key); !folder.empty()) return folder;
  static const std::pair<const char*, const char*> kFallbacks[] = {
      {"DESKTOP", "Desktop"},   {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},  {"MUSIC", "Music"},
      {"PICTURES", "Pictures"}, {"VIDEOS", "Videos"},       {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"}};
  for (const auto& [k, sub] : kFallbacks)
    if (key == k) return HomeFolder() + "/" + sub;
  return "";
}

std::string CurrentFolder() {
  std::error_code ec;
  const auto path = std::filesystem::current_path(ec);
  return ec ? std::string() : WithoutTrailingSlash(path.string());
}

std::string ComputerName() {
  char name[256] = {};
  // One byte is held back and the array is zeroed, so the name stays terminated even when
  // gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string UserFullName() {
  const passwd* pw = getpwuid(getuid());
  if (!pw) return Env("USER");
  std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
  // GECOS fields are separated by commas and the first one holds the name; for example "Full
  // Name,Room,," gives "Full Name".
  gecos = gecos.substr(0, gecos.find(','));
  return gecos.empty() ? std::string(pw->pw_name) : gecos;
}

std::string VolumeSerial(const std::string& path) {
  struct statvfs info {};
  std::string probe = path;
  std::error_code ec;
  while (!probe.empty() && !std::filesystem::exists(probe, ec)) probe = std::filesystem::path(probe).parent_path();
  if (probe.empty() || statvfs(probe.c_str(), &info) != 0) return "";
  // XOR folds the high half of the file system id into the low half, giving 32 bits.
  const auto serial = static_cast<uint32_t>(info.f_fsid ^ (static_cast<uint64_t>(info.f_fsid) >> 32));
  char text[16];
  // Example: a serial of 0x1A2B3C4D prints as 1A2B-3C4D.
  std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFF);
  return text;
}

}  // namespace lf::platform
