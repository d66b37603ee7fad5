// The browser commands through the console: placement in the window model's list of views,
// navigation as the model browser records it, results, favourites in the emulated registry's
// folder, and errors.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_views.h"
#include "sandbox.h"

namespace {

using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Lux;
using lf::testing::Set;

// One view as "kind left,top widthxheight", then "removed" and its details.
std::string ViewSummary(const QJsonObject& v) {
  // " removed" is added only when that flag is set, so a live view reads as its kind, its box and
  // then its details.
  return v["kind"].toString().toStdString() + " " + lf::testing::ViewBox(v) +
         (v["removed"].toBool() ? " removed" : "") + lf::testing::ViewDetails(v);
}

// One scripted console run: the commands sent, the lines expected once the change events are split
// off, the views as left by the last change, and the player differences the case depends on.
struct Case {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::string> lines;  // everything but the window's change events
  std::vector<std::string> views;  // as the last change left them
  // Cases that leave this default-constructed are run or skipped according to what RunsHere
  // decides for the default value.
  lf::testing::PlayerDifference player = {};
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Skipped cases are left out before the trace and the sandbox are set up.
    if (!lf::testing::RunsHere(c.player)) continue;
    SCOPED_TRACE(c.what);
    // Each case gets its own Sandbox, made before the run and destroyed at the end of the
    // iteration.
    lf::testing::Sandbox box;
    const lf::testing::ViewsRun split = lf::testing::RunViews(c.input, ViewSummary);
    EXPECT_EQ(split.lines, c.lines);
    EXPECT_EQ(split.views, lf::testing::ViewsHere(c.views));
  }
}

// The StrictToInt rejection text for a number argument, wrapped by Lux as the console reports it.
std::string Conversion(const std::string& text) { return Lux("'" + text + "' is not a valid integer value"); }

