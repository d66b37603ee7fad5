#pragma once
// The browser of the headless console: a history of addresses and no pages. It tells the
// window model what it shows (address, title, last action, printing), which the console lists
// with the view; a local page's source is the file's text.
#include <memory>

#include "browser/web_browser.h"

namespace lf::browser {

std::unique_ptr<BrowserBackend> MakeHeadlessBrowserBackend(services::EmbeddedViews& views);

}  // namespace lf::browser
