/*
 * Splices a DoAction tag into an existing movie. It checks the action body, loads the movie with
 * LoadSwf and walks the tags of frame 1 with TagIterator. The insertion point is the offset of the
 * first tag that is not movie-wide. The output is built in one pass: the header and the tags
 * before that point, then the new tag, then the rest of the data. Its first byte is then set to
 * 'F' and its file length rewritten. The same scan records whether a FileAttributes tag sets the
 * ActionScript 3 flag.
 */
#include "swf/injector.h"

#include "swf/bit_writer.h"
#include "swf/header_reader.h"
#include "swf/tags.h"

namespace lf::swf {
namespace {

// Tags that describe the movie as a whole and stay ahead of the injected actions.
bool StaysBeforeActions(uint16_t code) {
  switch (code) {
    case kTagFileAttributes:
    case kTagSetBackgroundColor:
    case kTagMetadata:
    case kTagScriptLimits:
    case kTagProtect:
    case kTagEnableDebugger:
    case kTagEnableDebugger2:
    case kTagProductInfo:
    case kTagDebugId:
    case kTagDefineSceneAndFrameLabelData: return true;
    default: return false;
  }
}

InjectResult Failure(const std::string& message) {
  InjectResult r;
  r.error = message;
  return r;
}

}  // namespace

InjectResult InjectDoAction(std::span<const uint8_t> movie, std::span<const uint8_t> actions) {
  // Only the last byte is checked here. An empty body, or one whose final byte is not the End
  // action, is refused before the movie is loaded.
  if (actions.empty() || actions.back() != 0) return Failure("the actions must end with the End action");
  SwfFile swf;
  std::string error;
  if (!LoadSwf(movie, &swf, &error)) return Failure(error);
  std::span<const uint8_t> tags = swf.Tags();
  // Keeps bodyStart + insertAt inside swf.data for the copies below.
  if (swf.header.headerSize > swf.data.size()) return Failure("the movie ends inside its header");

  InjectResult result;
  // Find the insertion point and check every tag of frame 1.
  size_t insertAt = 0;
  bool insertFound = false;
  TagIterator it(tags);
  TagView tag;
  while (it.Next(&tag)) {
    // Reading body[0] needs at least one byte, so a FileAttributes tag with an empty body leaves
    // actionScript3 false.
    if (tag.code == kTagFileAttributes && tag.body.size() >= 1 && (tag.body[0] & kFileAttributesActionScript3)) {
      result.actionScript3 = true;
    }
    // Tag offsets are relative to the Tags() span, which starts after the header, so bodyStart is
    // added to insertAt when the bytes are copied.
    if (!insertFound && !StaysBeforeActions(tag.code)) {
      insertAt = tag.offset;
      insertFound = true;
    }
    // The scan stops after the first ShowFrame, so later frames are neither read nor checked.
    // ShowFrame is not movie-wide, so an empty frame 1 puts the actions just before its ShowFrame.
    if (tag.code == kTagShowFrame) break;
  }
  // The iterator reports a damaged tag only through error(), so it is checked once the loop has
  // ended.
  if (!it.error().empty()) return Failure("frame 1 cannot be read: " + it.error());
  if (!insertFound) {
    // Nothing but movie-wide tags: the actions go before the End tag, or at the end of the data.
    insertAt = it.endTagOffset() != TagIterator::kNoEndTag ? it.endTagOffset() : it.position();
  }

  std::vector<uint8_t> doAction;
  AppendTagHeader(doAction, kTagDoAction, static_cast<uint32_t>(actions.size()));
  doAction.insert(doAction.end(), actions.begin(), actions.end());

  const size_t bodyStart = swf.header.headerSize;
  // The sum is taken in 64 bits so the check itself cannot wrap. The file length field holds only
  // 32 bits.
  uint64_t newSize = static_cast<uint64_t>(swf.data.size()) + doAction.size();
  if (newSize > UINT32_MAX) return Failure("the movie is too large");
  result.bytes.reserve(static_cast<size_t>(newSize));
  result.bytes.insert(result.bytes.end(), swf.data.begin(), swf.data.begin() + bodyStart + insertAt);
  result.bytes.insert(result.bytes.end(), doAction.begin(), doAction.end());
  result.bytes.insert(result.bytes.end(), swf.data.begin() + bodyStart + insertAt, swf.data.end());
  // Only the signature byte changes. The data is taken as already uncompressed, so the result is
  // marked as such.
  result.bytes[0] = 'F';
  // Bytes 4 to 7 hold the total file length, which now includes the new tag.
  PutU32(result.bytes, 4, static_cast<uint32_t>(result.bytes.size()));
  return result;
}

}  // namespace lf::swf
