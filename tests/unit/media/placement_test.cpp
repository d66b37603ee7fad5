// Placement of child views over the movie, and the headless window's list of them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "services/headless_window.h"
#include "services/placement.h"

namespace {

using lf::services::PercentPlacement;
using lf::services::Rect;
using lf::services::RoundHalfEven;
using lf::services::Size;

// Exact halves go to the even neighbour on both sides of zero, so -1.5 gives -2 and -0.5 gives 0.
// Other values round to the nearest integer, and values beyond int saturate to INT_MAX or INT_MIN.
TEST(Placement, RoundsHalvesToEven) {
  const struct {
    double x;
    int rounded;
  } cases[] = {{0.5, 0},   {1.5, 2},  {2.5, 2},   {277.5, 278},    {186.5, 186},    {138.75, 139},
               {37.4, 37}, {-0.5, 0}, {-1.5, -2}, {1e12, INT_MAX}, {-1e12, INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.rounded) << c.x;
}

// start supplies the left and top that are kept when a word is not one of the lower-case l, c, r
// or t, c, b. Its width and height never show in the results, which come from the area and the
// percentages alone.
TEST(Placement, PercentOfTheMovieArea) {
  const Rect start{7, 9, 121, 121};
  const struct {
    const char* what;
    Size area;
    const char *horizontal, *vertical;
    int widthPercent, heightPercent;
    Rect placed;
  } cases[] = {
      {"centred half", {800, 600}, "c", "c", 50, 50, {200, 150, 400, 300}},
      {"right bottom, 138.75 and 37.4 rounded", {555, 374}, "r", "b", 25, 10, {416, 337, 139, 37}},
      {"centred 80%: 55.5 and 37.5 go to the even neighbour", {555, 374}, "c", "c", 80, 80, {56, 38, 444, 299}},
      {"277.5 gives 278, 186.5 gives 186", {555, 373}, "l", "t", 50, 50, {0, 0, 278, 186}},
      {"capital words keep Left and Top", {800, 600}, "L", "T", 10, 10, {7, 9, 80, 60}},
      {"unknown words keep them too", {800, 600}, "left", "", 100, 100, {7, 9, 800, 600}},
      {"only the horizontal word known", {800, 600}, "r", "x", 25, 25, {600, 9, 200, 150}},
      {"over 100% hangs off the left", {400, 300}, "r", "b", 150, 200, {-200, -300, 600, 600}},
      {"negative percentages", {400, 300}, "c", "c", -50, 0, {300, 150, -200, 0}},
      {"an empty movie area", {0, 0}, "c", "c", 50, 50, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Over 100% on 400x300 with r,b, the width of 600 puts left at 400-600=-200. A width of -50%
    // is -200, so centring gives (400+200)/2=300, while height 0 centres at 150.
    const Rect r = PercentPlacement(start, c.area, c.horizontal, c.vertical, c.widthPercent, c.heightPercent);
    EXPECT_EQ(r, c.placed) << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
}

// Six reports arrive, one each for the two creations, the first bound change, the removal, the
// hiding and the detail; every report names only "views".
TEST(HeadlessViews, ListsViewsAndReportsChanges) {
  lf::services::HeadlessWindow window;
  std::vector<std::vector<std::string>> reports;
  window.SetObserver([&](const std::vector<std::string>& changed) { reports.push_back(changed); });

  EXPECT_EQ(window.MovieArea(), (Size{640, 420}));
  const auto first = window.CreateView("video", "mp", {0, 0, 320, 240});
  const auto second = window.CreateView("web", "browser", {1, 2, 3, 4});
  EXPECT_NE(first, second);
  // The negative width is stored as 0, which Bounds confirms, so the next call with width 0
  // changes nothing.
  window.SetBounds(first, {10, 20, -5, 30});
  EXPECT_EQ(window.Bounds(first), (Rect{10, 20, 0, 30}));
  window.SetBounds(first, {10, 20, 0, 30});  // no change, no report
  window.Remove(first);
  window.SetVisible(first, false);
  window.SetBounds(99, {1, 1, 1, 1});  // an id never given out changes nothing
  window.Describe(second, "source", "http://127.0.0.1/");
  EXPECT_EQ(reports, std::vector<std::vector<std::string>>(6, {"views"}));

  // A removed view stays in the list with removed set, and hiding it afterwards is still recorded.
  const auto& views = window.State().views;
  ASSERT_EQ(views.size(), 2u);
  EXPECT_TRUE(views[0].removed);
  EXPECT_FALSE(views[0].visible);
  EXPECT_EQ(views[1].owner, "browser");
  EXPECT_TRUE(views[1].visible);
  EXPECT_EQ(views[1].details.at("source"), "http://127.0.0.1/");

  // The menu bar takes its height from the movie area.
  window.SetMenus({{{"File", {"Open"}}}, {}, false, {}, false, false});
  // The movie area keeps 640x420 while the window's height becomes 440, so the menu bar adds 20
  // pixels.
  EXPECT_EQ(window.MovieArea(), (Size{640, 420}));
  EXPECT_EQ(window.State().geometry.height, 440);
}

}  // namespace
