// Extraction of the player's own resources and shortcuts, through a console that carries a
// resource block of its own.
#include <gtest/gtest.h>

#include "projector/resources.h"
#include "sandbox.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// A copy of the console with FLASHRES, INIRES and DATA appended, as a packed player carries them.
std::string PackedConsole(const Sandbox& box) {
  // Starts from the built console binary, to which the three named resources are then appended.
  std::string bytes = ReadFile(std::string(LF_BINARY_DIR) + "/bin/lumenforge");
  std::string error;
  // AppendResources reports failure by returning false with a message in error; EXPECT lets the
  // test carry on so the failure shows with that message.
  EXPECT_TRUE(
      lf::projector::AppendResources(bytes, {{"FLASHRES", "FWS-movie"}, {"INIRES", "record"}, {"DATA", "data"}}, error))
      << error;
  // The packed copy is written under the sandbox root, outside the work folder, and given owner
  // permissions so it can run.
  const fs::path exe = box.Root() / "packed";
  WriteFile(exe, bytes);
  fs::permissions(exe, fs::perms::owner_all);
  return exe.string();
}

TEST(Resources, Extract) {
  Sandbox box;
  // Player mode packs DATA into the projector, as `pack --resource` does; its movie is the console's.
  WriteFile(box.Root() / "resource.bin", "data");
  // Player mode passes only DATA and uses the console's own movie; otherwise a packed copy of the
  // console carries all three resources.
  const ConsoleOptions how =
      PlayerMode()
          ? ConsoleOptions{.options = "--resource DATA=" + (box.Root() / "resource.bin").string(), .folder = box.Work()}
          : ConsoleOptions{.folder = box.Work(), .exe = PackedConsole(box)};
  WriteFile(box.Work() / "data.bin", "old");
  // keep.bin has to keep "old", since a resource that is missing fails before the destination is
  // opened.
  WriteFile(box.Work() / "keep.bin", "old");
  RunConsoleCases(
      {{"the settings record and the runtime are refused without regard to case",
        {Call("extract", R"("INIRES","ini.txt")"), Call("extract_appdir", R"("iniRes","ini.txt")"),
         Call("extract_abs", R"("ocxres","ocx.bin")")},
        {Done("extract"), Done("extract_appdir"), Done("extract_abs")}},
       {"the movie goes to the temporary folder; the current folder's file is replaced",
        {Call("extract", R"("FLASHRES","movie.swf")"), Call("extract_appdir", R"("data","DATA.BIN")")},
        {Done("extract"), Done("extract_appdir")}},
       {"a missing resource fails before the destination is touched",
        {Call("extract_abs", R"("NOPE","keep.bin")")},
        {Error("extract_abs", R"("NOPE","keep.bin")", Lux("Resource NOPE not found")), Done("extract_abs")}},
       {"a destination that cannot be created",
        {Call("extract_abs", R"("DATA","c:\nofolder\x.bin")")},
        {Error("extract_abs", R"("DATA","c:\nofolder\x.bin")", Lux(R"(Cannot create file c:\nofolder\x.bin)")),
         Done("extract_abs")}}},
      how);
  // In player mode only the first three bytes, FWS, are known; the packed console's movie is the
  // nine-byte text appended above.
  EXPECT_EQ(ReadFile(box.Temp() / "movie.swf").substr(0, PlayerMode() ? 3 : 9), PlayerMode() ? "FWS" : "FWS-movie");
  EXPECT_EQ(ReadFile(box.Work() / "data.bin"), "data");
  EXPECT_EQ(ReadFile(box.Work() / "keep.bin"), "old");
  // INIRES is refused whatever its case, so ini.txt appears neither in the work folder nor in the
  // temporary folder; ocxres is refused in the same way.
  EXPECT_FALSE(fs::exists(box.Work() / "ini.txt"));
  EXPECT_FALSE(fs::exists(box.Work() / "ocx.bin"));
  EXPECT_FALSE(fs::exists(box.Temp() / "ini.txt"));
}

TEST(Shortcuts, DesktopEntries) {
  Sandbox box;
  // The space and the $ in the script's name test Exec quoting: the entry must hold the path in
  // double quotes with two backslashes before the dollar sign.
  WriteFile(box.Work() / "My Game" / "run $HOME.sh", "#!/bin/sh\n");
  fs::permissions(box.Work() / "My Game" / "run $HOME.sh", fs::perms::owner_all);
  const std::string n100(100, 'n');
  // A relative path of 100 + 1 + 100 + 1 + 100 + 8 = 310 characters; the shortcut is written under
  // that full path, not cut at 260.
  const std::string longPath = n100 + "\\" + n100 + "\\" + n100 + ".desktop";
  // The icon index "-3.7" becomes -3 and the second shortcut's index becomes 0; "my game" finds
  // "My Game"; a program target gives Type=Application, while a plain file gives Type=Link with a
  // file URL.
  box.RunCases({{"icon index by lenient conversion; a program's path quoted for Exec; no 260-character cut",
                 {R"({"set":{"i":"-3.7","j":"abc"}})",
                  Call("makeshortcut", R"("my game\run $HOME.sh","my game","Play it","icon.png",i,"game.desktop")"),
                  Call("makefolder", R"("c:\)" + n100 + "\\" + n100 + "\""),
                  Call("makeshortcut", R"("notes.txt","","",""," j","c:\)" + longPath + "\"")},
                 {Done("makeshortcut"), Done("makefolder"), Done("makeshortcut")}}},
               "", "");
  const std::string w = box.Work().string();
  EXPECT_EQ(ReadFile(box.Work() / "game.desktop"), "[Desktop Entry]\nType=Application\nExec=\"" + w +
                                                       "/My Game/run \\\\$HOME.sh\"\nName=Play it\n"
                                                       "Comment=Play it\nPath=" +
                                                       w + "/My Game\nIcon=" + w +
                                                       "/icon.png\nX-Lumenforge-IconIndex=-3\n");
  EXPECT_EQ(ReadFile(box.DriveC() / n100 / n100 / (n100 + ".desktop")),
            "[Desktop Entry]\nType=Link\nURL=file://" + w + "/notes.txt\nName=notes.txt\nX-Lumenforge-IconIndex=0\n");
}

}  // namespace
