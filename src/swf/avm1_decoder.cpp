/*
 * Walks an AVM1 action block without running it, to collect every string literal and every
 * fscommand call, meaning a GetURL or GetURL2 whose URL starts with "fscommand:" in any case.
 * ActionReader splits the bytes into records. BlockDecoder keeps a model of the value stack
 * holding the text of pushed constants, pool entries and concatenations, so a URL built on the
 * stack can still be reported with as much text as is known. Branches are followed only forward:
 * the stack at a forward If or Jump is saved in pending_ and merged in when its target is reached.
 * Function bodies are decoded by a nested decoder that writes to the same DecodedBlock, and the
 * outer reader then skips them.
 */
#include "swf/avm1_decoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "swf/avm1.h"

namespace lf::swf::avm1 {

// Returns false at End, at the end of the bytes or on a damaged record; only damage sets error_.
// Once done_ is set, every later call returns false.
bool ActionReader::Next(ActionRecord* record) {
  if (done_ || pos_ >= code_.size()) {
    done_ = true;
    return false;
  }
  ActionRecord r;
  r.offset = pos_;
  r.code = code_[pos_];
  if (r.code == kEnd) {
    done_ = true;
    return false;
  }
  if (r.code >= 0x80) {
    // A long record needs its opcode and two length bytes.
    if (code_.size() - pos_ < 3) {
      error_ = "action record cut short at offset " + std::to_string(pos_);
      done_ = true;
      return false;
    }
    size_t length = code_[pos_ + 1] | (static_cast<size_t>(code_[pos_ + 2]) << 8);
    // pos_ is below size and at least 3 bytes remain, so this subtraction cannot wrap.
    if (length > code_.size() - pos_ - 3) {
      error_ = "action record at offset " + std::to_string(pos_) + " runs past the end of its block";
      done_ = true;
      return false;
    }
    r.payload = code_.subspan(pos_ + 3, length);
  }
  pos_ = r.End();
  *record = r;
  return true;
}

namespace {

constexpr std::string_view kFsCommandPrefix = "fscommand:";
// When the stack is full, its lower half is dropped (see Push), and pops past what is left give
// unknown values.
constexpr size_t kMaxStack = 1024;       // deeper values fall off the bottom (and read as unknown)
// Only the top 16 values travel with a forward branch. Deeper ones are lost at the target unless
// the fall-through path also reaches it.
constexpr size_t kSavedStack = 16;       // values kept for a forward branch's target
// A body nested deeper than this is skipped: its strings and commands are not collected.
constexpr int kMaxFunctionNesting = 32;  // deeper function bodies are not decoded

// A value on the model stack: its text when known, and whether it is a string (rather than a
// number or something not known).
struct Slot {
  TracedText text;
  bool isString = false;
};

using Stack = std::vector<Slot>;

Slot Unknown() { return {}; }
// Text longer than kMaxTracedText is cut and marked incomplete, so a Slot's text never grows past
// that length.
Slot Known(std::string text, bool isString) {
  Slot s{{std::move(text), true}, isString};
  if (s.text.text.size() > kMaxTracedText) {
    s.text.text.resize(kMaxTracedText);
    s.text.complete = false;
  }
  return s;
}

// Reads the little-endian fields and NUL-terminated strings of a payload.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // Each reader returns nullopt without moving when too few bytes remain.
  std::optional<uint8_t> U8() {
    if (pos_ + 1 > bytes_.size()) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<uint16_t> U16() {
    if (pos_ + 2 > bytes_.size()) return std::nullopt;
    uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::optional<uint32_t> U32() {
    if (pos_ + 4 > bytes_.size()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<size_t>(i)];
    pos_ += 4;
    return v;
  }
  // The NUL must lie within the payload; the position moves past it.
  std::optional<std::string> String() {
    const void* nul = pos_ < bytes_.size() ? std::memchr(bytes_.data() + pos_, 0, bytes_.size() - pos_) : nullptr;
    if (!nul) return std::nullopt;
    size_t end = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes_.data());
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), end - pos_);
    pos_ = end + 1;
    return s;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Numbers as the player turns them into text, close enough for reporting.
std::string NumberText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[40];
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", d);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", d);
  }
  return buf;
}

