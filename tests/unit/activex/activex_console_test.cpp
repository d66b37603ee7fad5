// The embedded controls through the console: the container over the movie, the parameter slots,
// verbs, the container file and late binding to the console's test control, whose members are
// reached through the same meta-object binding as the player's widgets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console.h"
#include "console_views.h"

namespace {

namespace fs = std::filesystem;

using lf::testing::Done;
using lf::testing::Join;
using lf::testing::Lux;
using lf::testing::Set;

// Single quotes in `args` stand for double quotes (literal arguments).
std::string Call(const std::string& word, const std::string& args = "") {
  // Every local helper builds its command through this one, so the literal arguments in the cases
  // can be written with single quotes and still reach the console in the form the shared builder
  // is given after the quote swap.
  return lf::testing::Call(word, lf::testing::DoubleQuotes(args));
}
// The expected error line is built from the same swapped arguments as the command. Each error a
// case expects therefore names its command exactly as the console received it, with the text
// passed through Lux.
std::string Error(const std::string& word, const std::string& args, const std::string& text) {
  return lf::testing::Error(word, lf::testing::DoubleQuotes(args), Lux(text));
}
// A call that fails: its error and its done.
std::vector<std::string> Fails(const std::string& word, const std::string& args, const std::string& text) {
  // The expected lines show a failing command still reports its done after the error line, so the
  // two always come as a pair in this order.
  return {Error(word, args, text), Done(word)};
}

// Inserts the test control at left 10, top 20, width 100, height 50. That is why the views below
// read "control 10,20 100x50 class=TestControl". A failed insert later leaves this object as the
// one the reference reaches.
const std::string kInsertTest = Call("activexinsert", "'10','20','100','50','LumenforgeTest.Control'");
std::string Param(int slot, const std::string& type, const std::string& value) {
  // Slot, type word and value each go in as one quoted argument. The slot number is passed as
  // text, so a case can also call the command by hand with a word such as '1st'.
  return Call("activex_addmethodparam", "'" + std::to_string(slot) + "','" + type + "','" + value + "'");
}
// The property value lands in the variable r. That is why every read in the expected lines is a
// Set of r followed by the done.
std::string Get(const std::string& property) { return Call("activex_getproperty", "'" + property + "',r"); }
// `count` is how many slots the method takes, starting from slot 1. The result is stored in r, as
// with Get.
std::string CallRet(const std::string& method, int count) {
  return Call("activex_runmethod_ret", "'" + method + "','" + std::to_string(count) + "',r");
}

// One view as "kind left,top widthxheight", then "hidden" and its details.
std::string ViewSummary(const QJsonObject& v) {
  // For a hidden control with details, this gives "control 10,20 100x50 hidden class=TestControl
  // verb=0". A visible view has no "hidden" word. In player mode the details are left off.
  return v["kind"].toString().toStdString() + " " + lf::testing::ViewBox(v) + (v["visible"].toBool() ? "" : " hidden") +
         lf::testing::ViewDetails(v);
}

// One console run: the commands that go in, the lines expected out, and optionally the final
// views.
struct Case {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::string> lines;       // everything but the window's change events
  // Only cases that list views compare them. An empty list skips the check, so a case can test
  // lines alone.
  std::vector<std::string> views = {};  // as the last change left them; empty: not checked
  // Marks a case that runs in only one mode. RunCases skips it where RunsHere says it does not
  // apply.
  lf::testing::PlayerDifference player = {};
};

// The console's test control is the console's own: the projector carries no such control.
constexpr const char* kTestControlOnly = "the test control is the headless console's; no projector carries it";
// Used by cases that reach the test control in tests that also hold cases meant for both modes.
// Whole tests that need only headless runs use LF_HEADLESS_ONLY instead.
const lf::testing::PlayerDifference kNeedsTheTestControl = lf::testing::HeadlessOnly(kTestControlOnly);

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A skipped case is not counted as a failure. It simply does not run in this mode.
    if (!lf::testing::RunsHere(c.player)) continue;
    SCOPED_TRACE(c.what);
    // The console must exit with code 0 here. The window events are taken out of the lines, and
    // only the views from the last event that listed them are kept.
    const lf::testing::ViewsRun split = lf::testing::RunViews(c.input, ViewSummary);
    EXPECT_EQ(split.lines, c.lines);
    if (!c.views.empty()) {
      // The expected views go through ViewsHere too. In player mode, both sides lose their "
      // key=value" details before they are compared.
      EXPECT_EQ(split.views, lf::testing::ViewsHere(c.views));
    }
  }
}

