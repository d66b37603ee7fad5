// The window lifecycle, menus and input filter through the headless console and its window model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console.h"
#include "projector/settings_record.h"

namespace {

using lf::testing::Call;
using lf::testing::ConsoleRun;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Lux;
using lf::testing::RunConsole;
using lf::testing::Set;

// A settings record file: the new project's record with some lines replaced.
class RecordFile {
 public:
  // Starts from the default record and replaces whole lines by their zero-based position. Keys
  // must be positions the default record already has.
  explicit RecordFile(const std::map<int, std::string>& lines) {
    std::vector<std::string> record = lf::projector::DefaultSettingsRecord();
    for (const auto& [index, value] : lines) record[static_cast<size_t>(index)] = value;
    // The process id and the counter together keep the files of parallel test processes, and of
    // successive cases in one process, apart. For example, pid 4242 and counter 0 give
    // window_record_4242_0.txt.
    path_ = std::filesystem::temp_directory_path() /
            ("window_record_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".txt");
    std::ofstream(path_, std::ios::binary) << *lf::projector::RenderSettingsRecord(record);
  }
  // Each case writes a fresh file, and it is removed when the case's RecordFile goes out of scope.
  ~RecordFile() { std::filesystem::remove(path_); }
  // The single quotes keep the temporary path together as one option value.
  std::string Option() const { return "--settings '" + path_.string() + "'"; }

 private:
  // This counter is shared by all RecordFile objects and is never reset, so names never repeat
  // within a run.
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// A closed window is reported invisible and closed in one event, and kExit is the console's last
// line when the movie's run ends.
const std::string kClosed = R"({"event":"window","visible":false,"closed":true})";
const std::string kExit = R"({"event":"exit"})";

// One scenario: record maps settings line positions to replacement text, input is fed to the
// console, expected is what the headless window model reports, parameters are the movie's own, and
// player says whether and how the real player differs.
struct Case {
  const char* what;
  std::map<int, std::string> record;
  std::vector<std::string> input;
  std::vector<std::string> expected;
  std::string parameters = "";
  lf::testing::PlayerDifference player = {};
};

// Each case gets its own settings file and console run. Cases whose player difference rules out
// the current player are skipped, and ExpectedHere picks the headless or real-player lines for
// comparison.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    if (!lf::testing::RunsHere(c.player)) continue;
    SCOPED_TRACE(c.what);
    RecordFile record(c.record);
    ConsoleRun run =
        RunConsole(c.input, {.options = record.Option() + (c.parameters.empty() ? "" : " -- " + c.parameters)});
    // Every run must end with exit code 0, even when the movie's window stays open or an error is
    // reported.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, lf::testing::ExpectedHere(c.expected, c.player));
  }
}

// Why the real window differs.
constexpr const char* kQueuedClose =
    "the real window closes once the command or input that asks it to has returned, not inside it";

TEST(WindowLifecycle, CloseRulesAndTheExitCommand) {
  const std::string closeBox = R"({"close":true})";
  const std::string escape = R"({"input":{"kind":"escape"}})";
  const std::string escapeHandled = R"({"event":"input","kind":"escape","handled":true})";
  // When the window does not close, the run keeps going, and a later get still gets a value back.
  // A closed window ends it with kExit.
  RunCases({
      {"the close box closes by default", {}, {closeBox, Call("exit")}, {kClosed, kExit}},
      {"ESC: Escape closes",
       {{14, "ESC"}},
       {escape},
       {kClosed, escapeHandled, kExit},
       "",
       lf::testing::PlayerGives(kQueuedClose, {escapeHandled, kClosed, kExit})},
      {"NOKE: Escape does not close, the close box does",
       {{14, "NOKE"}},
       {escape, closeBox},
       {escapeHandled, kClosed, kExit}},
      {"AF4: neither Escape nor the close box; the exit command does",
       {{14, "AF4"}},
       {escape, closeBox, Call("exit")},
       {escapeHandled, R"({"event":"window","minimized":true})", kClosed, Done("exit"), kExit},
       "",
       lf::testing::PlayerGives(
           kQueuedClose, {escapeHandled, Done("exit"), R"({"event":"window","minimized":true})", kClosed, kExit})},
      {"an exit label keeps the window and sends the movie there; exit goes there and closes",
       {},
       {Call("setexithandler", "\"bye\""), closeBox, Call("exit")},
       {Done("setexithandler"), R"({"event":"goto","target":"/","label":"bye"})",
        R"({"event":"goto","target":"/","label":"bye"})", R"({"event":"window","minimized":true})", kClosed,
        Done("exit"), kExit},
       "",
       lf::testing::PlayerGives(kQueuedClose, {Done("setexithandler"), R"({"event":"goto","target":"/","label":"bye"})",
                                               Done("exit"), R"({"event":"goto","target":"/","label":"bye"})",
                                               R"({"event":"window","minimized":true})", kClosed, kExit})},
      {"ask with Cancel changes nothing",
       {},
       {R"({"answer":["cancel"]})", Call("exit", "\"ask\",\"Quit now?\""), R"({"get":"x"})"},
       {R"({"event":"dialog","kind":"confirm","caption":"My Flash Movie","text":"Quit now?","buttons":["ok","cancel"]})",
        Done("exit"), R"({"event":"value","name":"x","value":null})"}},
      {"ask with OK closes",
       {},
       {R"({"answer":["ok"]})", Call("exit", "\"ask\",\"Quit now?\"")},
       {R"({"event":"dialog","kind":"confirm","caption":"My Flash Movie","text":"Quit now?","buttons":["ok","cancel"]})",
        R"({"event":"window","minimized":true})", kClosed, Done("exit"), kExit},
       "",
       lf::testing::PlayerGives(
           kQueuedClose,
           {R"({"event":"dialog","kind":"confirm","caption":"My Flash Movie","text":"Quit now?","buttons":["ok","cancel"]})",
            Done("exit"), R"({"event":"window","minimized":true})", kClosed, kExit})},
      {"ask is exact: ASK closes at once",
       {},
       {Call("exit", "\"ASK\",\"Quit now?\"")},
       {R"({"event":"window","minimized":true})", kClosed, Done("exit"), kExit},
       "",
       lf::testing::PlayerGives(kQueuedClose,
                                {Done("exit"), R"({"event":"window","minimized":true})", kClosed, kExit})},
      {"one argument is the message too: a missing variable names parameter 2 even with mode now",
       {},
       {R"({"set":{"mode":"now"}})", Call("exit", "mode,msg"), R"({"get":"mode"})"},
       {Error("exit", "mode,msg",
              "Variable `msg` (parameter number: 2) does not exist in the movie, or is null and is required."),
        Done("exit"), R"({"event":"value","name":"mode","value":"now"})"}},
  });
}

TEST(WindowLifecycle, FadesAtFirstActivationAndAtClose) {
  // Builds one opacity event per value, in the order given.
  auto opacities = [](std::initializer_list<int> values) {
    std::vector<std::string> out;
    for (int v : values) out.push_back(R"({"event":"window","opacity":)" + std::to_string(v) + "}");
    return out;
  };
  // a is taken by value, so join returns a new list and leaves its arguments unchanged.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string activate = R"({"activate":true})";
  // A fade starts at 1 and adds the step until the target would be passed, then ends on the
  // target. With step 10 and target 125 that is 1, 11 … 121, 125, and activating again does not
  // repeat it. Fade-out subtracts the step from the target while the result stays above 0: 125,
  // 85, 45, 5.
  RunCases({
      {"fade in from 1 by 10 to 125, once",
       {{15, "TR1"}, {16, "125"}, {17, "FI1"}, {18, "10"}},
       {activate},
       opacities({1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111, 121, 125})},
      {"a step of 0 jumps to the target", {{15, "TR1"}, {16, "200"}, {17, "FI1"}, {18, "0"}}, {}, opacities({1, 200})},
      {"a target above 255 is opaque",
       {{15, "TR1"}, {16, "300"}, {17, "FI1"}, {18, "100"}},
       {},
       opacities({1, 101, 201, 255})},
      {"target 1: no fade, the opacity is the target", {{15, "TR1"}, {16, "1"}, {17, "FI1"}}, {}, opacities({1})},
      {"translucency off: fades never run",
       {{15, "TR0"}, {16, "125"}, {17, "FI1"}, {19, "FO1"}},
       {Call("exit")},
       {R"({"event":"window","minimized":true})", kClosed, Done("exit"), kExit},
       "",
       lf::testing::PlayerGives(kQueuedClose,
                                {Done("exit"), R"({"event":"window","minimized":true})", kClosed, kExit})},
      {"fade out from the target by 40",
       {{15, "TR1"}, {16, "125"}, {19, "FO1"}, {20, "40"}},
       {Call("exit")},
       join(join(opacities({125}), {R"({"event":"window","minimized":true})"}),
            join(opacities({85, 45, 5}), {kClosed, Done("exit"), kExit})),
       "",
       lf::testing::PlayerGives(kQueuedClose,
                                join(join(opacities({125}), {Done("exit"), R"({"event":"window","minimized":true})"}),
                                     join(opacities({85, 45, 5}), {kClosed, kExit})))},
  });
}

TEST(WindowLifecycle, ActivationPlacesTheWindow) {
  // The headless work area is 1024 by 738. With MIN, the model reports left -2808 at once, -5808
  // on an activation before the 150 ms wait, and -2808 again on the first activation after it; the
  // last activation adds nothing.
  RunCases({
      {"MAX maximises to the work area at the first activation",
       {{4, "MAX"}},
       {R"({"window":true})"},
       {R"({"event":"window","left":0,"top":0,"width":1024,"height":738,"maximized":true})",
        R"({"event":"window","left":0,"top":0,"width":1024,"height":738,"visible":true,"minimized":false,)"
        R"("maximized":true,"closed":false,"caption":"My Flash Movie","opacity":255,"topmost":false,)"
        R"("statusbars":[],"menubar":[],"contextmenu":{"enabled":false,"items":[]},)"
        R"("tray":{"items":["Exit My Flash Movie"],"shown":false,"tip":""},"captionbar":true,)"
        R"("colorkey":{"color":0,"on":false},"shape":null,"ownsize":false,"alerts":0,"minimizetotray":false,)"
        R"("balloon":{"icon":"none","ms":0,"text":"","title":""},"views":[]})"},
       "",
       lf::testing::HeadlessOnly(
           "the window manager gives the maximised window its geometry after the activation: that change comes later")},
      {"CUS size and place: 500 wide, 300 high, at 20,10",
       {{4, "CUS"}, {5, "300"}, {6, "500"}, {7, "CUS"}, {8, "10"}, {9, "20"}},
       {},
       {R"({"event":"window","left":20,"top":10})"},
       "",
       lf::testing::HeadlessOnly(
           "the projector places the window before it shows it; whether the window manager has framed it when it is "
           "first activated is a race, so the activation reports a move to where it already is, or nothing")},
      {"start hidden: off the screen, with the movie playing, until the user activates the window",
       {{4, "MIN"}},
       {Call("getposition", "l,t"), R"({"activate":true})", R"({"wait":{"ms":150}})", R"({"activate":true})",
        R"({"activate":true})"},
       {R"({"event":"window","left":-2808})", Set("l", "-2808"), Set("t", "159"), Done("getposition"),
        R"({"event":"window","left":-5808})", R"({"event":"waited","name":null,"timedout":true})",
        R"({"event":"window","left":-2808})"},
       "",
       lf::testing::PlayerGives(
           "the real movie starts after the 100 ms in which activations keep the window hidden, so the first "
           "activation brings it back; centring counts the window manager's frame",
           {R"({"event":"window","left":-2809})", Set("l", "-2809"), Set("t", "158"), Done("getposition"),
            R"({"event":"window","left":191})", R"({"event":"waited","name":null,"timedout":true})"})},
  });
}

// Menu commands write "&" as "@amp@". Header and item names are matched without regard to case, so
// "REPORT", "report" and "Report" all find "R&eport".
TEST(Menus, BuildFindAndClick) {
  const std::string header = R"({"call":"lumenforge.insertmenuheader","args":"\"R@amp@eport\""})";
  // In the model, the bar adds 20 px, so a 420 px window grows to 440. A header added after the
  // bar has been emptied does not grow it again.
  const std::string grown = R"({"event":"window","height":440,"menubar":[{"caption":"R&eport","items":[]}]})";
  // The real window's outer height counts the window manager's frame (441 before the bar), and the
  // toolkit's bar is 19 px high where the model's is 20.
  const std::string realGrown = R"({"event":"window","height":460,"menubar":[{"caption":"R&eport","items":[]}]})";
  // Only the first line, the growth event, differs on the real window, so each list passed in must
  // start with it.
  auto onRealWindow = [&](std::vector<std::string> lines) {
    lines[0] = realGrown;
    return lf::testing::PlayerGives("the real window has a frame and the toolkit's own bar height", lines);
  };
  // The last click fails because the header added again starts with no items; the removed "Sa&ve"
  // does not come back.
  const std::vector<std::string> built = {
      grown,
      Done("insertmenuheader"),
      R"({"event":"window","menubar":[{"caption":"R&eport","items":["Sa&ve"]}]})",
      Done("insertmenuitem"),
      R"({"event":"window","menubar":[{"caption":"R&eport","items":["Sa&ve","-"]}]})",
      Done("insertmenudivider"),
      R"({"event":"window","menubar":[]})",
      Done("removemenuheader"),
      R"({"event":"window","menubar":[{"caption":"R&eport","items":[]}]})",
      Done("insertmenuheader"),
      R"({"event":"error","text":"bad request: no menu item \"Sa&ve\" in \"menubar\""})"};
  // "A@amp@@amp@B" gives the caption "A&&B", and its click goes to label "A&B". Inserting into a
  // missing header shows an error box, but removing a missing item from an existing header only
  // reports Done.
  const std::vector<std::string> clicked = {
      grown,
      Done("insertmenuheader"),
      R"({"event":"window","menubar":[{"caption":"R&eport","items":["A&&B"]}]})",
      Done("insertmenuitem"),
      R"({"event":"goto","target":"/","label":"A&B"})",
      Error("insertmenuitem", "\"nothere\",\"x\"", Lux("The menu bar has no header 'nothere'")),
      Done("insertmenuitem"),
      Done("removemenuitem")};
  // Removing the item "ONE" takes out "One". A divider leaves a disabled context menu disabled,
  // while an item insert enables it again.
  RunCases({
      {"the first header grows the window by the bar once, also with the default border; items, dividers and the "
       "ampersand rules",
       {},
       {header, Call("insertmenuitem", "\"REPORT\",\"Sa@amp@ve\""), Call("insertmenudivider", "\"report\""),
        Call("removemenuheader", "\"Report\""), header,
        R"({"click":{"menu":"menubar","header":"R&eport","item":"Sa&ve"}})"},
       built,
       "",
       onRealWindow(built)},
      {"a click goes to the label without the first ampersand; a missing header is an error box",
       {},
       {header, Call("insertmenuitem", "\"report\",\"A@amp@@amp@B\""),
        R"({"click":{"menu":"menubar","header":"R&eport","item":"A&&B"}})", Call("insertmenuitem", "\"nothere\",\"x\""),
        Call("removemenuitem", "\"report\",\"nothere\"")},
       clicked,
       "",
       onRealWindow(clicked)},
      {"the context menu keeps its items when disabled; the next insert enables it again",
       {},
       {Call("insertcontextmenuitem", "\"One\""), Call("disablecontextmenu"), Call("insertcontextmenudivider"),
        Call("insertcontextmenuitem", "\"Two\""), Call("removecontextmenuitem", "\"ONE\"")},
       {R"({"event":"window","contextmenu":{"enabled":true,"items":["One"]}})", Done("insertcontextmenuitem"),
        R"({"event":"window","contextmenu":{"enabled":false,"items":["One"]}})", Done("disablecontextmenu"),
        R"({"event":"window","contextmenu":{"enabled":false,"items":["One","-"]}})", Done("insertcontextmenudivider"),
        R"({"event":"window","contextmenu":{"enabled":true,"items":["One","-","Two"]}})", Done("insertcontextmenuitem"),
        R"({"event":"window","contextmenu":{"enabled":true,"items":["-","Two"]}})", Done("removecontextmenuitem")}},
      {"the tray menu: an item goes to its label, the exit item closes",
       {{2, "Game"}},
       {Call("trayinsertmenuitem", "\"Save\""), R"({"click":{"menu":"tray","item":"Save"}})",
        R"({"click":{"menu":"tray","item":"Exit Game"}})"},
       {R"({"event":"window","tray":{"items":["Exit Game","Save"],"shown":false,"tip":""}})",
        Done("trayinsertmenuitem"), R"({"event":"goto","target":"/","label":"Save"})", kClosed, kExit}},
      {"the exit item can be removed",
       {{2, "Game"}},
       {Call("trayremovemenuitem", "\"exit game\"")},
       {R"({"event":"window","tray":{"items":[],"shown":false,"tip":""}})", Done("trayremovemenuitem")}},
  });
}

