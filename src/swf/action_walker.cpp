/*
 * Finds every ActionScript byte-code block in a SWF movie: frame actions, init clips, button
 * actions and clip events, descending into sprites. Walker reads the tag stream through
 * TagIterator and numbers frames by ShowFrame tags. It parses just enough of each tag body with
 * BodyReader to reach the action bytes, then records them as spans with their sprite, frame and
 * character. A damaged tag stops the walk and keeps the first error in the result, while blocks
 * found before it stay. The walk also notes whether the main timeline has an end tag and whether
 * the movie uses ActionScript 3.
 */
#include "swf/action_walker.h"

#include <cstring>
#include <stdexcept>

#include "swf/tags.h"

namespace lf::swf {
namespace {

constexpr uint16_t kTagDefineButton = 7;
constexpr uint16_t kTagDefineButton2 = 34;
constexpr uint16_t kTagPlaceObject3 = 70;
constexpr uint16_t kTagDoAbcDefine = 72;

// A tag body that ends too early.
struct Truncated : std::runtime_error {
  Truncated() : std::runtime_error("ends too early") {}
};

// Bytes and bit fields of one tag body; reading past its end throws Truncated.
class BodyReader {
 public:
  explicit BodyReader(std::span<const uint8_t> body) : body_(body) {}

  size_t position() const { return pos_; }
  size_t left() const { return body_.size() - pos_; }
  std::span<const uint8_t> Rest() const { return body_.subspan(pos_); }
  std::span<const uint8_t> Take(size_t n) {
    Need(n);
    auto s = body_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Skip(size_t n) { Take(n); }
  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16() {
    auto b = Take(2);
    // Numbers are little-endian: the bytes 0x34 0x12 read as 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t U32() {
    auto b = Take(4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  void SkipString() {
    // Moves past the terminating zero byte; a string with no zero byte before the body's end
    // throws.
    const void* nul = left() ? std::memchr(body_.data() + pos_, 0, left()) : nullptr;
    if (!nul) throw Truncated();
    pos_ = static_cast<size_t>(static_cast<const uint8_t*>(nul) - body_.data()) + 1;
  }

  // Reads a bit field most significant bit first, continuing in the current partial byte, e.g.
  // Bits(5) followed by Bits(3) consumes exactly one byte.
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (bit_ == 0) {
        Need(1);
        bit_ = 8;
      }
      --bit_;
      v = (v << 1) | ((body_[pos_] >> bit_) & 1u);
      // The position advances only once a byte's last bit is used, so a byte read that follows bit
      // reads needs Align first.
      if (bit_ == 0) ++pos_;
    }
    return v;
  }
  // Drops the unread rest of a partial byte; on a byte boundary it does nothing.
  void Align() {
    if (bit_ != 0) {
      ++pos_;
      bit_ = 0;
    }
  }
  void SkipMatrix() {
    // Each part that is present has a 5-bit field size followed by two fields of that size, e.g. a
    // size of 10 takes 20 bits; the values are skipped and never used.
    if (Bits(1)) Bits(static_cast<int>(Bits(5)) * 2);  // scale
    if (Bits(1)) Bits(static_cast<int>(Bits(5)) * 2);  // rotate and skew
    Bits(static_cast<int>(Bits(5)) * 2);               // translate
    Align();
  }
  void SkipColorTransform(bool withAlpha) {
    bool add = Bits(1);
    bool mult = Bits(1);
    // The 4-bit size applies to each of the 3 or 4 terms of every add or multiply part that is
    // present, e.g. both parts with alpha and 8-bit terms skip 64 bits.
    int bits = static_cast<int>(Bits(4));
    int terms = withAlpha ? 4 : 3;
    Bits(bits * terms * ((add ? 1 : 0) + (mult ? 1 : 0)));
    Align();
  }

 private:
  void Need(size_t n) const {
    if (n > left()) throw Truncated();
  }
  std::span<const uint8_t> body_;
  size_t pos_ = 0;
  int bit_ = 0;  // bits left in the current byte; 0 when aligned
};

void SkipFilters(BodyReader& r) {
  // Each filter's byte length after its id byte is fixed, except for the gradient filters, which
  // take 5 bytes per colour plus 19, and the convolution, which depends on its matrix size.
  uint8_t count = r.U8();
  for (int i = 0; i < count; ++i) {
    switch (r.U8()) {
      case 0: r.Skip(23); break;  // drop shadow
      case 1: r.Skip(9); break;   // blur
      case 2: r.Skip(15); break;  // glow
      case 3: r.Skip(27); break;  // bevel
      case 4:
      case 7: r.Skip(r.U8() * 5u + 19); break;  // gradient glow and bevel
      case 5: {                                 // convolution
        size_t x = r.U8();
        size_t y = r.U8();
        // The convolution matrix holds 4 bytes per cell, e.g. a 3 by 3 matrix skips 8 + 36 + 5 =
        // 49 bytes.
        r.Skip(8 + 4 * x * y + 5);
        break;
      }
      case 6: r.Skip(80); break;   // colour matrix
      default: throw Truncated();  // an unknown filter: its length cannot be known
    }
  }
}

class Walker {
 public:
  Walker(uint8_t version, ActionWalk& out) : version_(version), out_(out) {}

