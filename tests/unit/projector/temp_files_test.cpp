// The user's own temporary folder and the files the player passes through it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "files.h"
#include "platform/private_folder.h"
#include "projector/resources.h"
#include "projector/settings_record.h"
#include "projector/temp_movie.h"

namespace lf::projector {
namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves the current value, if any, before setting or removing the variable. Only the name
  // pointer is kept, so the name must outlive the object.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Restores the saved value, or removes the variable if it was unset before.
  ~ScopedEnv() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// lstat describes a link itself rather than its target. The mask keeps the permission bits along
// with setuid, setgid and sticky. If lstat fails, info stays zeroed and 0 is returned.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// The fallback folder name ends in the effective user id, so users sharing one temporary folder
// get different folders.
std::string FallbackName() { return "lumenforge-" + std::to_string(::geteuid()); }

TEST(PrivateFolder, LivesInTheRuntimeFolderElseInTheTemporaryFolder) {
  TempDir dir;
  fs::create_directory(dir / "run");
  ScopedEnv tmp("TMPDIR", dir.path().string());
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir / "run");
    // A usable XDG_RUNTIME_DIR gives a "lumenforge" folder inside it.
    EXPECT_EQ(platform::PrivateTempFolderPath(), dir / "run/lumenforge");
  }
  // Unset, empty, missing and relative values all fall back to TMPDIR plus the per-user name.
  for (std::optional<std::string> unusable :
       {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{dir / "missing"},
        std::optional<std::string>{"relative"}}) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", unusable);
    EXPECT_EQ(platform::PrivateTempFolderPath(), dir / FallbackName()) << unusable.value_or("(unset)");
  }
}

TEST(PrivateFolder, IsMadePrivateAndAPlantedEntryIsRefused) {
  TempDir dir;
  const std::string fresh = dir / "fresh";
  std::string error;
  // A new folder is made with mode 0700, and a second call on the same own private folder
  // succeeds.
  ASSERT_TRUE(platform::EnsurePrivateFolder(fresh, error)) << error;
  EXPECT_EQ(ModeOf(fresh), 0700u);
  EXPECT_TRUE(platform::EnsurePrivateFolder(fresh, error)) << "an own private folder is taken again";

  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
  };
  // Every planted entry must be refused: a link even to the user's own folder, a dangling link, a
  // plain file, and a folder that its group or others can access.
  const std::vector<Case> cases = {
      {"link to an own folder", [&](const std::string& p) { fs::create_directory_symlink(fresh, p); }},
      {"dangling link", [&](const std::string& p) { fs::create_symlink(dir / "nowhere", p); }},
      {"file", [](const std::string& p) { WriteFile(p, "x"); }},
      {"folder open to others",
       [](const std::string& p) {
         fs::create_directory(p);
         ::chmod(p.c_str(), 0777);
       }},
      {"folder readable by the group",
       [](const std::string& p) {
         fs::create_directory(p);
         ::chmod(p.c_str(), 0750);
       }},
  };
  for (const auto& c : cases) {
    const std::string path = dir / (std::string("planted-") + c.name);
    c.plant(path);
    const auto before = fs::symlink_status(path).type();
    error.clear();
    EXPECT_FALSE(platform::EnsurePrivateFolder(path, error)) << c.name;
    // The error must name the path.
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    // The planted entry's type must be unchanged, so it was neither removed nor replaced.
    EXPECT_EQ(fs::symlink_status(path).type(), before) << c.name << ": the planted entry was changed";
  }
  // Nothing may be created at the dangling link's target through the link.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(PrivateFolder, AFolderOfAnotherUserIsRefused) {
  // Only root can give a folder to another owner, so otherwise the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  TempDir dir;
  const std::string path = dir / "theirs";
  fs::create_directory(path);
  ::chmod(path.c_str(), 0700);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(platform::EnsurePrivateFolder(path, error));
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST(TempMovie, TakesTheFirstFreeNameAndNeverAnExistingEntry) {
  struct Case {
    std::vector<std::string> taken;  // "name" a file, "name/" a folder, "name@" a dangling link
    const char* expected;
  };
  // Names run rf.swf, rf1.swf, rf2.swf and on. The first name not present in any form is used even
  // when a later one is taken, so with only rf1.swf present the result is rf.swf. A dangling link
  // counts as taken.
  const std::vector<Case> cases = {
      {{}, "rf.swf"},
      {{"rf.swf"}, "rf1.swf"},
      {{"rf.swf/", "rf1.swf@"}, "rf2.swf"},
      {{"rf1.swf"}, "rf.swf"},
      {{"rf.swf@", "rf1.swf", "rf2.swf/"}, "rf3.swf"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& entry : c.taken) {
      const std::string name = entry.substr(0, entry.find_first_of("/@"));
      if (entry.back() == '/')
        fs::create_directory(dir / name);
      else if (entry.back() == '@')
        fs::create_symlink(dir / ("target-" + name), dir / name);
      else
        WriteFile(dir / name, "old");
    }
    const std::string name = projector::CreateTempMovie(dir.path().string(), "movie bytes");
    EXPECT_EQ(name, c.expected) << ::testing::PrintToString(c.taken);
    EXPECT_EQ(ReadFile(dir / name), "movie bytes");
    // The movie is created readable and writable by its owner only.
    EXPECT_EQ(ModeOf(dir / name), 0600u);
    for (const auto& entry : c.taken) {
      // For a link, target-<name> is where writing through it would land; for other entries that
      // path never exists anyway.
      const std::string target = dir / ("target-" + entry.substr(0, entry.find('@')));
      EXPECT_FALSE(fs::exists(target)) << "wrote through the link " << entry;
      // Plain files already present keep their old content.
      if (entry.find_first_of("/@") == std::string::npos) {
        EXPECT_EQ(ReadFile(dir / entry), "old");
      }
    }
  }
}

