#include "player/helper_movie.h"

#include <functional>

#include "player/host_page.h"
#include "swf/avm1.h"
#include "swf/header_reader.h"
#include "swf/injector.h"
#include "swf/tags.h"

namespace lf::player {

namespace {

using swf::avm1::Assembler;
using swf::avm1::Value;

// Every callback works on the main timeline, whatever level the helper sits in.
Assembler OnMainTimeline(const std::function<void(Assembler&)>& body) {
  Assembler a;
  a.SetTarget("_level0");
  body(a);
  a.SetTarget("");
  return a;
}

// The callbacks keep their parameters in registers 1, 2, ...: a parameter that lived in a
// variable would hide the movie's own variable of its name ("n", "v") from the callback.
constexpr uint8_t kFirstParameter = 1;

// lf_get(n): the value of the variable named n as text; undefined for a
// variable that is missing, undefined or null.
Assembler GetBody() {
  Assembler a;
  auto undefinedLabel = a.NewLabel();
  auto done = a.NewLabel();
  const Value name = Value::Register(kFirstParameter);
  a.SetTarget("_level0");
  a.Push(name).GetVariable().Push(Value::Undefined()).Action(swf::avm1::kEquals2);
  a.If(undefinedLabel);
  a.Push(name).GetVariable().Action(swf::avm1::kToString).StoreRegister(0).Pop();
  a.Jump(done);
  a.Bind(undefinedLabel);
  a.Push(Value::Undefined()).StoreRegister(0).Pop();
  a.Bind(done);
  a.SetTarget("");
  a.Push(Value::Register(0)).Return();
  return a;
}

// The page sends each text with one character in front of it, because ExternalInterface turns
// an empty text into "null" on its way in; this pushes the text of parameter `index` (from 0)
// without that character.
void PushSentText(Assembler& a, uint8_t index) {
  a.Push(Value::Register(kFirstParameter + index));
  a.Push({Value::Integer(2), Value::Integer(0x7fffffff)}).Action(swf::avm1::kMBStringExtract);
}

Value Parameter(uint8_t index) { return Value::Register(kFirstParameter + index); }

Assembler SetBody() {
  return OnMainTimeline([](Assembler& a) {
    a.Push(Parameter(0));
    PushSentText(a, 1);
    a.SetVariable();
  });
}

Assembler GotoLabelBody() {
  Assembler a;
  a.Push(Parameter(0)).Action(swf::avm1::kSetTarget2);
  a.Push(Parameter(1)).GotoFrame2(false);
  a.SetTarget("");
  return a;
}

Assembler GotoFrameBody() {
  // The player counts frames from 0, the timeline from 1.
  return OnMainTimeline(
      [](Assembler& a) { a.Push(Parameter(0)).PushInt(1).Action(swf::avm1::kAdd2).GotoFrame2(false); });
}

Assembler PlayBody() {
  return OnMainTimeline([](Assembler& a) { a.Play(); });
}

Assembler LoadMovieBody() {
  Assembler a;  // loadMovieNum(url, level)
  PushSentText(a, 1);
  a.PushString("_level").Push(Parameter(0)).Action(swf::avm1::kStringAdd);
  a.GetUrl2(0);
  return a;
}

Assembler FrameBody() {
  Assembler a;
  a.PushString("_level0").GetVariable().PushString("_currentframe").GetMember().PushInt(1).Action(swf::avm1::kSubtract);
  a.Return();
  return a;
}

// The script's bytes count in the movie's getBytesTotal(), so the class and the
// method name are put in registers once instead of spelled out for every callback.
// The script runs ahead of the movie's own frame 1 actions, which set any register
// they read.
constexpr uint8_t kInterfaceRegister = 1;
constexpr uint8_t kMethodRegister = 2;

void LoadExternalInterface(Assembler& out) {
  out.PushString("flash").GetVariable().PushString("external").GetMember().PushString("ExternalInterface").GetMember();
  out.StoreRegister(kInterfaceRegister).Pop();
  out.PushString("addCallback").StoreRegister(kMethodRegister).Pop();
}

// ExternalInterface.addCallback(name, null, function (params) { body }), the parameters in
// registers (nameless: a name would only cost bytes) and without this, arguments and super,
// which the callbacks do not use.
void AddCallback(Assembler& out, const char* name, const std::vector<std::string>& params, const Assembler& body) {
  std::vector<swf::avm1::RegisterParam> registers;
  for (size_t i = 0; i < params.size(); ++i) registers.push_back({static_cast<uint8_t>(kFirstParameter + i), ""});
  const uint16_t flags = swf::avm1::kSuppressThis | swf::avm1::kSuppressArguments | swf::avm1::kSuppressSuper;
  out.DefineFunction2("", static_cast<uint8_t>(kFirstParameter + params.size()), flags, registers, body);
  out.Push({Value::Null(), Value::String(name), Value::Integer(3), Value::Register(kInterfaceRegister),
            Value::Register(kMethodRegister)});
  out.CallMethod().Pop();
}

// The callbacks, then the ready message. The helper movie stops after it; inside
// the user's own movie the script must leave the timeline alone.
Assembler HelperScript(bool stopAfterwards) {
  Assembler script;
  LoadExternalInterface(script);
  AddCallback(script, "lf_get", {"n"}, GetBody());
  AddCallback(script, "lf_set", {"n", "v"}, SetBody());
  AddCallback(script, "lf_gotolabel", {"t", "l"}, GotoLabelBody());
  AddCallback(script, "lf_gotoframe", {"f"}, GotoFrameBody());
  AddCallback(script, "lf_play", {}, PlayBody());
  AddCallback(script, "lf_loadmovie", {"l", "u"}, LoadMovieBody());
  AddCallback(script, "lf_frame", {}, FrameBody());
  script.FsCommand(kHelperReadyCommand, "");
  if (stopAfterwards) script.Stop();
  return script;
}

// loadMovieNum(helperUrl, kHelperLevel), skipped when the level is already there:
// the action runs each time the movie enters frame 1, and a reload would drop the
// callbacks while it runs.
void LoadHelperOnce(Assembler& script, const std::string& helperUrl) {
  const std::string level = "_level" + std::to_string(kHelperLevel);
  auto loaded = script.NewLabel();
  script.PushString(level).GetVariable().Push(Value::Undefined()).Action(swf::avm1::kEquals2).Not();
  script.If(loaded);
  script.GetUrl(helperUrl, level);
  script.Bind(loaded);
}

}  // namespace

std::vector<uint8_t> BuildHelperMovie() {
  const swf::avm1::Assembled actions = HelperScript(true).Finish();
  swf::MovieHeader header;
  header.version = 8;
  header.frame = {0, swf::kTwipsPerPixel, 0, swf::kTwipsPerPixel};
  std::vector<swf::Tag> tags;
  tags.push_back({swf::kTagDoAction, actions.bytes, false});
  tags.push_back({swf::kTagShowFrame, {}, false});
  return swf::SerializeMovie(header, tags);
}

std::optional<std::vector<uint8_t>> InjectHelper(const std::vector<uint8_t>& movie, const std::string& helperUrl,
                                                 std::string* error) {
  // Movies of version 8 and later have ExternalInterface themselves: the callbacks go
  // straight into their frame 1, which saves loading the helper movie.
  swf::SwfHeader header;
  std::string headerError;
  const bool ownCallbacks = swf::ReadSwfHeader(movie, &header, &headerError) && header.version >= 8;
  Assembler script;
  if (ownCallbacks) {
    script = HelperScript(false);
  } else {
    LoadHelperOnce(script, helperUrl);
  }
  const swf::avm1::Assembled actions = script.Finish();
  swf::InjectResult result = swf::InjectDoAction(movie, actions.bytes);
  if (!result.ok()) {
    if (error) *error = result.error;
    return std::nullopt;
  }
  if (result.actionScript3) {
    if (error) *error = "an ActionScript 3 movie has no variables to reach";
    return std::nullopt;
  }
  return std::move(result.bytes);
}

}  // namespace lf::player
