/*
 * Checks how drive-letter movie paths map onto native files, and which folder each drive letter
 * names. The fixture builds a scratch tree in a temporary folder. It points the data-home and
 * drive variables into that tree and creates drive C: files, some of whose names differ only in
 * case. Each test feeds paths to NativePath or DriveFolder and compares them with expectations
 * whose placeholders Expand fills in. ScopedEnv members restore variables in reverse order of
 * construction, so overrides made inside a test give back the fixture's values.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files.h"

namespace fs = std::filesystem;
using lf::platform::DriveFolder;
using lf::platform::NativePath;

namespace {

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is read before it is changed, so the destructor can put it back. A variable that
  // was absent is saved as nullopt, and the destructor then unsets it again.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    value ? setenv(name_.c_str(), value->c_str(), 1) : unsetenv(name_.c_str());
  }
  ~ScopedEnv() { saved_ ? setenv(name_.c_str(), saved_->c_str(), 1) : unsetenv(name_.c_str()); }
  // Copying is deleted, so two objects can never both restore the same variable on destruction.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text. A replacement that itself contains `from` is
  // therefore not rewritten again, and the loop cannot run forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A scratch tree holding the per-user data folder (so drive C:) and a folder
// for drive D:, with the drive variables pointing into it.
class PathsTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so root_ reads the temporary folder's path only after
  // tmp_ exists. The drive strings exist before envD_ copies driveD_. C is left unset, so it falls
  // back to the folder under XDG_DATA_HOME. Q and Z are unset, so the tests see their defaults.
  PathsTest()
      : root_(tmp_.path().string()),
        driveC_(root_ + "/xdg/lumenforge/drive_c"),
        driveD_(root_ + "/d"),
        xdg_("XDG_DATA_HOME", root_ + "/xdg"),
        envC_("LUMENFORGE_DRIVE_C", std::nullopt),
        envD_("LUMENFORGE_DRIVE_D", driveD_),
        envQ_("LUMENFORGE_DRIVE_Q", std::nullopt),
        envZ_("LUMENFORGE_DRIVE_Z", std::nullopt) {
    // The three names under dup differ only in case. This lets the tests check which match wins
    // when several fit.
    for (const char* file :
         {"Data/level1.txt", "Data/Sub/Deep/File.TXT", "dup/readme.txt", "dup/README.txt", "dup/ReadMe.txt"}) {
      Touch(driveC_ + "/" + file);
    }
    Touch(driveD_ + "/Games/Save.dat");
  }

  static void Touch(const std::string& file) {
    fs::create_directories(fs::path(file).parent_path());
    lf::testing::WriteFile(file, "x");
  }

  // {C}, {D} and {T} stand for the drive folders and the scratch root;
  // {ZT} is the scratch root written with backslashes.
  std::string Expand(const std::string& text) const {
    // {ZT} is a backslashed absolute path. Written after "Z:", it reaches a native folder through
    // drive Z:, which maps to "/".
    std::string out = Replaced(text, "{ZT}", Backslashed(root_));
    out = Replaced(out, "{C}", driveC_);
    out = Replaced(out, "{D}", driveD_);
    return Replaced(out, "{T}", root_);
  }

  lf::testing::TempDir tmp_;
  std::string root_, driveC_, driveD_;
  ScopedEnv xdg_, envC_, envD_, envQ_, envZ_;
};

struct Case {
  const char* moviePath;
  const char* expected;
};

TEST_F(PathsTest, AbsoluteMoviePathsMapThroughTheDriveTable) {
  // Trace: "C:\dup\readme.TXT" has no exact match. Among readme.txt, README.txt and ReadMe.txt,
  // "README.txt" is first in byte order, since 'R' (0x52) sorts before 'r' (0x72). Letters without
  // a folder, and UNC paths, map under /dev/null, where no real file can exist.
  const std::vector<Case> cases = {
      {"C:\\Data\\level1.txt", "{C}/Data/level1.txt"},
      {"c:\\data\\LEVEL1.TXT", "{C}/Data/level1.txt"},
      {"C:/data/sub/DEEP/file.txt", "{C}/Data/Sub/Deep/File.TXT"},
      {"c:data\\level1.txt", "{C}/Data/level1.txt"},  // drive-relative: the drive's root
      {"C:\\/data\\", "{C}/Data/"},
      {"C:\\data\\\\level1.txt", "{C}/Data/level1.txt"},
      {"C:", "{C}"},
      {"c:\\", "{C}/"},
      // A missing component stays as written, and so does everything below it.
      {"C:\\DATA\\new.TXT", "{C}/Data/new.TXT"},
      {"C:\\data\\missing\\SUB\\New.txt", "{C}/Data/missing/SUB/New.txt"},
      // "." and ".." are kept; the lookup goes on past them.
      {"C:\\data\\..\\DUP\\.\\readme.TXT", "{C}/Data/../dup/./README.txt"},
      // Several case-insensitive matches: the exact one, else the first in byte order.
      {"C:\\dup\\ReadMe.txt", "{C}/dup/ReadMe.txt"},
      {"C:\\dup\\readme.TXT", "{C}/dup/README.txt"},
      {"d:\\games\\save.DAT", "{D}/Games/Save.dat"},
      {"Z:{ZT}\\XDG\\lumenforge\\DRIVE_C\\data", "{C}/Data"},
      {"Z:", "/"},
      {"z:\\", "/"},
      {"{ZT}\\XDG\\lumenforge", "{T}/xdg/lumenforge"},  // rooted without a drive: the file system root
      {"Q:\\x\\y.txt", "/dev/null/lumenforge/drive_q/x/y.txt"},
      {"q:", "/dev/null/lumenforge/drive_q"},
      {"\\\\server\\share\\f.txt", "/dev/null/lumenforge/unc/server/share/f.txt"},
      {"\\\\?\\C:\\data", "/dev/null/lumenforge/unc/?/C:/data"},
  };
  for (const Case& c : cases) {
    // Both sides are expanded, so the expectations stay independent of where the temporary folder
    // lives.
    EXPECT_EQ(NativePath(Expand(c.moviePath)), Expand(c.expected)) << c.moviePath;
  }
}

// A native absolute path is returned exactly as written. "/XDG/Lumenforge" keeps its wrong case,
// and its backslash is not turned into a separator, unlike the same folder reached through "Z:".
TEST_F(PathsTest, NativeAndEmptyPathsPassUnchanged) {
  for (const std::string& path :
       {std::string(""), root_ + "/XDG/Lumenforge", root_ + "/xdg\\lumenforge", std::string("/")}) {
    EXPECT_EQ(NativePath(path), path);
  }
}

TEST_F(PathsTest, RelativePathsStayRelativeAndFindTheirCase) {
  const fs::path previous = fs::current_path();
  // The working directory is restored at the end. EXPECT failures do not return early, so that
  // restore still runs.
  fs::current_path(driveC_);
  const std::vector<Case> cases = {
      {"data\\LEVEL1.txt", "Data/level1.txt"},
      {".\\DATA\\sub\\", "./Data/Sub/"},
      {"..\\DRIVE_C\\data", "../drive_c/Data"},
      {"nothing\\Here", "nothing/Here"},
      {"1:\\x", "1:/x"},  // not a drive letter
  };
  for (const Case& c : cases) EXPECT_EQ(NativePath(c.moviePath), c.expected) << c.moviePath;
  fs::current_path(previous);
}

TEST_F(PathsTest, PathsHoldingNulNeverReachTheFileBeforeIt) {
  using namespace std::string_literals;
  // The "s" literal keeps the embedded NUL. The result is a fixed invalid path rather than the
  // part before the NUL, which would name a real file.
  EXPECT_EQ(NativePath("C:\\Data\\level1.txt\0..\\x"s), "/dev/null/lumenforge/invalid");
  EXPECT_EQ(NativePath(root_ + "/xdg\0/x"s), "/dev/null/lumenforge/invalid");
}

TEST_F(PathsTest, DriveVariablesOverrideEveryLetter) {
  // The trailing slash of the override is dropped in the result. Pointing Z at drive D's folder
  // lets "Z:\GAMES\save.dat" find its case there.
  ScopedEnv c("LUMENFORGE_DRIVE_C", root_ + "/other/");
  ScopedEnv z("LUMENFORGE_DRIVE_Z", root_ + "/d");
  EXPECT_EQ(DriveFolder('c'), root_ + "/other");
  EXPECT_EQ(lf::platform::DriveCFolder(), root_ + "/other");
  EXPECT_EQ(NativePath("Z:\\GAMES\\save.dat"), driveD_ + "/Games/Save.dat");
  EXPECT_EQ(DriveFolder('d'), driveD_);
  EXPECT_FALSE(fs::exists(root_ + "/other")) << "an overriding folder is the user's to make";

  // A relative value and an empty value are both ignored, and each letter falls back to its
  // default folder.
  ScopedEnv relative("LUMENFORGE_DRIVE_Z", "relative/z");
  ScopedEnv empty("LUMENFORGE_DRIVE_C", "");
  EXPECT_EQ(DriveFolder('Z'), "/");
  EXPECT_EQ(DriveFolder('C'), driveC_);
}

// With Q unset, only C and Z have folders here. Letters match in either case, and a non-letter
// gives an empty string.
TEST_F(PathsTest, OnlyLettersWithAFolderAreMapped) {
  EXPECT_EQ(DriveFolder('C'), driveC_);
  EXPECT_EQ(DriveFolder('z'), "/");
  EXPECT_EQ(DriveFolder('Q'), "");
  EXPECT_EQ(DriveFolder('1'), "");
  EXPECT_EQ(DriveFolder(':'), "");
}

TEST_F(PathsTest, TheDefaultDriveCFolderIsMadeOnFirstUse) {
  // With the whole data home removed, the first mapping through C: creates the drive_c folder
  // again.
  fs::remove_all(root_ + "/xdg");
  EXPECT_EQ(NativePath("C:\\Scores.txt"), driveC_ + "/Scores.txt");
  EXPECT_TRUE(fs::is_directory(driveC_));
}

}  // namespace
