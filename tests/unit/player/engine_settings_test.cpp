#include "player/engine_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lf::player {
namespace {

TEST(EngineSettings, PlayerSwitchesGoFirstAndUserJsFlagsReplaceThem) {
  const std::string ours = "--js-flags=--wasm-lazy-compilation,--wasm-tiering-budget=18000000";
  struct Case {
    const char* user;
    std::string expected;
  };
  const Case cases[] = {
      {"", ours},
      {"--disable-gpu", ours + " --disable-gpu"},
      {"--js-flags=--liftoff-only", "--js-flags=--liftoff-only"},
      {"--no-zygote --js-flags --expose-gc", "--no-zygote --js-flags --expose-gc"},
      // Only the whole switch counts, not a longer one that starts the same.
      {"--js-flags-extra=1", ours + " --js-flags-extra=1"},
      {"x--js-flags=1", ours + " x--js-flags=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(EngineSwitches(c.user), c.expected) << c.user;
}

TEST(EngineSettings, HardwareGraphicsNeedsARenderNode) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "engine_settings_dri";
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(HasHardwareGraphics(dir.string())) << "no folder at all";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "card0").put('x');
  EXPECT_FALSE(HasHardwareGraphics(dir.string())) << "a display card without a render node";
  std::ofstream(dir / "renderD128").put('x');
  EXPECT_TRUE(HasHardwareGraphics(dir.string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lf::player