TEST(InputFilter, ButtonsDragAndScreenSaverExits) {
  // The button field is added only when one is named, as for mouse moves.
  auto input = [](const std::string& kind, int x, int y, const std::string& button = "") {
    return R"({"input":{"kind":")" + kind + R"(","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
           (button.empty() ? "" : R"(,"button":")" + button + "\"") + "}}";
  };
  auto handled = [](const std::string& kind, bool yes) {
    return R"({"event":"input","kind":")" + kind + R"(","handled":)" + (yes ? "true" : "false") + "}";
  };
  // The drag moves the window by the mouse's offset. From 200,200 to 250,220 is +50,+20, taking a
  // window at 192,159 to 242,179. After the release, moves pass through again. In the screen-saver
  // case, 512,384 is where the mouse already is, and 513 ends the run before the get is answered.
  RunCases({
      {"RC3 swallows the right button; the movie's menu shows only when enabled",
       {{13, "RC3"}},
       {input("down", 300, 300, "right"), input("down", 300, 300, "left")},
       {handled("down", true), handled("down", false)}},
      {"RC2 lets the right button through",
       {{13, "RC2"}},
       {input("down", 300, 300, "right")},
       {handled("down", false)}},
      {"LC1 drags the window with the left button until it is released",
       {{13, "RC2"}, {12, "LC1"}},
       {input("down", 200, 200, "left"), input("move", 250, 220), input("up", 250, 220, "left"),
        input("move", 300, 300)},
       {handled("down", true), R"({"event":"window","left":242,"top":179})", handled("move", true), handled("up", true),
        handled("move", false)},
       "",
       lf::testing::HeadlessOnly(lf::testing::kWindowManager)},
      {"screen saver run: a move to where the mouse already is does not end it, a real move does",
       {},
       {Call("mousemoveexits"), input("move", 512, 384), input("move", 513, 384), R"({"get":"x"})"},
       {Done("mousemoveexits"), handled("move", false), handled("move", true), kExit},
       "/s",
       lf::testing::HeadlessOnly(
           "the real mouse is where the last console left it, not at the centre of the virtual screen")},
      {"keys end a screen saver run only when asked and only with /S",
       {},
       {Call("keypressexits"), R"({"input":{"kind":"char"}})", R"({"get":"x"})"},
       {Done("keypressexits"), handled("char", false), R"({"event":"value","name":"x","value":null})"},
       "/saver"},
  });
}

