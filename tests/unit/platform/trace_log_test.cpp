// The trace file holds the player's log: it is private when new, and never shows
// the loopback server's token.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "files.h"
#include "platform/trace_log.h"

namespace {

using lf::platform::OpenTraceFile;
using lf::platform::RedactSecret;

// Masks with 07777 so the file-type bits are dropped, and only permission, setuid, setgid and
// sticky bits are compared.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(TraceLog, ANewTraceFileIsPrivateAnExistingOneKeepsItsModeAndGrows) {
  lf::testing::TempDir dir;
  // A umask of 022 still allows 0644 for an ordinary 0666 create. Getting 0600 shows that the open
  // itself asks for owner-only bits. The old mask is restored at once.
  const mode_t previous = ::umask(022);
  std::FILE* fresh = OpenTraceFile((dir / "new.log").c_str());
  ::umask(previous);
  ASSERT_NE(fresh, nullptr);
  std::fclose(fresh);
  EXPECT_EQ(ModeOf(dir / "new.log"), 0600u);

  // An existing file keeps its 0640 mode and is opened for appending. The new line follows its old
  // content instead of replacing it.
  lf::testing::WriteFile(dir / "old.log", "first\n");
  ::chmod((dir / "old.log").c_str(), 0640);
  std::FILE* old = OpenTraceFile((dir / "old.log").c_str());
  ASSERT_NE(old, nullptr);
  std::fputs("second\n", old);
  std::fclose(old);
  EXPECT_EQ(ModeOf(dir / "old.log"), 0640u);
  EXPECT_EQ(lf::testing::ReadFile(dir / "old.log"), "first\nsecond\n");

  // A missing parent folder makes the open fail with nullptr; the folder is not created.
  EXPECT_EQ(OpenTraceFile((dir / "missing/x.log").c_str()), nullptr);
}

TEST(TraceLog, TheTokenIsShownAsAPlaceholderWhereverItAppears) {
  const std::string token = "00112233445566778899aabbccddeeff";
  struct Case {
    std::string line;
    std::string shown;
  };
  for (const Case& c : {
           // Every occurrence is replaced, including two adjacent ones. An empty secret leaves the
           // line unchanged.
           Case{"Loading SWF file http://127.0.0.1:20000/" + token + "/movie/p.swf",
                "Loading SWF file http://127.0.0.1:20000/<token>/movie/p.swf"},
           Case{token + token, "<token><token>"},
           Case{"no secret here", "no secret here"},
           Case{"", ""},
       }) {
    EXPECT_EQ(RedactSecret(c.line, token), c.shown);
  }
  EXPECT_EQ(RedactSecret("left as is", ""), "left as is");
}

}  // namespace
