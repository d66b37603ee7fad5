// The command status shown in the README and docs/command-status.md must match the table.
#include <gtest/gtest.h>

#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"
#include "files.h"

TEST(CommandStatusDocs, ReadmeAndDocsShowTheCurrentTable) {
  lf::families::HeadlessHost host;
  lf::families::HeadlessBridge headless(host, host);
  // The table built by a headless bridge is rendered as markdown, and each document must contain
  // that exact text. Any change to the command table therefore fails this test until both files
  // are regenerated.
  const std::string status = lf::bridge::CommandStatusMarkdown(headless.wiring.Table());
  ASSERT_FALSE(status.empty());
  for (const char* doc : {"/README.md", "/docs/command-status.md"}) {
    EXPECT_NE(lf::testing::ReadFile(std::string(LF_SOURCE_DIR) + doc).find(status), std::string::npos)
        << doc << " is out of date: regenerate it with `lumenforge bridge --status`";
  }
}
