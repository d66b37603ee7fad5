/*
 * Tests two things: building the engine's switch string from the player's defaults plus the user's
 * own switches, and detecting hardware graphics by looking for a render node in a device folder.
 */
#include "player/engine_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lf::player {
namespace {

TEST(EngineSettings, PlayerSwitchesGoFirstAndTheUsersReplaceThem) {
  const std::string wasm = "--js-flags=--wasm-lazy-compilation,--wasm-tiering-budget=18000000";
  const std::string audio = "--disable-features=AudioServiceOutOfProcess";
  struct Case {
    const char* user;
    std::string expected;
  };
  // Defaults come first, then the user's switches. A user switch with the same name up to "="
  // drops that default. For example, "--js-flags=--liftoff-only" removes the wasm default, leaving
  // only the audio one before it.
  const Case cases[] = {
      {"", wasm + " " + audio},
      {"--no-zygote", wasm + " " + audio + " --no-zygote"},
      {"--js-flags=--liftoff-only", audio + " --js-flags=--liftoff-only"},
      {"--disable-features=WebUSB --js-flags=--expose-gc", "--disable-features=WebUSB --js-flags=--expose-gc"},
      // Only the whole switch counts, not a longer one that starts the same.
      {"--js-flags-extra=1", wasm + " " + audio + " --js-flags-extra=1"},
      {"x--js-flags=1", wasm + " " + audio + " x--js-flags=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(EngineSwitches(c.user), c.expected) << c.user;
}

TEST(EngineSettings, HardwareGraphicsNeedsARenderNode) {
  // The folder is removed before use, so leftovers from an earlier run cannot make it look
  // present.
  const auto dir = std::filesystem::path(::testing::TempDir()) / "engine_settings_dri";
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(HasHardwareGraphics(dir.string())) << "no folder at all";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "card0").put('x');
  EXPECT_FALSE(HasHardwareGraphics(dir.string())) << "a display card without a render node";
  // Only an entry named like renderD128 counts; a card0 entry alone is not enough.
  std::ofstream(dir / "renderD128").put('x');
  EXPECT_TRUE(HasHardwareGraphics(dir.string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lf::player
