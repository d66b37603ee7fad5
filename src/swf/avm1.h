#pragma once
// AVM1 action assembler: builds the action records of a DoAction tag or a function body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::swf::avm1 {

enum ActionCode : uint8_t {
  kEnd = 0x00,
  kNextFrame = 0x04,
  kPrevFrame = 0x05,
  kPlay = 0x06,
  kStop = 0x07,
  kAdd = 0x0A,
  kSubtract = 0x0B,
  kMultiply = 0x0C,
  kDivide = 0x0D,
  kEquals = 0x0E,
  kLess = 0x0F,
  kAnd = 0x10,
  kOr = 0x11,
  kNot = 0x12,
  kStringEquals = 0x13,
  kStringLength = 0x14,
  kStringExtract = 0x15,
  kPop = 0x17,
  kToInteger = 0x18,
  kGetVariable = 0x1C,
  kSetVariable = 0x1D,
  kSetTarget2 = 0x20,
  kStringAdd = 0x21,
  kGetProperty = 0x22,
  kSetProperty = 0x23,
  kTrace = 0x26,
  kStringLess = 0x29,
  kMBStringExtract = 0x35,
  kDelete = 0x3A,
  kDelete2 = 0x3B,
  kDefineLocal = 0x3C,
  kCallFunction = 0x3D,
  kReturn = 0x3E,
  kModulo = 0x3F,
  kNewObject = 0x40,
  kDefineLocal2 = 0x41,
  kInitArray = 0x42,
  kInitObject = 0x43,
  kTypeOf = 0x44,
  kTargetPath = 0x45,
  kAdd2 = 0x47,
  kLess2 = 0x48,
  kEquals2 = 0x49,
  kToNumber = 0x4A,
  kToString = 0x4B,
  kPushDuplicate = 0x4C,
  kStackSwap = 0x4D,
  kGetMember = 0x4E,
  kSetMember = 0x4F,
  kIncrement = 0x50,
  kDecrement = 0x51,
  kCallMethod = 0x52,
  kNewMethod = 0x53,
  kStrictEquals = 0x66,
  kGreater = 0x67,
  kStringGreater = 0x68,
  // Actions with a length-prefixed payload (code >= 0x80).
  kGotoFrame = 0x81,
  kGetUrl = 0x83,
  kStoreRegister = 0x87,
  kConstantPool = 0x88,
  kSetTarget = 0x8B,
  kGotoLabel = 0x8C,
  kDefineFunction2 = 0x8E,
  kPush = 0x96,
  kJump = 0x99,
  kGetUrl2 = 0x9A,
  kDefineFunction = 0x9B,
  kIf = 0x9D,
  kGotoFrame2 = 0x9F,
};

// Flags of GetURL2. Players read the byte as: load-variables 0x80, load-target 0x40, method in the
// two low bits (the published format lists the fields in the opposite order).
enum GetUrl2Flags : uint8_t {
  kSendNone = 0x00,
  kSendGet = 0x01,
  kSendPost = 0x02,
  kLoadTarget = 0x40,
  kLoadVariables = 0x80,
};

// Preload and suppress flags of DefineFunction2 (16 bits, low byte first in the file).
enum Function2Flags : uint16_t {
  kPreloadThis = 0x0001,
  kSuppressThis = 0x0002,
  kPreloadArguments = 0x0004,
  kSuppressArguments = 0x0008,
  kPreloadSuper = 0x0010,
  kSuppressSuper = 0x0020,
  kPreloadRoot = 0x0040,
  kPreloadParent = 0x0080,
  kPreloadGlobal = 0x0100,
};

// One value of a Push action.
struct Value {
  enum Type : uint8_t {
    kString = 0,
    kFloat = 1,
    kNull = 2,
    kUndefined = 3,
    kRegister = 4,
    kBoolean = 5,
    kDouble = 6,
    kInteger = 7,
    kConstant8 = 8,
    kConstant16 = 9,
  };
  Type type = kUndefined;
  std::string text;
  double number = 0;    // float and double
  int64_t integer = 0;  // integer, register, boolean, constant index

