#include "browser/headless_browser.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace lf::browser {
namespace {

constexpr std::string_view kFileScheme = "file://";

// A native path as the real browser shows it: a file:// URL, with the characters that would
// end a URL's path escaped.
std::string FileUrl(const std::string& path) {
  std::string url(kFileScheme);
  for (char c : path) {
    if (c == '%')
      url += "%25";
    else if (c == '#')
      url += "%23";
    else if (c == '?')
      url += "%3F";
    else
      url += c;
  }
  return url;
}

// The local file a model address names: a file:// URL's path.
std::string LocalFile(const std::string& address) {
  if (address.rfind(kFileScheme, 0) != 0) return "";
  std::string path;
  const std::string encoded = address.substr(kFileScheme.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    // A '%' followed by two hex digits decodes to one byte, so "%23" becomes '#'. Any other '%' is
    // kept as it is.
    if (encoded[i] == '%' && i + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
      path += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  return path;
}

class HeadlessBrowser : public WebBrowser {
 public:
  HeadlessBrowser(services::EmbeddedViews& views, services::ViewId view) : views_(views), view_(view) {}

  void Navigate(const std::string& address) override {
    // Navigating after going back discards the forward entries: with history a, b, c and the
    // cursor at b, going to d gives a, b, d.
    if (current_ + 1 < history_.size()) history_.resize(current_ + 1);
    history_.push_back(!address.empty() && address[0] == '/' ? FileUrl(address) : address);
    current_ = history_.size() - 1;
    Show("navigate");
  }
  void NavigateInFrame(const std::string& address, const std::string& target) override {
    views_.Describe(view_, "target", target + " " + address);
  }
  void GoBack() override {
    // There is nothing to go back to at the first entry or with no history.
    if (history_.empty() || current_ == 0) return;
    --current_;
    Show("back");
  }
  void GoForward() override {
    if (current_ + 1 >= history_.size()) return;
    ++current_;
    Show("forward");
  }
  void Reload() override { views_.Describe(view_, "action", "reload"); }
  void Stop() override { views_.Describe(view_, "action", "stop"); }
  // This browser is never busy, so ReadSource's first wait ends at once.
  bool Busy() const override { return false; }
  std::string Address() const override { return history_.empty() ? "" : history_[current_]; }
  // A page without a title shows its address.
  std::string Title() const override { return Address(); }
  void RequestSource() override {
    source_.clear();
    const std::string file = LocalFile(Address());
    // For an address that is not a file, the source is empty text rather than absent, so a waiting
    // reader stops at once.
    if (file.empty()) return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty source.
    text << in.rdbuf();
    source_ = text.str();
  }
  std::optional<std::string> PageSource() const override { return source_; }
  void Print(bool prompt) override { views_.Describe(view_, "print", prompt ? "dialog" : "direct"); }

 private:
  void Show(const char* action) {
    views_.Describe(view_, "address", Address());
    views_.Describe(view_, "action", action);
  }

  services::EmbeddedViews& views_;
  services::ViewId view_;
  std::vector<std::string> history_;
  size_t current_ = 0;
  std::string source_;
};

class HeadlessBrowserBackend : public BrowserBackend {
 public:
  explicit HeadlessBrowserBackend(services::EmbeddedViews& views) : views_(views) {}
  std::unique_ptr<WebBrowser> Create(services::ViewId view) override {
    return std::make_unique<HeadlessBrowser>(views_, view);
  }

 private:
  services::EmbeddedViews& views_;
};

}  // namespace

std::unique_ptr<BrowserBackend> MakeHeadlessBrowserBackend(services::EmbeddedViews& views) {
  return std::make_unique<HeadlessBrowserBackend>(views);
}

}  // namespace lf::browser