// Only ASCII capitals are folded, so the prefix must be given in lower case. For example,
// "FSCommand:quit" matches "fscommand:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The join of two texts: known in whole only when both are.
Slot Join(const Slot& a, const Slot& b) {
  // Text after an unknown part cannot be placed, so b is dropped and the known prefix of a is
  // kept. For example, "FSCommand:" joined with an unknown value gives "FSCommand:", marked
  // incomplete.
  if (!a.text.complete) return Slot{a.text, true};
  Slot joined = Known(a.text.text + b.text.text, true);
  if (!b.text.complete) joined.text.complete = false;
  return joined;
}

// Two stacks that meet at a branch target: values that differ become unknown.
Stack Merge(const Stack& a, const Stack& b) {
  // The stacks are lined up from the top, and the deeper values of the longer one are dropped. For
  // example, [x, "u"] and ["u"] merge to ["u"].
  const size_t n = std::min(a.size(), b.size());
  Stack merged(n);
  for (size_t i = 1; i <= n; ++i) {
    const Slot& x = a[a.size() - i];
    const Slot& y = b[b.size() - i];
    bool same = x.text.complete && y.text.complete && x.isString == y.isString && x.text.text == y.text.text;
    merged[n - i] = same ? x : Unknown();
  }
  return merged;
}

// Stack effect of the actions that pop and push a fixed number of values.
struct Effect {
  uint8_t pops;
  uint8_t pushes;
};

// nullopt means the action is handled in Step or Generic, or its effect is not modelled.
std::optional<Effect> FixedEffect(uint8_t code) {
  switch (code) {
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x28:  // frames, play, sound
    case 0x81:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8F:  // goto, wait, target, try
      return Effect{0, 0};
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x22:
    case 0x29:
    case 0x2B:
    case 0x3A:
    case 0x3F:
    case 0x48:
    case 0x49:
    case 0x4E:
    case 0x54:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0x68: return Effect{2, 1};
    case 0x12:
    case 0x14:
    case 0x18:
    case 0x1C:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x36:
    case 0x37:
    case 0x3B:
    case 0x44:
    case 0x45:
    case 0x4A:
    case 0x50:
    case 0x51: return Effect{1, 1};
    case 0x15:
    case 0x35: return Effect{3, 1};
    case 0x17:
    case 0x20:
    case 0x25:
    case 0x26:
    case 0x2A:
    case 0x3E:
    case 0x41:
    case 0x8D:
    case 0x94:
    case 0x9E:
    case 0x9F: return Effect{1, 0};
    case 0x1D:
    case 0x3C:
    case 0x69: return Effect{2, 0};
    case 0x23:
    case 0x24:
    case 0x4F: return Effect{3, 0};
    case 0x34: return Effect{0, 1};
    default: return std::nullopt;
  }
}

class BlockDecoder {
 public:
  // The pool is copied, so a ConstantPool inside a function body changes only that body's copy.
  BlockDecoder(std::span<const uint8_t> code, std::vector<std::string> pool, int nesting, DecodedBlock& out)
      : code_(code), reader_(code), pool_(std::move(pool)), nesting_(nesting), out_(out) {}

  // Decodes the block; false when a record is damaged (the error is in `out`).
  bool Run() {
    ActionRecord r;
    while (reader_.Next(&r)) {
      // Runs before each step so that a forward branch's saved stack takes effect at its target.
      ArriveAt(r.offset);
      if (!Step(r)) return false;
    }
    // The reader stopped because of damage, not at End or the end of the bytes.
    if (!reader_.error().empty()) return Fail(ReaderError());
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    if (out_.error.empty()) out_.error = message;
    return false;
  }
  std::string At(const ActionRecord& r) const { return " at offset " + std::to_string(baseOffset_ + r.offset); }
  std::string ReaderError() const {
    if (!baseOffset_) return reader_.error();
    return reader_.error() + " (in the function body at offset " + std::to_string(baseOffset_) + ")";
  }

