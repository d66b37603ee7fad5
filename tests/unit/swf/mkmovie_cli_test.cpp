// Runs the built `lumenforge mkmovie`.
#include <gtest/gtest.h>

#include "swf/header_reader.h"
#include "swf_test_util.h"
#include "tool.h"

namespace lf::swf {
namespace {

namespace fs = std::filesystem;

class MkmovieCli : public ::testing::Test {
 protected:
  // Each test gets a folder named after it, emptied by TempDir, so output from another test never
  // carries over.
  void SetUp() override { dir_ = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }

  // Puts the mkmovie subcommand before the arguments and passes input as standard input. It keeps
  // the standard error text for the checks and returns the exit code.
  int Run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "mkmovie");
    const lf::testing::ToolRun run = lf::testing::RunTool(args, input);
    stderr_ = run.err;
    return run.exitCode;
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A read failure is recorded but still returns the default-built header, so later checks go on
  // and report as well.
  SwfHeader Header(const std::string& name) {
    SwfHeader h;
    std::string error;
    EXPECT_TRUE(ReadSwfHeader(testing::ReadFile(dir_ / name), &h, &error)) << error;
    return h;
  }

  fs::path dir_;
  std::string stderr_;
};

TEST_F(MkmovieCli, CompilesADescriptionPlainOrCompressed) {
  std::string text = "size 100 50\nframe\nstop\n";
  testing::WriteFile(dir_ / "m.movie", testing::Bytes(text.begin(), text.end()));
  ASSERT_EQ(Run({Path("m.movie"), "-o", Path("m.swf")}), 0) << stderr_;
  EXPECT_EQ(Header("m.swf").signature, Signature::kFws);
  EXPECT_EQ(Header("m.swf").width, 100u);

  // A description of - is read from standard input, the long --output spelling is accepted, and
  // --compress turns the FWS signature into CWS.
  ASSERT_EQ(Run({"--compress", "-", "--output", Path("c.swf")}, text), 0) << stderr_;
  EXPECT_EQ(Header("c.swf").signature, Signature::kCws);
  EXPECT_EQ(Header("c.swf").height, 50u);
}

TEST_F(MkmovieCli, BuildsThePictureMovie) {
  testing::WriteFile(dir_ / "p.jpg", testing::MakeJpeg(30, 20));
  ASSERT_EQ(Run({"--image", Path("p.jpg"), "-o", Path("p.swf")}), 0) << stderr_;
  SwfHeader h = Header("p.swf");
  // The picture movie has version 4 and a stage as large as the JPEG in pixels.
  EXPECT_EQ(h.version, 4);
  EXPECT_EQ(h.width, 30u);
  EXPECT_EQ(h.height, 20u);
}

TEST_F(MkmovieCli, ReportsErrorsWithExitCodes) {
  std::string bad = "frame\nbogus\n";
  testing::WriteFile(dir_ / "bad.movie", testing::Bytes(bad.begin(), bad.end()));
  testing::WriteFile(dir_ / "good.movie", testing::Bytes(bad.begin(), bad.begin() + 6));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // Exit code 1 marks a failure reading or compiling input, and 2 marks a command-line mistake.
  // good.movie holds only the first six bytes of bad, a frame line and its newline.
  const Case cases[] = {
      {{Path("bad.movie"), "-o", Path("x.swf")}, 1, "bad.movie:2: unknown command 'bogus'"},
      {{Path("absent.movie"), "-o", Path("x.swf")}, 1, "absent.movie: No such file or directory"},
      {{Path("bad.movie")}, 2, "output file is missing"},
      {{"a", "b", "-o", Path("x.swf")}, 2, "one description"},
      {{"--image", Path("absent.jpg"), "-o", Path("x.swf")}, 1, "absent.jpg: No such file or directory"},
      {{"--frobnicate", "-o", Path("x.swf")}, 2, "unknown option"},
      {{Path("good.movie"), "-o", Path("good.movie")}, 1, "would overwrite the description"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << c.args[0];
    EXPECT_NE(stderr_.find(c.message), std::string::npos) << stderr_;
  }
  // No failing case may leave an x.swf behind.
  EXPECT_FALSE(fs::exists(dir_ / "x.swf"));
  // Naming the description as its own output is refused before anything is written, so the file
  // keeps its six bytes.
  EXPECT_EQ(testing::ReadFile(dir_ / "good.movie").size(), 6u);
  EXPECT_EQ(Run({"--help"}), 0);
}

}  // namespace
}  // namespace lf::swf
