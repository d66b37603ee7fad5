#pragma once
// The web browser over the movie: one small interface that a QWebEngineView implements in the
// player and a model implements in the headless console. Each browser lives in one embedded view.
#include <memory>
#include <optional>
#include <string>

#include "services/embedded_views.h"

namespace lf::browser {

class WebBrowser {
 public:
  virtual ~WebBrowser() = default;

  // `address` is a URL or a native path of a local page.
  virtual void Navigate(const std::string& address) = 0;
  // Opens `address` in the frame or window called `target` of the page, as a page script
  // would with window.open(address, target).
  virtual void NavigateInFrame(const std::string& address, const std::string& target) = 0;
  // Back and forward do nothing at either end of the history.
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;

  // Whether a page is still loading.
  virtual bool Busy() const = 0;
  virtual std::string Address() const = 0;
  virtual std::string Title() const = 0;

  // Asks for the markup of the page as it is now; PageSource() has it once it arrived (at once
  // or from the event loop).
  virtual void RequestSource() = 0;
  virtual std::optional<std::string> PageSource() const = 0;

  // Prints the page: with the print dialog first when `prompt`, else at once to the default
  // printer.
  virtual void Print(bool prompt) = 0;
};

class BrowserBackend {
 public:
  virtual ~BrowserBackend() = default;
  // A browser filling `view`. Throws std::runtime_error when none can be made.
  virtual std::unique_ptr<WebBrowser> Create(services::ViewId view) = 0;
};

}  // namespace lf::browser
