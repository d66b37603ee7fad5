// Whole-file writes and downloads: new files get their mode without the process's umask ever
// changing (other threads create files meanwhile), the bytes reach the disk before the rename,
// a folder is no target, and what is not a regular file is never replaced.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "files.h"
#include "net/download_file.h"
#include "platform/whole_file.h"

namespace {

std::atomic<int> umaskCalls{0};
std::atomic<int> dataSyncs{0};

}  // namespace

// This program's own umask and fdatasync count the calls the code under test makes.
extern "C" mode_t umask(mode_t mask) {
  ++umaskCalls;
  static auto real = reinterpret_cast<mode_t (*)(mode_t)>(dlsym(RTLD_NEXT, "umask"));
  return real(mask);
}
extern "C" int fdatasync(int fd) {
  ++dataSyncs;
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  return real(fd);
}

namespace {

namespace fs = std::filesystem;

class FileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_writes_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = ::umask(027);
    umaskCalls = 0;
    dataSyncs = 0;
  }
  void TearDown() override {
    ::umask(previous_);
    fs::remove_all(dir_);
  }
  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
  mode_t previous_ = 022;
};

TEST_F(FileWrites, NewFilesTakeTheUmaskWithoutChangingIt) {
  const fs::path written = dir_ / "written.txt";
  ASSERT_EQ(lf::platform::WriteWholeFile(written, "text"), lf::platform::WriteResult::kOk);
  auto download = lf::net::DownloadFile::Create(dir_ / "downloaded.bin");
  ASSERT_TRUE(download->Write("bytes"));
  ASSERT_TRUE(download->Commit());
  EXPECT_EQ(umaskCalls, 0) << "the umask was changed, if only for a moment";
  EXPECT_EQ(Mode(written), 0640u);
  EXPECT_EQ(Mode(dir_ / "downloaded.bin"), 0640u);
  EXPECT_EQ(lf::platform::NewFileMode(), 0640u);
}

TEST_F(FileWrites, BytesReachTheDiskBeforeTheRename) {
  ASSERT_EQ(lf::platform::WriteWholeFile(dir_ / "a.txt", "text"), lf::platform::WriteResult::kOk);
  EXPECT_EQ(dataSyncs, 1) << "whole-file write";
  auto download = lf::net::DownloadFile::Create(dir_ / "b.bin");
  ASSERT_TRUE(download->Write("bytes"));
  ASSERT_TRUE(download->Commit());
  EXPECT_EQ(dataSyncs, 2) << "download";
}

TEST_F(FileWrites, AFolderIsNoDownloadTarget) {
  for (const std::string& target : {dir_.string(), dir_.string() + "/", (dir_ / "sub/").string()}) {
    SCOPED_TRACE(target);
    EXPECT_THROW(lf::net::DownloadFile::Create(target), std::runtime_error);
    EXPECT_EQ(Entries(), 0u) << "nothing is made beside a folder";
  }
}

TEST_F(FileWrites, ExecutableFilesGetTheExecuteBitsTheUmaskAllows) {
  lf::platform::FileWrite how;
  how.executable = true;
  ASSERT_TRUE(lf::platform::WriteFileSafely(dir_ / "new", "x", how).ok());
  EXPECT_EQ(Mode(dir_ / "new"), 0750u);
  lf::testing::WriteFile(dir_ / "old", "");
  ::chmod((dir_ / "old").c_str(), 0604);
  ASSERT_TRUE(lf::platform::WriteFileSafely(dir_ / "old", "x", how).ok());
  EXPECT_EQ(Mode(dir_ / "old"), 0704u) << "the old mode, with execute where reading was allowed and the umask lets it";
}

// A device node of the test's own (only root can make one), so that a fault replaces nothing of
// the system's; other users get a link to the system's node, which they cannot replace.
bool DeviceNode(const fs::path& path, mode_t type, unsigned major, unsigned minor, const char* system) {
  if (::geteuid() == 0) return ::mknod(path.c_str(), type | 0666, makedev(major, minor)) == 0;
  if (type == S_IFBLK) return false;
  fs::create_symlink(system, path);
  return true;
}

