// The movie, display and desktop words through the console: the player's properties and
// variables, copies into the temporary folder, the console's one display mode, the tips
// dialog's answers and captures of the window model's area.
#include <gtest/gtest.h>

#include "sandbox.h"
#include "system/images/bmp.h"

namespace lf::display {
namespace {

using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::HeadlessOnly;
using lf::testing::Json;
using lf::testing::Lux;
using lf::testing::Message;
using lf::testing::ReadFile;
using lf::testing::Sandbox;
using lf::testing::Set;
using lf::testing::WriteFile;
namespace fs = std::filesystem;

// A property of the player set to `value`.
std::string Property(const std::string& name, const std::string& value) {
  // Builds the JSON line for a change to a player property; name and value are escaped by Json.
  return R"({"event":"property","name":)" + Json(name) + R"(,"value":)" + Json(value) + "}";
}
// Builds the tips dialog's line, with a fixed caption and one close button.
std::string Tips(const std::string& text) {
  return lf::testing::Dialog("tips", "Tips and Tricks", text, R"(["close"])");
}

TEST(MovieCommands, VariablesLevelsAndBase) {
  Sandbox box;
  fs::create_directories(box.Work() / "Sub Dir");
  fs::create_directories(box.DriveC() / "Movies");
  const std::string work = box.Work().string();
  // setvar's first argument is an expression: the unquoted which is read as a variable holding
  // level, so the second call sets level to 3. loadmovie rejects "2x" with an error line and still
  // ends with Done. setswfdir reads the current folder each time it runs: after changedir to "sub
  // dir" the base is the Sub Dir folder, with the space written as %20. setswfdir_adv maps
  // c:\movies under DriveC, and every base ends in '/'.
  box.RunCases({
      {"setvar takes the name from the value of argument 1",
       {R"({"set":{"which":"level"}})", Call("setvar", R"("score","10")"), Call("setvar", R"(which,"3")")},
       {Set("score", "10"), Done("setvar"), Set("level", "3"), Done("setvar")}},
      {"loadmovie: the level is strict, the URL unchanged",
       {Call("loadmovie", R"("2","intro.swf")"), Call("loadmovie", R"("2x","intro.swf")")},
       {R"({"event":"loadmovie","level":2,"url":"intro.swf"})", Done("loadmovie"),
        Error("loadmovie", R"("2x","intro.swf")", Lux("'2x' is not a valid integer value")), Done("loadmovie")}},
      {"baseurl is unchanged; setswfdir reads the current folder when it runs; _adv translates",
       {Call("baseurl", R"("http://127.0.0.1/m/")"), Call("setswfdir", ""), Call("changedir", R"("sub dir")"),
        Call("setswfdir", ""), Call("setswfdir_adv", R"("c:\movies")")},
       {Property("Base", "http://127.0.0.1/m/"), Done("baseurl"), Property("Base", "file://" + work + "/"),
        Done("setswfdir"), Done("changedir"), Property("Base", "file://" + work + "/Sub%20Dir/"), Done("setswfdir"),
        Property("Base", "file://" + box.DriveC().string() + "/Movies/"), Done("setswfdir_adv")}},
  });
}

TEST(MovieCommands, CopiesIntoTheTemporaryFolder) {
  Sandbox box;
  fs::create_directories(box.Temp());
  fs::permissions(box.Temp(), fs::perms::owner_all);  // a private folder, as the player makes it
  WriteFile(box.Work() / "levels/one.swf", "movie one");
  WriteFile(box.Work() / "data.txt", "new data");
  WriteFile(box.Temp() / "data.txt", "old data");
  WriteFile(box.Temp() / "keep.swf", "kept");
  WriteFile(box.Root() / "outside.swf", "outside");
  // Backslash paths are read with '/', so levels\one.swf is copied to levels/one.swf and
  // ..\outside.swf is reported as ../outside.swf. The copy of data.txt replaces the older one in
  // the temporary folder. In the last case the source and the destination are the same file, so
  // nothing is reported.
  box.RunCases({
      {"loadswf and prepfile copy under the same relative path, folders made on the way",
       {Call("loadswf", R"("levels\one.swf")"), Call("prepfile", R"("data.txt")")},
       {Done("loadswf"), Done("prepfile")}},
      {"a path leading outside, or absolute, is refused in a box and nothing is written",
       {Call("loadswf", R"("..\outside.swf")"), Call("prepfile", "\"" + (box.Work() / "data.txt").string() + "\"")},
       {Message("Cannot copy ../outside.swf: the file must lie inside the temporary folder"), Done("loadswf"),
        Message("Cannot copy " + (box.Work() / "data.txt").string() +
                ": the file must lie inside the temporary folder"),
        Done("prepfile")}},
      {"a missing source is reported in a box; the destination stays",
       {Call("loadswf", R"("keep.swf")")},
       {Message("Cannot copy keep.swf: no such file"), Done("loadswf")}},
      {"with the temporary folder as the current folder the file is its own copy and stays",
       {Call("changedir", "\"" + box.Temp().string() + "\""), Call("loadswf", R"("keep.swf")")},
       {Done("changedir"), Done("loadswf")}},
  });
  // These checks run after every case. The nested copy exists, the newer data replaced the older,
  // keep.swf survived both the missing source and the copy onto itself, and the refused path wrote
  // nothing.
  EXPECT_EQ(ReadFile(box.Temp() / "levels/one.swf"), "movie one");
  EXPECT_EQ(ReadFile(box.Temp() / "data.txt"), "new data");
  EXPECT_EQ(ReadFile(box.Temp() / "keep.swf"), "kept");
  EXPECT_EQ(ReadFile(box.Root() / "outside.swf"), "outside");
  EXPECT_FALSE(fs::exists(box.Root() / "run/outside.swf"));
}

TEST(DisplayCommands, ModesTipsAndJoystick) {
  Sandbox box;
  // The console has one mode, so setresolution writes true for 1024 by 768, even when given as
  // "1024px", and false for 800 by 600. setdxres converts the depth first, so "x" is the value
  // named in the error although the width is the variable w. showtips splits its text at ';' into
  // lines. The first showing has no answer queued and writes true, and the queued false unchecks
  // the box. The third showing, with no answer, still writes false, so the check box state carries
  // over.
  box.RunCases({
      {"the console's screen has one mode",
       {Call("getdisplaymodes", "m"), Call("setresolution", R"("1024px","768",r)"),
        Call("setresolution", R"("800","600",r)")},
       {Set("m", "1024x768:4294967296"), Done("getdisplaymodes"), Set("r", "true"), Done("setresolution"),
        Set("r", "false"), Done("setresolution")}},
      {"setdxres converts the depth first and names the mode it cannot take",
       {Call("setdxres", R"("1024","768","32")"), Call("setdxres", R"("800","600","16")"),
        Call("setdxres", R"(w,"600","x")")},
       {Done("setdxres"),
        Error("setdxres", R"("800","600","16")", Lux("Display mode cannot be changed (800x600 16bit)")),
        Done("setdxres"), Error("setdxres", R"(w,"600","x")", Lux("'x' is not a valid integer value")),
        Done("setdxres")}},
      {"showtips offers each tip and keeps the check box between showings",
       {Call("showtips", R"("One;Two;Three",r)"), R"({"answer":["false"]})", Call("showtips", R"("Only",r)"),
        Call("showtips", R"("Again",r)")},
       {Tips("One\nTwo\nThree"), Set("r", "true"), Done("showtips"), Tips("Only"), Set("r", "false"), Done("showtips"),
        Tips("Again"), Set("r", "false"), Done("showtips")},
       HeadlessOnly("the tips dialog is a window of the projector's own, which takes no console answer")},
      {"joystickoff before joystickon, and joystickon twice, do not fail",
       {Call("joystickoff", ""), Call("joystickon", ""), Call("joystickon", ""), Call("joystickoff", "")},
       {Done("joystickoff"), Done("joystickon"), Done("joystickon"), Done("joystickoff")}},
  });
}

TEST(DisplayCommands, MovieAreaCaptures) {
  Sandbox box;
  // size sends width and height as two separate window events. The area at origin (10,-20) is
  // still saved at 30 by 40, as the reads below show, while a width of -3 gives an error line.
  box.RunCases({{"the client area, and a rectangle moved from its origin",
                 {Call("size", R"("300","200")"), Call("savebmp_movie", R"("movie.bmp")"),
                  Call("savebmp_moviearea", R"("10","-20","30","40","area.bmp")"),
                  Call("savebmp_moviearea", R"("0","0","-3","40","bad.bmp")")},
                 {R"({"event":"window","width":300})", R"({"event":"window","height":200})", Done("size"),
                  Done("savebmp_movie"), Done("savebmp_moviearea"),
                  Error("savebmp_moviearea", R"("0","0","-3","40","bad.bmp")",
                        Lux("A capture cannot have a negative size (-3 x 40)")),
                  Done("savebmp_moviearea")}}});
  // Reading the saved files back checks that the area kept the size asked for and that the
  // whole-area capture is not empty.
  const system::images::Image area = system::images::ReadBmpFile((box.Work() / "area.bmp").string());
  EXPECT_EQ(area.width, 30);
  EXPECT_EQ(area.height, 40);
  EXPECT_GT(system::images::ReadBmpFile((box.Work() / "movie.bmp").string()).width, 0);
}

}  // namespace
}  // namespace lf::display
