/*
 * Keeps the movie's menu bar, context menu and tray menu as one menu set and edits it through
 * registered commands. After each change it hands the whole set to the window host. Commands find
 * headers and items by caption, ignoring case and hotkey marks. Clicks come back as indexes
 * through OnMenuItem and become a jump to a frame label on the root timeline, except for the tray
 * exit item, whose position trayExitItem_ tracks.
 */
#include "window/menus.h"

#include <QString>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "services/player_control.h"

namespace lf::window {

// Drops each single "&" and turns "&&" into one "&": "Save && &Quit" becomes "Save & Quit", and a
// trailing lone "&" is dropped.
std::string WithoutHotkeyMarks(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

std::string LabelForCaption(std::string_view caption) {
  std::string label(caption);
  // Only the first "&" is removed, so "Save && &Quit" gives the label "Save & &Quit" although its
  // lookup key is "Save & Quit".
  if (size_t amp = label.find('&'); amp != std::string::npos) label.erase(amp, 1);
  return label;
}

int FindCaption(const std::vector<std::string>& captions, std::string_view wanted) {
  // Both sides are taken as UTF-8 and compared without regard to case; among duplicates the first
  // index wins.
  const QString key = QString::fromStdString(WithoutHotkeyMarks(wanted));
  for (size_t i = 0; i < captions.size(); ++i) {
    if (QString::fromStdString(WithoutHotkeyMarks(captions[i])).compare(key, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

namespace {
std::vector<std::string> HeaderCaptions(const std::vector<services::Menu>& bar) {
  std::vector<std::string> out;
  out.reserve(bar.size());
  for (const services::Menu& header : bar) out.push_back(header.caption);
  return out;
}
}  // namespace

Menus::Menus(services::Services& services, services::PlayerControl& player) : services_(services), player_(player) {}

void Menus::Configure(const std::string& title) {
  // Replaces any earlier tray items with the single exit item at index 0.
  menus_.trayMenu.assign(1, "Exit " + title);
  trayExitItem_ = 0;
  Changed();
}

void Menus::Changed() { services_.window.SetMenus(menus_); }

// The returned reference stays valid only until a header is added or removed. An unknown header
// throws, so item commands fail on it, while the remove commands quietly ignore an item that is
// not found.
std::vector<std::string>& Menus::HeaderItems(bridge::CommandContext& ctx, int arg) {
  const std::string caption = ctx.Value(arg);
  const int header = FindCaption(HeaderCaptions(menus_.menuBar), caption);
  if (header < 0) throw std::runtime_error("The menu bar has no header '" + caption + "'");
  return menus_.menuBar[static_cast<size_t>(header)].items;
}

void Menus::OnMenuItem(services::MenuKind menu, int header, int index) {
  const std::vector<std::string>* items = nullptr;
  switch (menu) {
    case services::MenuKind::kMenuBar:
      if (header < 0 || header >= static_cast<int>(menus_.menuBar.size())) return;
      items = &menus_.menuBar[static_cast<size_t>(header)].items;
      break;
    case services::MenuKind::kContextMenu: items = &menus_.contextMenu; break;
    case services::MenuKind::kTrayMenu:
      // The exit item is matched by its index before the range check; any other choice goes
      // through its caption.
      if (index == trayExitItem_) return services_.window.RequestClose();
      items = &menus_.trayMenu;
      break;
  }
  // Indexes that no longer fit the menu, for instance after it changed, are ignored.
  if (index < 0 || index >= static_cast<int>(items->size())) return;
  const std::string& caption = (*items)[static_cast<size_t>(index)];
  if (caption == kDivider) return;
  player_.GoToLabel("/", LabelForCaption(caption));
}

void Menus::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  const auto add = [&](const char* word, std::function<void(CommandContext&)> handler) {
    table.Register(bridge::kInputAndMenusFamily, word, std::move(handler));
  };
  add("insertmenuheader", [this](CommandContext& ctx) {
    // Duplicate header captions are allowed, but lookups reach only the first of them.
    menus_.menuBar.push_back({ctx.Value(1), {}});
    Changed();
  });
  add("insertmenuitem", [this](CommandContext& ctx) {
    std::vector<std::string>& items = HeaderItems(ctx, 1);
    items.push_back(ctx.Value(2));
    Changed();
  });
  add("insertmenudivider", [this](CommandContext& ctx) {
    HeaderItems(ctx, 1).push_back(kDivider);
    Changed();
  });
  add("removemenuheader", [this](CommandContext& ctx) {
    const int header = FindCaption(HeaderCaptions(menus_.menuBar), ctx.Value(1));
    if (header < 0) return;
    menus_.menuBar.erase(menus_.menuBar.begin() + header);
    Changed();
  });
  add("removemenuitem", [this](CommandContext& ctx) {
    std::vector<std::string>& items = HeaderItems(ctx, 1);
    const int item = FindCaption(items, ctx.Value(2));
    if (item < 0) return;
    items.erase(items.begin() + item);
    Changed();
  });
  add("insertcontextmenuitem", [this](CommandContext& ctx) {
    menus_.contextMenu.push_back(ctx.Value(1));
    // Adding an item turns the context menu back on, even after disablecontextmenu.
    menus_.contextMenuEnabled = true;
    Changed();
  });
  add("insertcontextmenudivider", [this](CommandContext&) {
    menus_.contextMenu.push_back(kDivider);
    Changed();
  });
  add("removecontextmenuitem", [this](CommandContext& ctx) {
    const int item = FindCaption(menus_.contextMenu, ctx.Value(1));
    if (item < 0) return;
    menus_.contextMenu.erase(menus_.contextMenu.begin() + item);
    Changed();
  });
  add("disablecontextmenu", [this](CommandContext&) {
    menus_.contextMenuEnabled = false;
    Changed();
  });
  add("trayinsertmenuitem", [this](CommandContext& ctx) {
    menus_.trayMenu.push_back(ctx.Value(1));
    Changed();
  });
  add("trayinsertmenudivider", [this](CommandContext&) {
    menus_.trayMenu.push_back(kDivider);
    Changed();
  });
  add("trayremovemenuitem", [this](CommandContext& ctx) {
    const int item = FindCaption(menus_.trayMenu, ctx.Value(1));
    if (item < 0) return;
    menus_.trayMenu.erase(menus_.trayMenu.begin() + item);
    // Keeps trayExitItem_ on the exit item. Removing the exit item itself sets it to -1, and
    // removing an item above it (exit at 2, removed item 1) moves it to 1.
    if (item == trayExitItem_) {
      trayExitItem_ = -1;
    } else if (item < trayExitItem_) {
      --trayExitItem_;
    }
    Changed();
  });
  add("xpmenu", [this](CommandContext& ctx) {
    const std::string gradient = ctx.Value(1);
    // Only the exact words change the gradient, while xpStyle is set whatever the argument is.
    if (gradient == "true") menus_.gradient = true;
    if (gradient == "false") menus_.gradient = false;
    menus_.xpStyle = true;
    Changed();
  });
}

}  // namespace lf::window
