/*
 * Builds the one-frame SWF played in player mode. Its DoAction script registers two
 * ExternalInterface callbacks and then stops. The first callback joins "FSCommand:" with the
 * command text and calls getURL with the argument text as the target. The second deletes a
 * variable of _level0. Every text parameter is read from its second character on.
 */
#include "lumenforge/console_movie.h"

#include "console/console_requests.h"
#include "swf/avm1.h"
#include "swf/tags.h"

namespace lf::cli {

namespace {

using swf::avm1::Assembler;
using swf::avm1::Value;

// Pushes the text of parameter `name` without the character sent in front of it.
void PushSentText(Assembler& a, const char* name) {
  a.PushString(name).GetVariable();
  // mbsubstring(text, 2, 0x7fffffff) starts at the 1-based position 2, which skips the first
  // character. The huge count takes the rest of the text.
  a.Push({Value::Integer(2), Value::Integer(0x7fffffff)}).Action(swf::avm1::kMBStringExtract);
}

// fscommand(c, a): getURL("FSCommand:" + c, a).
Assembler CallBody() {
  Assembler a;
  a.PushString("FSCommand:");
  PushSentText(a, "c");
  a.Action(swf::avm1::kStringAdd);
  PushSentText(a, "a");
  // The stack now holds the URL and then the target text that GetUrl2 pops.
  a.GetUrl2(0);
  return a;
}

// delete _level0[n]
Assembler UnsetBody() {
  Assembler a;
  a.PushString("_level0").GetVariable();
  PushSentText(a, "n");
  a.Action(swf::avm1::kDelete).Pop();
  return a;
}

// flash.external.ExternalInterface.addCallback(name, null, function (params) { body })
void AddCallback(Assembler& out, const char* name, const std::vector<std::string>& params, const Assembler& body) {
  // The anonymous function is left on the stack as the last argument. Null and the name are pushed
  // after it, so the call reads addCallback(name, null, function) with a count of 3.
  out.DefineFunction("", params, body);
  out.Push({Value::Null(), Value::String(name), Value::Integer(3)});
  out.PushString("flash").GetVariable().PushString("external").GetMember().PushString("ExternalInterface").GetMember();
  // The result of addCallback is popped, so the script leaves nothing on the stack.
  out.PushString("addCallback").CallMethod().Pop();
}

}  // namespace

std::vector<uint8_t> BuildConsoleMovie(int width, int height) {
  Assembler script;
  AddCallback(script, console::kMovieCallFunction, {"c", "a"}, CallBody());
  AddCallback(script, console::kMovieUnsetFunction, {"n"}, UnsetBody());
  script.Stop();
  swf::MovieHeader header;
  header.version = 8;
  // The stage size is given in twips: each pixel dimension is multiplied by kTwipsPerPixel.
  header.frame = {0, width * swf::kTwipsPerPixel, 0, height * swf::kTwipsPerPixel};
  header.frameRate = swf::FrameRateFixed(30);
  std::vector<swf::Tag> tags;
  // The background colour tag is placed before the script and the single ShowFrame.
  tags.push_back({swf::kTagSetBackgroundColor, {0xFF, 0xFF, 0xFF}, false});
  tags.push_back({swf::kTagDoAction, script.Finish().bytes, false});
  tags.push_back({swf::kTagShowFrame, {}, false});
  return swf::SerializeMovie(header, tags);
}

}  // namespace lf::cli
