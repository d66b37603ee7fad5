#pragma once
// The movie player as the rest of the system sees it: the event, methods and properties
// that commands and the main window use. RufflePlayer plays real movies in the GUI;
// HeadlessPlayer stands in for it in tests and in the headless bridge console.
// Every string is UTF-8; every call is made on the main thread.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lf::services {

// The message of the error that a failed GetVariable raises. The bridge's error guard
// recognises it by this exact text.
inline constexpr const char* kUnspecifiedError = "Unspecified error";

// Raised by GetVariable for a variable that does not exist or is undefined.
class VariableError : public std::runtime_error {
 public:
  VariableError() : std::runtime_error(kUnspecifiedError) {}
};

// ScaleMode values.
inline constexpr int kScaleShowAll = 0;
inline constexpr int kScaleExactFit = 2;

class PlayerControl {
 public:
  // FSCommand event: the command name and the argument string, as the movie passed them.
  using FSCommandHandler = std::function<void(const std::string& command, const std::string& args)>;

  virtual ~PlayerControl() = default;

  // Event. The handler may be replaced at any time; an empty handler drops the events.
  void SetFSCommandHandler(FSCommandHandler handler) { fsCommand_ = std::move(handler); }

  // Methods.
  virtual void Play() = 0;
  virtual void GotoFrame(int frame) = 0;
  // major << 16, e.g. 393216 for version 6.
  virtual int FlashVersion() = 0;
  virtual void LoadMovie(int level, const std::string& url) = 0;
  // Sends `target` ("/" is the main timeline) to a frame label; an unknown label changes nothing.
  virtual void GoToLabel(const std::string& target, const std::string& label) = 0;
  virtual void SetVariable(const std::string& name, const std::string& value) = 0;
  // Throws VariableError when the variable does not exist or is undefined.
  virtual std::string GetVariable(const std::string& name) = 0;

  // Reads several variables at once (a player that pays per read answers in one round
  // trip); nullopt for a variable that does not exist or is undefined.
  virtual std::vector<std::optional<std::string>> GetVariables(const std::vector<std::string>& names) {
    std::vector<std::optional<std::string>> values;
    values.reserve(names.size());
    for (const std::string& name : names) {
      try {
        values.emplace_back(GetVariable(name));
      } catch (const VariableError&) {
        values.emplace_back(std::nullopt);
      }
    }
    return values;
  }

  // Properties.
  virtual void SetMovie(const std::string& path) = 0;
  virtual std::string Movie() const = 0;
  virtual void SetLoop(bool loop) = 0;
  virtual bool Loop() const = 0;
  // The current frame of the main timeline, counted from 0.
  virtual int FrameNum() = 0;
  virtual void SetScaleMode(int mode) = 0;
  virtual int ScaleMode() const = 0;
  virtual void SetWMode(const std::string& mode) = 0;
  virtual std::string WMode() const = 0;
  virtual void SetMenu(bool fullMenu) = 0;
  virtual bool Menu() const = 0;
  virtual void SetBase(const std::string& base) = 0;
  virtual std::string Base() const = 0;
  virtual void SetScale(const std::string& scale) = 0;
  virtual std::string Scale() const = 0;
  // "#" and six hexadecimal digits, as the movie author writes it.
  virtual void SetBGColor(const std::string& color) = 0;
  virtual std::string BGColor() const = 0;
  // "High" or "Low".
  virtual void SetQuality(const std::string& quality) = 0;
  virtual std::string Quality2() const = 0;

 protected:
  // Implementations call this when the movie calls fscommand.
  // The handler is copied first, so that a handler which replaces itself stays alive.
  void RaiseFSCommand(const std::string& command, const std::string& args) {
    if (!fsCommand_) return;
    FSCommandHandler handler = fsCommand_;
    handler(command, args);
  }

 private:
  FSCommandHandler fsCommand_;
};

}  // namespace lf::services
