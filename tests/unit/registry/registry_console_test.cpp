// The registry and environment commands through the headless console, on a store in a private
// XDG_CONFIG_HOME that lasts from one console run to the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "projector/settings_record.h"
#include "sandbox.h"

namespace {

using namespace lf::testing;

// A console whose settings record has this window caption.
ConsoleOptions CaptionOption(const Sandbox& box, const std::string& caption) {
  // Index 2 of the record is the caption. The rendered record goes to a file that the console
  // loads through --settings, with the path single-quoted in the options text.
  std::vector<std::string> record = lf::projector::DefaultSettingsRecord();
  record[2] = caption;
  const auto path = box.Root() / "record.txt";
  std::ofstream(path, std::ios::binary) << *lf::projector::RenderSettingsRecord(record);
  return {.options = "--settings '" + path.string() + "'"};
}

// Runs each case in a sandbox of its own: a store of its own.
void RunCases(const std::vector<ConsoleCase>& cases) {
  // A fresh Sandbox per case gives each case an empty store. It is destroyed at the end of the
  // iteration, before the next case starts.
  for (const ConsoleCase& c : cases) {
    Sandbox box;
    RunConsoleCases({c});
  }
}

// The registry store of the consoles run in `box`.
std::filesystem::path StoreFile(const Sandbox& box) { return box.Config() / "lumenforge" / "registry.sqlite"; }

const std::string kMovieKey = "Software\\lumenforge";  // the console's caption

TEST(MovieStorage, LastsBetweenRunsAndFollowsTheCaption) {
  Sandbox box;
  // The same load call is reused across runs to show that the value persists in the store file.
  const std::string load = Call("loadfromreg", "\"score\",r");
  // Movie values land under a key derived from the caption. Another run with Game A reads 12,
  // while a run with caption Other reads an empty text and reports no error.
  EXPECT_EQ(RunConsole({Call("savetoreg", "\"score\",\"12\""), load}, CaptionOption(box, "Game A")).lines,
            (std::vector<std::string>{Done("savetoreg"), Set("r", "12"), Done("loadfromreg")}));
  EXPECT_EQ(RunConsole({load}, CaptionOption(box, "Game A")).lines,
            (std::vector<std::string>{Set("r", "12"), Done("loadfromreg")}));
  EXPECT_EQ(RunConsole({load}, CaptionOption(box, "Other")).lines,
            (std::vector<std::string>{Set("r", ""), Done("loadfromreg")}));

  // The store file is created readable and writable by its owner only.
  struct stat st {};
  ASSERT_EQ(::stat(StoreFile(box).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A caption containing a backslash nests keys, so Software\Acme gets the subkey Game; a leading
  // backslash in the regkeyexists path is accepted.
  const std::vector<std::string> nested = {Call("savetoreg", "\"x\",\"1\""),
                                           Call("reggetkeynames", "\"2\",\"Software\\Acme\",r"),
                                           Call("regkeyexists", "\"2\",\"\\Software\\Acme\\Game\",r")};
  EXPECT_EQ(RunConsole(nested, CaptionOption(box, "Acme\\Game")).lines,
            (std::vector<std::string>{Done("savetoreg"), Set("r", "Game"), Done("reggetkeynames"), Set("r", "true"),
                                      Done("regkeyexists")}));
}

TEST(TypedAccess, ReadsWritesAndTheirErrors) {
  // Root code 2, the movie key and value n form the argument prefix shared by the typed calls
  // below.
  const std::string movieValue = "\"2\",\"" + kMovieKey + "\",\"n\"";
  // Each case runs on an empty store of its own. The first case shows lenient conversion: -5abc
  // stores -5, a nonzero number reads as True and 0 as False. The second shows that reading a
  // value of another type, a missing value or a missing key gives an error line followed by Done.
  RunCases({
      {"numbers by lenient conversion; truth values capitalised",
       {Call("savetoreg", "\"s\",\"x\""), Call("savetoreg_int", movieValue + ",\"0x10\""),
        Call("loadfromreg_int", movieValue + ",r"), Call("savetoreg_int", movieValue + ",\"-5abc\""),
        Call("loadfromreg_int", movieValue + ",r"), Call("savetoreg_int", movieValue + ",\"5\""),
        Call("loadfromreg_bool", movieValue + ",r"), Call("savetoreg_int", movieValue + ",\"0\""),
        Call("loadfromreg_bool", movieValue + ",r")},
       {Done("savetoreg"), Done("savetoreg_int"), Set("r", "10"), Done("loadfromreg_int"), Done("savetoreg_int"),
        Set("r", "-5"), Done("loadfromreg_int"), Done("savetoreg_int"), Set("r", "True"), Done("loadfromreg_bool"),
        Done("savetoreg_int"), Set("r", "False"), Done("loadfromreg_bool")}},
      {"a value of the wrong type, a missing value or key, and a number for loadfromreg",
       {Call("savetoreg", "\"s\",\"x\""), Call("savetoreg_int", movieValue + ",\"7\""),
        Call("loadfromreg_int", "\"2\",\"" + kMovieKey + "\",\"s\",r"), Call("loadfromreg_str", movieValue + ",r"),
        Call("loadfromreg_str", "\"2\",\"" + kMovieKey + "\",\"none\",r"),
        Call("loadfromreg_bool", "\"2\",\"\\Software\\Nope\",\"n\",r"), Call("loadfromreg", "\"n\",r")},
       {Done("savetoreg"), Done("savetoreg_int"),
        Error("loadfromreg_int", "\"2\",\"" + kMovieKey + "\",\"s\",r",
              Lux("Unable to open key \"" + kMovieKey + "\" and access value \"s\"")),
        Done("loadfromreg_int"),
        Error("loadfromreg_str", movieValue + ",r",
              Lux("Unable to open key \"" + kMovieKey + "\" and access value \"n\"")),
        Done("loadfromreg_str"),
        Error("loadfromreg_str", "\"2\",\"" + kMovieKey + "\",\"none\",r",
              Lux("Unable to open key \"" + kMovieKey + "\" and access value \"none\"")),
        Done("loadfromreg_str"),
        Error("loadfromreg_bool", "\"2\",\"\\Software\\Nope\",\"n\",r",
              Lux("Unable to open key \"Software\\Nope\" for read")),
        Done("loadfromreg_bool"), Error("loadfromreg", "\"n\",r", Lux("Invalid data type for 'n'")),
        Done("loadfromreg")}},
      {"typed writes never create keys",
       {Call("savetoreg_str", "\"2\",\"Software\\Nope\",\"v\",\"x\""),
        Call("regkeyexists", "\"2\",\"Software\\Nope\",r")},
       {Error("savetoreg_str", "\"2\",\"Software\\Nope\",\"v\",\"x\"",
              Lux("Unable to open key \"Software\\Nope\" for write")),
        Done("savetoreg_str"), Set("r", "false"), Done("regkeyexists")}},
      {"root codes: reads and writes know 1 to 5 only, the key commands take others as HKCU",
       {Call("loadfromreg_str", "\"6\",\"Software\",\"v\",r"), Call("savetoreg_str", "\"0\",\"Software\",\"v\",\"x\""),
        Call("regkeyexists", "\"9\",\"Software\",r"), Call("regkeyexists", "\"2\",\"\\Software\",r"),
        Call("regkeyexists", "\"2\",\"\\\\Software\",r"), Call("regkeyexists", "\"4\",\"Software\",r")},
       {Set("r", ""), Done("loadfromreg_str"), Done("savetoreg_str"), Set("r", "true"), Done("regkeyexists"),
        Set("r", "true"), Done("regkeyexists"), Set("r", "false"), Done("regkeyexists"), Set("r", "false"),
        Done("regkeyexists")}},
      {"listings leave out the default value; names compare without case",
       {Call("savetoreg", "\"\",\"default\""), Call("reggetvaluenames", "\"2\",\"" + kMovieKey + "\",r"),
        Call("savetoreg", "\"b\",\"1\""), Call("savetoreg", "\"A\",\"2\""),
        Call("reggetvaluenames", "\"2\",\"" + kMovieKey + "\",r"),
        Call("loadfromreg_str", "\"2\",\"SOFTWARE\\LUMENFORGE\",\"B\",r"),
        Call("reghassubkeys", "\"2\",\"" + kMovieKey + "\",r"), Call("reghassubkeys", "\"2\",\"Software\",r"),
        Call("reggetkeynames", "\"5\",\"\",r"), Call("reggetkeynames", "\"2\",\"Software\\Nope\",r")},
       {Done("savetoreg"), Set("r", ""), Done("reggetvaluenames"), Done("savetoreg"), Done("savetoreg"),
        Set("r", "A;b"), Done("reggetvaluenames"), Set("r", "1"), Done("loadfromreg_str"), Set("r", "false"),
        Done("reghassubkeys"), Set("r", "true"), Done("reghassubkeys"), Set("r", "Software;System"),
        Done("reggetkeynames"),
        Error("reggetkeynames", "\"2\",\"Software\\Nope\",r", Lux("Unable to open key \"Software\\Nope\" for read")),
        Done("reggetkeynames")}},
  });
}

TEST(TypedAccess, SystemValuesWhereTheStoreHasNone) {
  Sandbox box;
  // Under root code 3 this key and name have a built-in answer, /opt, until the store holds a
  // value of its own, which then wins.
  const std::string version = "\"3\",\"Software\\Microsoft\\Windows\\CurrentVersion\",\"ProgramFilesDir\"";
  // The Startup folder under root code 2 maps to autostart inside the sandbox's config folder.
  const std::string startup =
      "\"2\",\"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\",\"Startup\"";
  // This system value reads as an empty text, with no error line.
  const std::string organization =
      "\"3\",\"Software\\Microsoft\\Windows NT\\CurrentVersion\",\"RegisteredOrganization\"";
  const ConsoleRun run =
      RunConsole({Call("loadfromreg_str", version + ",r"), Call("loadfromreg_str", startup + ",r"),
                  Call("loadfromreg_str", organization + ",r"), Call("savetoreg_str", version + ",\"/usr/local\""),
                  Call("loadfromreg_str", version + ",r")});
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           Set("r", "/opt"), Done("loadfromreg_str"), Set("r", (box.Config() / "autostart").string()),
                           Done("loadfromreg_str"), Set("r", ""), Done("loadfromreg_str"), Done("savetoreg_str"),
                           Set("r", "/usr/local"), Done("loadfromreg_str")}));
}