// Each test gets a scratch folder under the system temporary folder, named by process id. SetUp
// makes the folder and TearDown removes it with everything in it.
class ActiveXFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests in one process run one after another, so they reuse this name. The folder of the last
    // test has already been removed when the next one starts.
    dir_ = fs::temp_directory_path() / ("activex_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path, so a test can put it straight into a command argument.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return PathOf(name);
  }
  // If the file is missing, the stream fails and this returns an empty string. The checks on it
  // then fail instead of throwing.
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// Slots fill the method's parameters from the last one back. With slot 1 = "b" and slot 2 = 7,
// Pair is called as Pair(7, b) and returns "7|b". Ten slots a to j joined give "jihgfedcba".
TEST(ActiveXSlots, MethodParametersComeFromTheSlotsLastFirst) {
  LF_HEADLESS_ONLY(kTestControlOnly);
  RunCases({
      {"slot 1 is the last parameter: slots b and 7 call Pair(7, b)",
       {kInsertTest, Param(1, "string", "b"), Param(2, "integer", "7"), CallRet("pair", 2)},
       {Done("activexinsert"), Done("activex_addmethodparam"), Done("activex_addmethodparam"), Set("r", "7|b"),
        Done("activex_runmethod_ret")}},
      {"the slots keep their values: a second call, then a smaller count, see the same slots",
       {kInsertTest, Param(1, "string", "b"), Param(2, "integer", "7"), CallRet("pair", 2), CallRet("pair", 2),
        CallRet("typeof", 1)},
       {Done("activexinsert"), Done("activex_addmethodparam"), Done("activex_addmethodparam"), Set("r", "7|b"),
        Done("activex_runmethod_ret"), Set("r", "7|b"), Done("activex_runmethod_ret"), Set("r", "string"),
        Done("activex_runmethod_ret")}},
      {"slots filled before the insert are there after it; slot numbers are lenient",
       {Param(1, "string", "x"), Call("activex_addmethodparam", "'1st','string','y'"), kInsertTest,
        CallRet("typeof", 1), Call("activex_addmethodparam", "'11','integer','3'"), CallRet("typeof", 1)},
       {Done("activex_addmethodparam"), Done("activex_addmethodparam"), Done("activexinsert"), Set("r", "string"),
        Done("activex_runmethod_ret"), Done("activex_addmethodparam"), Set("r", "string"),
        Done("activex_runmethod_ret")}},
      {"booleans only for exactly true or false; other words leave the slot as it was",
       {kInsertTest, Param(1, "string", "s"), Param(1, "boolean", "yes"), CallRet("typeof", 1),
        Param(1, "boolean", "TRUE"), Param(1, "Boolean", "true"), CallRet("typeof", 1), Param(1, "boolean", "true"),
        CallRet("typeof", 1), Param(1, "boolean", "false"), Call("activex_runmethod_ret", "'TypeOf','1',r"),
        Call("activex_setproperty", "'checked','boolean','true'"), Get("checked")},
       {Done("activexinsert"), Done("activex_addmethodparam"), Done("activex_addmethodparam"), Set("r", "string"),
        Done("activex_runmethod_ret"), Done("activex_addmethodparam"), Done("activex_addmethodparam"),
        Set("r", "string"), Done("activex_runmethod_ret"), Done("activex_addmethodparam"), Set("r", "boolean"),
        Done("activex_runmethod_ret"), Done("activex_addmethodparam"), Set("r", "boolean"),
        Done("activex_runmethod_ret"), Done("activex_setproperty"), Set("r", "True"), Done("activex_getproperty")}},
      {"integers by lenient conversion",
       {kInsertTest, Param(1, "integer", "x-5"), Param(2, "integer", "2.9"), CallRet("add", 2)},
       {Done("activexinsert"), Done("activex_addmethodparam"), Done("activex_addmethodparam"), Set("r", "-3"),
        Done("activex_runmethod_ret")}},
      {"all ten slots reach a method, last first",
       {kInsertTest, Param(1, "string", "a"), Param(2, "string", "b"), Param(3, "string", "c"), Param(4, "string", "d"),
        Param(5, "string", "e"), Param(6, "string", "f"), Param(7, "string", "g"), Param(8, "string", "h"),
        Param(9, "string", "i"), Param(10, "string", "j"), CallRet("join", 10)},
       Join({{Done("activexinsert")},
             std::vector<std::string>(10, Done("activex_addmethodparam")),
             {Set("r", "jihgfedcba"), Done("activex_runmethod_ret")}})},
  });
}

