/*
 * Registers the activex commands on a command table and carries them out on containers, each a
 * view over the movie holding at most one control. Insert and InsertFromFile make a new container,
 * place it, make it current and point the hosted-object reference at its control. Verbs, close,
 * save and load act on the current container, while property and method commands act on the
 * reference, which a later load does not move. AddMethodParameter fills the ten parameter slots
 * that RunMethod reads, and the slots are never cleared between calls.
 */
#include "activex/activex_family.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "activex/container_file.h"
#include "activex/document_link.h"
#include "activex/headless_controls.h"
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/view_placement.h"

namespace lf::activex {
namespace {

using bridge::CommandContext;

constexpr const char* kOwner = "activex";

// Binary mode so the bytes arrive unchanged; a file that cannot be opened throws before anything
// is read.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates an existing file; failing to open, write or flush all throw the same "Cannot create
// file" error.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
    throw std::runtime_error("Cannot create file " + path);
}

// Pixel placement in the order the insert from a file sets it: Left, Top, Height, Width. What
// was set before a rejected argument stays set.
void PlaceTopDown(CommandContext& ctx, services::EmbeddedViews& views, services::ViewId view) {
  services::Rect bounds = views.Bounds(view);
  // Each step writes one field of the working rectangle and pushes the whole rectangle, so a
  // StrictInt throw on a later argument leaves the earlier fields applied; height (argument 4) is
  // set before width (argument 3).
  auto set = [&](int& field, int argument) {
    field = ctx.StrictInt(argument);
    views.SetBounds(view, bounds);
  };
  set(bounds.left, 1);
  set(bounds.top, 2);
  set(bounds.height, 4);
  set(bounds.width, 3);
}

// Verb numbers whose effect the container shows: they bring the object up, or hide it.
bool ShowsObject(int verb) { return verb == 0 || verb == -1 || verb == -4 || verb == -5; }

}  // namespace

// Matching is exact, so ("boolean", "True") falls through to no value; "integer" widens the
// lenient int to int64_t.
std::optional<Value> TypedValue(const std::string& word, const std::string& text,
                                const std::function<int(std::string_view)>& lenient) {
  if (word == "string") return text;
  if (word == "integer") return static_cast<int64_t>(lenient(text));
  if (word == "boolean") {
    if (text == "true") return true;
    if (text == "false") return false;
  }
  return std::nullopt;
}

// Starts with the headless control factory; SetFactory can replace it later.
ActiveXFamily::ActiveXFamily(services::Services& services)
    : views_(services.views), factory_(MakeHeadlessControlFactory(services.views)) {}

ActiveXFamily::~ActiveXFamily() = default;

// Containers are held by unique_ptr, so current_ stays valid as the vector grows; the new
// container becomes current even if the rest of the insert throws, leaving its object null.
ActiveXFamily::Container& ActiveXFamily::NewContainer() {
  auto container = std::make_unique<Container>();
  container->view = views_.CreateView("control", kOwner, kDefaultContainer);
  containers_.push_back(std::move(container));
  current_ = containers_.back().get();
  return *current_;
}

void ActiveXFamily::Insert(CommandContext& ctx, bool percent) {
  Container& container = NewContainer();
  if (percent) {
    bridge::PlaceByPercent(ctx, 1, views_, container.view);
  } else {
    bridge::PlaceByPixels(ctx, 1, views_, container.view);
  }
  // Placement runs before the class check, so an unknown class leaves a placed, empty current
  // container and the reference unchanged.
  const auto className = ClassNamed(ctx.Value(5), factory_->Classes());
  if (!className) throw std::runtime_error("Invalid class string");
  container.object = factory_->Create(*className, container.view);
  // The reference and the container share ownership, so the object lives as long as either holds
  // it.
  reference_ = container.object;
}

void ActiveXFamily::InsertFromFile(CommandContext& ctx, bool percent) {
  Container& container = NewContainer();
  if (percent) {
    bridge::PlaceByPercent(ctx, 1, views_, container.view);
  } else {
    PlaceTopDown(ctx, views_, container.view);
  }
  container.object = DocumentObject(ctx.NativePath(5), container.view);
  reference_ = container.object;
}

// The error_code overloads keep the filesystem calls from throwing; a path that is not a regular
// file or cannot be opened for reading fails with "Cannot open file".
std::shared_ptr<Control> ActiveXFamily::DocumentObject(const std::string& path, services::ViewId view) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path)) {
    throw std::runtime_error("Cannot open file " + path);
  }
  const std::string absolute = std::filesystem::absolute(path, error).string();
  // A document whose type maps to an allow-listed class gets a control of that class; any other
  // becomes a DocumentLink, which hands the absolute path to the desktop opener and is described
  // on the view as a link.
  if (auto className = ClassForDocument(absolute)) return factory_->CreateForDocument(*className, absolute, view);
  auto link = std::make_shared<DocumentLink>(absolute, openDocument_);
  views_.Describe(view, "class", kDocumentLinkClass);
  views_.Describe(view, "document", absolute);
  link->Open();
  return link;
}

