// The engine of a standalone projector: packed from a folder (with the cache that spares later
// packs the long compression), installed per user from the projector file all or nothing, and
// checked by the registration child's check before it is used.
#include "projector/engine_install.h"

#include <gtest/gtest.h>

#include <thread>

#include "files.h"
#include "platform/zlib_stream.h"
#include "platform/zstd_stream.h"
#include "projector/engine_pack.h"

namespace lf::projector {
namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;

// An engine folder as the build leaves it, small.
void MakeEngineFolder(const fs::path& dir, const std::string& player = "player v1") {
  // engine.info supplies the version and libc that the packed header carries, and with the other
  // three files the engine holds 4 files.
  WriteFile(dir / "engine.info", "version=0.1.0\nlibc=2.36\n");
  WriteFile(dir / "bin/lumenforge-player", player);
  // These 300003 bytes are almost all one letter, so they compress far below the 10000 bytes the
  // pack test allows.
  WriteFile(dir / "lib/libQt6Core.so.6", std::string(300000, 'q') + "end");
  WriteFile(dir / "runtime/ruffle/ruffle.js", "runtime");
  // Adds owner execute to whatever mode the write left, so the player keeps an executable bit
  // through pack and install.
  fs::permissions(dir / "bin/lumenforge-player", fs::perms::owner_exec, fs::perm_options::add);
}

// A projector file: a stub, then a resource block holding the engine.
std::string ProjectorWith(const std::string& engine) {
  std::string file =
      "\x7F"
      "ELF-not-really-a-stub";
  std::string error;
  // The engine goes under kEngineResource, the name that Install looks up.
  EXPECT_TRUE(AppendResources(file, {{std::string(kEngineResource), engine}}, error)) << error;
  return file;
}

// SetUp packs the sample folder with a cache, reads back its header, and writes a projector file
// holding the engine. Each test then installs from that file into dir_.
class EngineInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeEngineFolder(source_);
    options_.cacheFolder = tmp_.path() / "cache";
    std::string error;
    ASSERT_TRUE(PackEngine(source_, options_, engine_, stats_, error)) << error;
    ASSERT_TRUE(ReadEngineHeader(engine_, header_, error)) << error;
    WriteFile(projector_, ProjectorWith(engine_));
  }

  bool Install(const fs::path& dir, std::string& error) const {
    // A reader is opened on each call, so concurrent installs share no reader. A missing entry
    // yields false with no error text.
    const ResourceReader reader = ResourceReader::Open(projector_.string());
    const ResourceEntry* entry = reader.Find(kEngineResource);
    return entry && InstallEngine(reader, *entry, header_, dir, error);
  }

  // tmp_ is declared first because members are initialized in declaration order, and the paths
  // below are built from its path.
  TempDir tmp_;
  fs::path source_ = tmp_.path() / "engine";
  fs::path projector_ = tmp_.path() / "show";
  // The tests inspect dir_'s parent afterwards for staging folders left behind.
  fs::path dir_ = tmp_.path() / "data/lumenforge/engine/id";
  EnginePackOptions options_;
  EnginePackStats stats_;
  std::string engine_;
  EngineHeader header_;
};

TEST_F(EngineInstall, PackNamesTheEngineByItsContentAndKeepsTheSlowPartForLater) {
  // The id is the version from engine.info, a dash and 16 more characters, 6 + 16 = 22 in all.
  EXPECT_EQ(header_.id.rfind("0.1.0-", 0), 0u) << header_.id;
  EXPECT_EQ(header_.id.size(), 6u + 16u);
  EXPECT_EQ(header_.libc, "2.36");
  EXPECT_EQ(header_.files, 4u);
  EXPECT_FALSE(stats_.cached);
  EXPECT_LT(engine_.size(), 10000u) << "the library is compressed";

  // Packed again: all but the player from the cache, to the same bytes.
  std::string again, error;
  EnginePackStats stats;
  ASSERT_TRUE(PackEngine(source_, options_, again, stats, error)) << error;
  EXPECT_TRUE(stats.cached);
  EXPECT_EQ(again, engine_);

  // Another player: the cache still serves, and the engine gets another name.
  WriteFile(source_ / "bin/lumenforge-player", "player v2");
  ASSERT_TRUE(PackEngine(source_, options_, again, stats, error)) << error;
  EXPECT_TRUE(stats.cached);
  // The id follows the content, so a new player gives a new id even though the library still came
  // from the cache.
  EXPECT_NE(stats.id, header_.id);

  // A library changed: compressed afresh.
  WriteFile(source_ / "lib/libQt6Core.so.6", "another build");
  ASSERT_TRUE(PackEngine(source_, options_, again, stats, error)) << error;
  EXPECT_FALSE(stats.cached);
}

TEST_F(EngineInstall, AFolderThatIsNoEngineIsRefused) {
  std::string resource, error;
  EnginePackStats stats;
  const fs::path empty = tmp_.path() / "nothing";
  fs::create_directories(empty);
  EXPECT_FALSE(PackEngine(empty, options_, resource, stats, error));
  EXPECT_NE(error.find("no engine folder"), std::string::npos) << error;
  fs::remove(source_ / "bin/lumenforge-player");
  EXPECT_FALSE(PackEngine(source_, options_, resource, stats, error));
  EXPECT_NE(error.find("holds no bin/lumenforge-player"), std::string::npos) << error;
}

