/*
 * Implements the web browser command family. Each load creates a view and a backend browser, makes
 * it current and places it; the other browser commands act on the current browser and do nothing
 * before the first load. BrowserAddress keeps addresses that have a scheme and turns other text
 * into a native path. Page source is read by polling the event loop, then written to a private
 * temp file and read back. Favourites live in a shell folder found through a registry store that
 * is opened on first use.
 */
#include "browser/browser_family.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/view_placement.h"
#include "browser/favorites.h"
#include "browser/headless_browser.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "system/registry/registry.h"

namespace lf::browser {

using bridge::CommandContext;

namespace {

bool HasUrlScheme(const std::string& text) {
  const size_t colon = text.find(':');
  // One letter before the colon is a drive ("c:\page.htm").
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the page source file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // The stream state is checked after close, so a failed flush also throws.
  if (!out) throw std::runtime_error("Cannot write the page source file " + path);
}

}  // namespace

std::string BrowserAddress(const std::string& argument) {
  // Empty text is returned unchanged rather than translated as a path.
  if (argument.empty() || HasUrlScheme(argument)) return argument;
  return platform::NativePath(argument);
}

BrowserFamily::BrowserFamily(services::Services& services)
    : services_(services), backend_(MakeHeadlessBrowserBackend(services.views)) {}

BrowserFamily::~BrowserFamily() = default;

BrowserFamily::Browser& BrowserFamily::Create() {
  auto browser = std::make_unique<Browser>();
  browser->view = services_.views.CreateView("web", "browser", kDefaultBrowserBounds);
  try {
    browser->web = backend_->Create(browser->view);
  } catch (...) {
    services_.views.Remove(browser->view);
    throw;
  }
  browsers_.push_back(std::move(browser));
  // Older browsers stay in browsers_ with their views; commands reach only the newest.
  current_ = browsers_.back().get();
  return *current_;
}

void BrowserFamily::Load(CommandContext& ctx, bool percent) {
  Browser& browser = Create();
  services::EmbeddedViews& views = services_.views;
  if (percent) {
    // In the percent form, argument 5 is the page and 1 to 4 the placement. Navigation comes
    // first, so a rejected percentage still leaves the page loading.
    browser.web->Navigate(BrowserAddress(ctx.Value(5)));
    bridge::PlaceByPercent(ctx, 1, views, browser.view);
    return;
  }
  // Left and top, then the page, then height before width: each step stays done when a later
  // argument fails.
  auto set = [&](auto change) {
    services::Rect bounds = views.Bounds(browser.view);
    change(bounds);
    // Bounds are re-read for each step, so every step starts from what the view holds now.
    views.SetBounds(browser.view, bounds);
  };
  set([&](services::Rect& r) { r.left = ctx.StrictInt(1); });
  set([&](services::Rect& r) { r.top = ctx.StrictInt(2); });
  browser.web->Navigate(BrowserAddress(ctx.Value(5)));
  set([&](services::Rect& r) { r.height = ctx.StrictInt(4); });
  set([&](services::Rect& r) { r.width = ctx.StrictInt(3); });
}

void BrowserFamily::ReadSource(CommandContext& ctx, WebBrowser& web) {
  services::EventLoop& loop = ctx.Loop();
  // Both waits are deadlines on the loop's clock. Busy has at most kReadyWaitMs to clear, polled
  // every 20 ms; the markup then has at most kSourceWaitMs to arrive, polled every 10 ms.
  const long long readyBy = loop.Now() + kReadyWaitMs;
  while (web.Busy() && loop.Now() < readyBy) loop.Wait(20);
  web.RequestSource();
  const long long sourceBy = loop.Now() + kSourceWaitMs;
  while (!web.PageSource() && loop.Now() < sourceBy) loop.Wait(10);
  // The source goes through a file of our own, as the page would be saved.
  const std::string file = platform::PrivateTempFolder() + "/temp.htm";
  // If no source arrived by the deadline, an empty file is written and the result is empty.
  WriteWholeFile(file, web.PageSource().value_or(""));
  ctx.SetResult(1, ReadWholeFile(file));
}

std::string BrowserFamily::FavoritesFolder() {
  // The registry store is created on the first favourites command and kept for later ones.
  if (!registry_) registry_ = std::make_unique<system::registry::Registry>(system::registry::DefaultStoreFile());
  return system::registry::ShellFolder(*registry_, "Favorites");
}

void BrowserFamily::AddFavoriteByDialog(CommandContext& ctx) {
  const std::string address = ctx.Value(1);
  const std::string title = ctx.Value(2);
  services::DialogRequest request;
  request.kind = "addfavorite";
  request.caption = "Add Favourite";
  request.text = "Add " + address + " to your favourites as:";
  request.buttons = {"ok", "cancel"};
  request.wantsText = true;
  request.defaultText = title;
  const services::DialogAnswer answer = ctx.Dialogs().ShowDialog(request);
  // Any answer other than the ok button, such as cancel, adds nothing.
  if (answer.button != "ok") return;
  const std::string folder = FavoritesFolder();
  if (folder.empty()) throw std::runtime_error("The favourites folder is not set");
  // An empty edited name falls back to the title argument. AddFavorite throws when that title also
  // leaves no valid file name.
  AddFavorite(folder, answer.text.empty() ? title : answer.text, address);
}

void BrowserFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kWebBrowserFamily;
  // A command that needs a browser does nothing before the first load.
  auto withBrowser = [this](auto action) {
    return [this, action](CommandContext& ctx) {
      // current_ is checked each time the command runs, not when it is registered.
      if (current_) action(ctx, *current_);
    };
  };
  auto& views = services_.views;
  table.Register(family, "browserload", [this](CommandContext& ctx) { Load(ctx, false); });
  table.Register(family, "browserload_per", [this](CommandContext& ctx) { Load(ctx, true); });
  table.Register(family, "browsersize", withBrowser([&views](CommandContext& ctx, Browser& b) {
                   bridge::PlaceByPixels(ctx, 1, views, b.view);
                 }));
  table.Register(family, "browsersize_per", withBrowser([&views](CommandContext& ctx, Browser& b) {
                   bridge::PlaceByPercent(ctx, 1, views, b.view);
                 }));
  // The view is removed, but the Browser stays in browsers_ and remains current, so later commands
  // still reach its web object.
  table.Register(family, "browserclose", withBrowser([&views](CommandContext&, Browser& b) { views.Remove(b.view); }));
  table.Register(family, "browsergoto",
                 withBrowser([](CommandContext& ctx, Browser& b) { b.web->Navigate(BrowserAddress(ctx.Value(1))); }));
  table.Register(family, "browsergoto_target", withBrowser([](CommandContext& ctx, Browser& b) {
                   const std::string address = BrowserAddress(ctx.Value(1));
                   b.web->NavigateInFrame(address, ctx.Value(2));
                 }));
  table.Register(family, "browserback", withBrowser([](CommandContext&, Browser& b) { b.web->GoBack(); }));
  table.Register(family, "browserforward", withBrowser([](CommandContext&, Browser& b) { b.web->GoForward(); }));
  table.Register(family, "browserrefresh", withBrowser([](CommandContext&, Browser& b) { b.web->Reload(); }));
  table.Register(family, "browserstop", withBrowser([](CommandContext&, Browser& b) { b.web->Stop(); }));
  table.Register(family, "browserisbusy",
                 withBrowser([](CommandContext& ctx, Browser& b) { ctx.SetBoolResult(1, b.web->Busy()); }));
  table.Register(family, "browseraddress",
                 withBrowser([](CommandContext& ctx, Browser& b) { ctx.SetResult(1, b.web->Address()); }));
  table.Register(family, "browsertitle",
                 withBrowser([](CommandContext& ctx, Browser& b) { ctx.SetResult(1, b.web->Title()); }));
  table.Register(family, "getbrowserdata",
                 withBrowser([this](CommandContext& ctx, Browser& b) { ReadSource(ctx, *b.web); }));
  table.Register(family, "browserprint", withBrowser([](CommandContext& ctx, Browser& b) {
                   const std::string prompt = ctx.Value(1);
                   // Any value other than "true" or "false" does nothing; "true" asks for the
                   // print dialog.
                   if (prompt == "true" || prompt == "false") b.web->Print(prompt == "true");
                 }));
  table.Register(family, "browserfavorites",
                 [this](CommandContext& ctx) { ctx.SetResult(1, FavoritesText(ReadFavorites(FavoritesFolder()))); });
  table.Register(family, "browseraddfavorite", [this](CommandContext& ctx) { AddFavoriteByDialog(ctx); });
}

}  // namespace lf::browser
