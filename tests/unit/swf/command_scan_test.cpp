// The AVM1 decoder's command finding, the walk over every kind of action block, and damaged input.
#include <gtest/gtest.h>

#include "swf/avm1.h"
#include "swf/avm1_decoder.h"
#include "swf/bit_writer.h"
#include "swf/command_scan.h"
#include "swf/tags.h"
#include "swf_test_util.h"

namespace lf::swf {
namespace {

using avm1::Assembler;
using avm1::Value;
using Bytes = std::vector<uint8_t>;

// Assembles the program and returns its bytes; a failed assembly is reported as a test failure,
// but the bytes are still returned so the case runs on.
Bytes Code(const Assembler& a) {
  avm1::Assembled out = a.Finish();
  EXPECT_TRUE(out.ok()) << out.error;
  return out.bytes;
}

// "name|args" per command; "?" marks a text not known in whole.
std::vector<std::string> Commands(const avm1::DecodedBlock& block) {
  std::vector<std::string> out;
  for (const auto& c : block.commands) {
    // A part that is not known in full gets "?" after it. For example, a name known only up to
    // "lumenforge." with arguments "x" comes out as "lumenforge.?|x".
    out.push_back(c.command.text + (c.command.complete ? "" : "?") + "|" + c.arguments.text +
                  (c.arguments.complete ? "" : "?"));
  }
  return out;
}

// Each case builds one block with the assembler, decodes it and compares the commands found, in
// order; an empty expected list means no command may be found and no error may be set.
TEST(Avm1Decoder, FindsCommandsThroughPoolsPushesAndJoins) {
  struct Case {
    const char* name;
    void (*build)(Assembler&);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"literal GetURL", [](Assembler& a) { a.FsCommand("lumenforge.exit", ""); }, {"lumenforge.exit|"}},
      {"any case of the prefix",
       [](Assembler& a) { a.GetUrl("fscommand:lumenforge.Exit", "x"); },
       {"lumenforge.Exit|x"}},
      {"a web address is no command", [](Assembler& a) { a.GetUrl("http://127.0.0.1/", "_blank"); }, {}},
      {"pooled and joined",
       [](Assembler& a) {
         // Pool entries 0 and 1 are joined by StringAdd into the whole command URL, then entry 2
         // is pushed on top as the target that GetURL2 pops before the URL.
         a.ConstantPool({"FSCommand:", "lumenforge.savetofile", "\"a.txt\",r"});
         a.Push({Value::Constant(0), Value::Constant(1)}).Action(avm1::kStringAdd);
         a.Push(Value::Constant(2)).GetUrl2(0);
       },
       {"lumenforge.savetofile|\"a.txt\",r"}},
      {"number arguments joined by Add2",
       [](Assembler& a) {
         // Add2 of the empty string and 50 gives the text "50", so the arguments stay known in
         // full.
         a.PushString("FSCommand:lumenforge.alpha").PushString("").PushInt(50).Action(avm1::kAdd2).GetUrl2(0);
       },
       {"lumenforge.alpha|50"}},
      {"arguments read from a variable",
       [](Assembler& a) { a.PushString("FSCommand:lumenforge.other").PushString("v").GetVariable().GetUrl2(0); },
       {"lumenforge.other|?"}},
      {"a name built at run time keeps its known start",
       [](Assembler& a) {
         // Only the pushed start is a known string; joining it with a variable keeps that start
         // but marks the name incomplete, hence "lumenforge.?".
         a.PushString("FSCommand:lumenforge.").PushString("w").GetVariable().Action(avm1::kStringAdd);
         a.PushString("x").GetUrl2(0);
       },
       {"lumenforge.?|x"}},
      {"a pool index past the pool is undefined",
       [](Assembler& a) {
         // Index 5 is past the one-entry pool, so the second push is undefined and the arguments
         // come out unknown, while entry 0 still names the command.
         a.ConstantPool({"FSCommand:lumenforge.exit"}).Push(Value::Constant(0)).Push(Value::Constant(5)).GetUrl2(0);
       },
       {"lumenforge.exit|?"}},
      {"two branches that agree",
       [](Assembler& a) {
         auto other = a.NewLabel(), done = a.NewLabel();
         // The If condition comes from a variable, so both paths are followed; each pushes "same"
         // before they meet at done, so the argument is known.
         a.PushString("FSCommand:lumenforge.maximize").PushString("c").GetVariable().If(other);
         a.PushString("same").Jump(done).Bind(other).PushString("same").Bind(done).GetUrl2(0);
       },
       {"lumenforge.maximize|same"}},
      {"two branches that differ",
       [](Assembler& a) {
         auto other = a.NewLabel(), done = a.NewLabel();
         a.PushString("FSCommand:lumenforge.maximize").PushString("c").GetVariable().If(other);
         // Here the paths push "yes" and "no", which disagree where they meet, so the argument
         // becomes unknown.
         a.PushString("yes").Jump(done).Bind(other).PushString("no").Bind(done).GetUrl2(0);
       },
       {"lumenforge.maximize|?"}},
      {"a call's arguments are popped",
       [](Assembler& a) {
         // CallFunction pops the name "f", the count 2 and the two arguments "a" and "b"; Pop then
         // drops its result, leaving the command URL under the "" target.
         a.PushString("FSCommand:lumenforge.exit").PushString("a").PushString("b").PushInt(2).PushString("f");
         a.CallFunction().Pop().PushString("").GetUrl2(0);
       },
       {"lumenforge.exit|"}},
      {"inside a function body",
       [](Assembler& a) {
         Assembler body;
         body.FsCommand("lumenforge.minimize", "");
         // The body's command is listed before the one after the definition, so commands inside a
         // function body are expected to come out in byte order.
         a.DefineFunction("f", {"p"}, body).FsCommand("lumenforge.restore", "");
       },
       {"lumenforge.minimize|", "lumenforge.restore|"}},
  };
  for (const Case& c : cases) {
    Assembler a;
    c.build(a);
    avm1::DecodedBlock block = avm1::DecodeBlock(Code(a));
    EXPECT_EQ(block.error, "") << c.name;
    EXPECT_EQ(Commands(block), c.expected) << c.name;
  }
}

// Each damaged tail follows a good block whose End action is removed, so the decoder meets the
// damage after one command. The error text must contain the given phrase, and the command found
// before the damage must be kept.
TEST(Avm1Decoder, DamagedCodeIsAnErrorAndKeepsWhatCameBefore) {
  Assembler good;
  good.FsCommand("lumenforge.exit", "");
  Bytes ok = Code(good);
  ok.pop_back();  // the End action
  struct Case {
    const char* name;
    Bytes tail;
    const char* error;
  };
  // Records with code 0x80 or above carry a 16-bit little-endian length: 0x96 0x09 0x00 claims
  // nine bytes where only two follow, and 0x96 0x01 has only half its length field.
  const Case cases[] = {
      {"record longer than the block", {0x96, 0x09, 0x00, 0x00, 'a'}, "runs past the end of its block"},
      {"record header cut short", {0x96, 0x01}, "cut short"},
      {"string without its NUL", {0x96, 0x02, 0x00, 0x00, 'a'}, "push action at offset"},
      {"unknown push type", {0x96, 0x01, 0x00, 0x0B}, "push action at offset"},
      {"pool count larger than its strings", {0x88, 0x04, 0x00, 0x03, 0x00, 'a', 0x00}, "constant pool"},
      {"GetURL without its target", {0x83, 0x02, 0x00, 'a', 0x00}, "GetURL action"},
      {"function body past the block", {0x9B, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00}, "function at offset"},
  };
  for (const Case& c : cases) {
    Bytes code = ok;
    code.insert(code.end(), c.tail.begin(), c.tail.end());
    avm1::DecodedBlock block = avm1::DecodeBlock(code);
    EXPECT_NE(block.error.find(c.error), std::string::npos) << c.name << ": " << block.error;
    EXPECT_EQ(block.commands.size(), 1u) << c.name;
  }
}

// Forty rounds of duplicate-and-join would double the 1000-character text each time, up to 1000 ×
// 2^40 characters. The traced text must stop at exactly kMaxTracedText and be marked incomplete.
TEST(Avm1Decoder, RepeatedJoinsStayBounded) {
  Assembler a;
  a.PushString("FSCommand:lumenforge.other").PushString(std::string(1000, 'x'));
  for (int i = 0; i < 40; ++i) a.Action(avm1::kPushDuplicate).Action(avm1::kStringAdd);
  a.GetUrl2(0);
  avm1::DecodedBlock block = avm1::DecodeBlock(Code(a));
  ASSERT_EQ(block.commands.size(), 1u);
  EXPECT_EQ(block.commands[0].arguments.text.size(), avm1::kMaxTracedText);
  EXPECT_FALSE(block.commands[0].arguments.complete);
}

// Tag bodies built by hand for the kinds of action block.
Bytes Actions(const char* word) {
  Assembler a;
  a.FsCommand(std::string("lumenforge.") + word, "");
  return Code(a);
}

// A DefineButton2 body: the id, the flags byte, the offset to the first condition, the end byte of
// the button records, and then condition records. Each condition record holds a 16-bit offset to
// the next one (0 for the last), its condition flags and an action block.
Bytes Button2(uint16_t id) {
  Bytes b;
  AppendU16(b, id);
  b.push_back(0);       // track as menu
  AppendU16(b, 2 + 1);  // conditions start after the offset field and one record end flag
  b.push_back(0);       // no button records
  Bytes first = Actions("minimize"), last = Actions("restore");
  // The offset runs from the start of this condition to the next: its own 2-byte offset field, the
  // 2-byte flags and the actions, so 4 + first.size().
  AppendU16(b, static_cast<uint16_t>(4 + first.size()));
  AppendU16(b, 0x0008);  // release inside
  b.insert(b.end(), first.begin(), first.end());
  AppendU16(b, 0);  // the last condition
  AppendU16(b, 0x0004);
  b.insert(b.end(), last.begin(), last.end());
  return b;
}

// A DefineButton body: the id, one button record with a matrix, the record end byte, and then an
// action block with no length that runs to the end of the tag.
Bytes Button1(uint16_t id) {
  Bytes b;
  AppendU16(b, id);
  b.push_back(0x08);  // a record for the hit test state
  AppendU16(b, 1);    // character
  AppendU16(b, 1);    // depth
  BitWriter matrix;
  // The matrix is bit-packed, so the record's length comes from the writer rather than from a
  // fixed size.
  WriteMatrix(matrix, Matrix::Translation(-100, 300));
  std::vector<uint8_t> m = matrix.Take();
  b.insert(b.end(), m.begin(), m.end());
  b.push_back(0);  // end of records
  Bytes actions = Actions("maximize");
  b.insert(b.end(), actions.begin(), actions.end());
  return b;
}

// PlaceObject2 with a name and clip actions; from version 6 the event flags are 32 bits.
Bytes PlaceWithClipActions(uint8_t version) {
  Bytes b{0x80 | 0x20 | 0x02};  // clip actions, name, character
  // Depth 1, then character id 5, then the name, as the flags byte above selects.
  AppendU16(b, 1);
  AppendU16(b, 5);
  b.insert(b.end(), {'c', 'l', 'i', 'p', 0});
  // Clip actions start with a reserved 16-bit zero, then the union of all event flags, then one
  // record per event, closed by zero flags.
  AppendU16(b, 0);
  auto flags = [&](uint32_t f) { version <= 5 ? AppendU16(b, static_cast<uint16_t>(f)) : AppendU32(b, f); };
  // The union holds the load bit and, from version 6, the key press bit of the second record.
  flags(version <= 5 ? 0x0001 : 0x00020001);
  flags(0x0001);  // load
  Bytes load = Actions("hidecaption");
  AppendU32(b, static_cast<uint32_t>(load.size()));
  b.insert(b.end(), load.begin(), load.end());
  if (version > 5) {
    flags(0x00020000);  // key press: a key code before the actions
    Bytes key = Actions("shake");
    // The record size counts the key code byte ahead of the actions, hence key.size() + 1.
    AppendU32(b, static_cast<uint32_t>(key.size() + 1));
    b.push_back(13);
    b.insert(b.end(), key.begin(), key.end());
  }
  flags(0);
  return b;
}

// A DefineSprite body: the id, a frame count of 2, the nested tags and a closing End tag.
Bytes Sprite(uint16_t id, const std::vector<Tag>& tags) {
  Bytes b;
  AppendU16(b, id);
  AppendU16(b, 2);
  for (const Tag& t : tags) AppendTag(b, t);
  AppendTag(b, {kTagEnd, {}});
  return b;
}

Bytes Movie(uint8_t version, const std::vector<Tag>& tags, Compression compression = Compression::kNone) {
  MovieHeader header;
  header.version = version;
  header.frameCount = 3;
  return SerializeMovie(header, tags, compression);
}

Bytes DoInit(uint16_t sprite, const char* word) {
  Bytes b;
  AppendU16(b, sprite);
  Bytes a = Actions(word);
  b.insert(b.end(), a.begin(), a.end());
  return b;
}

// substr(11) drops the 11 characters of "lumenforge.", leaving the word passed to Actions.
std::vector<std::string> Places(const MovieScan& scan) {
  std::vector<std::string> out;
  for (const auto& c : scan.calls) out.push_back(c.command.text.substr(11) + " @ " + DescribePlace(c));
  return out;
}

std::vector<Tag> EveryKindOfBlock(uint8_t version) {
  Tag inner{kTagDefineSprite, Sprite(3, {{kTagShowFrame, {}}, {kTagDoAction, Actions("position")}})};
  std::vector<uint8_t> innerBytes;
  AppendTag(innerBytes, inner);
  Bytes outer = Sprite(2, {{kTagDoAction, Actions("size")}});
  // A sprite's End tag is the two bytes 00 00, so inserting two bytes before the end puts sprite 3
  // after sprite 2's DoAction.
  outer.insert(outer.end() - 2, innerBytes.begin(), innerBytes.end());  // before the sprite's End tag
  return {{kTagDoAction, Actions("exit")},
          {kTagShowFrame, {}},
          {34, Button2(7)},
          {7, Button1(8)},
          {kTagDefineSprite, outer},
          {kTagDoInitAction, DoInit(2, "alpha")},
          {kTagPlaceObject2, PlaceWithClipActions(version)},
          {kTagShowFrame, {}}};
}

// The expected order follows the tag order. Sprite 3's block comes after its own ShowFrame, so it
// is in sprite frame 2. The buttons, the init actions and the clip events all follow the movie's
// first ShowFrame, so they carry movie frame 2.
TEST(CommandScan, WalksEveryKindOfActionBlock) {
  MovieScan scan = ScanMovie(Movie(8, EveryKindOfBlock(8)));
  ASSERT_TRUE(scan.ok()) << scan.error;
  EXPECT_EQ(Places(scan), (std::vector<std::string>{
                              "exit @ frame 1",
                              "minimize @ button 7 (frame 2)",
                              "restore @ button 7 (frame 2)",
                              "maximize @ button 8 (frame 2)",
                              "size @ sprite 2 frame 1",
                              "position @ sprite 3 frame 2",
                              "alpha @ init of sprite 2 (frame 2)",
                              "hidecaption @ clip event (frame 2)",
                              "shake @ clip event (frame 2)",
                          }));
  EXPECT_FALSE(scan.actionScript3);
}

// A version 5 movie has 16-bit event flags and no key press record, so the scanner must pick the
// flag width from the movie version to find the single load event.
TEST(CommandScan, OldMoviesHaveShortClipEventFlags) {
  MovieScan scan = ScanMovie(Movie(5, {{kTagPlaceObject2, PlaceWithClipActions(5)}}));
  ASSERT_TRUE(scan.ok()) << scan.error;
  EXPECT_EQ(Places(scan), std::vector<std::string>{"hidecaption @ clip event (frame 1)"});
}

// The movie is zlib-compressed. Two identical blocks give two calls, but each distinct string is
// listed once: the command URL and the empty target.
TEST(CommandScan, CompressedMoviesAndStringsOnce) {
  MovieScan scan =
      ScanMovie(Movie(8, {{kTagDoAction, Actions("exit")}, {kTagDoAction, Actions("exit")}}, Compression::kZlib));
  ASSERT_TRUE(scan.ok()) << scan.error;
  EXPECT_EQ(scan.calls.size(), 2u);
  EXPECT_EQ(scan.strings, (std::vector<std::string>{"FSCommand:lumenforge.exit", ""}));
}

TEST(CommandScan, TruncatedAndDamagedMoviesAreErrors) {
  const Bytes whole = Movie(8, EveryKindOfBlock(8));
  // Every strict prefix, from zero bytes up, must fail to scan.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    MovieScan scan = ScanMovie(part);
    EXPECT_FALSE(scan.ok()) << "cut at " << cut;
  }
  Bytes badButton = Button2(7);
  // Byte 3 is the low byte of the condition offset, after the 2-byte id and the flags byte, so the
  // offset becomes 240.
  badButton[3] = 0xF0;  // conditions far past the end
  Bytes badSprite = Sprite(2, {{kTagDoAction, Actions("size")}});
  // Byte 4 is the low byte of the first nested tag header; 0x3F in its six length bits selects the
  // 32-bit length form.
  badSprite[4] = 0x3F;  // a long tag header inside the sprite, cut short
  Bytes badActions = Actions("exit");
  // Byte 1 is the low byte of the first record's 16-bit length.
  badActions[1] = 0xF0;  // a record longer than its block
  struct Case {
    const char* name;
    Tag tag;
    const char* error;
  };
  const Case cases[] = {
      {"button conditions", {34, badButton}, "tag 34 at offset"},
      {"sprite", {kTagDefineSprite, badSprite}, "in sprite 2"},
      {"frame actions", {kTagDoAction, badActions}, "in the actions of frame 1"},
      {"clip actions", {kTagPlaceObject2, Bytes{0x80, 0x01, 0x00}}, "tag 26 at offset"},
  };
  for (const Case& c : cases) {
    MovieScan scan = ScanMovie(Movie(8, {c.tag}));
    EXPECT_NE(scan.error.find(c.error), std::string::npos) << c.name << ": " << scan.error;
  }
}

TEST(CommandScan, ActionScript3IsNoted) {
  // In FileAttributes, bit 0x08 of the first byte is the ActionScript 3 flag.
  MovieScan scan = ScanMovie(Movie(9, {{kTagFileAttributes, Bytes{0x08, 0, 0, 0}}}));
  ASSERT_TRUE(scan.ok()) << scan.error;
  EXPECT_TRUE(scan.actionScript3);
}

}  // namespace
}  // namespace lf::swf
