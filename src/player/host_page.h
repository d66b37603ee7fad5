#pragma once
// The HTML page that hosts the Ruffle player inside the embedded browser, and
// the small JavaScript API through which the C++ side drives it.
#include <string>
#include <utility>
#include <vector>

namespace lf::player {

// Player settings that map onto Ruffle's configuration at load time.
struct RuffleConfig {
  std::string scale = "showAll";  // showAll, exactFit, noScale
  std::string quality = "high";   // high, low
  std::string wmode = "window";   // window, transparent
  std::string backgroundColor;    // "#RRGGBB" or empty (the movie's own)
  bool menu = false;
  bool contextMenu = true;  // false: the right button never opens the runtime's own menu
  bool loop = true;
  std::string base;  // base URL for relative references, empty for the movie's folder
};

// Messages from the page reach C++ as console lines starting with this marker
// followed by a JSON array: ["fscommands", [[name, args], ...]] (the commands of one turn),
// ["trace", text],
// ["log", text], ["ready"], ["loaded"], ["loaderror", text].
inline constexpr const char* kPageMessageMarker = "\x01LF";

// Name of the fscommand the helper movie sends once its callbacks exist.
inline constexpr const char* kHelperReadyCommand = "lumenforge-helper:ready";

// `runtimePath` is the absolute path under which ruffle.js and its files are served.
std::string BuildHostPage(const std::string& runtimePath);

// JavaScript expression that loads `movieUrl` with the settings and initial
// movie variables (set on the root timeline before frame 1 runs).
// Variables set before the movie loads, in the order they were set.
using VariableList = std::vector<std::pair<std::string, std::string>>;
std::string BuildLoadScript(const RuffleConfig& config, const std::string& movieUrl,
                            const VariableList& initialVariables);

// A JavaScript string literal (double-quoted, escaped) holding `text`.
std::string JsString(const std::string& text);

// Inside the helper movie "_root" means the helper's own level; a leading
// "_root" of a variable path, and the target "/", are rewritten to "_level0".
std::string RewriteRootPath(const std::string& path);

}  // namespace lf::player
