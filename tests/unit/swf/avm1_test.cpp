/*
 * Checks the AVM1 bytecode Assembler against exact bytes. Builder calls append actions in order;
 * labels are made with NewLabel, placed with Bind and used by branches. Finish resolves each
 * branch and returns either the bytes or an error, adding the 00 end action unless asked not to.
 * Function definitions take a second Assembler as their body, whose bytes follow the defining
 * record.
 */
#include "swf/avm1.h"

#include <gtest/gtest.h>

#include "swf_test_util.h"

namespace lf::swf::avm1 {
namespace {

using lf::swf::testing::ToHex;

// Fails the test on an assembly error but still returns the hex.
std::string Code(const Assembler& a, bool withEnd = true) {
  Assembled out = a.Finish(withEnd);
  EXPECT_TRUE(out.ok()) << out.error;
  return ToHex(out.bytes);
}

TEST(Avm1, PushEncodesEveryValueType) {
  Assembler a;
  a.Push({Value::String("ab"), Value::Float(1.5f), Value::Null(), Value::Undefined(), Value::Register(3),
          Value::Boolean(true), Value::Double(0.1), Value::Integer(-2), Value::Constant(7), Value::Constant(300)});
  // The Push length 0x22 is 34, the sum of the value entries: 4+5+1+1+2+2+9+5+2+3. Constant 7 fits
  // one byte and takes type 08; 300 needs two and takes type 09.
  EXPECT_EQ(Code(a),
            "96 22 00 "
            "00 61 62 00 "                 // string
            "01 00 00 C0 3F "              // float 1.5
            "02 03 "                       // null, undefined
            "04 03 05 01 "                 // register 3, true
            "06 99 99 B9 3F 9A 99 99 99 "  // double 0.1: high half first, each half little-endian
            "07 FE FF FF FF "              // integer -2
            "08 07 09 2C 01 "              // constant 7 (8-bit), constant 300 (16-bit)
            "00");
}

TEST(Avm1, ActionsWithAndWithoutPayload) {
  struct Case {
    const char* name;
    void (*build)(Assembler&);
    const char* hex;
  };
  // Codes below 0x80 are single bytes. Codes from 0x80 up carry a two-byte little-endian length
  // and then the payload: for example GotoFrame(4) gives 81, length 02 00, frame 04 00. FsCommand
  // uses the same 0x83 action as GetUrl, with a 14-byte payload of two NUL-terminated strings.
  const Case cases[] = {
      {"variables", [](Assembler& a) { a.GetVariable().SetVariable().GetMember().SetMember(); }, "1C 1D 4E 4F"},
      {"calls", [](Assembler& a) { a.CallMethod().CallFunction().NewObject().InitObject().Return().Pop(); },
       "52 3D 40 43 3E 17"},
      {"operators",
       [](Assembler& a) {
         a.Action(kAdd2)
             .Action(kSubtract)
             .Action(kMultiply)
             .Action(kDivide)
             .Action(kStringAdd)
             .Action(kEquals2)
             .Action(kLess2)
             .Not()
             .Action(kToString);
       },
       "47 0B 0C 0D 21 49 48 12 4B"},
      {"timeline", [](Assembler& a) { a.Play().Stop().Trace(); }, "06 07 26"},
      {"GotoFrame", [](Assembler& a) { a.GotoFrame(4); }, "81 02 00 04 00"},
      {"GotoLabel", [](Assembler& a) { a.GotoLabel("a"); }, "8C 02 00 61 00"},
      {"GotoFrame2 play", [](Assembler& a) { a.GotoFrame2(true); }, "9F 01 00 01"},
      {"GotoFrame2 scene bias", [](Assembler& a) { a.GotoFrame2(false, 2); }, "9F 03 00 02 02 00"},
      {"GetURL", [](Assembler& a) { a.GetUrl("u", "_level1"); }, "83 0A 00 75 00 5F 6C 65 76 65 6C 31 00"},
      {"fscommand", [](Assembler& a) { a.FsCommand("q", "1"); }, "83 0E 00 46 53 43 6F 6D 6D 61 6E 64 3A 71 00 31 00"},
      {"GetURL2", [](Assembler& a) { a.GetUrl2(kLoadVariables | kSendPost); }, "9A 01 00 82"},
      {"SetTarget", [](Assembler& a) { a.SetTarget(""); }, "8B 01 00 00"},
      {"StoreRegister", [](Assembler& a) { a.StoreRegister(1); }, "87 01 00 01"},
      {"ConstantPool",
       [](Assembler& a) {
         a.ConstantPool({"x", "yz"});
       },
       "88 07 00 02 00 78 00 79 7A 00"},
  };
  for (const Case& c : cases) {
    Assembler a;
    c.build(a);
    EXPECT_EQ(Code(a, false), c.hex) << c.name;
  }
}

// Offsets count from the start of the next action. If ends at 10 and end is bound at 15, so its
// offset is 5. Jump ends at 15 and top is 0, so its offset is -15, written F1 FF.
TEST(Avm1, BranchesResolveForwardAndBackward) {
  Assembler a;
  auto top = a.NewLabel();
  auto end = a.NewLabel();
  a.Bind(top);
  a.Push(Value::Boolean(true));  // 0..4
  a.If(end);                     // 5..9, counts from 10
  a.Jump(top);                   // 10..14, counts from 15
  a.Bind(end);
  a.Stop();
  EXPECT_EQ(Code(a), "96 02 00 05 01 9D 02 00 05 00 99 02 00 F1 FF 07 00");
}

// The record length 0x0A covers the name "f\0" (2), the parameter count (2), "a\0b\0" (4) and the
// body size 08 00 (2). The 8 body bytes come after the record, outside its length.
TEST(Avm1, FunctionsCarryTheirBodyAfterTheRecord) {
  Assembler body;
  body.PushString("a").GetVariable().Return();
  Assembler a;
  a.DefineFunction("f", {"a", "b"}, body);
  EXPECT_EQ(Code(a, false), "9B 0A 00 66 00 02 00 61 00 62 00 08 00 96 03 00 00 61 00 1C 3E");

  Assembler ret;
  ret.Return();
  Assembler b;
  b.DefineFunction2("g", 3, kPreloadThis | kSuppressArguments | kPreloadGlobal, {{1, "x"}}, ret);
  // Length 0x0C is the name (2), parameter count (2), register count (1), two flag bytes, the
  // parameter (register 1 and "x\0", 3 bytes) and the body size (2).
  EXPECT_EQ(Code(b, false), "8E 0C 00 67 00 01 00 03 09 01 01 78 00 01 00 3E");

  // A branch inside a body is resolved within the body.
  Assembler loop;
  auto again = loop.NewLabel();
  loop.Bind(again).Jump(again);
  Assembler c;
  c.DefineFunction("", {}, loop);
  // The body's jump lands on itself, 5 bytes back, giving FB FF. The record length 5 is an empty
  // name (1), a zero parameter count (2) and the body size (2).
  EXPECT_EQ(Code(c, false), "9B 05 00 00 00 00 05 00 99 02 00 FB FF");
}

// A failed Finish returns no bytes at all, and its error contains the given fragment.
TEST(Avm1, ErrorsAreReportedNotEmitted) {
  struct Case {
    const char* name;
    void (*build)(Assembler&);
    const char* message;
  };
  const Case cases[] = {
      {"label never placed", [](Assembler& a) { a.Jump(a.NewLabel()); }, "never placed"},
      {"label placed twice",
       [](Assembler& a) {
         auto l = a.NewLabel();
         a.Bind(l).Bind(l);
       },
       "twice"},
      {"NUL in a string", [](Assembler& a) { a.PushString(std::string("a\0b", 3)); }, "NUL"},
      {"payload action without payload", [](Assembler& a) { a.Action(kPush); }, "0x96"},
      {"bad body",
       [](Assembler& a) {
         Assembler body;
         body.Jump(body.NewLabel());
         a.DefineFunction("f", {}, body);
       },
       "function body"},
      {"branch too far",
       [](Assembler& a) {
         auto l = a.NewLabel();
         a.Jump(l);
         // 33000 one-byte Stop actions put the label beyond 32767, the largest forward offset a
         // signed 16-bit field can hold.
         for (int i = 0; i < 33000; ++i) a.Stop();
         a.Bind(l);
       },
       "farther"},
  };
  for (const Case& c : cases) {
    Assembler a;
    c.build(a);
    Assembled out = a.Finish();
    EXPECT_FALSE(out.ok()) << c.name;
    EXPECT_TRUE(out.bytes.empty()) << c.name;
    EXPECT_NE(out.error.find(c.message), std::string::npos) << c.name << ": " << out.error;
  }
}

}  // namespace
}  // namespace lf::swf::avm1
