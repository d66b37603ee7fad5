#pragma once
// A small AVM1 decoder: the action records of a block one by one, and the commands the block
// sends through GetURL and GetURL2 to "FSCommand:" addresses. Constant pools and pushed values
// are followed on a model of the stack, so that a command whose name and arguments are pushed
// as strings (and joined) is found with its text. Never reads outside the given bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lf::swf::avm1 {

struct ActionRecord {
  size_t offset = 0;  // of the action code, from the start of the block
  uint8_t code = 0;
  std::span<const uint8_t> payload;  // empty for codes below 0x80
  size_t End() const { return offset + 1 + (code >= 0x80 ? 2 + payload.size() : 0); }
};

// Walks record after record. Next() returns false at the End action, at the end of the bytes
// (a missing End action is tolerated), or on a record that runs past the end, which sets error().
class ActionReader {
 public:
  explicit ActionReader(std::span<const uint8_t> code) : code_(code) {}
  bool Next(ActionRecord* record);
  const std::string& error() const { return error_; }
  size_t position() const { return pos_; }
  // Continues at `offset` (the end of a function body the caller has decoded on its own).
  void SkipTo(size_t offset) { pos_ = offset; }

 private:
  std::span<const uint8_t> code_;
  size_t pos_ = 0;
  bool done_ = false;
  std::string error_;
};

// A text the decoder follows: known in whole, or known only as far as `text` goes.
struct TracedText {
  std::string text;
  bool complete = false;
};

// One GetURL or GetURL2 whose address starts with "FSCommand:" (in any case).
struct FoundCommand {
  size_t offset = 0;     // of the action, from the start of the block
  TracedText command;    // the address after "FSCommand:"
  TracedText arguments;  // the target: what fscommand passes as its arguments
};

struct DecodedBlock {
  std::vector<FoundCommand> commands;
  std::vector<std::string> strings;  // every literal string of the code, in order (repeats kept)
  std::string error;                 // a damaged record: what came before it is kept
};

// Texts longer than this are cut and count as not known in whole.
constexpr size_t kMaxTracedText = 4096;

DecodedBlock DecodeBlock(std::span<const uint8_t> code);

}  // namespace lf::swf::avm1
