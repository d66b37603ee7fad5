// Unmapped drives and UNC paths: every file operation on them fails, and nothing is created on
// the way, even for root (who may create any folder of the file system).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/whole_file.h"
#include "system/files/file_ops.h"
#include "system/files/listing.h"

namespace lf::system::files {
namespace {

TEST(UnmappedPaths, FailWithoutTouchingTheDisk) {
  for (const char* moviePath : {"\\\\server\\share\\x", "q:\\games\\save.txt", "\\\\?\\C:\\data"}) {
    SCOPED_TRACE(moviePath);
    const std::string native = platform::NativePath(moviePath);
    EXPECT_FALSE(MakeFolders(native + "/deeper"));
    EXPECT_EQ(platform::WriteWholeFile(native, "bytes"), platform::WriteResult::kCannotCreate);
    EXPECT_FALSE(platform::ReadWholeFile(native).has_value());
    EXPECT_FALSE(FindFirst(ReadPattern(moviePath)).has_value());
  }
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(std::string(platform::UnmappedRoot()), ec));
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/lumenforge", ec)) << "the former unmapped folder";
}

}  // namespace
}  // namespace lf::system::files
