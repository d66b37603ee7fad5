#pragma once
// The web browser commands: browsers over the movie (the newest load is current; older ones stay
// where they are), navigation, the page's address, title and source, printing, and the user's
// favourites. docs/browser.md maps them to Linux.
#include <memory>
#include <string>
#include <vector>

#include "browser/web_browser.h"
#include "services/services.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::system::registry {
class Registry;
}

namespace lf::browser {

// Bounds of a new browser's view until its load command places it.
inline constexpr services::Rect kDefaultBrowserBounds{0, 0, 300, 150};
// The longest wait for the page to finish loading before its source is read.
inline constexpr int kReadyWaitMs = 30000;
// The longest wait for the markup once asked for.
inline constexpr int kSourceWaitMs = 5000;

// A command's address as the browser opens it: anything with a URL scheme ("http:", "about:")
// unchanged, anything else a movie path translated to a native one.
std::string BrowserAddress(const std::string& argument);

class BrowserFamily {
 public:
  explicit BrowserFamily(services::Services& services);
  ~BrowserFamily();

  // The player's browser replaces the model that the console uses.
  void SetBackend(std::unique_ptr<BrowserBackend> backend) { backend_ = std::move(backend); }
  void RegisterCommands(bridge::CommandTable& table);

 private:
  struct Browser {
    services::ViewId view = 0;
    std::unique_ptr<WebBrowser> web;
  };

  Browser& Create();
  void Load(bridge::CommandContext& ctx, bool percent);
  void ReadSource(bridge::CommandContext& ctx, WebBrowser& web);
  void AddFavoriteByDialog(bridge::CommandContext& ctx);
  std::string FavoritesFolder();

  services::Services& services_;
  // Declared before the browsers, so that every browser goes before the backend that made it.
  std::unique_ptr<BrowserBackend> backend_;
  std::vector<std::unique_ptr<Browser>> browsers_;
  Browser* current_ = nullptr;
  std::unique_ptr<system::registry::Registry> registry_;
};

}  // namespace lf::browser