  Slot Pop() {
    if (stack_.empty()) return Unknown();
    Slot s = std::move(stack_.back());
    stack_.pop_back();
    return s;
  }
  void Push(Slot s) {
    // Half is dropped at once, so the erase happens only once every 512 pushes, not on every push
    // at the limit.
    if (stack_.size() >= kMaxStack) stack_.erase(stack_.begin(), stack_.begin() + kMaxStack / 2);
    stack_.push_back(std::move(s));
  }
  // Pops a count, then that many values (groups of `perItem`); false when the count is not known.
  bool PopCounted(size_t perItem) {
    // The count must be a known number from 0 to 65535. For example, InitObject with the count 2
    // and perItem 2 pops four values.
    Slot count = Pop();
    if (!count.text.complete || count.isString) return false;
    char* end = nullptr;
    double n = std::strtod(count.text.text.c_str(), &end);
    if (end == count.text.text.c_str() || n < 0 || n > 65535) return false;
    for (size_t i = 0; i < static_cast<size_t>(n) * perItem; ++i) Pop();
    return true;
  }

  // Branch targets: the stack as a forward branch left it.
  void ArriveAt(size_t offset) {
    auto it = pending_.find(offset);
    if (it != pending_.end()) {
      // If the previous record also falls through to here, both stacks are merged; if not, the
      // saved stack is used as it is.
      stack_ = reachable_ ? Merge(stack_, it->second) : std::move(it->second);
      pending_.erase(it);
      reachable_ = true;
    } else if (!reachable_) {
      stack_.clear();  // reached only from a backward branch or not at all: nothing is known
      reachable_ = true;
    }
  }
  void BranchTo(const ActionRecord& r) {
    PayloadReader p(r.payload);
    auto delta = p.U16();
    if (!delta) return;
    // The offset counts from the end of the record. Only forward targets up to the end of the
    // block are kept, so loops are not modelled.
    long target = static_cast<long>(r.End()) + static_cast<int16_t>(*delta);
    if (target <= static_cast<long>(r.offset) || target > static_cast<long>(code_.size())) return;
    Stack saved(stack_.end() - static_cast<long>(std::min(stack_.size(), kSavedStack)), stack_.end());
    auto [it, fresh] = pending_.try_emplace(static_cast<size_t>(target), saved);
    // Several branches to the same target are merged into one saved stack.
    if (!fresh) it->second = Merge(it->second, saved);
  }

  bool Step(const ActionRecord& r) {
    switch (r.code) {
      case kPush: return PushValues(r);
      case kConstantPool: return ReadPool(r);
      case kGetUrl: return GetUrl(r);
      case kGetUrl2: {
        // GetURL2 pops the target, then the URL. The flags play no part, and only fscommand URLs
        // are kept.
        Slot target = Pop();
        Slot url = Pop();
        Record(r.offset, url.text, target.text);
        return true;
      }
      case kStringAdd: {
        Slot b = Pop();
        Slot a = Pop();
        Push(Join(a, b));
        return true;
      }
      case kAdd2: {
        Slot b = Pop();
        Slot a = Pop();
        // Add2 concatenates when either side is a string; a numeric sum is not computed.
        Push(a.isString || b.isString ? Join(a, b) : Unknown());
        return true;
      }
      case kToString: {
        Slot a = Pop();
        // A known number becomes a string with the same text; an unknown value stays as it is.
        a.isString = a.text.complete || a.isString;
        Push(a);
        return true;
      }
      case kPushDuplicate: {
        Slot a = Pop();
        Push(a);
        Push(a);
        return true;
      }
      case kStackSwap: {
        Slot b = Pop();
        Slot a = Pop();
        Push(b);
        Push(a);
        return true;
      }
      case kStoreRegister: return true;  // leaves the value on the stack
      case kIf:
        Pop();
        BranchTo(r);
        return true;
      case kJump:
        BranchTo(r);
        // After a Jump, the next record is reached only if it is a branch target; otherwise
        // ArriveAt clears the stack.
        reachable_ = false;
        return true;
      case kReturn:
      case 0x2A:  // Throw
        Pop();
        reachable_ = false;
        return true;
      case kDefineFunction:
      case kDefineFunction2: return DefineFunction(r);
      default: return Generic(r);
    }
  }

