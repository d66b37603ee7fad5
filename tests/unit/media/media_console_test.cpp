// The three media families through the console: placement in the window model's list of views,
// each family's semantics as its model player records them, units, and the installed checks.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"
#include "console_views.h"

namespace {

using lf::testing::Done;
using lf::testing::Set;

// Single quotes in `args` stand for double quotes (literal arguments).
std::string Call(const std::string& word, const std::string& args = "") {
  // Only the quote characters in args change, so Call("mpinstalled", "m") passes m as a variable
  // name, while '7' becomes the literal "7".
  return lf::testing::Call(word, lf::testing::DoubleQuotes(args));
}
// Applies the same quote conversion as Call, so args must match the failing Call's args exactly.
// In every expected list here, the error line is followed by that command's own Done line.
std::string Error(const std::string& word, const std::string& args, const std::string& text) {
  return lf::testing::Error(word, lf::testing::DoubleQuotes(args), text);
}

// One view as "owner kind left,top widthxheight", then "hidden", "removed" and its details.
std::string ViewSummary(const QJsonObject& v) {
  // Parts are joined in a fixed order: owner, kind, box, the two flags, then details. "hidden"
  // appears only when visible is false and "removed" only when removed is true, giving for example
  // "rm panel 0,0 320x40 hidden removed".
  return v["owner"].toString().toStdString() + " " + v["kind"].toString().toStdString() + " " +
         lf::testing::ViewBox(v) + (v["visible"].toBool() ? "" : " hidden") +
         (v["removed"].toBool() ? " removed" : "") + lf::testing::ViewDetails(v);
}

using MediaRun = lf::testing::ViewsRun;

// Each view the run reports is rendered through ViewSummary, so a Case writes its expected views
// in that format.
MediaRun RunMedia(const std::vector<std::string>& input) { return lf::testing::RunViews(input, ViewSummary); }

// One scripted run. what labels failures, input is fed in order, lines and views are the whole
// expected output, and player marks which players the case depends on (none by default).
struct Case {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::string> lines;
  std::vector<std::string> views;
  lf::testing::PlayerDifference player = {};
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A case that does not apply to the players here is skipped, not failed, so its expectations
    // go unchecked on such a setup.
    if (!lf::testing::RunsHere(c.player)) continue;
    SCOPED_TRACE(c.what);
    MediaRun run = RunMedia(c.input);
    std::vector<std::string> expected = c.lines;
    EXPECT_EQ(run.lines, expected);
    // The expected views pass through ViewsHere before the comparison, while the lines are
    // compared as written.
    EXPECT_EQ(run.views, lf::testing::ViewsHere(c.views));
  }
}

