// The store's folder is private however much of the path to it is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>

#include "system/registry/store.h"

namespace lf::system::registry {
namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits (0o7777), so the file-type bits that st_mode also holds do not
// affect the 0700 and 0600 comparisons. If stat fails, info stays zeroed and the result is 0,
// which fails the expectations.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(StoreFolder, IsPrivateWhetherOrNotItsParentsExist) {
  int argc = 1;
  char name[] = "store_folder_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);  // Qt SQL loads its drivers through the application
  const fs::path root = fs::temp_directory_path() / ("store_folder_" + std::to_string(getpid()));
  // With umask 022 a default folder would be 0755 and a file 0644, so the 0700 and 0600 checked
  // below must come from the store itself.
  const mode_t previous = ::umask(022);
  // In the first case the config folder already exists; in the second, "missing" and "config" must
  // both be created before the store's own folder.
  for (const fs::path& config : {root / "existing", root / "missing/config"}) {
    SCOPED_TRACE(config.string());
    // The root is rebuilt on each pass so that the second case does not find the folder and
    // database left by the first.
    fs::remove_all(root);
    fs::create_directories(root / "existing");
    Store store((config / "lumenforge/registry.sqlite").string());
    ASSERT_EQ(store.CreateKeyAndSetValue(Root::kCurrentUser, {"Software", "Game"}, "score", Value::String("1")),
              Store::Write::kOk);
    EXPECT_EQ(Mode(config / "lumenforge"), 0700u);
    EXPECT_EQ(Mode(config / "lumenforge/registry.sqlite"), 0600u);
  }
  ::umask(previous);
  fs::remove_all(root);
}

}  // namespace
}  // namespace lf::system::registry