  bool Generic(const ActionRecord& r) {
    if (auto effect = FixedEffect(r.code)) {
      for (int i = 0; i < effect->pops; ++i) Pop();
      for (int i = 0; i < effect->pushes; ++i) Push(Unknown());
      return true;
    }
    bool counted = false;
    switch (r.code) {
      case kCallFunction:
      case kNewObject:  // name, count, arguments
        Pop();
        counted = PopCounted(1);
        break;
      case kCallMethod:
      case kNewMethod:  // name, object, count, arguments
        Pop();
        Pop();
        counted = PopCounted(1);
        break;
      case kInitArray: counted = PopCounted(1); break;
      case kInitObject: counted = PopCounted(2); break;
      default: break;
    }
    // With an unknown count or an action that is not modelled, the stack depth cannot be known, so
    // the whole model is dropped before pushing the single result.
    if (!counted) stack_.clear();  // an effect the model does not follow: forget the stack
    Push(Unknown());
    return true;
  }

  bool PushValues(const ActionRecord& r) {
    PayloadReader p(r.payload);
    while (!p.AtEnd()) {
      // AtEnd was false, so this byte exists.
      uint8_t type = *p.U8();
      std::optional<Slot> value = ReadValue(type, p);
      if (!value) return Fail("push action" + At(r) + " is damaged");
      Push(std::move(*value));
    }
    return true;
  }

  std::optional<Slot> ReadValue(uint8_t type, PayloadReader& p) {
    switch (type) {
      case Value::kString: {
        auto s = p.String();
        if (!s) return std::nullopt;
        // Every string literal is collected, whether or not it ends up in a command.
        out_.strings.push_back(*s);
        return Known(std::move(*s), true);
      }
      case Value::kFloat: {
        auto bits = p.U32();
        if (!bits) return std::nullopt;
        float f;
        std::memcpy(&f, &*bits, sizeof f);
        return Known(NumberText(f), false);
      }
      case Value::kNull: return Known("null", false);
      case Value::kUndefined: return Unknown();
      // Register contents are not tracked, so only the index byte is checked.
      case Value::kRegister: return p.U8() ? std::optional<Slot>(Unknown()) : std::nullopt;
      case Value::kBoolean: {
        auto b = p.U8();
        if (!b) return std::nullopt;
        return Known(*b ? "true" : "false", false);
      }
      case Value::kDouble: {
        auto high = p.U32();
        auto low = p.U32();
        if (!high || !low) return std::nullopt;
        uint64_t bits = (static_cast<uint64_t>(*high) << 32) | *low;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return Known(NumberText(d), false);
      }
      case Value::kInteger: {
        auto v = p.U32();
        if (!v) return std::nullopt;
        return Known(std::to_string(static_cast<int32_t>(*v)), false);
      }
      case Value::kConstant8:
      case Value::kConstant16: {
        std::optional<uint16_t> index = type == Value::kConstant8 ? std::optional<uint16_t>(p.U8()) : p.U16();
        if (!index) return std::nullopt;
        if (*index >= pool_.size()) return Unknown();  // the player pushes undefined
        return Known(pool_[*index], true);
      }
      default: return std::nullopt;
    }
  }

