#pragma once
// The embedded controls family: a container over the movie holds one control made from the
// allow-list (or a document chosen by its MIME type); the movie sets and reads the control's
// properties and calls its methods by name, with arguments from ten parameter slots that keep
// their values for the whole run. docs/activex.md maps it to Linux.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activex/control.h"
#include "services/services.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::activex {

inline constexpr int kParameterSlots = 10;
// The size of a new container until a command places it.
inline constexpr services::Rect kDefaultContainer{0, 0, 121, 121};
// The container's code for the primary verb, which it sends as verb 0.
inline constexpr int kPrimaryVerbCode = -65536;

// Opens a document with the desktop's handler for its type.
using DocumentOpener = std::function<void(const std::string& path)>;

class ActiveXFamily {
 public:
  explicit ActiveXFamily(services::Services& services);
  ~ActiveXFamily();

  // The player's widgets replace the console's models.
  void SetFactory(std::unique_ptr<ControlFactory> factory) { factory_ = std::move(factory); }
  void SetDocumentOpener(DocumentOpener opener) { openDocument_ = std::move(opener); }
  void RegisterCommands(bridge::CommandTable& table);

 private:
  struct Container {
    services::ViewId view = 0;
    std::shared_ptr<Control> object;  // none when its insert failed
    bool closed = false;
    std::vector<StateEntry> closedState;  // what close kept of the object
  };

  Container& NewContainer();
  void Insert(bridge::CommandContext& ctx, bool percent);
  void InsertFromFile(bridge::CommandContext& ctx, bool percent);
  std::shared_ptr<Control> DocumentObject(const std::string& path, services::ViewId view);
  void DoVerb(int verb);
  void Close();
  void Save(const std::string& path);
  void Load(const std::string& path);
  void SaveDocument(const std::string& path);
  void SetProperty(bridge::CommandContext& ctx);
  void GetProperty(bridge::CommandContext& ctx);
  void AddMethodParameter(bridge::CommandContext& ctx);
  void RunMethod(bridge::CommandContext& ctx, bool withResult);

  services::EmbeddedViews& views_;
  std::unique_ptr<ControlFactory> factory_;
  DocumentOpener openDocument_;
  std::vector<std::unique_ptr<Container>> containers_;  // every container made this run
  Container* current_ = nullptr;
  // The hosted object reference: set by each insert, kept by a load, so it can outlive the
  // object its container now shows.
  std::shared_ptr<Control> reference_;
  std::array<Value, kParameterSlots> slots_{};
};

// The value a type word makes of the text: "string" the text, "integer" its lenient integer,
// "boolean" true or false for exactly "true" or "false". Words are exact (lower case); anything
// else makes no value.
std::optional<Value> TypedValue(const std::string& word, const std::string& text,
                                const std::function<int(std::string_view)>& lenient);

}  // namespace lf::activex