// Does nothing without a current container holding an object, so a failed insert leaves verbs
// inert.
void ActiveXFamily::DoVerb(int verb) {
  if (!current_ || !current_->object) return;
  Control& object = *current_->object;
  // A positive verb indexes the control's own verb list and is replaced by that entry's number:
  // with three entries, verb 2 sends verbs[2].number and verb 3 throws. Other negatives pass
  // through unchanged.
  if (verb > 0) {
    const std::vector<Verb> verbs = object.Verbs();
    if (static_cast<size_t>(verb) >= verbs.size()) throw std::runtime_error("Invalid object verb");
    verb = verbs[static_cast<size_t>(verb)].number;
  } else if (verb == kPrimaryVerbCode) {
    verb = 0;
  }
  object.DoVerb(verb);
  // Verbs 0, -1, -4 and -5 reopen and show the view, -3 hides it, and -2, -6 and the control's own
  // numbers leave visibility alone.
  if (ShowsObject(verb)) {
    current_->closed = false;
    views_.SetVisible(current_->view, true);
  } else if (verb == -3) {
    views_.SetVisible(current_->view, false);
  }
}

void ActiveXFamily::Close() {
  if (!current_ || !current_->object) return;
  // Snapshots the state at close, so a later save writes the object as it was then rather than as
  // it is.
  current_->closedState = current_->object->State();
  current_->closed = true;
  views_.SetVisible(current_->view, false);
}

void ActiveXFamily::Save(const std::string& path) {
  if (!current_ || !current_->object) return;
  ContainerImage image;
  image.className = current_->object->ClassName();
  image.state = current_->closed ? current_->closedState : current_->object->State();
  WriteWholeFile(path, EncodeContainerFile(image));
}

// Needs a current container but not an object, so it can fill a container whose insert failed.
// Decoding throws on a malformed file before anything changes.
void ActiveXFamily::Load(const std::string& path) {
  if (!current_) return;
  const ContainerImage image = DecodeContainerFile(ReadWholeFile(path));
  std::shared_ptr<Control> object;
  if (image.className == kDocumentLinkClass) {
    // A link restored from a file starts with an empty path.
    object = std::make_shared<DocumentLink>("", openDocument_);
  } else {
    const auto className = ClassNamed(image.className, factory_->Classes());
    if (!className) throw std::runtime_error("Invalid class string");
    object = factory_->Create(*className, current_->view);
  }
  // Restore runs before the swap, so a throw here leaves the old object in place.
  object->Restore(image.state);
  // The reference may still hold the object this one replaces; it stays alive, out of sight.
  if (current_->object) current_->object->Detach();
  current_->object = std::move(object);
  current_->closed = false;
}

void ActiveXFamily::SaveDocument(const std::string& path) {
  if (!current_ || !current_->object) return;
  // With a document, the file is copied byte for byte; otherwise a container file is written as
  // Save would, but from the live state even after a close.
  const std::string document = current_->object->DocumentPath();
  if (!document.empty()) {
    WriteWholeFile(path, ReadWholeFile(document));
    return;
  }
  // Controls without a document of their own are kept as the container keeps them.
  ContainerImage image;
  image.className = current_->object->ClassName();
  image.state = current_->object->State();
  WriteWholeFile(path, EncodeContainerFile(image));
}

void ActiveXFamily::SetProperty(CommandContext& ctx) {
  // LookUp throws for an unknown name before any argument is read; an unknown type word or
  // non-exact boolean text sets the empty value rather than failing.
  const std::string member = reference_->LookUp(ctx.Value(1));
  const std::string word = ctx.Value(2);
  const std::string text = ctx.Value(3);
  const auto value = TypedValue(word, text, [&](std::string_view t) { return ctx.Lenient(t); });
  reference_->SetProperty(member, value.value_or(Value{}));
}

void ActiveXFamily::GetProperty(CommandContext& ctx) {
  const std::string member = reference_->LookUp(ctx.Value(1));
  ctx.SetResult(2, ValueText(reference_->GetProperty(member)));
}

void ActiveXFamily::AddMethodParameter(CommandContext& ctx) {
  // Slots are numbered 1 to 10 by the movie and stored at index slot - 1; the value is stored only
  // when TypedValue makes one.
  const int slot = ctx.LenientInt(1);
  const std::string word = ctx.Value(2);
  const std::string text = ctx.Value(3);
  const auto value = TypedValue(word, text, [&](std::string_view t) { return ctx.Lenient(t); });
  // Numbers outside the ten slots store nothing.
  if (value && slot >= 1 && slot <= kParameterSlots) slots_[static_cast<size_t>(slot - 1)] = *value;
}

