#pragma once
// The three menus a movie builds at run time: the menu bar, the context menu of the right
// button and the tray icon's menu. Choosing an item sends the main timeline to the frame label
// spelled like the item's caption; the tray menu's exit item closes the window instead.
#include <string>
#include <string_view>
#include <vector>

#include "services/services.h"

namespace lf::services {
class PlayerControl;
}
namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::window {

inline constexpr const char* kDivider = "-";

// A caption as the lookup compares it: every "&" removed, "&&" leaving one "&".
std::string WithoutHotkeyMarks(std::string_view caption);
// The frame label a click goes to: the caption without its first "&".
std::string LabelForCaption(std::string_view caption);
// Index of the first caption equal to `wanted` by the lookup rule (case-insensitive), or -1.
int FindCaption(const std::vector<std::string>& captions, std::string_view wanted);

class Menus {
 public:
  Menus(services::Services& services, services::PlayerControl& player);

  // The tray menu starts with the exit item, "Exit " and the application's title.
  void Configure(const std::string& title);
  void RegisterCommands(bridge::CommandTable& table);

  const services::MenuSet& Current() const { return menus_; }
  bool ContextMenuEnabled() const { return menus_.contextMenuEnabled; }
  // A click on item `index` of `menu` (for the menu bar, of header `header`).
  void OnMenuItem(services::MenuKind menu, int header, int index);

 private:
  std::vector<std::string>& HeaderItems(bridge::CommandContext& ctx, int arg);
  void Changed();

  services::Services& services_;
  services::PlayerControl& player_;
  services::MenuSet menus_;
  int trayExitItem_ = -1;  // index of the exit item in the tray menu; -1 once removed
};

}  // namespace lf::window