TEST(Store, AStoreThatCannotBeWrittenGivesTheErrors) {
  Sandbox box;
  // A plain file where the config folder should be makes creating the store fail.
  const auto blocker = box.Root() / "not-a-folder";
  std::ofstream(blocker) << "x";
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  // The writes report errors naming the movie key or the requested key, while the failed read
  // gives an empty text and no error.
  const ConsoleRun run = RunConsole({Call("savetoreg", "\"v\",\"x\""), Call("savetoreg_str", "\"2\",\"\",\"v\",\"x\""),
                                     Call("loadfromreg", "\"v\",r")});
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{
                Error("savetoreg", "\"v\",\"x\"", Lux("Failed to create key " + kMovieKey)), Done("savetoreg"),
                Error("savetoreg_str", "\"2\",\"\",\"v\",\"x\"", Lux("Unable to open key \"\" for write")),
                Done("savetoreg_str"), Set("r", ""), Done("loadfromreg")}));
}

TEST(Store, TwoConsolesWritingAtOnceBothSucceed) {
  Sandbox box;
  // Each console makes 300 saves under distinct names, so a lost write shows up as a missing name.
  constexpr int kEach = 300;
  const std::vector<std::string> who = {"a", "b"};
  std::vector<std::vector<std::string>> inputs(who.size());
  for (size_t c = 0; c < who.size(); ++c)
    for (int i = 0; i < kEach; ++i)
      inputs[c].push_back(Call("savetoreg", "\"" + who[c] + std::to_string(i) + "\",\"v\""));
  std::vector<ConsoleRun> runs(who.size());
  std::vector<std::thread> consoles;
  // Both consoles run at the same time on one folder, each in its own thread, and each writes into
  // its own slot of runs.
  for (size_t c = 0; c < who.size(); ++c)
    consoles.emplace_back([&, c] { runs[c] = RunConsole(inputs[c], {.folder = box.Root()}); });
  for (std::thread& console : consoles) console.join();
  for (size_t c = 0; c < who.size(); ++c) {
    // Every output line must be a plain Done, so any error line from the concurrent writes fails
    // here.
    for (const std::string& line : runs[c].lines) EXPECT_EQ(line, Done("savetoreg")) << who[c];
    EXPECT_EQ(runs[c].lines.size(), static_cast<size_t>(kEach)) << who[c];
  }
  // A single listing of the movie key answers with one Set line and one Done.
  const ConsoleRun run = RunConsole({Call("reggetvaluenames", "\"2\",\"" + kMovieKey + "\",r")});
  ASSERT_EQ(run.lines.size(), 2u);
  // Names are joined by semicolons, so the count is semicolons plus one: 600 names give 599
  // semicolons. Listings leave out the default value, so nothing else adds to the count.
  size_t names = 1;
  for (char c : run.lines[0]) names += c == ';';
  EXPECT_EQ(names, 2u * kEach);
}

TEST(Environment, OwnCopyOfTheEnvironment) {
  Sandbox box;
  // The console keeps its own copy of the environment. A set variable reads back, an unset one
  // reads empty, a name containing = is refused without an error line and stays unset, and HOME is
  // inherited from the sandbox.
  RunConsoleCases({
      {"set, read back, unset, refused names and the inherited environment",
       {Call("setenvvar", "\"LF_TEST_VAR\",\"hello\""), Call("getenvvar", "\"LF_TEST_VAR\",r"),
        Call("getenvvar", "\"LF_TEST_UNSET\",r"), Call("setenvvar", "\"A=B\",\"x\""), Call("getenvvar", "\"A=B\",r"),
        Call("getenvvar", "\"HOME\",r")},
       {Done("setenvvar"), Set("r", "hello"), Done("getenvvar"), Set("r", ""), Done("getenvvar"), Done("setenvvar"),
        Set("r", ""), Done("getenvvar"), Set("r", box.Home().string()), Done("getenvvar")}},
  });
}

}  // namespace
