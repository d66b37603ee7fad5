// Every relative link of the project's markdown pages leads to a file, and a link to a heading
// (page.md#heading) to a heading of that page.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "files.h"

namespace {

namespace fs = std::filesystem;

// The markdown files of the source tree, without those of installed packages and build folders.
std::vector<fs::path> MarkdownFiles() {
  std::vector<fs::path> files;
  const fs::path root = LF_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      const std::string name = path.filename().string();
      if (name == ".git" || name == "node_modules" || fs::exists(path / "CMakeCache.txt"))
        it.disable_recursion_pending();
    } else if (path.extension() == ".md") {
      files.push_back(path);
    }
  }
  return files;
}

// The page's lines outside fenced code blocks (indented ones too, in lists); code spans keep their
// text for headings and lose it for links, which are no links inside them.
std::vector<std::string> ProseLines(const fs::path& page, bool codeText) {
  static const std::regex kCodeSpan("`[^`]*`");
  std::istringstream in(lf::testing::ReadFile(page));
  std::vector<std::string> lines;
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, 3, "```") == 0)
      fenced = !fenced;
    else if (!fenced)
      lines.push_back(codeText ? line : std::regex_replace(line, kCodeSpan, "code"));
  }
  return lines;
}

// The anchors of a page's headings as the hosting sites make them: lower case, punctuation
// dropped, spaces as hyphens.
std::set<std::string> Anchors(const fs::path& page) {
  std::set<std::string> anchors;
  for (const std::string& line : ProseLines(page, true)) {
    if (line.empty() || line[0] != '#') continue;
    const size_t text = line.find_first_not_of("# ");
    if (text == std::string::npos) continue;
    std::string anchor;
    for (char c : line.substr(text)) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
        anchor += static_cast<char>(std::tolower(u));
      else if (c == ' ')
        anchor += '-';
    }
    anchors.insert(anchor);
  }
  return anchors;
}

TEST(DocLinks, RelativeLinksReachTheirFilesAndHeadings) {
  static const std::regex kLink(R"(\]\(([^)\s]+)\))");
  std::vector<std::string> dead;
  size_t checked = 0;
  for (const fs::path& page : MarkdownFiles()) {
    for (const std::string& line : ProseLines(page, false)) {
      for (auto it = std::sregex_iterator(line.begin(), line.end(), kLink); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        if (std::regex_search(target, std::regex("^[a-z]+:"))) continue;  // http:, https:, mailto:
        const size_t hash = target.find('#');
        const std::string file = target.substr(0, hash);
        const fs::path linked = file.empty() ? page : page.parent_path() / file;
        const std::string where = fs::relative(page, LF_SOURCE_DIR).string() + ": " + target;
        ++checked;
        if (!fs::exists(linked)) {
          dead.push_back(where);
        } else if (hash != std::string::npos && linked.extension() == ".md" &&
                   !Anchors(linked).count(target.substr(hash + 1))) {
          dead.push_back(where + " (no such heading)");
        }
      }
    }
  }
  EXPECT_NE(checked, 0u) << "no links found: the scan is broken";
  EXPECT_TRUE(dead.empty()) << ::testing::PrintToString(dead);
}

}  // namespace