TEST(ActiveXLateBinding, PropertiesAndMethodsByName) {
  LF_HEADLESS_ONLY(kTestControlOnly);
  RunCases({
      {"names ignore case; values come back as text",
       {kInsertTest, Call("activex_setproperty", "'CAPTION','string','Hello'"), Get("caption"),
        Call("activex_setproperty", "'count','integer','12abc'"), Get("Count"), Get("ratio")},
       {Done("activexinsert"), Done("activex_setproperty"), Set("r", "Hello"), Done("activex_getproperty"),
        Done("activex_setproperty"), Set("r", "12"), Done("activex_getproperty"), Set("r", "0.5"),
        Done("activex_getproperty")}},
      {"type word Integer (capital I) sets an empty value",
       {kInsertTest, Call("activex_setproperty", "'caption','string','x'"),
        Call("activex_setproperty", "'caption','Integer','5'"), Get("caption"),
        Call("activex_setproperty", "'count','integer','9'"), Call("activex_setproperty", "'count','Integer','9'"),
        Get("count")},
       {Done("activexinsert"), Done("activex_setproperty"), Done("activex_setproperty"), Set("r", ""),
        Done("activex_getproperty"), Done("activex_setproperty"), Done("activex_setproperty"), Set("r", "0"),
        Done("activex_getproperty")}},
      {"null comes back as the empty text, from a property and from a method",
       {kInsertTest, Get("tag"), CallRet("nothing", 0), Call("activex_runmethod", "'ring','0'"), Get("rings")},
       {Done("activexinsert"), Set("r", ""), Done("activex_getproperty"), Set("r", ""), Done("activex_runmethod_ret"),
        Done("activex_runmethod"), Set("r", "1"), Done("activex_getproperty")}},
      {"what the object does not know or take ends the command",
       Join({{kInsertTest, Get("nosuch"), Call("activex_setproperty", "'rings','integer','1'"),
              Call("activex_runmethod", "'deleteLater','0'"), Call("activex_runmethod", "'add','1'"),
              Param(1, "string", "abc"), Param(2, "integer", "1"), Call("activex_runmethod", "'add','2'"),
              Call("activex_runmethod", "'add','11'"), Call("activex_runmethod", "'add','-1'"),
              Call("activex_getproperty", "'ring',r")}}),
       Join({{Done("activexinsert")},
             Fails("activex_getproperty", "'nosuch',r", "Unknown name."),
             Fails("activex_setproperty", "'rings','integer','1'", "Member not found."),
             Fails("activex_runmethod", "'deleteLater','0'", "Unknown name."),
             Fails("activex_runmethod", "'add','1'", "Invalid number of parameters."),
             {Done("activex_addmethodparam"), Done("activex_addmethodparam")},
             Fails("activex_runmethod", "'add','2'", "Type mismatch."),
             Fails("activex_runmethod", "'add','11'", "Invalid number of parameters."),
             Fails("activex_runmethod", "'add','-1'", "Invalid number of parameters."),
             Fails("activex_getproperty", "'ring',r", "Member not found.")})},
      {"before any insert the object commands do nothing",
       {Get("caption"), Call("activex_setproperty", "'caption','string','x'"), CallRet("pair", 2),
        Call("activex_doverb_show"), Call("activex_close"), Call("activexsize", "'1','2','3','4'"),
        Call("activex_save", "'/nonexistent/a.bdoc'")},
       {Done("activex_getproperty"), Done("activex_setproperty"), Done("activex_runmethod_ret"),
        Done("activex_doverb_show"), Done("activex_close"), Done("activexsize"), Done("activex_save")}},
  });
}