// Worked example from the first case: 80% of 555 is 444 and of 374 is 299.2, which becomes 299.
// Centring leaves (555-444)/2 = 55.5 and (374-299)/2 = 37.5, and both round to the even neighbours
// 56 and 38.
TEST(BrowserPlacement, PixelsAndPercentOfTheMovieArea) {
  // An unreadable top "x" keeps the 6 set by browsersize. A rejected argument still reports Done
  // after the error. When the width fails, the height is applied but the width stays 300. When
  // left fails first, the view keeps 300x150 at 0,0, yet browsergoto still reaches it.
  // browserclose marks the view removed, while browseraddress still answers.
  RunCases({
      {"browserload_per c,c,80,80 on 555x374: 55.5 and 37.5 go to the even neighbour",
       {Call("size", "\"555\",\"374\""), Call("browserload_per", "\"c\",\"c\",\"80\",\"80\",\"http://127.0.0.1/a\"")},
       {Done("size"), Done("browserload_per")},
       {"web 56,38 444x299 action=navigate address=http://127.0.0.1/a"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"browsersize and browsersize_per move the current browser",
       {Call("browserload", "\"1\",\"2\",\"3\",\"4\",\"about:blank\""),
        Call("browsersize", "\"5\",\"6\",\"70\",\"80\""), Call("browsersize_per", "\"r\",\"x\",\"50\",\"50\"")},
       {Done("browserload"), Done("browsersize"), Done("browsersize_per")},
       {"web 320,6 320x210 action=navigate address=about:blank"}},
      {"a rejected width leaves left, top, the page and the height done",
       {Call("browserload", "\"7\",\"8\",\"w\",\"90\",\"http://127.0.0.1/a\"")},
       {Error("browserload", "\"7\",\"8\",\"w\",\"90\",\"http://127.0.0.1/a\"", Conversion("w")), Done("browserload")},
       {"web 7,8 300x90 action=navigate address=http://127.0.0.1/a"}},
      {"a rejected left has made the browser, which later commands reach",
       {Call("browserload", "\"x\",\"8\",\"10\",\"10\",\"http://127.0.0.1/a\""),
        Call("browsergoto", "\"about:blank\"")},
       {Error("browserload", "\"x\",\"8\",\"10\",\"10\",\"http://127.0.0.1/a\"", Conversion("x")), Done("browserload"),
        Done("browsergoto")},
       {"web 0,0 300x150 action=navigate address=about:blank"}},
      {"close removes the view; the browser still answers",
       {Call("browserload", "\"0\",\"0\",\"10\",\"10\",\"http://127.0.0.1/a\""), Call("browserclose"),
        Call("browseraddress", "r")},
       {Done("browserload"), Done("browserclose"), Set("r", "http://127.0.0.1/a"), Done("browseraddress")},
       {"web 0,0 10x10 removed action=navigate address=http://127.0.0.1/a"}},
      {"a second load leaves the first where it was and takes the commands",
       {Call("browserload", "\"0\",\"0\",\"10\",\"10\",\"http://127.0.0.1/a\""),
        Call("browserload", "\"20\",\"0\",\"10\",\"10\",\"http://127.0.0.1/b\""), Call("browserclose")},
       {Done("browserload"), Done("browserload"), Done("browserclose")},
       {"web 0,0 10x10 action=navigate address=http://127.0.0.1/a",
        "web 20,0 10x10 removed action=navigate address=http://127.0.0.1/b"}},
  });
}

TEST(BrowserNavigation, HistoryResultsAndPrinting) {
  LF_HEADLESS_ONLY(
      "the real browser loads the pages, which the test does not serve: the history is the headless model's");
  // Every case starts with this same load, each in a fresh sandbox.
  const std::string load = Call("browserload", "\"0\",\"0\",\"10\",\"10\",\"http://127.0.0.1/a\"");
  // browsertitle sets t to the address. A second forward past the end stays on b. A goto after
  // back drops b, so forward stays on c. A drive path becomes a file: URL, while mailto passes
  // unchanged. Before any load, nothing is written, even by a browsersize with bad numbers. A
  // browsergoto before the load simply reports Done. The failed address leaves a view at 1,2 with
  // the 300x150 size, not 3x4.
  RunCases({
      {"back right after the first page changes nothing and shows nothing",
       {load, Call("browserback"), Call("browseraddress", "r")},
       {Done("browserload"), Done("browserback"), Set("r", "http://127.0.0.1/a"), Done("browseraddress")},
       {"web 0,0 10x10 action=navigate address=http://127.0.0.1/a"}},
      {"back and forward walk the history; a new page drops what lay ahead",
       {load, Call("browsergoto", "\"http://127.0.0.1/b\""), Call("browserback"), Call("browsertitle", "t"),
        Call("browserforward"), Call("browserforward"), Call("browseraddress", "f"), Call("browserback"),
        Call("browsergoto", "\"http://127.0.0.1/c\""), Call("browserforward"), Call("browseraddress", "c"),
        Call("browserisbusy", "busy")},
       {Done("browserload"), Done("browsergoto"), Done("browserback"), Set("t", "http://127.0.0.1/a"),
        Done("browsertitle"), Done("browserforward"), Done("browserforward"), Set("f", "http://127.0.0.1/b"),
        Done("browseraddress"), Done("browserback"), Done("browsergoto"), Done("browserforward"),
        Set("c", "http://127.0.0.1/c"), Done("browseraddress"), Set("busy", "false"), Done("browserisbusy")},
       {"web 0,0 10x10 action=navigate address=http://127.0.0.1/c"}},
      {"print takes exactly true or false",
       {load, Call("browserprint", "\"yes\""), Call("browserprint", "\"TRUE\""), Call("browserprint", "\"false\"")},
       {Done("browserload"), Done("browserprint"), Done("browserprint"), Done("browserprint")},
       {"web 0,0 10x10 action=navigate address=http://127.0.0.1/a print=direct"}},
      {"refresh, stop and a named target reach the browser",
       {load, Call("browserrefresh"), Call("browserstop"),
        Call("browsergoto_target", "\"http://127.0.0.1/b\",\"side\"")},
       {Done("browserload"), Done("browserrefresh"), Done("browserstop"), Done("browsergoto_target")},
       {"web 0,0 10x10 action=stop address=http://127.0.0.1/a target=side http://127.0.0.1/b"}},
      {"movie paths are translated, addresses are not",
       {Call("browserload", "\"0\",\"0\",\"10\",\"10\",\"Z:\\tmp\\page.htm\""), Call("browseraddress", "r"),
        Call("browsergoto", "\"mailto:someone\"")},
       {Done("browserload"), Set("r", "file:///tmp/page.htm"), Done("browseraddress"), Done("browsergoto")},
       {"web 0,0 10x10 action=navigate address=mailto:someone"}},
      {"before any load the commands do nothing and write nothing",
       {Call("browserback"), Call("browseraddress", "r"), Call("getbrowserdata", "s"), Call("browserisbusy", "b"),
        Call("browsersize", "\"x\",\"y\",\"1\",\"1\""), Call("browserclose"), Call("browserprint", "\"true\"")},
       {Done("browserback"), Done("browseraddress"), Done("getbrowserdata"), Done("browserisbusy"), Done("browsersize"),
        Done("browserclose"), Done("browserprint")},
       {}},
      {"a missing address variable fails after the browser is made",
       {Call("browsergoto", "nope"), Call("browserload", "\"1\",\"2\",\"3\",\"4\",page")},
       {Done("browsergoto"),
        Error("browserload", "\"1\",\"2\",\"3\",\"4\",page",
              "Variable `page` (parameter number: 5) does not exist in the movie, or is null and is required."),
        Done("browserload")},
       {"web 1,2 300x150"}},
  });
}

TEST(BrowserSource, ALocalPageSourceComesThroughThePrivateFile) {
  LF_HEADLESS_ONLY("the real browser loads the page in the background: a movie reads its source in a later frame");
  lf::testing::Sandbox box;
  const auto page = box.Root() / "page.htm";
  // Written in binary mode so that the CRLF stays as two bytes. The expected line shows them
  // JSON-escaped as \r\n.
  std::ofstream(page, std::ios::binary) << "<html><title>T</title>marker-7\r\n</html>";
  const auto run = lf::testing::RunConsole({Call("browserload", "\"0\",\"0\",\"10\",\"10\",\"" + page.string() + "\""),
                                            Call("getbrowserdata", "s"), R"({"get":"s"})"});
  ASSERT_FALSE(run.lines.empty());
  // The value line is searched for anywhere in the output rather than at a fixed position.
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                      R"({"event":"value","name":"s","value":"<html><title>T</title>marker-7\r\n</html>"})"),
            run.lines.end());
}