TEST_F(EngineInstall, FirstStartsTogetherShareOneCompleteEngineThatPassesItsCheck) {
  // errors is sized before any thread starts, so each thread's reference to its own string stays
  // valid. All three installs into the same dir_ must succeed.
  std::vector<std::string> errors(3);
  std::vector<std::thread> starts;
  for (auto& error : errors) starts.emplace_back([&] { EXPECT_TRUE(Install(dir_, error)) << error; });
  for (auto& t : starts) t.join();
  EXPECT_EQ(ReadFile(dir_ / "bin/lumenforge-player"), "player v1");
  EXPECT_EQ(ReadFile(dir_ / "engine.info"), "version=0.1.0\nlibc=2.36\n");
  EXPECT_TRUE(LooksLikeEngine(dir_));
  EXPECT_FALSE(IsRegisteredEngine(dir_)) << "not used before the registration child checked it";
  // Only the id folder may remain in the parent: any staging folder from the three installs must
  // be gone.
  for (const auto& entry : fs::directory_iterator(dir_.parent_path()))
    EXPECT_EQ(entry.path().filename(), "id") << "left behind: " << entry.path();

  std::string error;
  // Installing never registers. RegisterEngine runs the check, and IsRegisteredEngine then reports
  // it passed.
  ASSERT_TRUE(RegisterEngine(dir_, error)) << error;
  EXPECT_TRUE(IsRegisteredEngine(dir_));
}

TEST_F(EngineInstall, TheCheckFindsAFileDamagedAfterTheInstall) {
  std::string error;
  ASSERT_TRUE(Install(dir_, error)) << error;
  // Overwriting a file after the install shows that the check rereads the contents and does not
  // rely on the install having succeeded.
  WriteFile(dir_ / "lib/libQt6Core.so.6", "changed");
  EXPECT_FALSE(RegisterEngine(dir_, error));
  EXPECT_NE(error.find("libQt6Core.so.6 is missing or damaged"), std::string::npos) << error;
  EXPECT_FALSE(IsRegisteredEngine(dir_));

  // Installed again over it (what the launcher does when no other player uses it).
  const ResourceReader reader = ResourceReader::Open(projector_.string());
  ASSERT_TRUE(ReinstallEngine(reader, *reader.Find(kEngineResource), header_, dir_, error)) << error;
  EXPECT_TRUE(RegisterEngine(dir_, error)) << error;
}

TEST_F(EngineInstall, ADamagedEngineInstallsNothing) {
  std::string original = ReadFile(projector_);
  // The engine is located inside the projector file so each damage offset can be given relative to
  // the resource.
  const size_t start = original.find(engine_);
  ASSERT_NE(start, std::string::npos);
  struct Case {
    const char* what;
    size_t offset;  // in the engine resource
  };
  for (const Case& c : {Case{"in the compressed stream", engine_.size() / 2},
                        Case{"in the last frame's checksum", engine_.size() - 1}}) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the undamaged file, so one case's flipped byte does not carry
    // into the next.
    std::string file = original;
    file[start + c.offset] ^= 0x20;
    WriteFile(projector_, file);
    std::string error;
    EXPECT_FALSE(Install(dir_, error));
    EXPECT_NE(error.find("engine is damaged"), std::string::npos) << error;
    // All or nothing: after a failed install neither the target folder nor any staging folder in
    // its parent may remain.
    EXPECT_FALSE(fs::exists(dir_));
    if (fs::exists(dir_.parent_path())) {
      EXPECT_TRUE(fs::is_empty(dir_.parent_path())) << "a staging folder was left behind";
    }
  }
}

// A well-formed stream that lacks the player (packed by hand, say) would be renamed into place and
// then never be taken for an engine: it installs nothing either.
TEST_F(EngineInstall, AnEngineWithoutThePlayerInstallsNothing) {
  const std::string bytes = "runtime";
  EngineHeader header;
  header.id = "0.1.0-noplayer";
  header.libc = "2.36";
  header.files = 1;
  header.bytes = bytes.size();
  std::string engine = RenderEngineHeader(header), error;
  // The callback appends compressed output after the rendered header and returns true to continue.
  // EndFrame completes the frame, so only the missing player is wrong.
  platform::ZstdCompressor compressor(3, 0);
  const auto append = [&](std::string_view out) {
    engine.append(out);
    return true;
  };
  ASSERT_TRUE(compressor.Feed(
      EngineRecordHeader("runtime/ruffle/ruffle.js", 0644, bytes.size(), platform::Crc32(bytes)) + bytes, append,
      error));
  ASSERT_TRUE(compressor.EndFrame(append, error)) << error;
  // header_ is replaced so Install checks the hand-made resource against its own header rather
  // than the packed one.
  ASSERT_TRUE(ReadEngineHeader(engine, header_, error)) << error;
  WriteFile(projector_, ProjectorWith(engine));

  EXPECT_FALSE(Install(dir_, error));
  EXPECT_NE(error.find("holds no bin/lumenforge-player"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_));
  EXPECT_TRUE(fs::is_empty(dir_.parent_path())) << "a staging folder was left behind";
}

TEST(EngineRootFolder, FollowsXdgDataHomeThenHome) {
  // The old values are copied first because a later setenv may overwrite what getenv returned.
  // Afterwards only whether each pointer was null is used.
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedData = data ? data : "", savedHome = home ? home : "";
  ::setenv("XDG_DATA_HOME", "/data", 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(EngineRootFolder(), "/data/lumenforge/engine");
  ::setenv("XDG_DATA_HOME", "relative", 1);
  // A relative XDG_DATA_HOME is ignored, and the root falls back to HOME/.local/share.
  EXPECT_EQ(EngineRootFolder(), "/home/u/.local/share/lumenforge/engine");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  // With neither variable set there is no root, which comes back as an empty path.
  EXPECT_EQ(EngineRootFolder(), "");
  data ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace lf::projector
