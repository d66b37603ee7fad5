// Whole-file writes and downloads: new files get their mode without the process's umask ever
// changing (other threads create files meanwhile), the bytes reach the disk before the rename,
// and a folder is no target.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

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

}  // namespace