// On 800x600, 50% is 400x300, and centring gives (800-400)/2=200 and (600-300)/2=150. On 555x374
// with r,b,25,10, the size 138.75x37.4 rounds to 139x37, and the box sits flush with the far edges
// at 555-139=416 and 374-37=337. Centred at 80%, 444x299 leaves 111 and 75 pixels free; the halves
// 55.5 and 37.5 round to the even 56 and 38.
TEST(MediaPlacement, PixelsAndPercentOfTheMovieArea) {
  // Without a size call the movie area is 640x420, so L,T,50,50 gives 320x210 and a new player at
  // 10% is 64x42. A failing argument stops the command where it is: the width set before a bad
  // height stays, a bad percentage sets nothing, and a load with a bad left still makes its
  // player, though with no source or state.
  RunCases({
      {"mpload_per c,c,50,50 on an 800x600 movie area",
       {Call("size", "'800','600'"), Call("mpload_per", "'c','c','50','50','/tmp/a.mpg'")},
       {Done("size"), Done("mpload_per")},
       {"mp video 200,150 400x300 controller=false source=/tmp/a.mpg state=playing"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"mpsize_per r,b,25,10 on 555x374: 138.75 and 37.4 rounded",
       {Call("size", "'555','374'"), Call("mpload", "'1','2','3','4','/tmp/a.mpg'"),
        Call("mpsize_per", "'r','b','25','10'")},
       {Done("size"), Done("mpload"), Done("mpsize_per")},
       {"mp video 416,337 139x37 controller=false source=/tmp/a.mpg state=playing"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"qtload_per c,c,80,80 on 555x374: 55.5 and 37.5 go to the even neighbour",
       {Call("size", "'555','374'"), Call("qtload_per", "'c','c','80','80','/tmp/a.mov'")},
       {Done("size"), Done("qtload_per")},
       {"qt video 56,38 444x299 source=/tmp/a.mov state=stopped"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"50% of 555x373 is 278x186",
       {Call("size", "'555','373'"), Call("rmload_per", "'l','t','50','50','/tmp/a.rm'")},
       {Done("size"), Done("rmload_per")},
       {"rm panel 0,0 320x40", "rm video 0,0 278x186 keepaspect=true source=/tmp/a.rm state=playing"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"words in capitals leave Left and Top as they were",
       {Call("qtload", "'10','20','100','100','/tmp/a.mov'"), Call("qtsize_per", "'L','T','50','50'")},
       {Done("qtload"), Done("qtsize_per")},
       {"qt video 10,20 320x210 source=/tmp/a.mov state=stopped"}},
      {"a new player placed by unknown words keeps 0,0",
       {Call("mpload_per", "'x','y','10','10','/tmp/a.mpg'")},
       {Done("mpload_per")},
       {"mp video 0,0 64x42 controller=false source=/tmp/a.mpg state=playing"}},
      {"a rejected height leaves what came before it set",
       {Call("qtload", "'10','20','100','100','/tmp/a.mov'"), Call("qtsize", "'1','2','3','x'")},
       {Done("qtload"),
        Error("qtsize", "'1','2','3','x'", "LUX has encountered the following error: 'x' is not a valid integer value"),
        Done("qtsize")},
       {"qt video 1,2 3x100 source=/tmp/a.mov state=stopped"}},
      {"a rejected percentage sets nothing",
       {Call("qtload", "'10','20','100','100','/tmp/a.mov'"), Call("qtsize_per", "'l','t','5O','10'")},
       {Done("qtload"),
        Error("qtsize_per", "'l','t','5O','10'",
              "LUX has encountered the following error: '5O' is not a valid integer value"),
        Done("qtsize_per")},
       {"qt video 10,20 100x100 source=/tmp/a.mov state=stopped"}},
      {"a load whose geometry fails has made its player, which later commands reach",
       {Call("mpload", "'a','0','1','1','/tmp/a.mpg'"), Call("mpsize", "'5','6','7','8'")},
       {Error("mpload", "'a','0','1','1','/tmp/a.mpg'",
              "LUX has encountered the following error: 'a' is not a valid integer value"),
        Done("mpload"), Done("mpsize")},
       {"mp video 5,6 7x8 controller=false"}},
  });
}

TEST(MediaFamilies, EachKeepsItsOwnSemantics) {
  LF_HEADLESS_ONLY(
      "the real players open the files, which the test does not provide: positions and states are the headless "
      "model's");
  // Stop rewinds mp and rm to 0 but keeps qt at 600. Positions convert leniently: '12abc' gives 12
  // and '2.9' gives 2. Mute changes only on exactly 'true'. Close marks views removed yet keeps
  // them reachable. With two mp players the commands reach the newer one, so mpclose removes b.mpg
  // while a.mpg plays on. An unquoted argument is a variable, and a missing one fails the load
  // before any view exists.
  RunCases({
      {"rmload hides the panel, places the picture and plays",
       {Call("rmload", "'5','6','100','80','/tmp/a.rm'"), Call("rmsize", "'7','8','9','10'")},
       {Done("rmload"), Done("rmsize")},
       {"rm panel 0,0 320x40 hidden", "rm video 7,8 9x10 keepaspect=true source=/tmp/a.rm state=playing"}},
      {"stop: mp and rm go back to the start, qt holds its place",
       {Call("mpload", "'0','0','1','1','/tmp/a.mpg'"), Call("mpsetposition", "'7'"), Call("mpstop"),
        Call("mpgetposition", "m"), Call("qtload", "'0','0','1','1','/tmp/a.mov'"), Call("qtsetposition", "'600'"),
        Call("qtstop"), Call("qtgetposition", "q"), Call("rmload", "'0','0','1','1','/tmp/a.rm'"),
        Call("rmsetposition", "'900'"), Call("rmstop"), Call("rmgetposition", "r")},
       {Done("mpload"), Done("mpsetposition"), Done("mpstop"), Set("m", "0"), Done("mpgetposition"), Done("qtload"),
        Done("qtsetposition"), Done("qtstop"), Set("q", "600"), Done("qtgetposition"), Done("rmload"),
        Done("rmsetposition"), Done("rmstop"), Set("r", "0"), Done("rmgetposition")},
       {"mp video 0,0 1x1 controller=false source=/tmp/a.mpg state=stopped",
        "qt video 0,0 1x1 source=/tmp/a.mov state=stopped", "rm panel 0,0 320x40 hidden",
        "rm video 0,0 1x1 keepaspect=true source=/tmp/a.rm state=stopped"}},
      {"positions in each family's unit, set by lenient conversion",
       {Call("mpload", "'0','0','1','1','/tmp/a.mpg'"), Call("mpsetposition", "'12abc'"), Call("mpgetposition", "m"),
        Call("qtload", "'0','0','1','1','/tmp/a.mov'"), Call("qtsetposition", "'1'"), Call("qtgetposition", "q"),
        Call("rmload", "'0','0','1','1','/tmp/a.rm'"), Call("rmsetposition", "'2.9'"), Call("rmgetposition", "r"),
        Call("mpduration", "d")},
       {Done("mpload"), Done("mpsetposition"), Set("m", "12"), Done("mpgetposition"), Done("qtload"),
        Done("qtsetposition"), Set("q", "1"), Done("qtgetposition"), Done("rmload"), Done("rmsetposition"),
        Set("r", "2"), Done("rmgetposition"), Set("d", "0"), Done("mpduration")},
       {"mp video 0,0 1x1 controller=false source=/tmp/a.mpg state=playing",
        "qt video 0,0 1x1 source=/tmp/a.mov state=stopped", "rm panel 0,0 320x40 hidden",
        "rm video 0,0 1x1 keepaspect=true source=/tmp/a.rm state=playing"}},
      {"mute takes exactly true or false",
       {Call("qtload", "'0','0','1','1','/tmp/a.mov'"), Call("qtmute", "'yes'"), Call("qtmute", "'TRUE'"),
        Call("qtmute", "'true'"), Call("qtmute", "'yes'")},
       {Done("qtload"), Done("qtmute"), Done("qtmute"), Done("qtmute"), Done("qtmute")},
       {"qt video 0,0 1x1 muted=true source=/tmp/a.mov state=stopped"}},
      {"the family switches reach their player",
       {Call("mpload", "'0','0','1','1','/tmp/a.mpg'"), Call("mpfullscreen"), Call("mpnomenu"), Call("mpfastreverse"),
        Call("qtload", "'0','0','1','1','/tmp/a.mov'"), Call("qthidecontrol"), Call("qtplay"),
        Call("rmload", "'0','0','1','1','/tmp/a.rm'"), Call("rmpause"), Call("rmfullscreen")},
       {Done("mpload"), Done("mpfullscreen"), Done("mpnomenu"), Done("mpfastreverse"), Done("qtload"),
        Done("qthidecontrol"), Done("qtplay"), Done("rmload"), Done("rmpause"), Done("rmfullscreen")},
       {"mp video 0,0 1x1 contextmenu=false controller=false fullscreen=true source=/tmp/a.mpg state=reversing",
        "qt video 0,0 1x1 controller=false source=/tmp/a.mov state=playing", "rm panel 0,0 320x40 hidden",
        "rm video 0,0 1x1 fullscreen=true keepaspect=true source=/tmp/a.rm state=paused"}},
      {"close stops and removes, and the family still reaches the removed player",
       {Call("rmload", "'0','0','1','1','/tmp/a.rm'"), Call("rmclose"), Call("rmsize", "'3','4','5','6'"),
        Call("rmplay")},
       {Done("rmload"), Done("rmclose"), Done("rmsize"), Done("rmplay")},
       {"rm panel 0,0 320x40 hidden removed",
        "rm video 3,4 5x6 removed keepaspect=true source=/tmp/a.rm state=playing"}},
      {"a second load leaves the first playing where it was",
       {Call("mpload", "'0','0','10','10','/tmp/a.mpg'"), Call("mpload", "'20','0','10','10','/tmp/b.mpg'"),
        Call("mpclose")},
       {Done("mpload"), Done("mpload"), Done("mpclose")},
       {"mp video 0,0 10x10 controller=false source=/tmp/a.mpg state=playing",
        "mp video 20,0 10x10 removed controller=false source=/tmp/b.mpg state=stopped"}},
      {"before any load the commands do nothing",
       {Call("rmclose"), Call("mpplay"), Call("qtgetposition", "q"), Call("mpduration", "d"),
        Call("rmsize_per", "'c','c','x','y'"), Call("qtmute", "'true'")},
       {Done("rmclose"), Done("mpplay"), Done("qtgetposition"), Done("mpduration"), Done("rmsize_per"), Done("qtmute")},
       {}},
      {"addresses pass unchanged, movie paths are translated",
       {Call("qtload", "'0','0','1','1','http://127.0.0.1:9/a.mov'"),
        Call("mpload", "'0','0','1','1','Z:\\tmp\\a.mpg'")},
       {Done("qtload"), Done("mpload")},
       {"qt video 0,0 1x1 source=http://127.0.0.1:9/a.mov state=stopped",
        "mp video 0,0 1x1 controller=false source=/tmp/a.mpg state=playing"}},
      {"a missing variable fails the load before anything is made",
       {Call("mpload", "'0','0','1','1',file")},
       {Error("mpload", "'0','0','1','1',file",
              "Variable `file` (parameter number: 5) does not exist in the movie, or is null and is required."),
        Done("mpload")},
       {}},
  });
}

// The installed checks set their variable and report Done even when the backend cannot load; only
// the load then fails.
TEST(MediaInstalled, AnswersFromTheBackendWithoutRaising) {
  // The same four commands run twice, first with the default backend and then with an unloadable
  // one, so the two results differ only by the environment.
  const std::vector<std::string> input = {Call("mpinstalled", "m"), Call("qtinstalled", "q"), Call("rminstalled", "r"),
                                          Call("qtload", "'0','0','1','1','/tmp/a.mov'")};
  MediaRun run = RunMedia(input);
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{Set("m", "true"), Done("mpinstalled"), Set("q", "true"), Done("qtinstalled"),
                                      Set("r", "true"), Done("rminstalled"), Done("qtload")}));

  // A backend that cannot be loaded: false, no box, and a load fails in the error guard.
  ::setenv("QT_MEDIA_BACKEND", "nosuchbackend", 1);
  // The variable is removed right after this run, so it does not reach later tests in the same
  // process.
  run = RunMedia(input);
  ::unsetenv("QT_MEDIA_BACKEND");
  // With no backend each check answers false, and qtload reports its error followed by its Done
  // line.
  EXPECT_EQ(run.lines, (std::vector<std::string>{Set("m", "false"), Done("mpinstalled"), Set("q", "false"),
                                                 Done("qtinstalled"), Set("r", "false"), Done("rminstalled"),
                                                 Error("qtload", "'0','0','1','1','/tmp/a.mov'",
                                                       "LUX has encountered the following error: Class not registered"),
                                                 Done("qtload")}));
  // The failed load leaves no view, unlike a load whose geometry fails, which keeps its player.
  EXPECT_TRUE(run.views.empty());
}

}  // namespace
