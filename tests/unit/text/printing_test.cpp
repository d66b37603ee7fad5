// Printing: lines and pages worked out without a printer, the dialog's Cancel, and the console's
// answer (it has no display). The Qt printer itself is tested on a PDF in tests/qt.
#include <gtest/gtest.h>

#include "sandbox.h"
#include "system/text/printing.h"

namespace lf::system::text {
namespace {

TEST(Printing, SplitsAtEveryKindOfLineEnd) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},  // LF then CR is two line ends
      {"\r\n\r\n", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(Printing, LinesGoDownThePageAndOnToTheNext) {
  const auto height = [](const std::string&) { return 10; };
  const auto pages = LayOutPages({"1", "2", "3", "4", "5"}, height, 35);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), 2u);
  EXPECT_EQ(pages[0][0].top, 10);
  EXPECT_EQ(pages[0][1].top, 20);
  EXPECT_EQ(pages[1][0].text, "3");
  EXPECT_EQ(pages[1][0].top, 10);
  EXPECT_EQ(pages[2].back().text, "5");
  // A line taller than the rest of an empty page still goes on it: no blank page.
  EXPECT_EQ(LayOutPages(
                {"big"}, [](const std::string&) { return 100; }, 35)
                .size(),
            1u);
  EXPECT_EQ(LayOutPages({}, height, 35).size(), 1u);
}

class FakePrinter : public Printer {
 public:
  explicit FakePrinter(bool ok) : ok_(ok) {}
  bool Choose() override {
    ++dialogs;
    return ok_;
  }
  void Print(const std::vector<std::string>& lines) override { printed.push_back(lines); }
  int dialogs = 0;
  std::vector<std::vector<std::string>> printed;

 private:
  bool ok_;
};

TEST(Printing, CancelInTheDialogPrintsNothing) {
  FakePrinter cancelled(false), confirmed(true), direct(false);
  PrintText(cancelled, "a\nb", true);
  PrintText(confirmed, "a\nb", true);
  PrintText(direct, "a\nb", false);
  EXPECT_EQ(cancelled.dialogs, 1);
  EXPECT_TRUE(cancelled.printed.empty());
  EXPECT_EQ(confirmed.printed, (std::vector<std::vector<std::string>>{{"a", "b"}}));
  EXPECT_EQ(direct.dialogs, 0);
  EXPECT_EQ(direct.printed.size(), 1u);
}

TEST(Printing, TheConsoleHasNoPrinter) {
  lf::testing::Sandbox box;
  box.RunCases(
      {{"needs a display",
        {lf::testing::Call("printvar", R"("hello","true")")},
        {R"({"event":"error","text":"lumenforge.printvar needs a window and a display; there is none here"})",
         lf::testing::Done("printvar")},
        lf::testing::PlayerGives(
            "the projector has a display: its print dialog opens, and is closed as nobody answers it",
            {R"({"event":"error","text":"player mode: closed the dialog \"Print\", which takes no console answer"})",
             lf::testing::Done("printvar")})}});
}

}  // namespace
}  // namespace lf::system::text
