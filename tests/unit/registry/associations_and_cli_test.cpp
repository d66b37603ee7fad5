// File associations from a private freedesktop MIME fixture, and `lumenforge registry`, which
// seeds and shows what movies read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "tool.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// Runs `lumenforge registry` with `args`; `out` gets all it wrote, stdout and stderr.
int Registry(std::vector<std::string> args, std::string* out = nullptr) {
  // The subcommand name goes first, so callers pass only its own arguments; stdout and stderr are
  // joined in that order.
  args.insert(args.begin(), "registry");
  const ToolRun run = RunTool(args);
  if (out) *out = run.out + run.err;
  return run.exitCode;
}

// A MIME type for *.lft files whose default program is a script of the fixture, registered in
// $XDG_DATA_HOME (type and .desktop file) and $XDG_CONFIG_HOME (mimeapps.list).
class MimeFixture {
 public:
  // Builds the fixture in order: an executable script as the default program, a MIME package
  // mapping *.lft to the test type, the compiled MIME database, a desktop entry whose Exec names
  // the script, and mimeapps.list making that entry the default.
  explicit MimeFixture(const Sandbox& box) : program_(box.Root() / "bin" / "lft-viewer") {
    WriteFile(program_, "#!/bin/sh\n");
    fs::permissions(program_, fs::perms::owner_all);
    WriteFile(box.Data() / "mime/packages/lumenforge-test.xml",
              R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-lumenforge-test"><comment>test file</comment><glob pattern="*.lft"/></mime-type>
</mime-info>
)");
    const std::string update = "update-mime-database '" + (box.Data() / "mime").string() + "' >/dev/null 2>&1";
    // std::system returns nonzero when the tool is missing or fails, so Ready lets the test stop
    // early instead of failing on every lookup.
    ready_ = std::system(update.c_str()) == 0;
    WriteFile(box.Data() / "applications/lft-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=LFT viewer\nExec=" + program_.string() +
                  " %f\nMimeType=application/x-lumenforge-test;\n");
    WriteFile(box.Config() / "mimeapps.list",
              "[Default Applications]\napplication/x-lumenforge-test=lft-viewer.desktop\n");
  }
  bool Ready() const { return ready_; }
  std::string Program() const { return program_.string(); }

 private:
  fs::path program_;
  bool ready_ = false;
};

TEST(Associations, FromTheMimeDataAndFromTheStore) {
  Sandbox box;
  MimeFixture mime(box);
  ASSERT_TRUE(mime.Ready()) << "update-mime-database failed";
  // Seeds two extensions under HKEY_CLASSES_ROOT: .lfu with an unquoted command, and .lfq with a
  // quoted program path that contains a space, under mixed-case Shell\Open\Command keys.
  WriteFile(box.Root() / "seed.reg",
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CLASSES_ROOT\\.lfu]\n@=\"lfu.file\"\n\n"
            "[HKEY_CLASSES_ROOT\\lfu.file\\shell\\open\\command]\n@=\"/usr/bin/lfu-open %1\"\n\n"
            "[HKEY_CLASSES_ROOT\\.lfq]\n@=\"lfq.file\"\n\n"
            "[HKEY_CLASSES_ROOT\\lfq.file\\Shell\\Open\\Command]\n"
            "@=\"\\\"/opt/q prog/run\\\" \\\"%1\\\"\"\n");
  ASSERT_EQ(Registry({"import", (box.Root() / "seed.reg").string()}), 0);

  // Extensions the MIME data knows resolve to the fixture's program. Those only the seeded store
  // knows resolve from their open command. Unknown extensions and names without an extension give
  // an empty text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c:\\docs\\Report.LFT", mime.Program()},  // any case, Windows path
      {"/tmp/a.lft", mime.Program()},
      {"notes.lfu", "/usr/bin/lfu-open %1"},  // unquoted: the whole line
      {"x.lfq", "/opt/q prog/run"},           // quoted: the program alone
      {"photo.unknownzz", ""},
      {"README", ""},
  };
  std::vector<std::string> input, expected;
  for (const auto& [file, program] : cases) {
    // Each getassociation call must answer with a Set of r followed by its Done, in call order.
    input.push_back(Call("getassociation", "\"" + file + "\",r"));
    expected.insert(expected.end(), {Set("r", program), Done("getassociation")});
  }
  // Root code 1 reads the default value of .lft as the MIME type, and reads the type's open
  // command as the quoted program followed by a quoted %1.
  input.push_back(Call("loadfromreg_str", "\"1\",\".lft\",\"\",r"));
  expected.insert(expected.end(), {Set("r", "application/x-lumenforge-test"), Done("loadfromreg_str")});
  input.push_back(Call("loadfromreg_str", "\"1\",\"application/x-lumenforge-test\\shell\\open\\command\",\"\",r"));
  expected.insert(expected.end(), {Set("r", "\"" + mime.Program() + "\" \"%1\""), Done("loadfromreg_str")});
  // Listing the type's subkeys gives the capitalised name Shell.
  input.push_back(Call("reggetkeynames", "\"1\",\"application/x-lumenforge-test\",r"));
  expected.insert(expected.end(), {Set("r", "Shell"), Done("reggetkeynames")});
  // The association keys are the system's: movies cannot write into them.
  input.push_back(Call("savetoreg_str", "\"1\",\".lft\",\"\",\"x\""));
  // A refused write reports an error line and still ends with Done.
  expected.insert(expected.end(),
                  {Error("savetoreg_str", "\"1\",\".lft\",\"\",\"x\"", Lux("Unable to open key \".lft\" for write")),
                   Done("savetoreg_str")});
  EXPECT_EQ(RunConsole(input).lines, expected);
}

