#pragma once
// Shell shortcuts as freedesktop desktop entries (.desktop files), written at the path the movie
// gives.
#include <string>
#include <string_view>

namespace lf::system::files {

struct Shortcut {
  std::string target;         // native, absolute
  std::string workingFolder;  // native; "" for none
  std::string description;
  std::string iconFile;  // native; "" for none
  int iconIndex = 0;
  bool targetIsProgram = false;  // an executable file: launched; anything else: opened
};

// The desktop entry's text. A program is started through Exec with its path quoted, so that no
// character of it reaches a shell or the launcher's field codes; anything else is a Link entry
// with a file URL.
std::string DesktopEntry(const Shortcut& shortcut);

// One argument of an Exec line, quoted and escaped as the desktop entry format asks.
std::string ExecArgument(std::string_view argument);

}  // namespace lf::system::files