void ActiveXFamily::RunMethod(CommandContext& ctx, bool withResult) {
  const std::string member = reference_->LookUp(ctx.Value(1));
  const int count = ctx.LenientInt(2);
  // Zero is allowed and calls the method with no arguments.
  if (count < 0 || count > kParameterSlots) throw std::runtime_error("Invalid number of parameters.");
  // Slot 1 is the last parameter: parameter k of N comes from slot N + 1 - k.
  std::vector<Value> arguments;
  // Worked example for count 3: k = 1 reads slots_[2] (slot 3), k = 3 reads slots_[0] (slot 1).
  // Slots above count are ignored.
  for (int k = 1; k <= count; ++k) arguments.push_back(slots_[static_cast<size_t>(count - k)]);
  const Value result = reference_->CallMethod(member, arguments);
  if (withResult) ctx.SetResult(3, ValueText(result));
}

// withContainer skips the action before any insert; withObject skips it while no reference is
// held; verb builds a handler for one fixed number.
void ActiveXFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kActiveXFamily;
  // Commands on the container do nothing before the first insert; those on the object do
  // nothing while there is no hosted object.
  auto withContainer = [this](auto action) {
    return [this, action](CommandContext& ctx) {
      if (current_) action(ctx, *current_);
    };
  };
  auto withObject = [this](auto action) {
    return [this, action](CommandContext& ctx) {
      if (reference_) action(ctx);
    };
  };
  auto verb = [this](int number) { return [this, number](CommandContext&) { DoVerb(number); }; };

  table.Register(family, "activexinsert", [this](CommandContext& ctx) { Insert(ctx, false); });
  table.Register(family, "activexinsert_per", [this](CommandContext& ctx) { Insert(ctx, true); });
  table.Register(family, "activexinsertfromfile", [this](CommandContext& ctx) { InsertFromFile(ctx, false); });
  table.Register(family, "activexinsertfromfile_per", [this](CommandContext& ctx) { InsertFromFile(ctx, true); });
  table.Register(family, "activexsize", withContainer([this](CommandContext& ctx, Container& c) {
                   bridge::PlaceByPixels(ctx, 1, views_, c.view);
                 }));
  table.Register(family, "activexsize_per", withContainer([this](CommandContext& ctx, Container& c) {
                   bridge::PlaceByPercent(ctx, 1, views_, c.view);
                 }));
  table.Register(family, "activex_doverb_primary", verb(kPrimaryVerbCode));
  table.Register(family, "activex_doverb_show", verb(-1));
  table.Register(family, "activex_doverb_open", verb(-2));
  table.Register(family, "activex_doverb_hide", verb(-3));
  table.Register(family, "activex_doverb_UIActivate", verb(-4));
  table.Register(family, "activex_doverb_InPlaceActivate", verb(-5));
  table.Register(family, "activex_doverb_DiscardUndoState", verb(-6));
  // The custom verb comes from argument 1, read leniently, and goes through the same
  // positive-index mapping.
  table.Register(family, "activex_doverb_custom", [this](CommandContext& ctx) { DoVerb(ctx.LenientInt(1)); });
  // Close and the verbs need no guard since they check current_ themselves.
  table.Register(family, "activex_close", [this](CommandContext&) { Close(); });
  table.Register(family, "activex_save",
                 withContainer([this](CommandContext& ctx, Container&) { Save(ctx.NativePath(1)); }));
  table.Register(family, "activex_load",
                 withContainer([this](CommandContext& ctx, Container&) { Load(ctx.NativePath(1)); }));
  table.Register(family, "activex_savedoc",
                 withContainer([this](CommandContext& ctx, Container&) { SaveDocument(ctx.NativePath(1)); }));
  table.Register(family, "activex_setproperty", withObject([this](CommandContext& ctx) { SetProperty(ctx); }));
  table.Register(family, "activex_getproperty", withObject([this](CommandContext& ctx) { GetProperty(ctx); }));
  // Unguarded on purpose, so slots can be filled before any object is inserted.
  table.Register(family, "activex_addmethodparam", [this](CommandContext& ctx) { AddMethodParameter(ctx); });
  table.Register(family, "activex_runmethod", withObject([this](CommandContext& ctx) { RunMethod(ctx, false); }));
  table.Register(family, "activex_runmethod_ret", withObject([this](CommandContext& ctx) { RunMethod(ctx, true); }));
}

}  // namespace lf::activex