// The drop is always reported handled, whether or not the movie accepts files.
TEST(InputFilter, DroppedFilesReachTheMovieOnlyWhileAccepted) {
  // A 300-character name checks that long paths reach the variables whole.
  const std::string longPath = "/data/" + std::string(300, 'x') + ".txt";
  const std::string drop = R"({"input":{"kind":"drop","paths":["/a/one.txt","/b/two.swf",")" + longPath + R"("]}})";
  const std::string dropped = R"({"event":"input","kind":"drop","handled":true})";
  // The single variable is set once per file, in drop order. The multiple variable gets the whole
  // list, with "|" before each path.
  RunCases({
      {"not accepted before setdnd", {}, {drop}, {dropped}},
      {"each file goes to the single variable, the list to the multiple one; paths are whole",
       {},
       {Call("setdnd", "one"), Call("setdnd_multiple", "\"many\""), drop},
       {Done("setdnd"), Done("setdnd_multiple"), Set("one", "/a/one.txt"), Set("one", "/b/two.swf"),
        Set("one", longPath), Set("many", "|/a/one.txt|/b/two.swf|" + longPath), dropped}},
      {"only the single variable when no multiple one is named",
       {},
       {Call("setdnd", "one"), R"({"input":{"kind":"drop","paths":["/x"]}})"},
       {Done("setdnd"), Set("one", "/x"), dropped}},
      {"stopdnd stops the delivery",
       {},
       {Call("setdnd", "one"), Call("stopdnd"), drop},
       {Done("setdnd"), Done("stopdnd"), dropped}},
  });
}

}  // namespace
