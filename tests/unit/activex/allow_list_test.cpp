// The README's table of embedded controls names every class and alias of the allow-list.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "activex/control_classes.h"

namespace {

TEST(ActiveXAllowList, ReadmeNamesEveryClassAndAlias) {
  // LF_SOURCE_DIR is a string-literal macro; if the README cannot be opened the stream reads
  // nothing, the string stays empty and the assertion below stops the test.
  std::ifstream in(std::string(LF_SOURCE_DIR) + "/README.md");
  const std::string readme(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(readme.empty());
  for (const auto& c : lf::activex::AllowedClasses()) {
    // Each name must appear wrapped in backticks, so a class mentioned only in running prose does
    // not count.
    EXPECT_NE(readme.find("`" + std::string(c.name) + "`"), std::string::npos) << c.name;
    for (auto alias : c.aliases) EXPECT_NE(readme.find("`" + std::string(alias) + "`"), std::string::npos) << alias;
  }
}

TEST(ActiveXAllowList, NamesIgnoreCaseAndNothingElseResolves) {
  const auto& classes = lf::activex::AllowedClasses();
  // Lookup ignores case and maps an alias to its class, as the alias "shell.explorer.2" resolves
  // to "QWebEngineView".
  EXPECT_EQ(lf::activex::ClassNamed("shell.explorer.2", classes), "QWebEngineView");
  EXPECT_EQ(lf::activex::ClassNamed("qcalendarwidget", classes), "QCalendarWidget");
  // Ordinary Qt classes, the empty name and a near-miss alias must all resolve to nothing.
  for (const char* name : {"QWidget", "QProcess", "QObject", "", "Shell.Explorer.3", "TestControl"})
    EXPECT_FALSE(lf::activex::ClassNamed(name, classes)) << name;
}

}  // namespace
