// Installing and replacing the per-user runtime folder, and the lock that guards it.
#include "projector/runtime_install.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "files.h"
#include "projector/runtime_bundle.h"

namespace lf::projector {
namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;

// Writes the files under dir and builds a bundle from them. A failed build is only recorded as a
// test failure, and whatever bundle holds is still returned.
std::string BundleOf(const fs::path& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [path, bytes] : files) {
    fs::create_directories((dir / path).parent_path());
    WriteFile(dir / path, bytes);
  }
  std::string bundle, error;
  EXPECT_TRUE(projector::BuildRuntimeBundle(dir, bundle, error)) << error;
  return bundle;
}

// Only `dir` itself is left beside it: no staging or old folders.
void ExpectNothingBeside(const fs::path& dir) {
  // Every entry in the parent folder must be dir itself, so any staging, old or other entry left
  // beside it fails the test.
  for (const auto& entry : fs::directory_iterator(dir.parent_path()))
    EXPECT_EQ(entry.path().filename(), dir.filename()) << "left behind: " << entry.path();
}

class RuntimeInstall : public ::testing::Test {
 protected:
  TempDir tmp_;
  // Fields are initialized in declaration order, so tmp_ exists before dir_, v1_ and v2_ use its
  // path. The two bundles differ in ruffle.js, which tells the versions apart.
  fs::path dir_ = tmp_.path() / "data/runtime";
  std::string v1_ = BundleOf(tmp_.path() / "v1", {{"ruffle.js", "v1"}, {"core.wasm", std::string(100000, 'a')}});
  std::string v2_ = BundleOf(tmp_.path() / "v2", {{"ruffle.js", "v2"}});
};

TEST_F(RuntimeInstall, FirstStartsTogetherShareOneCompleteFolder) {
  std::vector<std::string> errors(4);
  std::vector<std::thread> starts;
  // Each thread writes to its own element of errors. The vector is never resized, so those
  // references stay valid.
  for (auto& error : errors)
    starts.emplace_back([&] { EXPECT_TRUE(projector::InstallRuntime(v1_, dir_, error)) << error; });
  for (auto& t : starts) t.join();
  EXPECT_EQ(ReadFile(dir_ / "ruffle.js"), "v1");
  EXPECT_EQ(ReadFile(dir_ / "core.wasm").size(), 100000u);
  // Exactly the two v1 files must be present: installs running together must not merge, duplicate
  // or leave partial files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  ExpectNothingBeside(dir_);
}

TEST_F(RuntimeInstall, AnInstalledRuntimeIsKeptAndALeftoverIsReplaced) {
  std::string error;
  fs::create_directories(dir_);
  WriteFile(dir_ / "core.wasm.lfpart", "half");  // an interrupted install, no entry script
  // A folder holding only a .lfpart file is taken as an unfinished install and is replaced by v1.
  ASSERT_TRUE(projector::InstallRuntime(v1_, dir_, error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "ruffle.js"), "v1");
  EXPECT_FALSE(fs::exists(dir_ / "core.wasm.lfpart"));
  // InstallRuntime keeps a runtime that is already in place, so v2 leaves v1 alone; only
  // ReplaceRuntime swaps versions.
  ASSERT_TRUE(projector::InstallRuntime(v2_, dir_, error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "ruffle.js"), "v1") << "the ordinary install overwrote a runtime";
  ExpectNothingBeside(dir_);
}

TEST_F(RuntimeInstall, ReplacementSwapsWholeAndADamagedBundleLeavesTheOldOne) {
  std::string error;
  ASSERT_TRUE(projector::InstallRuntime(v1_, dir_, error)) << error;
  WriteFile(dir_ / "stale", "x");
  std::string damaged = v2_;
  // Flipping the last byte damages the final entry's data. ReplaceRuntime must therefore check the
  // whole bundle before touching the installed folder.
  damaged.back() ^= 1;
  EXPECT_FALSE(projector::ReplaceRuntime(damaged, dir_, error));
  EXPECT_EQ(ReadFile(dir_ / "ruffle.js"), "v1");
  EXPECT_TRUE(fs::exists(dir_ / "stale"));
  ExpectNothingBeside(dir_);

  ASSERT_TRUE(projector::ReplaceRuntime(v2_, dir_, error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "ruffle.js"), "v2");
  // A replacement brings in a whole new folder rather than writing over the old one, so files the
  // bundle lacks are gone.
  EXPECT_FALSE(fs::exists(dir_ / "stale"));
  ExpectNothingBeside(dir_);
}

// The lock is between processes: a player in another process holding it shared keeps a
// replacement out until it ends.
TEST_F(RuntimeInstall, APlayerUsingTheRuntimeKeepsAReplacementOut) {
  const fs::path lockFile = tmp_.path() / "data/runtime.lock";
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  // The child takes the shared lock in its own process and reports 'y' or 'n' through fromChild.
  // It then blocks on toChild until the parent lets it end.
  const pid_t player = fork();
  ASSERT_GE(player, 0);
  if (player == 0) {
    projector::RuntimeLock lock(lockFile);
    std::string error;
    char byte = lock.LockShared(error) ? 'y' : 'n';
    [[maybe_unused]] auto w = ::write(fromChild[1], &byte, 1);
    [[maybe_unused]] auto r = ::read(toChild[0], &byte, 1);  // until told to end
    // _exit ends the forked child without running the test framework's exit handlers a second
    // time.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(fromChild[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  projector::RuntimeLock replacer(lockFile);
  std::string error;
  EXPECT_FALSE(replacer.TryLockExclusive(error)) << "replaced under a running player";
  // When the lock is held elsewhere, TryLockExclusive returns false and leaves error empty; error
  // is reserved for failures of the lock file itself.
  EXPECT_EQ(error, "") << "in use is not an error of the lock file";
  projector::RuntimeLock secondPlayer(lockFile);
  // Shared holders do not exclude each other, so a second player can start while the first still
  // runs.
  EXPECT_TRUE(secondPlayer.LockShared(error)) << error;
  secondPlayer.Unlock();

  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int status = 0;
  // The child's exit releases its shared lock, after which the exclusive attempt must succeed.
  waitpid(player, &status, 0);
  EXPECT_TRUE(replacer.TryLockExclusive(error)) << error;
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

TEST_F(RuntimeInstall, AnUnopenableLockFileIsAnError) {
  fs::create_directories(tmp_.path() / "lock-is-a-folder");
  // The lock path names a folder, which cannot be opened as a lock file, so both ways of locking
  // fail with an error.
  projector::RuntimeLock lock(tmp_.path() / "lock-is-a-folder");
  std::string error;
  EXPECT_FALSE(lock.TryLockExclusive(error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(lock.LockShared(error));
}

}  // namespace
}  // namespace lf::projector