  // Walks one timeline; false when a tag is damaged (the error is set).
  bool Timeline(std::span<const uint8_t> tags, uint16_t sprite, int nesting) {
    TagIterator it(tags);
    TagView tag;
    // Frames are numbered from 1, and each ShowFrame moves to the next one, so action tags before
    // the first ShowFrame belong to frame 1.
    uint32_t frame = 1;
    while (it.Next(&tag)) {
      if (tag.code == kTagShowFrame) {
        ++frame;
        continue;
      }
      // Sprite 0 stands for the main timeline.
      ActionBlock where{ActionBlockKind::kFrame, sprite, frame, 0, {}};
      try {
        if (!Tag(tag, where, nesting)) return false;
      } catch (const Truncated&) {
        return Fail("tag " + std::to_string(tag.code) + Where(sprite, tag) + " is damaged");
      }
    }
    if (!it.error().empty())
      return Fail(sprite ? it.error() + " (in sprite " + std::to_string(sprite) + ")" : it.error());
    // Only the main timeline sets endTag; end tags inside sprites do not change it.
    if (nesting == 0) out_.endTag = it.endTagOffset() != TagIterator::kNoEndTag;
    return true;
  }

 private:
  static std::string Where(uint16_t sprite, const TagView& tag) {
    std::string at = " at offset " + std::to_string(tag.offset);
    return sprite ? at + " in sprite " + std::to_string(sprite) : at;
  }
  bool Fail(const std::string& message) {
    // Only the first error is kept, so a failure inside a sprite is not overwritten while the
    // outer timelines unwind.
    if (out_.error.empty()) out_.error = message;
    return false;
  }
  // where is taken by value: the sprite and frame come from the caller, and only kind, character
  // and code are replaced.
  void Add(ActionBlock where, ActionBlockKind kind, std::span<const uint8_t> code, uint16_t character = 0) {
    where.kind = kind;
    where.character = character;
    where.code = code;
    out_.blocks.push_back(where);
  }

  bool Tag(const TagView& tag, const ActionBlock& where, int nesting) {
    BodyReader r(tag.body);
    switch (tag.code) {
      // A DoAction tag's whole body is action code.
      case kTagDoAction: Add(where, ActionBlockKind::kFrame, tag.body); return true;
      case kTagDoInitAction: {
        uint16_t id = r.U16();
        // After the 16-bit sprite id, the rest of the body is the init action code.
        Add(where, ActionBlockKind::kInitClip, r.Rest(), id);
        return true;
      }
      case kTagDefineButton: Button(r, where); return true;
      case kTagDefineButton2: Button2(r, where); return true;
      case kTagPlaceObject2: PlaceObject(r, where, false); return true;
      case kTagPlaceObject3: PlaceObject(r, where, true); return true;
      case kTagDefineSprite: {
        uint16_t id = r.U16();
        r.U16();  // frame count
        // The depth limit stops the walk at a chain of nested sprites before the recursion can
        // grow without bound.
        if (nesting >= kMaxSpriteNesting)
          return Fail("sprites nested deeper than " + std::to_string(kMaxSpriteNesting));
        // A nested timeline returns false only after Fail has set the error, and that false passes
        // up through every enclosing Timeline.
        return Timeline(r.Rest(), id, nesting + 1);
      }
      case kTagFileAttributes:
        // The ActionScript 3 bit sits in the first attribute byte; an empty body leaves the flag
        // unchanged.
        if (tag.body.size() >= 1 && (tag.body[0] & kFileAttributesActionScript3)) out_.actionScript3 = true;
        return true;
      case kTagDoAbc:
      case kTagDoAbcDefine: out_.actionScript3 = true; return true;
      default: return true;
    }
  }

