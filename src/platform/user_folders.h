#pragma once
// Where the Windows folders that movies ask for live on this machine: XDG user
// folders and the per-user data folders of the system. Each function returns a
// native path without a trailing slash, or "" when it cannot be resolved.
#include <string>

namespace lf::platform {

std::string HomeFolder();
std::string TempFolder();            // $TMPDIR or /tmp
std::string DataHome();              // $XDG_DATA_HOME or ~/.local/share
std::string ConfigHome();            // $XDG_CONFIG_HOME or ~/.config
std::string CacheHome();             // $XDG_CACHE_HOME or ~/.cache
std::string LumenforgeDataFolder();  // DataHome()/lumenforge
std::string RuntimeInstallFolder();  // where the embedded player runtime is installed

// An XDG user folder by its user-dirs.dirs key ("DESKTOP", "DOCUMENTS", ...),
// falling back to the home folder's conventional sub-folder.
std::string XdgUserFolder(const std::string& key);

std::string CurrentFolder();
std::string ComputerName();
std::string UserFullName();  // from the account's GECOS field, else the login name

// Volume serial of the file system holding `path` as "XXXX-XXXX" (upper-case hex).
std::string VolumeSerial(const std::string& path);

}  // namespace lf::platform
