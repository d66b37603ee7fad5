/*
 * Checks CompileMovieScript, which turns a line-based movie description into SWF bytes or an error
 * naming file and line. Compile loads the output back with LoadSwf and checks that the header's
 * length matches. It checks that the tag walk ends cleanly at an End tag, and keeps each tag as
 * code and body. Actions narrows this to the single DoAction body of a one-frame movie. Expected
 * renders a hand-built avm1::Assembler sequence in the same hex, so compiled expressions can be
 * compared with it.
 */
#include "swf/movie_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "swf/avm1.h"
#include "swf/header_reader.h"
#include "swf/tags.h"
#include "swf_test_util.h"

namespace lf::swf {
namespace {

using testing::Bytes;
using testing::ToHex;

// Tags stay in file order, duplicates included; the End tag is not among them, as the expected
// code lists show.
struct Compiled {
  SwfHeader header;
  std::vector<std::pair<uint16_t, Bytes>> tags;

  // Bodies of the tags with this code, in order.
  std::vector<Bytes> Bodies(uint16_t code) const {
    std::vector<Bytes> out;
    for (const auto& [c, body] : tags)
      if (c == code) out.push_back(body);
    return out;
  }
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> out;
    for (const auto& t : tags) out.push_back(t.first);
    return out;
  }
};

// Problems are recorded with EXPECT and ADD_FAILURE instead of aborting, so a failed load yields
// an empty Compiled whose later checks fail with their own messages.
Compiled Compile(const std::string& script) {
  CompileResult r = CompileMovieScript(script, "t.movie");
  Compiled c;
  EXPECT_EQ(r.error, "") << script;
  SwfFile f;
  std::string error;
  if (!LoadSwf(r.bytes, &f, &error)) {
    ADD_FAILURE() << error;
    return c;
  }
  c.header = f.header;
  EXPECT_EQ(f.header.fileLength, r.bytes.size());
  TagIterator it(f.Tags());
  TagView t;
  while (it.Next(&t)) c.tags.emplace_back(t.code, Bytes(t.body.begin(), t.body.end()));
  EXPECT_EQ(it.error(), "");
  EXPECT_NE(it.endTagOffset(), TagIterator::kNoEndTag);
  return c;
}

// The DoAction body of a one-frame movie running these lines.
std::string Actions(const std::string& lines) {
  // Zero or several DoAction tags give a marker string instead of an index, so the mismatch shows
  // in the failed comparison.
  auto bodies = Compile("frame\n" + lines).Bodies(kTagDoAction);
  return bodies.size() == 1 ? ToHex(bodies[0]) : "(no DoAction)";
}

std::string Expected(const avm1::Assembler& a) { return ToHex(a.Finish().bytes); }

// A description with only a comment and a blank line still yields one frame. Defaults are version
// 8, a 550 by 400 stage, a white background, and 12 frames per second stored as 8.8 fixed point,
// where 12 << 8 is 3072.
TEST(MovieScript, EmptyDescriptionGivesOneFrameWithDefaults) {
  Compiled c = Compile("# nothing but a comment\n\n");
  EXPECT_EQ(c.header.version, 8);
  EXPECT_EQ(c.header.width, 550u);
  EXPECT_EQ(c.header.height, 400u);
  EXPECT_EQ(c.header.frameRateFixed, 12 << 8);
  EXPECT_EQ(c.header.frameCount, 1);
  EXPECT_EQ(c.Codes(), (std::vector<uint16_t>{kTagFileAttributes, kTagSetBackgroundColor, kTagShowFrame}));
  EXPECT_EQ(ToHex(c.Bodies(kTagSetBackgroundColor)[0]), "FF FF FF");
}

TEST(MovieScript, SettingsFramesAndLabels) {
  Compiled c = Compile(
      "size 320 240   # stage\n"
      "rate 7.5\n"
      "background #102030\n"
      "version 6\n"
      "frame start\n"
      "frame\n"
      "frame \"last one\"\n");
  EXPECT_EQ(c.header.version, 6);
  EXPECT_EQ(c.header.width, 320u);
  EXPECT_EQ(c.header.height, 240u);
  // In 8.8 fixed point, 7.5 puts 7 in the high byte and 0x80, half of 256, in the low byte, which
  // gives 0x0780.
  EXPECT_EQ(c.header.frameRateFixed, 0x0780);
  EXPECT_EQ(c.header.frameCount, 3);
  EXPECT_EQ(c.Codes(), (std::vector<uint16_t>{kTagSetBackgroundColor, kTagFrameLabel, kTagShowFrame, kTagShowFrame,
                                              kTagFrameLabel, kTagShowFrame}))
      << "no FileAttributes before version 8";
  EXPECT_EQ(ToHex(c.Bodies(kTagSetBackgroundColor)[0]), "10 20 30");
  // Each label tag precedes the ShowFrame of its frame; the second label's body is its text
  // followed by a zero byte.
  EXPECT_EQ(ToHex(c.Bodies(kTagFrameLabel)[1]), "6C 61 73 74 20 6F 6E 65 00");
}

// fscommand with quoted text on both sides compiles to one action carrying both strings. An
// expression argument is instead pushed, joined with the command prefix at run time and passed to
// a different action.
TEST(MovieScript, StatementsAssembleToKnownBytes) {
  struct Case {
    const char* line;
    const char* hex;
  };
  // Every body ends with a zero byte closing the action list. A branch offset counts the bytes
  // after its own action. In the if-then-goto case, 11 skips the goto (5 bytes), play (1) and the
  // jump (5), and the goto's jump of 1 skips the stop. A goto with nothing after it jumps by 0.
  // The condition is negated with 12, so the branch passes over the body when it is false.
  const Case cases[] = {
      {"set a = \"x\"", "96 03 00 00 61 00 96 03 00 00 78 00 1D 00"},
      {"set a = b & \"!\"", "96 03 00 00 61 00 96 03 00 00 62 00 1C 96 03 00 00 21 00 21 1D 00"},
      {"trace 5", "96 05 00 07 05 00 00 00 26 00"},
      {"fscommand \"lumenforge.other\" \"\\\"x\\\",b\"",
       "83 21 00 46 53 43 6F 6D 6D 61 6E 64 3A 6C 75 6D 65 6E 66 6F 72 67 65 2E 6F 74 68 65 72 00 "
       "22 78 22 2C 62 00 00"},
      {"fscommand \"lumenforge.exit\"",
       "83 1B 00 46 53 43 6F 6D 6D 61 6E 64 3A 6C 75 6D 65 6E 66 6F 72 67 65 2E 65 78 69 74 00 00 00"},
      {"fscommand \"q\", \"a\" & b",
       "96 0C 00 00 46 53 43 6F 6D 6D 61 6E 64 3A 00 96 03 00 00 71 00 21 "
       "96 03 00 00 61 00 96 03 00 00 62 00 1C 21 9A 01 00 00 00"},
      // A goto ends the frame's commands: it jumps past the rest.
      {"gotoAndPlay 1", "81 02 00 00 00 06 99 02 00 00 00 00"},
      {"gotoAndStop 1", "81 02 00 00 00 99 02 00 00 00 00"},
      {"if a then gotoAndPlay 1\nstop",
       "96 03 00 00 61 00 1C 12 9D 02 00 0B 00 81 02 00 00 00 06 99 02 00 01 00 07 00"},
      {"play\nstop\nnextFrame\nprevFrame", "06 07 04 05 00"},
      {"if a then stop", "96 03 00 00 61 00 1C 12 9D 02 00 01 00 07 00"},
      // The loop tests first, leaves past the body (+28) and jumps back to the test (-41).
      {"while a do set a = a - 1",
       "96 03 00 00 61 00 1C 12 9D 02 00 1C 00 96 03 00 00 61 00 96 03 00 00 61 00 1C "
       "96 05 00 07 01 00 00 00 0B 1D 99 02 00 D7 FF 00"},
      {"set /:x = 1", "96 05 00 00 2F 3A 78 00 96 05 00 07 01 00 00 00 1D 00"},
  };
  // The loop's 28 is its body: two six-byte pushes of a, GetVariable, an eight-byte push of 1,
  // Subtract, SetVariable and the five-byte jump. The 41 back adds the 13 bytes of the test.
  for (const Case& c : cases) EXPECT_EQ(Actions(c.line), c.hex) << c.line;
}

TEST(MovieScript, ExpressionsFollowPrecedence) {
  using avm1::Value;
  avm1::Assembler arithmetic;
  // The expected code multiplies 2 by 3 before adding, then divides 4 by 2 before subtracting, so
  // * and / bind tighter and the chain runs left to right.
  arithmetic.PushString("n").PushInt(1).PushInt(2).PushInt(3).Action(avm1::kMultiply).Action(avm1::kAdd2);
  arithmetic.PushInt(4).PushInt(2).Action(avm1::kDivide).Action(avm1::kSubtract).SetVariable();
  EXPECT_EQ(Actions("set n = 1 + 2 * 3 - 4 / 2"), Expected(arithmetic));

  // a > b compiles as b < a; a <= b as not (b < a); joining binds looser than +.
  avm1::Assembler compare;
  compare.PushString("c").PushString("b").GetVariable().PushString("a").GetVariable().Action(avm1::kLess2);
  // Both comparisons are finished before kAnd, so 'and' binds looser than they do.
  compare.PushString("a").GetVariable().PushInt(1).Action(avm1::kLess2).Not().Action(avm1::kAnd).SetVariable();
  EXPECT_EQ(Actions("set c = a > b and a >= 1"), Expected(compare));

  avm1::Assembler join;
  join.PushString("s").PushString("n=").PushString("n").GetVariable().PushInt(1).Action(avm1::kAdd2);
  join.Action(avm1::kStringAdd).SetVariable();
  EXPECT_EQ(Actions("set s = \"n=\" & n + 1"), Expected(join));

  avm1::Assembler unary;
  // Unary minus compiles as 0 minus the value, and != as equality followed by Not; 'or' comes
  // last.
  unary.PushString("u").PushInt(0).Push(Value::Double(2.5)).Action(avm1::kSubtract);
  unary.Push(Value::Undefined()).Push(Value::Null()).Action(avm1::kEquals2).Not().Action(avm1::kOr).SetVariable();
  EXPECT_EQ(Actions("set u = -2.5 or (undefined != null)"), Expected(unary));
}

TEST(MovieScript, TextFieldsUseADeviceFontAndBindTheirVariable) {
  // Pixel measures become twips at 20 each, which turns 100 by 30 into the bounds and size 14 into
  // 280. The font definition takes id 1 before the text's id.
  Compiled c = Compile("text out x=10 y=20 width=100 height=30 var=result size=14 color=#FF0000 border\n");
  ASSERT_EQ(c.Bodies(kTagDefineFont2).size(), 1u);
  EXPECT_EQ(ToHex(c.Bodies(kTagDefineFont2)[0]), "01 00 04 01 05 5F 73 61 6E 73 00 00 02 00");
  ASSERT_EQ(c.Bodies(kTagDefineEditText).size(), 1u);
  EXPECT_EQ(ToHex(c.Bodies(kTagDefineEditText)[0]),
            "02 00 60 00 3E 80 00 12 C0 "  // id 2, bounds 0..2000 x 0..600 twips
            "0D 18 "                       // font, colour, read-only; no selection, border
            "01 00 18 01 FF 00 00 FF "     // font 1, 280 twips, red
            "72 65 73 75 6C 74 00");       // variable "result"
  // The placement refers to character 2 and ends with the instance name and a zero byte.
  EXPECT_EQ(ToHex(c.Bodies(kTagPlaceObject2)[0]), "26 01 00 02 00 14 64 32 00 6F 75 74 00");

  Compiled labelled = Compile(
      "text a text=\"Hi\" align=center input\n"
      "text b font=\"Serif\" bold\n"
      "text c\n"
      "frame\n"
      "frame two\n"
      "text d\n");
  // a and c use the default face and b asks for bold Serif, so two faces give two font
  // definitions.
  EXPECT_EQ(labelled.Bodies(kTagDefineFont2).size(), 2u) << "one font per face";
  auto edits = labelled.Bodies(kTagDefineEditText);
  ASSERT_EQ(edits.size(), 4u);
  // After id and bounds: initial text, layout with centre alignment, editable and selectable.
  EXPECT_EQ(ToHex(Bytes(edits[0].begin() + 10, edits[0].end())),
            "85 20 01 00 F0 00 00 00 00 FF 02 00 00 00 00 00 00 00 00 00 48 69 00");
  // The third-last tag is d's text definition, so d is emitted within the second frame rather than
  // with the texts placed before the first frame line.
  EXPECT_EQ(labelled.Codes()[labelled.Codes().size() - 3], kTagDefineEditText) << "text d is in frame 2";
  EXPECT_EQ(labelled.header.frameCount, 2);
}

TEST(MovieScript, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Output is empty on every error, and only the start of the message is compared, so details may
  // follow it. Labels and frame numbers are checked against the whole movie, so gotoAndStop 3
  // fails only once both frames are known, yet the error still names the goto's line.
  const Case cases[] = {
      {"frame\n\nfrobnicate", "t.movie:3: unknown command 'frobnicate'"},
      {"stop", "t.movie:1: 'stop' must stand inside a frame"},
      {"frame\nsize 10 10", "t.movie:2: 'size' belongs before the first frame"},
      {"rate 5\nrate 6", "t.movie:2: 'rate' is given twice"},
      {"frame a\nframe a", "t.movie:2: frame label 'a' is used twice"},
      {"frame\n  gotoAndPlay nowhere\nframe", "t.movie:2: no frame is labelled 'nowhere'"},
      {"frame\ngotoAndStop 3\nframe", "t.movie:2: frame 3 does not exist (the movie has 2)"},
      {"frame\ntrace \"open", "t.movie:2: text in quotes has no closing \""},
      {"frame\ntrace \"\\q\"", "t.movie:2: unknown escape \\q"},
      {"background #12345", "t.movie:1: a colour is written #RRGGBB"},
      {"background red", "t.movie:1: the background is a colour"},
      {"size 0 10", "t.movie:1: the stage width must be a whole number from 1 to 8191"},
      {"version 4", "t.movie:1: the version must be a whole number from 5 to 43"},
      {"frame\nset = 1", "t.movie:2: 'set' is followed by a variable name"},
      {"frame\nset a 1", "t.movie:2: 'set a' needs '=' and a value"},
      {"frame\nset a = 1 2", "t.movie:2: unexpected '2'"},
      {"frame\nset a = (1", "t.movie:2: a ')' is missing"},
      {"frame\ntrace", "t.movie:2: a value is missing"},
      {"frame\nif a stop", "t.movie:2: 'if' needs 'then' and a command"},
      {"frame\nif a then", "t.movie:2: the line ends too early"},
      {"frame\nwhile a stop", "t.movie:2: 'while' needs 'do' and a command"},
      {"frame\nwhile a do 3", "t.movie:2: a command was expected after 'do'"},
      {"frame\nset a = b ~ c", "t.movie:2: unexpected character '~'"},
      {"text t wide=3", "t.movie:1: unknown text property 'wide'"},
      {"text t\ntext t", "t.movie:2: a text named 't' exists already"},
      {"text t align=middle", "t.movie:1: align= takes left, right, center or justify"},
      {"text x=1", "t.movie:1: 'text' is followed by the field's instance name"},
      {"42", "t.movie:1: a line starts with a keyword"},
      {"text a var=b\nframe\ntext b", "t.movie:3: text 'b' has the name of a variable shown in a text (line 1)"},
  };
  for (const Case& c : cases) {
    CompileResult r = CompileMovieScript(c.script, "t.movie");
    EXPECT_TRUE(r.bytes.empty()) << c.script;
    EXPECT_EQ(r.error.substr(0, std::string(c.error).size()), c.error) << c.script << "\n  got: " << r.error;
  }
}

TEST(MovieScript, HostileInputGivesErrorsNotCrashes) {
  // Five hundred nested brackets and five hundred negations each reach the nesting limit. A
  // hundred thousand +1 terms reach the length limit, and a hundred thousand nested ifs reach
  // their own limit; all of them give errors.
  std::string deep = "frame\nset a = " + std::string(500, '(') + "1" + std::string(500, ')');
  EXPECT_NE(CompileMovieScript(deep, "t").error.find("nested too deeply"), std::string::npos);
  std::string negations = "frame\nset a = " + std::string(500, '!') + "1";
  EXPECT_NE(CompileMovieScript(negations, "t").error.find("nested too deeply"), std::string::npos);
  std::string chain = "frame\nset a = 1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  EXPECT_NE(CompileMovieScript(chain, "t").error.find("too long"), std::string::npos);
  std::string ifs = "frame\n";
  for (int i = 0; i < 100000; ++i) ifs += "if a then ";
  EXPECT_NE(CompileMovieScript(ifs + "stop", "t").error.find("too many 'if'"), std::string::npos);
  // The explicit length 17 keeps the zero byte inside the quotes; otherwise the string would end
  // at that byte.
  EXPECT_NE(CompileMovieScript(std::string("frame\ntrace \"a\0b\"", 17), "t").error, "");
  EXPECT_EQ(CompileMovieScript("frame\r\nstop\r\n", "t").error, "") << "CR LF line ends";
}

TEST(MovieScript, CommandRoundTripMovieIsExpressible) {
  // Frame 1 asks the player, frames 2 and 3 wait for the answer, frame 4 reports it back.
  Compiled c = Compile(
      "frame\n"
      "  fscommand \"lumenforge.cmdparameters\" \"0,exe\"\n"
      "frame wait\n"
      "frame\n"
      "  if exe == undefined then gotoAndPlay wait\n"
      "frame\n"
      "  trace \"exe=\" & exe\n"
      "  fscommand \"lumenforge.other\" \"\\\"\" & exe & \"\\\",b\"\n"
      "  stop\n");
  // The labelled waiting frame has no commands, so four frames hold three DoAction bodies.
  EXPECT_EQ(c.header.frameCount, 4);
  EXPECT_EQ(c.Bodies(kTagDoAction).size(), 3u);
}

TEST(MovieScript, DemoMovieCompiles) {
  // LF_SOURCE_DIR points at the source tree; the assertion stops the test if the demo file cannot
  // be opened.
  std::ifstream in(std::string(LF_SOURCE_DIR) + "/demo/demo.movie");
  ASSERT_TRUE(in) << "demo/demo.movie";
  std::stringstream text;
  text << in.rdbuf();
  CompileResult r = CompileMovieScript(text.str(), "demo.movie");
  EXPECT_EQ(r.error, "");
}

}  // namespace
}  // namespace lf::swf