TEST(RegistryTool, SetGetListDeleteAndARoundTripThroughAFile) {
  Sandbox box;
  std::string out;
  EXPECT_EQ(Registry({"--help"}, &out), 0);
  EXPECT_NE(out.find("usage: lumenforge registry"), std::string::npos);

  const std::string key = "HKCU\\Software\\My Game";
  // The value holds quotes and a backslash, which tests escaping through list, export and import.
  EXPECT_EQ(Registry({"set", key, "Player", "Ann \"A\" \\x"}), 0);
  // 4294967295 fits a DWORD as 0xffffffff and reads back signed, as -1.
  EXPECT_EQ(Registry({"set", key, "Score", "4294967295", "--type", "dword"}), 0);
  EXPECT_EQ(Registry({"set", key, "@", "start"}), 0);
  // The root alias, key path and value name all match without regard to case.
  EXPECT_EQ(Registry({"get", "hkey_current_user\\software\\my game", "SCORE"}, &out), 0);
  EXPECT_EQ(out, "-1\n");
  EXPECT_EQ(Registry({"list", key}, &out), 0);
  // The default value @ is listed first, and quotes and backslashes inside texts get a backslash
  // in front.
  EXPECT_EQ(out, "@=\"start\"\n\"Player\"=\"Ann \\\"A\\\" \\\\x\"\n\"Score\"=dword:ffffffff\n");

  const std::string file = (box.Root() / "game.reg").string();
  EXPECT_EQ(Registry({"export", key, "-o", file}), 0);
  EXPECT_EQ(Registry({"delete", key}), 0);
  // Exit status 1 marks a missing value; delete removed the whole key.
  EXPECT_EQ(Registry({"get", key, "Player"}), 1);
  EXPECT_EQ(Registry({"import", file}), 0);
  EXPECT_EQ(Registry({"get", key, "Player"}, &out), 0);
  EXPECT_EQ(out, "Ann \"A\" \\x\n");

  // What the tool seeds, a movie with that caption reads.
  EXPECT_EQ(RunConsole({Call("loadfromreg_int", "\"2\",\"Software\\My Game\",\"Score\",r")}).lines,
            (std::vector<std::string>{Set("r", "-1"), Done("loadfromreg_int")}));

  // A file from the system's registry editor: UTF-16 with a byte-order mark, CRLF, hex(2) and
  // deletions.
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\My Game]\r\n"
      u"\"Path\"=hex(2):25,00,54,00,\\\r\n  4d,00,50,00,25,00,00,00\r\n\"Player\"=-\r\n";
  // A byte-order mark for little-endian UTF-16, which matches the low-byte-then-high-byte order
  // written for each code unit below.
  std::string bytes = "\xff\xfe";
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xff), static_cast<char>(c >> 8)};
  WriteFile(box.Root() / "utf16.reg", bytes);
  EXPECT_EQ(Registry({"import", (box.Root() / "utf16.reg").string()}), 0);
  EXPECT_EQ(Registry({"get", key, "Path"}, &out), 0);
  EXPECT_EQ(out, "%TMP%\n");
  // The "Player"=- line deleted that value on import, so get exits with 1.
  EXPECT_EQ(Registry({"get", key, "Player"}), 1);

  // Each malformed command line exits with status 2: no command, an unknown root, too few
  // arguments, an unknown type, or an unknown command.
  const std::vector<std::vector<std::string>> usageErrors = {{},
                                                             {"list", "HKXX\\Software"},
                                                             {"set", "HKCU", "x"} /* too few */,
                                                             {"set", "HKCU\\x", "n", "v", "--type", "qword"},
                                                             {"frobnicate", "HKCU"}};
  for (const std::vector<std::string>& args : usageErrors) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(Registry(args), 2);
  }
  WriteFile(box.Root() / "broken.reg", "Windows Registry Editor Version 5.00\n[HKCU\\x]\n\"a\"=dword:xyz\n");
  EXPECT_EQ(Registry({"import", (box.Root() / "broken.reg").string()}, &out), 1);
  EXPECT_NE(out.find("line 3"), std::string::npos) << out;
}

}  // namespace
