/*
 * Builds the movie's predefined lux_ variables as name and value pairs. Each maps a Windows folder
 * or fact to a Linux counterpart taken from the platform helpers: XDG user folders, the data and
 * config homes, the private temp folder, and the volume serial of the drive C: folder. Entries
 * with no Linux meaning are empty or fixed.
 */
#include "projector/predefined_variables.h"

#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/user_folders.h"

namespace lf::projector {

VariableList PredefinedVariables(const std::string& languageName) {
  using namespace platform;
  // Read once and shared by the four entries under the data home.
  const std::string data = DataHome();
  return {
      {"lux_appdir", CurrentFolder()},
      {"lux_programfiles", "/opt"},
      {"lux_windows", "/usr"},
      {"lux_system", "/usr/lib"},
      {"lux_temp", PrivateTempFolderPath()},
      {"lux_desktop", XdgUserFolder("DESKTOP")},
      {"lux_personal", XdgUserFolder("DOCUMENTS")},
      {"lux_favorites", LumenforgeDataFolder() + "/Favorites"},
      {"lux_startup", ConfigHome() + "/autostart"},
      {"lux_recent", data + "/RecentDocuments"},
      {"lux_fonts", data + "/fonts"},
      {"lux_history", LumenforgeDataFolder() + "/History"},
      {"lux_computername", ComputerName()},
      {"lux_computercompany", ""},
      {"lux_computerowner", UserFullName()},
      // Only Windows versions have short names; this system is none of them.
      {"lux_winverstring", ""},
      {"lux_programs", data + "/applications"},
      {"lux_hdserial", VolumeSerial(DriveCFolder())},
      {"lux_language", languageName.substr(0, 50)},
      {"lux_winverstring_det", "MS OS unknown"},
      {"lux_servicepack", ""},
  };
}

}  // namespace lf::projector
