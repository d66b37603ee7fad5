// The browse commands put the current directory back after the dialog, and report it when they
// cannot, after the result is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "unit/bridge/bridge_fixture.h"

namespace {

namespace fs = std::filesystem;

// A file dialog that does what the test says while it is open.
class BrowsingDialogs : public lf::bridge::testing::RecordingHost {
 public:
  // Runs whileOpen before answering, so a test can move the current directory or delete folders
  // while the dialog is open; every dialog is answered ok with /chosen.
  lf::services::DialogAnswer ShowDialog(const lf::services::DialogRequest&) override {
    whileOpen();
    return {"ok", "/chosen"};
  }
  std::function<void()> whileOpen = [] {};
};

class CurrentDirectoryTest : public ::testing::Test {
 protected:
  // Moves into a fresh folder named by the process id. The destructor goes back to start_ before
  // removing folder_, so the process is never left in a deleted directory.
  CurrentDirectoryTest() : start_(fs::current_path()) {
    folder_ = fs::temp_directory_path() / ("dialogs_cwd_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    fs::current_path(folder_);
    lf::families::RegisterAllCommands(table, families);
  }
  ~CurrentDirectoryTest() override {
    fs::current_path(start_);
    fs::remove_all(folder_);
  }

  fs::path start_;
  fs::path folder_;
  lf::bridge::CommandTable table;
  lf::player::HeadlessPlayer player;
  BrowsingDialogs host;
  lf::services::HeadlessWindow window;
  lf::bridge::testing::TestDesktop desktop;
  lf::bridge::testing::TestLoop loop;
  lf::services::HeadlessScreenGrabber screen;
  // Members are built in declaration order: services uses host, window, desktop, loop and screen,
  // bridge uses services, and families uses bridge.State(). This order must therefore stay.
  lf::services::Services services{host, window, desktop, loop, window, screen};
  lf::bridge::Bridge bridge{table, player, host, services};
  lf::families::CommandFamilies families{lf::families::FamilyEnvironment{player, host, services, bridge.State(),
                                                                         [] { return std::vector<std::string>(); }}};
};

TEST_F(CurrentDirectoryTest, BrowsingElsewhereLeavesItWhereItWas) {
  // Moves to / while the dialog is open; each browse command must come back to folder_.
  host.whileOpen = [] { fs::current_path("/"); };
  for (const char* command : {"lumenforge.browsefile", "lumenforge.browsefolder"}) {
    SCOPED_TRACE(command);
    bridge.OnCommand(command, "r");
    EXPECT_EQ(fs::current_path(), folder_);
    EXPECT_EQ(player.GetVariable("r"), "/chosen");
    EXPECT_TRUE(host.errorBoxes.empty());
  }
}

TEST_F(CurrentDirectoryTest, AGoneDirectoryIsAnErrorAfterTheResult) {
  // Removing folder_ makes the return impossible. The result is still written, and then exactly
  // one error box names the folder.
  host.whileOpen = [this] {
    fs::current_path("/");
    fs::remove_all(folder_);
  };
  bridge.OnCommand("lumenforge.browsefolderdir", "\"/srv\",r");
  EXPECT_EQ(player.GetVariable("r"), "/chosen");
  ASSERT_EQ(host.errorBoxes.size(), 1u);
  EXPECT_NE(host.errorBoxes[0].find("Unable to return to the current directory \"" + folder_.string() + "\""),
            std::string::npos)
      << host.errorBoxes[0];
}

}  // namespace
