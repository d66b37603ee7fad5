// `cmake --install` into a temporary folder (DESTDIR): the files land where the layout says, the
// installed tool finds its stub and runtime from its link in bin/, and every manual page renders
// without a warning.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_words.h"
#include "files.h"
#include "shell.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::RunShell;
using lf::testing::ShellQuote;
using lf::testing::TempDir;
using lf::testing::WriteFile;

using lf::testing::kEmptyMovie;

TEST(Install, PutsEveryFileInPlaceAndThePagesRender) {
  const TempDir root;
  const lf::testing::ShellRun installed =
      RunShell("DESTDIR=" + ShellQuote(root.path().string()) + " " + ShellQuote(LF_CMAKE_COMMAND) + " --install " +
               ShellQuote(LF_BINARY_DIR) + " --prefix /opt/lumenforge 2>&1");
  ASSERT_EQ(installed.exitCode, 0) << installed.out;
  const fs::path prefix = root.path() / "opt/lumenforge";

  // bin/ holds a link into the tool's own folder, which also holds what the tool looks for.
  const fs::path link = prefix / "bin/lumenforge";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../libexec/lumenforge/bin/lumenforge");
  EXPECT_NE(ReadFile(LF_BINARY_DIR "/install_manifest.txt").find(link.string().substr(root.path().string().size())),
            std::string::npos)
      << "the link is missing from the install manifest";
  std::vector<fs::path> expected = {prefix / "libexec/lumenforge/bin/lumenforge",
                                    prefix / "share/bash-completion/completions/lumenforge",
                                    prefix / "share/man/man1/lumenforge.1"};
  if (LF_GUI_BUILT) {
    expected.push_back(prefix / "libexec/lumenforge/bin/lumenforge-player");
    expected.push_back(prefix / "libexec/lumenforge/bin/lumenforge-player.debug");
    expected.push_back(prefix / "libexec/lumenforge/runtime/ruffle/ruffle.js");
    expected.push_back(prefix / "libexec/lumenforge/bin/lumenforge-launcher");
    expected.push_back(prefix / "libexec/lumenforge/engine/engine.info");
    expected.push_back(prefix / "libexec/lumenforge/engine/bin/lumenforge-player");
  }
  for (const std::string& sub : lf::testing::SubCommands())
    expected.push_back(prefix / ("share/man/man1/lumenforge-" + sub + ".1"));
  for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(file)) << file;

  // The installed tool, started through its link, packs with the stub and runtime installed with it.
  if (LF_GUI_BUILT) {
    const TempDir work;
    WriteFile(work / "movie.swf", kEmptyMovie);
    const lf::testing::ShellRun packed =
        RunShell("cd " + ShellQuote(work.path().string()) + " && " + ShellQuote(link.string()) +
                 " pack movie.swf -o game --embed-runtime 2>&1 && " + ShellQuote(link.string()) + " resources game");
    EXPECT_EQ(packed.exitCode, 0) << packed.out;
    const fs::path own = prefix / "libexec/lumenforge";
    EXPECT_NE(packed.out.find("stub: " + (own / "bin/lumenforge-player").string()), std::string::npos) << packed.out;
    EXPECT_NE(packed.out.find("runtime: " + (own / "runtime/ruffle").string()), std::string::npos) << packed.out;
    EXPECT_NE(packed.out.find("OCXRES"), std::string::npos) << packed.out;
    // A projector is handed out: the stub's debug information stays behind in the .debug file,
    // which the stub's debug link names and a debugger reads.
    EXPECT_LE(fs::file_size(work / "game"), 15000000u) << "a projector with its runtime grew past 15 MB";
    const std::string stub = ShellQuote((own / "bin/lumenforge-player").string());
    EXPECT_EQ(RunShell("readelf -S -W " + stub + " | grep -c ' .debug_info '").out, "0\n");
    EXPECT_NE(RunShell("readelf --string-dump=.gnu_debuglink " + stub).out.find("lumenforge-player.debug"),
              std::string::npos);
    const lf::testing::ShellRun line = RunShell("gdb -nx -batch -ex 'info line main' " + stub + " 2>&1");
    EXPECT_NE(line.out.find("player_main.cpp"), std::string::npos) << line.out;
  }

  size_t pages = 0;
  for (const auto& entry : fs::directory_iterator(prefix / "share/man/man1")) {
    const std::string page = ShellQuote(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    ++pages;
    const lf::testing::ShellRun warnings = RunShell("MANWIDTH=80 man --warnings -l " + page + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings.exitCode, 0);
    EXPECT_EQ(warnings.out, "");
    const lf::testing::ShellRun rendered = RunShell("MANWIDTH=80 MANPAGER=cat man -l " + page + " 2>/dev/null");
    EXPECT_NE(rendered.out.find("NAME"), std::string::npos);
    // The NAME line as mandb indexes it for whatis and apropos.
    const lf::testing::ShellRun indexed = RunShell("lexgrog " + page);
    EXPECT_EQ(indexed.exitCode, 0) << indexed.out;
    EXPECT_NE(indexed.out.find(entry.path().stem().string() + " - "), std::string::npos) << indexed.out;
  }
  EXPECT_EQ(pages, lf::testing::SubCommands().size() + 1);
}

// Each sub-command has its page, which names every option its --help names, and the main page
// points to it.
TEST(ManPages, NameEverySubCommandAndItsOptions) {
  const fs::path pages = fs::path(LF_SOURCE_DIR) / "share/man/man1";
  const std::string main = ReadFile(pages / "lumenforge.1");
  const std::vector<std::string> subs = lf::testing::SubCommands();
  ASSERT_FALSE(subs.empty());
  auto roff = [](std::string text) {  // a dash as a roff page writes it
    std::string out;
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const std::string& sub : subs) {
    SCOPED_TRACE(sub);
    const std::string page = ReadFile(pages / ("lumenforge-" + sub + ".1"));
    ASSERT_FALSE(page.empty()) << "no share/man/man1/lumenforge-" << sub << ".1";
    EXPECT_NE(main.find(".B " + sub + "\n"), std::string::npos) << "lumenforge.1 does not list " << sub;
    EXPECT_NE(main.find(".BR " + roff("lumenforge-" + sub) + " (1)"), std::string::npos);
    for (const std::string& option : lf::testing::HelpOptions(sub)) {
      if (option == "--help" || option == "--version") continue;  // lumenforge.1 says every command has them
      EXPECT_NE(page.find(roff(option)), std::string::npos) << option;
    }
  }
}

}  // namespace