  // Each pool replaces the previous one for later Constant pushes in this body.
  bool ReadPool(const ActionRecord& r) {
    PayloadReader p(r.payload);
    auto count = p.U16();
    if (!count) return Fail("constant pool" + At(r) + " is damaged");
    std::vector<std::string> pool;
    pool.reserve(*count);
    for (uint16_t i = 0; i < *count; ++i) {
      auto s = p.String();
      if (!s) return Fail("constant pool" + At(r) + " is damaged");
      out_.strings.push_back(*s);
      pool.push_back(std::move(*s));
    }
    pool_ = std::move(pool);
    return true;
  }

  bool GetUrl(const ActionRecord& r) {
    PayloadReader p(r.payload);
    auto url = p.String();
    auto target = p.String();
    if (!url || !target) return Fail("GetURL action" + At(r) + " is damaged");
    out_.strings.push_back(*url);
    out_.strings.push_back(*target);
    // Known applies the length cap to the literal texts as well.
    Record(r.offset, Known(*url, true).text, Known(*target, true).text);
    return true;
  }

  // The command is the text after the prefix, with the URL's completeness carried over. The offset
  // is counted from the start of the whole block.
  void Record(size_t offset, const TracedText& url, const TracedText& target) {
    if (!StartsWithNoCase(url.text, kFsCommandPrefix)) return;
    FoundCommand found;
    found.offset = baseOffset_ + offset;
    found.command = {url.text.substr(kFsCommandPrefix.size()), url.complete};
    found.arguments = target;
    out_.commands.push_back(std::move(found));
  }

  // The body follows the record; it runs on a stack of its own, with the pool it was defined under.
  bool DefineFunction(const ActionRecord& r) {
    // The header is: name, parameter count, then for DefineFunction2 a register count and 16-bit
    // flags, then each parameter (a register byte first for DefineFunction2), then the body size.
    PayloadReader p(r.payload);
    auto name = p.String();
    auto params = p.U16();
    if (!name || !params) return Fail("function" + At(r) + " is damaged");
    if (r.code == kDefineFunction2 && (!p.U8() || !p.U16())) {
      return Fail("function" + At(r) + " is damaged");
    }
    for (uint16_t i = 0; i < *params; ++i) {
      if ((r.code == kDefineFunction2 && !p.U8()) || !p.String()) {
        return Fail("function" + At(r) + " is damaged");
      }
    }
    auto size = p.U16();
    // The body must fit in what follows the record inside this block.
    if (!size || *size > code_.size() - r.End()) {
      return Fail("function" + At(r) + " runs past the end of its block");
    }
    const size_t bodyStart = r.End();
    if (nesting_ < kMaxFunctionNesting) {
      BlockDecoder body(code_.subspan(bodyStart, *size), pool_, nesting_ + 1, out_);
      // The nested decoder shares out_, and its offsets are shifted so they count from the start
      // of the outer block.
      body.baseOffset_ = baseOffset_ + bodyStart;
      // Damage inside the body fails the whole block.
      if (!body.Run()) return false;
    }
    // Skipping stops the outer reader from decoding the body's records as its own.
    reader_.SkipTo(bodyStart + *size);
    // A named definition pushes nothing.
    if (name->empty()) Push(Unknown());  // a function expression leaves the function on the stack
    return true;
  }

  std::span<const uint8_t> code_;
  ActionReader reader_;
  std::vector<std::string> pool_;
  int nesting_;
  DecodedBlock& out_;
  size_t baseOffset_ = 0;  // of this code within the whole block
  Stack stack_;
  // False after Jump, Return or Throw until the next branch target or record.
  bool reachable_ = true;
  // Stacks saved by forward branches, keyed by target offset; ArriveAt consumes each entry.
  std::map<size_t, Stack> pending_;
};

}  // namespace

// On damage, out.error is set, and the strings and commands found before the damaged record are
// kept.
DecodedBlock DecodeBlock(std::span<const uint8_t> code) {
  DecodedBlock out;
  BlockDecoder decoder(code, {}, 0, out);
  decoder.Run();
  return out;
}

}  // namespace lf::swf::avm1
