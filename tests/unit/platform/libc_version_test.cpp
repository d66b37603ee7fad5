// The C library's version as the system's loader reports it, and how versions compare.
#include "platform/libc_version.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

namespace lf::platform {
namespace {

// Expects the version the C library reports about itself, so the test holds on any glibc system it
// runs on. A loader path that does not exist, and a program that prints no version, both give
// nullopt rather than an empty string.
TEST(LibcVersion, TheLoaderOfThisSystemSaysTheVersionThisTestRunsOn) {
  EXPECT_EQ(SystemLibcVersion(), std::string(gnu_get_libc_version()));
  EXPECT_EQ(SystemLibcVersion("/no/such/loader"), std::nullopt);
  EXPECT_EQ(SystemLibcVersion("/bin/false"), std::nullopt) << "a program that says no version";
}

TEST(LibcVersion, ReadsTheNumberAfterVersion) {
  struct Case {
    const char* text;
    std::optional<std::string> version;
  };
  // Each text is loader output. The version is the dotted number right after "release version",
  // without a trailing period: "version 2.36." gives "2.36". No digits after the phrase gives
  // nullopt, and so does "version 3" when "release" does not come before it.
  for (const Case& c : {Case{"ld.so (Debian GLIBC 2.36-9+deb12u4) stable release version 2.36.\nCopyright", "2.36"},
                        Case{"ld.so (GNU libc) release release version 2.41.9000.", "2.41.9000"},
                        Case{"ld.so (Ubuntu GLIBC 2.31-0ubuntu9) stable release version 2.31", "2.31"},
                        Case{"no version here", std::nullopt}, Case{"release version .", std::nullopt},
                        Case{"false (GNU coreutils) 9.1\nLicense GPLv3+: GNU GPL version 3 or later", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLibcVersion(c.text), c.version);
  }
}

TEST(LibcVersion, ComparesPartByPartAsNumbers) {
  struct Case {
    const char* version;
    const char* than;
    bool older;
  };
  // Parts compare as integers, not as text: "2.9" is older than "2.36" because 9 < 36. A missing
  // part acts as zero, so "2.36" is older than "2.36.1", while "2.36.0" is not older than "2.36".
  for (const Case& c : {Case{"2.9", "2.36", true}, Case{"2.36", "2.36", false}, Case{"2.41", "2.36", false},
                        Case{"2.35.1", "2.36", true}, Case{"2.36", "2.36.1", true}, Case{"3", "2.99", false},
                        Case{"2.36.0", "2.36", false}}) {
    SCOPED_TRACE(std::string(c.version) + " < " + c.than);
    EXPECT_EQ(VersionOlder(c.version, c.than), c.older);
  }
}

}  // namespace
}  // namespace lf::platform
