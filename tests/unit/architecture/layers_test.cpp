// The layer rule of docs/architecture.md, read from its table and held against every include of src/.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = LF_SOURCE_DIR;

// Folder -> layer, from the rows "| N | `a`, `b` | ... |" of the page's layer table.
std::map<std::string, int> LayersFromPage() {
  // A folder named on two rows keeps the later row's layer, since its map entry is overwritten.
  std::map<std::string, int> layers;
  std::istringstream page(lf::testing::ReadFile(kSource / "docs/architecture.md"));
  // A row such as "| 3 | `core`, `util` | ..." gives the layer in group 1 and the folder cell in
  // group 2; folder names may hold only lowercase letters and underscores.
  const std::regex row(R"(^\| (\d+) \| ([^|]+) \|)");
  const std::regex folder("`([a-z_]+)`");
  for (std::string line; std::getline(page, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    const int layer = std::stoi(m[1]);
    const std::string folders = m[2];
    for (auto it = std::sregex_iterator(folders.begin(), folders.end(), folder); it != std::sregex_iterator(); ++it)
      layers[(*it)[1]] = layer;
  }
  return layers;
}

// With no slash, find returns npos and substr keeps the whole string, so "main.cpp" is its own top
// folder.
std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// The area a file of layer 7 belongs to: system/ and net/ hold one area per folder.
std::string Area(const std::string& path) {
  const std::string top = TopFolder(path);
  if (top != "system" && top != "net") return top;
  // For "system/audio/mixer.h" the search starts at 7 and finds the slash at 12, giving
  // "system/audio"; "system/x.h" has no second slash and stays "system".
  const size_t second = path.find('/', top.size() + 1);
  return second == std::string::npos ? top : path.substr(0, second);
}

// Matches headers ending in "_family.h" or "_families.h".
bool IsFamilyHeader(const std::string& path) { return std::regex_search(path, std::regex(R"(_famil(y|ies)\.h$)")); }

struct Include {
  std::string file;
  std::string header;
};

std::vector<Include> ProjectIncludes() {
  std::vector<Include> includes;
  // Only quoted includes are collected; angle-bracket includes never enter the list.
  const std::regex include(R"re(#include "([^"]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    const std::string ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    // Paths are made relative to src/ with forward slashes, so TopFolder can split on '/' whatever
    // the platform.
    const std::string file = fs::relative(entry.path(), kSource / "src").generic_string();
    const std::string text = lf::testing::ReadFile(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it)
      includes.push_back({file, (*it)[1]});
  }
  return includes;
}

TEST(Layers, TheTableNamesEveryFolderOfSrc) {
  const auto layers = LayersFromPage();
  ASSERT_FALSE(layers.empty()) << "no layer table in docs/architecture.md";
  for (const auto& entry : fs::directory_iterator(kSource / "src")) {
    if (entry.is_directory()) {
      // Only direct subfolders of src/ need a row; files at the top of src/ are not checked.
      EXPECT_TRUE(layers.count(entry.path().filename())) << entry.path().filename();
    }
  }
}

TEST(Layers, IncludesRunDownward) {
  const auto layers = LayersFromPage();
  // at throws, failing the test, if the table has no row for `window`; that row's layer is the one
  // whose files are split into areas.
  const int areasLayer = layers.at("window");
  for (const Include& inc : ProjectIncludes()) {
    const auto from = layers.find(TopFolder(inc.file));
    const auto to = layers.find(TopFolder(inc.header));
    if (from == layers.end() || to == layers.end()) continue;  // a system or library header
    // An include of the same layer passes; only one that reaches a higher layer fails.
    EXPECT_LE(to->second, from->second) << inc.file << " includes " << inc.header << " from a higher layer";
    // Inside the areas layer, one area may include another area's headers, except its family
    // headers.
    if (from->second == areasLayer && to->second == areasLayer && Area(inc.file) != Area(inc.header)) {
      EXPECT_FALSE(IsFamilyHeader(inc.header)) << inc.file << " includes another area's family " << inc.header;
    }
  }
}

}  // namespace
