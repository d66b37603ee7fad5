#pragma once
// The browser over the movie on Qt WebEngine: a QWebEngineView in the view's widget, on an
// off-the-record profile of its own, so that nothing of the player's page (its storage, cookies
// and cache) is shared with the pages the movie opens, and nothing is kept on disk.
#include <memory>

#include "browser/web_browser.h"

namespace lf::services {
class QtEmbeddedViews;
}

namespace lf::browser {

std::unique_ptr<BrowserBackend> MakeQtBrowserBackend(services::QtEmbeddedViews& views);

}  // namespace lf::browser