TEST(TempMovie, PlayersStartingTogetherNeverShareAName) {
  TempDir dir;
  std::vector<std::string> names[4];
  std::vector<std::thread> players;
  for (auto& mine : names) {
    players.emplace_back([&dir, &mine] {
      // Four threads make 25 movies each; 100 distinct names means no two creations ever got the
      // same name.
      for (int i = 0; i < 25; ++i) mine.push_back(projector::CreateTempMovie(dir.path().string(), "m"));
    });
  }
  for (auto& t : players) t.join();
  std::set<std::string> all;
  for (const auto& mine : names) all.insert(mine.begin(), mine.end());
  EXPECT_EQ(all.size(), 100u);
}

class SettingsPassage : public ::testing::Test {
 protected:
  // An executable that carries `record` as its settings.
  std::string Executable(const std::string& name, const std::string& record) {
    std::string exe =
        "\x7f"
        "ELF stub";
    std::string error;
    EXPECT_TRUE(projector::AppendResources(exe, {{"INIRES", record}}, error)) << error;
    WriteFile(dir_ / name, exe);
    return dir_ / name;
  }

  TempDir dir_;
  // TMPDIR points into the test folder and XDG_RUNTIME_DIR is removed, so the private folder is
  // the per-user fallback folder_. dir_ is declared first, so it exists when tmp_ reads its path.
  ScopedEnv tmp_{"TMPDIR", dir_.path().string()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", std::nullopt};
  std::string folder_ = dir_ / FallbackName();
};

TEST_F(SettingsPassage, RecordPassesThroughThePrivateFolderAndLeavesNothing) {
  // Another user's leftovers in the shared temporary folder are not in the way.
  fs::create_directory(dir_ / projector::kSettingsFileName);
  WriteFile(dir_ / "rf.swf", "other");
  EXPECT_EQ(projector::ReadSettingsRecord(Executable("exe", "a\r\nb\r\n")), (std::vector<std::string>{"a", "b"}));
  // Afterwards the private folder exists with mode 0700 and holds nothing, so the passed file has
  // been removed.
  EXPECT_EQ(ModeOf(folder_), 0700u);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SettingsPassage, PlayersReadingTogetherEachGetTheirOwnRecord) {
  constexpr int kPlayers = 4;
  constexpr int kReads = 300;
  // Records large enough that a write, a read and a delete of one player overlap another's.
  std::vector<std::string> exes;
  std::vector<std::vector<std::string>> records;
  for (int p = 0; p < kPlayers; ++p) {
    // Each record is 2000 copies of a line naming its player, so reading another player's file
    // yields a different record.
    records.emplace_back(2000, "player " + std::to_string(p));
    exes.push_back(Executable("exe" + std::to_string(p), *projector::RenderSettingsRecord(records.back())));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> players;
  for (int p = 0; p < kPlayers; ++p) {
    players.emplace_back([&, p] {
      for (int i = 0; i < kReads; ++i) {
        try {
          // A wrong record and any exception are counted alike; the atomic lets all threads count
          // together.
          if (projector::ReadSettingsRecord(exes[p]) != records[p]) ++wrong;
        } catch (const std::exception&) {
          ++wrong;
        }
      }
    });
  }
  for (auto& t : players) t.join();
  EXPECT_EQ(wrong.load(), 0) << "reads that got another record, an empty one or an error";
}

TEST_F(SettingsPassage, AnUnusableTemporaryFolderIsAnErrorNotAnEmptyRecord) {
  // folder_ is planted as a link back to the shared folder, so a reader following it would write
  // the settings file there.
  fs::create_directory_symlink(dir_.path(), folder_);
  const std::string exe = Executable("exe", "a\r\n");
  try {
    projector::ReadSettingsRecord(exe);
    ADD_FAILURE() << "a planted link passed as the temporary folder";
  } catch (const std::runtime_error& e) {
    // The error must name the private folder's path.
    EXPECT_NE(std::string(e.what()).find(folder_), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir_ / projector::kSettingsFileName));
}

}  // namespace
}  // namespace lf::projector