  static Value String(std::string_view s) { return Value{kString, std::string(s), 0, 0}; }
  static Value Float(float f) { return Value{kFloat, {}, f, 0}; }
  static Value Null() { return Value{kNull, {}, 0, 0}; }
  static Value Undefined() { return Value{kUndefined, {}, 0, 0}; }
  static Value Register(uint8_t r) { return Value{kRegister, {}, 0, r}; }
  static Value Boolean(bool b) { return Value{kBoolean, {}, 0, b ? 1 : 0}; }
  static Value Double(double d) { return Value{kDouble, {}, d, 0}; }
  static Value Integer(int32_t i) { return Value{kInteger, {}, 0, i}; }
  // Constant-pool entry: 8-bit index below 256, else 16-bit.
  static Value Constant(uint16_t index) { return Value{index < 256 ? kConstant8 : kConstant16, {}, 0, index}; }
};

struct RegisterParam {
  uint8_t reg = 0;  // 0: the parameter lives in a variable, not a register
  std::string name;
};

struct Assembled {
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};

class Assembler {
 public:
  using Label = int;

  Assembler& Action(uint8_t code);  // any action without payload
  Assembler& Push(const Value& v) { return Push(std::vector<Value>{v}); }
  Assembler& Push(const std::vector<Value>& values);
  Assembler& PushString(std::string_view s) { return Push(Value::String(s)); }
  Assembler& PushInt(int32_t i) { return Push(Value::Integer(i)); }

  // Common operations without payload.
  Assembler& GetVariable() { return Action(kGetVariable); }
  Assembler& SetVariable() { return Action(kSetVariable); }
  Assembler& GetMember() { return Action(kGetMember); }
  Assembler& SetMember() { return Action(kSetMember); }
  Assembler& CallMethod() { return Action(kCallMethod); }
  Assembler& CallFunction() { return Action(kCallFunction); }
  Assembler& NewObject() { return Action(kNewObject); }
  Assembler& InitObject() { return Action(kInitObject); }
  Assembler& Return() { return Action(kReturn); }
  Assembler& Pop() { return Action(kPop); }
  Assembler& Play() { return Action(kPlay); }
  Assembler& Stop() { return Action(kStop); }
  Assembler& Trace() { return Action(kTrace); }
  Assembler& Not() { return Action(kNot); }

  // Actions with a payload.
  Assembler& GotoFrame(uint16_t frameIndex);  // 0-based
  Assembler& GotoLabel(std::string_view label);
  Assembler& GotoFrame2(bool play, uint16_t sceneBias = 0);
  Assembler& GetUrl(std::string_view url, std::string_view target);
  Assembler& GetUrl2(uint8_t flags);
  Assembler& SetTarget(std::string_view target);
  Assembler& StoreRegister(uint8_t reg);
  Assembler& ConstantPool(const std::vector<std::string>& constants);
  // fscommand with literal name and arguments: GetURL("FSCommand:" + command, arguments).
  Assembler& FsCommand(std::string_view command, std::string_view arguments);

  // Branches: labels are resolved when the code is finished.
  Label NewLabel();
  Assembler& Bind(Label label);
  Assembler& Jump(Label label);
  Assembler& If(Label label);  // pops a value; branches when it is true

  // Function definitions; the body is assembled separately (without an End action).
  Assembler& DefineFunction(std::string_view name, const std::vector<std::string>& params, const Assembler& body);
  Assembler& DefineFunction2(std::string_view name, uint8_t registerCount, uint16_t flags,
                             const std::vector<RegisterParam>& params, const Assembler& body);

  // The action records with labels resolved; withEnd appends the End action a DoAction body needs.
  Assembled Finish(bool withEnd = true) const;

 private:
  struct Fixup {
    size_t offsetField;  // where the 16-bit branch offset goes
    size_t nextAction;   // the offset counts from here
    Label label;
  };
  Assembler& Record(uint8_t code, const std::vector<uint8_t>& payload);
  // A function's body assembled and checked for size; nothing (and an error set) when it cannot be.
  std::optional<Assembled> FunctionBody(std::string_view name, size_t paramCount, const Assembler& body);
  // The function record: `header` and the body's length, then the body itself.
  void AppendFunction(uint8_t action, const std::vector<uint8_t>& header, const Assembled& code);
  void SetError(const std::string& message);
  bool CheckString(std::string_view s);

  std::vector<uint8_t> code_;
  std::vector<Fixup> fixups_;
  std::vector<long> labels_;  // bound positions, -1 while unbound
  std::string error_;
};

}  // namespace lf::swf::avm1