  // Button records up to the end flag, then the actions for a release inside.
  void Button(BodyReader& r, const ActionBlock& where) {
    uint16_t id = r.U16();
    // Each button record starts with a flags byte, and a zero byte ends the list; a record then
    // holds 4 bytes of character id and depth, followed by a matrix.
    while (r.U8() != 0) {
      r.Skip(4);  // character and depth
      r.SkipMatrix();
    }
    // Everything after the end flag is taken as the button's action code.
    Add(where, ActionBlockKind::kButton, r.Rest(), id);
  }

  // Conditions: each with its size (0 for the last), the condition bits and the actions.
  void Button2(BodyReader& r, const ActionBlock& where) {
    uint16_t id = r.U16();
    r.U8();  // track as menu
    size_t fieldStart = r.position();
    // The offset counts from the start of its own 16-bit field, and zero means the button has no
    // actions; the skip lands on the first condition, e.g. an offset of 10 skips 8 more bytes
    // after the field.
    uint16_t offset = r.U16();
    if (offset == 0) return;
    if (offset < 2) throw Truncated();
    r.Skip(fieldStart + offset - r.position());
    while (true) {
      uint16_t size = r.U16();
      r.U16();  // conditions
      // A size of 0 marks the last condition, whose actions run to the body's end; any other size
      // includes the 4 bytes of the size and condition fields, so the actions take size - 4 bytes.
      if (size == 0) {
        Add(where, ActionBlockKind::kButton, r.Rest(), id);
        return;
      }
      if (size < 4) throw Truncated();
      Add(where, ActionBlockKind::kButton, r.Take(size - 4u), id);
    }
  }

  void PlaceObject(BodyReader& r, const ActionBlock& where, bool third) {
    // PlaceObject3 has a second flag byte; the optional fields follow in flag order, and each one
    // present is skipped to reach the clip actions at the end.
    uint8_t flags = r.U8();
    uint8_t more = third ? r.U8() : 0;
    const bool hasCharacter = flags & 0x02;
    r.U16();                                                                          // depth
    if (third && ((more & 0x08) || ((more & 0x10) && hasCharacter))) r.SkipString();  // class name
    if (hasCharacter) r.U16();
    if (flags & 0x04) r.SkipMatrix();
    if (flags & 0x08) r.SkipColorTransform(true);
    if (flags & 0x10) r.U16();         // ratio
    if (flags & 0x20) r.SkipString();  // name
    if (flags & 0x40) r.U16();         // clip depth
    if (third) {
      if (more & 0x01) SkipFilters(r);
      if (more & 0x02) r.U8();   // blend mode
      if (more & 0x04) r.U8();   // bitmap cache
      if (more & 0x20) r.U8();   // visible
      if (more & 0x40) r.U32();  // background colour
    }
    if (flags & 0x80) ClipActions(r, where);
  }

  // Event flags are 16 bits up to version 5 and 32 bits after; key-press events carry a key code.
  void ClipActions(BodyReader& r, const ActionBlock& where) {
    auto eventFlags = [&] { return version_ <= 5 ? uint32_t{r.U16()} : r.U32(); };
    constexpr uint32_t kKeyPress = 0x00020000;
    r.U16();       // reserved
    eventFlags();  // every event used
    while (true) {
      uint32_t events = eventFlags();
      // An event field of zero ends the list of clip actions.
      if (events == 0) return;
      uint32_t size = r.U32();
      // The record takes exactly size bytes; a size that reaches past the body's end throws.
      std::span<const uint8_t> record = r.Take(size);
      // From version 6 on, a key-press record begins with its key code byte, which is dropped so
      // that the span starts at the actions.
      if ((events & kKeyPress) && version_ > 5) {
        if (record.empty()) throw Truncated();
        record = record.subspan(1);
      }
      Add(where, ActionBlockKind::kClipEvent, record);
    }
  }

  uint8_t version_;
  ActionWalk& out_;
};

}  // namespace

// The result is returned even when the walk fails; error is empty only when the whole movie was
// walked.
ActionWalk WalkActionBlocks(const SwfFile& movie) {
  ActionWalk out;
  Walker walker(movie.header.version, out);
  walker.Timeline(movie.Tags(), 0, 0);
  return out;
}

}  // namespace lf::swf