TEST(BrowserFavorites, ListAndAddInTheRegistrysFolder) {
  // The key under which savetoreg_str sets the "Favorites" value in the second scope.
  const std::string shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  // Read through the environment each time it is called, and called only inside a sandbox scope.
  auto favorites = [] { return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "lumenforge" / "Favorites"; };
  {
    SCOPED_TRACE("the default folder, missing and then holding a favourite added through the dialog");
    lf::testing::Sandbox box;
    // The queued answers serve the dialogs in order: the first add gets "cancel" and writes
    // nothing, the second gets "Today's: News". The first listing gives "" because the folder is
    // missing.
    const auto run = lf::testing::RunConsole(
        {Call("browserfavorites", "f"), R"({"answer":["cancel"]})",
         Call("browseraddfavorite", "\"http://127.0.0.1/n\",\"News\""), R"({"answer":["Today's: News"]})",
         Call("browseraddfavorite", "\"http://127.0.0.1/n\",\"News\""), Call("browserfavorites", "f")});
    const std::string dialog =
        R"({"event":"dialog","kind":"addfavorite","caption":"Add Favourite","text":"Add http://127.0.0.1/n to your favourites as:","buttons":["ok","cancel"]})";
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{Set("f", ""), Done("browserfavorites"), dialog, Done("browseraddfavorite"),
                                        dialog, Done("browseraddfavorite"),
                                        Set("f", "Today's_ News;http://127.0.0.1/n"), Done("browserfavorites")}));
    // The colon in the chosen name became an underscore in both the listing and the file name,
    // while the apostrophe was kept.
    EXPECT_TRUE(std::filesystem::exists(favorites() / "Today's_ News.url"));
  }
  {
    // After savetoreg_str points the Favorites value at this folder, listing reads from it.
    // "Mail.URL" with an upper-case extension is listed as Mail with the URL= line of the file,
    // and readme.txt is left out.
    SCOPED_TRACE("the registry value moves the folder; names keep their case, other files are left out");
    lf::testing::Sandbox box;
    const auto folder = box.Root() / "favs";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Mail.URL") << "[InternetShortcut]\r\nURL=http://127.0.0.1/m\r\n";
    std::ofstream(folder / "readme.txt") << "x";
    const auto run = lf::testing::RunConsole(
        {Call("savetoreg_str", "\"2\",\"" + shellFolders + "\",\"Favorites\",\"" + folder.string() + "\""),
         Call("browserfavorites", "f")});
    EXPECT_EQ(run.lines, (std::vector<std::string>{Done("savetoreg_str"), Set("f", "Mail;http://127.0.0.1/m"),
                                                   Done("browserfavorites")}));
  }
}

}  // namespace