// Worked numbers for the percent case: 80% of 555 is 444, and (555-444)/2 = 55.5, which rounds to
// 56. 80% of 374 is 299.2, which gives 299, and (374-299)/2 = 37.5, which rounds to 38. With two
// status bars, 374 - 334 leaves 40 rows to the bars.
TEST(ActiveXContainer, InsertPlaceAndVerbs) {
  RunCases({
      {"percent placement: c,c,80,80 on 555x374 gives 56,38 444x299",
       {Call("size", "'555','374'"), Call("activexinsert_per", "'c','c','80','80','MSCAL.Calendar'")},
       {Done("size"), Done("activexinsert_per")},
       {"control 56,38 444x299 class=QCalendarWidget"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"status bars take their height from the movie area: l,t,100,100 on 555x374 less two bars",
       {Call("size", "'555','374'"), Call("statusbar"), Call("statusbar"),
        Call("activexinsert_per", "'l','t','100','100','MSCAL.Calendar'")},
       {Done("size"), Done("statusbar"), Done("statusbar"), Done("activexinsert_per")},
       {"control 0,0 555x334 class=QCalendarWidget"},
       lf::testing::HeadlessOnly(lf::testing::kRealFrame)},
      {"aliases ignore case; a name off the allow-list fails and leaves its container current",
       {Call("activexinsert", "'0','0','10','10','forms.commandbutton.1'"),
        Call("activexinsert", "'0','0','10','10','QProcess'"), Call("activexsize", "'5','6','7','8'")},
       Join({{Done("activexinsert")},
             Fails("activexinsert", "'0','0','10','10','QProcess'", "Invalid class string"),
             {Done("activexsize")}}),
       {"control 0,0 10x10 class=QPushButton", "control 5,6 7x8"}},
      {"the object reference stays on the last object inserted when a later insert fails",
       {kInsertTest, Call("activex_setproperty", "'caption','string','kept'"),
        Call("activexinsert", "'0','0','1','1','Nope.Control'"), Get("caption")},
       Join({{Done("activexinsert"), Done("activex_setproperty")},
             Fails("activexinsert", "'0','0','1','1','Nope.Control'", "Invalid class string"),
             {Set("r", "kept"), Done("activex_getproperty")}}),
       {},
       kNeedsTheTestControl},
      {"a rejected geometry leaves the container at its default size",
       {Call("activexinsert", "'1','x','3','4','LumenforgeTest.Control'")},
       Fails("activexinsert", "'1','x','3','4','LumenforgeTest.Control'", "'x' is not a valid integer value"),
       {"control 1,0 121x121"},
       kNeedsTheTestControl},
      {"hide, show and the standard verbs in any case",
       {kInsertTest, Call("activex_doverb_hide"), Call("activex_doverb_uiactivate")},
       {Done("activexinsert"), Done("activex_doverb_hide"), Done("activex_doverb_uiactivate")},
       {"control 10,20 100x50 class=TestControl verb=-4"},
       kNeedsTheTestControl},
      {"custom -1 shows; -65536 sends the primary verb 0",
       {kInsertTest, Call("activex_doverb_hide"), Call("activex_doverb_custom", "'-1'"),
        Call("activex_doverb_custom", "'-65536'")},
       {Done("activexinsert"), Done("activex_doverb_hide"), Done("activex_doverb_custom"),
        Done("activex_doverb_custom")},
       {"control 10,20 100x50 class=TestControl verb=0"},
       kNeedsTheTestControl},
      {"custom n>0 sends entry n of the verb list; past its end it fails",
       {kInsertTest, Call("activex_doverb_custom", "'2'"), Get("rings"), Call("activex_doverb_custom", "'1'"),
        Call("activex_doverb_custom", "'3'")},
       Join({{Done("activexinsert"), Done("activex_doverb_custom"), Set("r", "1"), Done("activex_getproperty"),
              Done("activex_doverb_custom")},
             Fails("activex_doverb_custom", "'3'", "Invalid object verb")}),
       {"control 10,20 100x50 class=TestControl verb=-2"},
       kNeedsTheTestControl},
      {"close hides; the object is still reached",
       {kInsertTest, Call("activex_doverb_primary"), Call("activex_close"), Get("ratio")},
       {Done("activexinsert"), Done("activex_doverb_primary"), Done("activex_close"), Set("r", "0.5"),
        Done("activex_getproperty")},
       {"control 10,20 100x50 hidden class=TestControl verb=0"},
       kNeedsTheTestControl},
  });
}

// After a load, r still reads "two" from the object inserted first, and the view marks it
// detached. The save that follows writes the loaded object, so the file holds "one".
TEST_F(ActiveXFiles, LoadKeepsTheReferenceOnTheOldObject) {
  LF_HEADLESS_ONLY(kTestControlOnly);
  const std::string saved = PathOf("one.bdoc");
  RunCases(
      {{"after a load, the reference reaches the object inserted before",
        {kInsertTest, Call("activex_setproperty", "'caption','string','one'"), Call("activex_save", "'" + saved + "'"),
         Call("activex_setproperty", "'caption','string','two'"), Call("activex_load", "'" + saved + "'"),
         Get("caption"), Call("activex_save", "'" + PathOf("after.bdoc") + "'")},
        {Done("activexinsert"), Done("activex_setproperty"), Done("activex_save"), Done("activex_setproperty"),
         Done("activex_load"), Set("r", "two"), Done("activex_getproperty"), Done("activex_save")},
        {"control 10,20 100x50 class=TestControl detached=TestControl"}}});
  // The container now holds the loaded object: what it saves is "one".
  const std::string after = Read("after.bdoc");
  EXPECT_EQ(after.substr(0, 4), "BDOC");
  EXPECT_NE(after.find("one"), std::string::npos);
  EXPECT_EQ(after.find("two"), std::string::npos);
}

// Saves a good container file, then loads damaged copies of it one by one. Each load must fail
// with its message and leave the current object's caption "same" and its view unchanged.
TEST_F(ActiveXFiles, ContainerFilesAreCheckedBeforeUse) {
  LF_HEADLESS_ONLY(kTestControlOnly);
  // The save runs as its own case so that its console has exited and the file is complete before
  // it is read.
  std::string good = [&] {
    RunCases({{"save",
               {kInsertTest, Call("activex_save", "'" + PathOf("good.bdoc") + "'")},
               {Done("activexinsert"), Done("activex_save")}}});
    return Read("good.bdoc");
  }();
  // The changes below touch byte 8 and cut the last 3 bytes. The file must be longer than its
  // header for these copies to differ from a merely short one.
  ASSERT_GT(good.size(), 12u);
  std::string longer = good;
  longer[8] = static_cast<char>(longer[8] + 1);  // N one past the end
  std::string offList = good;
  const size_t at = offList.find("TestControl");
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same 11 bytes as the class name. Only the class changes, not any
  // length or offset, so the load fails on the allow-list and not on the format.
  offList.replace(at, 11, "QProcessXYZ");
  struct Bad {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const std::vector<Bad> bad = {
      {"another signature", "XDOC" + good.substr(4), "Invalid stream format"},
      {"shorter than its header", good.substr(0, 7), "Invalid stream format"},
      {"a count past the end", longer, "Invalid stream format"},
      {"cut inside the image", good.substr(0, good.size() - 3), "Invalid stream format"},
      {"a class off the allow-list", offList, "Invalid class string"},
  };
  for (const Bad& b : bad) {
    // Every bad copy overwrites the same file. Each case runs its own console, so no load sees an
    // earlier copy.
    const std::string path = Write("bad.bdoc", b.bytes);
    RunCases({{b.what,
               {kInsertTest, Call("activex_setproperty", "'caption','string','same'"),
                Call("activex_load", "'" + path + "'"), Get("caption")},
               Join({{Done("activexinsert"), Done("activex_setproperty")},
                     Fails("activex_load", "'" + path + "'", b.error),
                     {Set("r", "same"), Done("activex_getproperty")}}),
               {"control 10,20 100x50 class=TestControl"}}});
  }
}

// Chooses the viewer from what a file holds. The PDF is named .dat and is still shown by QPdfView.
// The other file gives an opendocument event both on insert and on the primary verb, and its link
// has no caption.
TEST_F(ActiveXFiles, DocumentsChosenByType) {
  // The header bytes make this a PDF by content, whatever its extension.
  const std::string pdf = Write("paper.dat", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
  const std::string other = Write("notes.lfx", std::string("\x01\x02\x03\x04 binary", 11));
  // The failing inserts still leave a container with the given place. With the width and height
  // 'w' and 'h', the error names 'h', because the height is read first, and the size stays at
  // 121x121.
  RunCases({
      {"a PDF by its content, whatever its name; savedoc copies the document",
       {Call("activexinsertfromfile", "'1','2','30','40','" + pdf + "'"),
        Call("activex_savedoc", "'" + PathOf("copy.pdf") + "'")},
       {Done("activexinsertfromfile"), Done("activex_savedoc")},
       {"control 1,2 30x40 class=QPdfView document=" + pdf}},
      {"anything else goes to the desktop's handler",
       {Call("activexinsertfromfile_per", "'l','t','50','50','" + other + "'"), Get("caption"),
        Call("activex_doverb_primary")},
       Join({{R"({"event":"opendocument","path":")" + other + "\"}", Done("activexinsertfromfile_per")},
             Fails("activex_getproperty", "'caption',r", "Unknown name."),
             {R"({"event":"opendocument","path":")" + other + "\"}", Done("activex_doverb_primary")}}),
       {"control 0,0 320x210 class=DocumentLink document=" + other}},
      {"a file that cannot be opened fails after its container is made",
       {Call("activexinsertfromfile", "'1','2','3','4','" + PathOf("none.pdf") + "'")},
       Fails("activexinsertfromfile", "'1','2','3','4','" + PathOf("none.pdf") + "'",
             "Cannot open file " + PathOf("none.pdf")),
       {"control 1,2 3x4"}},
      {"the insert from a file sets the height before the width",
       {Call("activexinsertfromfile", "'1','2','w','h','" + pdf + "'")},
       Fails("activexinsertfromfile", "'1','2','w','h','" + pdf + "'", "'h' is not a valid integer value"),
       {"control 1,2 121x121"}},
  });
  // Savedoc wrote a copy of the document. Its first 8 bytes are the PDF header written above.
  EXPECT_EQ(Read("copy.pdf").substr(0, 8), "%PDF-1.4");
}

}  // namespace