// What stands at the path decides how it is written: a link is written through, a device or pipe
// is written into only when asked, and nothing but a regular file is ever replaced.
TEST_F(FileWrites, WhatStandsAtThePathIsNeverReplacedUnlessItIsAFile) {
  using lf::testing::ReadFile;
  using lf::testing::WriteFile;
  const fs::path out = dir_ / "out";
  int openFile = -1;
  struct Case {
    const char* name;
    std::function<std::string()> setUp;  // the path to write; "" when the case cannot be set up
    bool intoStreams;
    std::string error;  // empty: written
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"link to a file",
       [&] {
         WriteFile(dir_ / "real", "old");
         fs::create_symlink("real", out);
         return out;
       },
       false, "",
       [&] {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(ReadFile(dir_ / "real"), "new");
       }},
      {"links to a missing file in another folder",
       [&] {
         fs::create_directory(dir_ / "sub");
         fs::create_symlink("sub/hop", out);
         fs::create_symlink("made", dir_ / "sub/hop");
         return out;
       },
       false, "",
       [&] {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_TRUE(fs::is_symlink(dir_ / "sub/hop"));
         EXPECT_EQ(ReadFile(dir_ / "sub/made"), "new");
       }},
      {"file with OUT.tmp beside it",
       [&] {
         WriteFile(out, "old");
         WriteFile(dir_ / "out.tmp", "mine");
         return out;
       },
       false, "",
       [&] {
         EXPECT_EQ(ReadFile(out), "new");
         EXPECT_EQ(ReadFile(dir_ / "out.tmp"), "mine");
         EXPECT_EQ(Entries(), 2u) << "no temporary file left";
       }},
      {"folder",
       [&] {
         fs::create_directory(out);
         return out;
       },
       true, "out is a folder, not a file", [&] { EXPECT_TRUE(fs::is_directory(out)); }},
      {"read-only file",
       [&] {
         WriteFile(out, "old");
         ::chmod(out.c_str(), 0444);
         return out;
       },
       false, "out: it is read-only", [&] { EXPECT_EQ(ReadFile(out), "old"); }},
      {"missing folder", [&] { return dir_ / "missing/out"; }, false,
       "cannot create " + (dir_ / "missing/out").string() + ": No such file or directory",
       [&] { EXPECT_EQ(Entries(), 0u); }},
      {"pipe, not asked for",
       [&] {
         ::mkfifo(out.c_str(), 0600);
         return out;
       },
       false, "out is a pipe, not a file", [&] { EXPECT_TRUE(fs::is_fifo(out)); }},
      {"pipe",
       [&] {
         ::mkfifo(out.c_str(), 0600);
         return out;
       },
       true, "", [&] { EXPECT_TRUE(fs::is_fifo(out)); }},
      {"null device", [&] { return DeviceNode(out, S_IFCHR, 1, 3, "/dev/null") ? out : fs::path(); }, true, "",
       [&] { EXPECT_TRUE(fs::is_character_file(out)); }},
      {"device whose writes fail", [&] { return DeviceNode(out, S_IFCHR, 1, 7, "/dev/full") ? out : fs::path(); }, true,
       "No space left on device", [&] { EXPECT_TRUE(fs::is_character_file(out)); }},
      {"block device",
       // Loop device 250 is not set up, so even a write into it would fail.
       [&] { return DeviceNode(out, S_IFBLK, 7, 250, "") ? out : fs::path(); }, true,
       "out is a block device, not a file", [&] { EXPECT_TRUE(fs::is_block_file(out)); }},
      {"open file, through /proc",
       [&] {
         openFile = ::open((dir_ / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
         EXPECT_EQ(::write(openFile, "log:", 4), 4);
         return fs::path("/proc/self/fd/" + std::to_string(openFile));
       },
       true, "", [&] { EXPECT_EQ(ReadFile(dir_ / "log"), "log:new"); }},
      {"open file, through /proc, not asked for",
       [&] {
         openFile = ::open((dir_ / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
         return fs::path("/proc/self/fd/" + std::to_string(openFile));
       },
       false, "names an open file", [&] { EXPECT_EQ(ReadFile(dir_ / "log"), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string path = c.setUp();
    if (path.empty()) continue;  // a block device needs root
    // A pipe's reader, for as long as the write takes.
    std::future<std::string> reader;
    if (fs::is_fifo(path) && c.intoStreams) {
      reader = std::async(std::launch::async, [path] { return ReadFile(path); });
    }
    lf::platform::FileWrite how;
    how.intoStreams = c.intoStreams;
    const lf::platform::WriteOutcome outcome = lf::platform::WriteFileSafely(path, "new", how);
    if (reader.valid()) {
      if (!outcome.ok()) ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader end
      EXPECT_EQ(reader.get(), outcome.ok() ? "new" : "");
    }
    if (openFile >= 0) ::close(openFile), openFile = -1;
    if (c.error.empty()) {
      EXPECT_TRUE(outcome.ok()) << outcome.error;
    } else {
      EXPECT_FALSE(outcome.ok());
      EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    }
    c.check();
  }
}

}  // namespace
