/*
 * Builds AVM1 action records into a byte buffer. Each builder method encodes its payload, and
 * Record writes the opcode byte, plus a 16-bit little-endian length and the payload for codes from
 * 0x80 up. Errors are sticky: only the first message is kept, later calls go on appending, and
 * Finish hands back no bytes at all when any error was set. Jump and If write a zero offset and
 * queue a Fixup, which Finish patches once every label is bound. A function body comes from a
 * separate Assembler, finished without End, and is copied in after the function record.
 */
#include "swf/avm1.h"

#include <cstdio>
#include <cstring>

#include "swf/bit_writer.h"

namespace lf::swf::avm1 {
namespace {

// Payload strings end with a NUL, so CheckString rejects strings holding one: the embedded NUL
// would end the string early when read back.
void AppendString(std::vector<uint8_t>& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Doubles are stored as two little-endian 32-bit halves, the high half first.
void AppendDouble(std::vector<uint8_t>& out, double d) {
  // For example, 1.0 has the bits 0x3FF0000000000000 and is written as 00 00 F0 3F, then 00 00 00
  // 00.
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  AppendU32(out, static_cast<uint32_t>(bits >> 32));
  AppendU32(out, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
}

// A float is one 32-bit word holding its IEEE bit pattern.
void AppendFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  AppendU32(out, bits);
}

}  // namespace

// Keeping only the first message makes the error Finish reports point at the earliest call that
// failed.
void Assembler::SetError(const std::string& message) {
  if (error_.empty()) error_ = message;
}

bool Assembler::CheckString(std::string_view s) {
  if (s.find('\0') == std::string_view::npos) return true;
  SetError("a string in the actions holds a NUL character");
  return false;
}

// Below 0x80 the payload is ignored and only the opcode is written. If the payload is too long,
// the opcode byte stays without a length, but the error set here makes Finish discard everything.
Assembler& Assembler::Record(uint8_t code, const std::vector<uint8_t>& payload) {
  code_.push_back(code);
  if (code >= 0x80) {
    if (payload.size() > 0xFFFF) {
      SetError("an action record is longer than 65535 bytes");
      return *this;
    }
    AppendU16(code_, static_cast<uint16_t>(payload.size()));
    code_.insert(code_.end(), payload.begin(), payload.end());
  }
  return *this;
}

// Codes from 0x80 need a length field and payload, which only the specific builder methods write.
Assembler& Assembler::Action(uint8_t code) {
  if (code >= 0x80) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", code);
    SetError(std::string("action ") + name + " needs a payload");
    return *this;
  }
  return Record(code, {});
}

// Each value is its type byte followed by its encoding. For example, Push(Integer(5)) gives the
// payload 07 05 00 00 00 and the record 96 05 00 07 05 00 00 00.
Assembler& Assembler::Push(const std::vector<Value>& values) {
  std::vector<uint8_t> p;
  for (const Value& v : values) {
    p.push_back(v.type);
    switch (v.type) {
      case Value::kString:
        // A string with a NUL is still appended; the error set here keeps Finish from returning
        // it.
        CheckString(v.text);
        AppendString(p, v.text);
        break;
      case Value::kFloat: AppendFloat(p, static_cast<float>(v.number)); break;
      case Value::kNull:
      case Value::kUndefined: break;
      case Value::kRegister:
      case Value::kBoolean:
      // These three are a single byte, so integer is cut to its low 8 bits.
      case Value::kConstant8: p.push_back(static_cast<uint8_t>(v.integer)); break;
      case Value::kDouble: AppendDouble(p, v.number); break;
      case Value::kInteger: AppendU32(p, static_cast<uint32_t>(static_cast<int32_t>(v.integer))); break;
      case Value::kConstant16: AppendU16(p, static_cast<uint16_t>(v.integer)); break;
      // An unknown type stops the push before Record, so no Push record is written.
      default: SetError("unknown push value type " + std::to_string(v.type)); return *this;
    }
  }
  return Record(kPush, p);
}

Assembler& Assembler::GotoFrame(uint16_t frameIndex) {
  std::vector<uint8_t> p;
  AppendU16(p, frameIndex);
  return Record(kGotoFrame, p);
}

Assembler& Assembler::GotoLabel(std::string_view label) {
  CheckString(label);
  std::vector<uint8_t> p;
  AppendString(p, label);
  return Record(kGotoLabel, p);
}

Assembler& Assembler::GotoFrame2(bool play, uint16_t sceneBias) {
  // Flag 0x02 says a 16-bit scene bias follows and 0x01 means play. For example, play with no bias
  // gives the one-byte payload 01.
  std::vector<uint8_t> p{static_cast<uint8_t>((sceneBias ? 0x02 : 0x00) | (play ? 0x01 : 0x00))};
  if (sceneBias) AppendU16(p, sceneBias);
  return Record(kGotoFrame2, p);
}

Assembler& Assembler::GetUrl(std::string_view url, std::string_view target) {
  CheckString(url);
  CheckString(target);
  std::vector<uint8_t> p;
  AppendString(p, url);
  AppendString(p, target);
  return Record(kGetUrl, p);
}

// Only the flags byte: the URL and the target are taken from the stack when the action runs.
Assembler& Assembler::GetUrl2(uint8_t flags) { return Record(kGetUrl2, {flags}); }

Assembler& Assembler::SetTarget(std::string_view target) {
  CheckString(target);
  std::vector<uint8_t> p;
  AppendString(p, target);
  return Record(kSetTarget, p);
}

Assembler& Assembler::StoreRegister(uint8_t reg) { return Record(kStoreRegister, {reg}); }

// The 16-bit count comes first, then each NUL-terminated string.
Assembler& Assembler::ConstantPool(const std::vector<std::string>& constants) {
  if (constants.size() > 0xFFFF) {
    SetError("a constant pool holds at most 65535 strings");
    return *this;
  }
  std::vector<uint8_t> p;
  AppendU16(p, static_cast<uint16_t>(constants.size()));
  for (const auto& c : constants) {
    CheckString(c);
    AppendString(p, c);
  }
  return Record(kConstantPool, p);
}

Assembler& Assembler::FsCommand(std::string_view command, std::string_view arguments) {
  // For example, FsCommand("quit", "") writes GetURL with URL "FSCommand:quit" and an empty
  // target.
  return GetUrl("FSCommand:" + std::string(command), arguments);
}

// A label is an index into labels_. It starts unbound (-1), so Jump and If can use it before Bind.
Assembler::Label Assembler::NewLabel() {
  labels_.push_back(-1);
  return static_cast<Label>(labels_.size() - 1);
}

// Binds to the current end of code_, that is, the offset of the next action written.
Assembler& Assembler::Bind(Label label) {
  if (label < 0 || static_cast<size_t>(label) >= labels_.size()) {
    SetError("unknown label");
  } else if (labels_[label] >= 0) {
    SetError("label bound twice");
  } else {
    labels_[label] = static_cast<long>(code_.size());
  }
  return *this;
}

// Writes a zero placeholder. The fixup notes where the two offset bytes sit (the last two of the
// record) and the end of the record, which the branch offset counts from.
Assembler& Assembler::Jump(Label label) {
  Record(kJump, {0, 0});
  fixups_.push_back(Fixup{code_.size() - 2, code_.size(), label});
  return *this;
}

Assembler& Assembler::If(Label label) {
  Record(kIf, {0, 0});
  fixups_.push_back(Fixup{code_.size() - 2, code_.size(), label});
  return *this;
}

// The body's own error is passed up with a prefix. Only the size limits return nothing, because
// the parameter count and the body length are 16-bit fields.
std::optional<Assembled> Assembler::FunctionBody(std::string_view name, size_t paramCount, const Assembler& body) {
  Assembled code = body.Finish(false);
  if (!code.ok()) SetError("in function body: " + code.error);
  if (paramCount > 0xFFFF || code.bytes.size() > 0xFFFF) {
    SetError("function " + std::string(name) + " is too large");
    return std::nullopt;
  }
  CheckString(name);
  return code;
}

// The body length is the last header field and counts in the record's payload length. The body
// bytes themselves follow the record, outside that length.
void Assembler::AppendFunction(uint8_t action, const std::vector<uint8_t>& header, const Assembled& code) {
  std::vector<uint8_t> p = header;
  AppendU16(p, static_cast<uint16_t>(code.bytes.size()));
  Record(action, p);
  code_.insert(code_.end(), code.bytes.begin(), code.bytes.end());
}

Assembler& Assembler::DefineFunction(std::string_view name, const std::vector<std::string>& params,
                                     const Assembler& body) {
  const std::optional<Assembled> code = FunctionBody(name, params.size(), body);
  if (!code) return *this;
  std::vector<uint8_t> p;
  AppendString(p, name);
  AppendU16(p, static_cast<uint16_t>(params.size()));
  for (const auto& param : params) {
    CheckString(param);
    AppendString(p, param);
  }
  AppendFunction(kDefineFunction, p, *code);
  return *this;
}

Assembler& Assembler::DefineFunction2(std::string_view name, uint8_t registerCount, uint16_t flags,
                                      const std::vector<RegisterParam>& params, const Assembler& body) {
  const std::optional<Assembled> code = FunctionBody(name, params.size(), body);
  if (!code) return *this;
  std::vector<uint8_t> p;
  AppendString(p, name);
  AppendU16(p, static_cast<uint16_t>(params.size()));
  p.push_back(registerCount);
  AppendU16(p, flags);
  for (const auto& param : params) {
    CheckString(param.name);
    p.push_back(param.reg);
    AppendString(p, param.name);
  }
  AppendFunction(kDefineFunction2, p, *code);
  return *this;
}

// Patches a copy, so the Assembler stays unchanged. For example, a Jump written at offset 10 fills
// bytes 10 to 14, with offsetField 13 and nextAction 15. A label at 30 gives 15 (0F 00); a label
// at 0 gives -15 (F1 FF).
Assembled Assembler::Finish(bool withEnd) const {
  Assembled out;
  out.error = error_;
  out.bytes = code_;
  for (const Fixup& f : fixups_) {
    if (f.label < 0 || static_cast<size_t>(f.label) >= labels_.size() || labels_[f.label] < 0) {
      if (out.error.empty()) out.error = "a branch goes to a label that was never placed";
      continue;
    }
    long offset = labels_[f.label] - static_cast<long>(f.nextAction);
    if (offset < -32768 || offset > 32767) {
      if (out.error.empty()) out.error = "a branch reaches farther than 32767 bytes";
      continue;
    }
    uint16_t field = static_cast<uint16_t>(static_cast<int16_t>(offset));
    out.bytes[f.offsetField] = static_cast<uint8_t>(field & 0xFF);
    out.bytes[f.offsetField + 1] = static_cast<uint8_t>(field >> 8);
  }
  // End is appended after patching, so a label bound at the end of the code points at End.
  if (withEnd) out.bytes.push_back(kEnd);
  // On any error the bytes are dropped, so partial code is never returned.
  if (!out.ok()) out.bytes.clear();
  return out;
}

}  // namespace lf::swf::avm1
