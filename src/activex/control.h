#pragma once
// An embedded control as the container sees it: an object with late-bound properties and methods
// (looked up by name at the time of the call), a list of verbs, and a state that the container
// file keeps. The player's controls are Qt widgets; the console's are models.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "activex/control_classes.h"
#include "services/embedded_views.h"

namespace lf::activex {

// A value crossing late binding: empty (also null), text, integer, floating point or boolean.
using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;

// A named value of the control's state, as the container file keeps it.
using StateEntry = std::pair<std::string, Value>;

// One entry of a control's own verb list: the verb number it sends and its menu caption.
struct Verb {
  int number = 0;
  std::string caption;
};

class Control {
 public:
  virtual ~Control() = default;

  // The allow-listed class the control was made as.
  virtual std::string ClassName() const = 0;

  // The member's own spelling for `name` (looked up ignoring case). Throws "Unknown name." when
  // the control has no property or method of that name.
  virtual std::string LookUp(const std::string& name) = 0;
  // Members by the spelling LookUp gave. Throw "Member not found." when `member` is not a
  // property (or method), "Type mismatch." when a value does not convert, and the control's own
  // error when it fails.
  virtual Value GetProperty(const std::string& member) = 0;
  virtual void SetProperty(const std::string& member, const Value& value) = 0;
  // `arguments` in the method's parameter order. "Invalid number of parameters." when the
  // method takes another number.
  virtual Value CallMethod(const std::string& member, const std::vector<Value>& arguments) = 0;

  virtual std::vector<Verb> Verbs() const = 0;
  // A verb number: 0 the primary verb, -1 show, -2 open in a window of its own, -3 hide, -4 and
  // -5 activate in place, -6 discard undo state, a positive number one of the control's own.
  virtual void DoVerb(int verb) = 0;

  // The control's state, for the container file; Restore takes back what State gave (names it
  // does not know are skipped).
  virtual std::vector<StateEntry> State() = 0;
  virtual void Restore(const std::vector<StateEntry>& state) = 0;
  // The document the control shows, as its own file format; empty when it shows none.
  virtual std::string DocumentPath() const { return {}; }
  // Leaves the view: an older object that a load replaced hides but lives on.
  virtual void Detach() {}
};

// Makes controls in views over the movie, from the allow-list only.
class ControlFactory {
 public:
  virtual ~ControlFactory() = default;
  // The classes this factory makes, with their aliases.
  virtual const std::vector<ControlClass>& Classes() const = 0;
  // A control of one of Classes() (by its class name) in `view`.
  // Throws "Class not registered" when this machine cannot make it.
  virtual std::shared_ptr<Control> Create(const std::string& className, services::ViewId view) = 0;
  // A control of `className` showing the document `path`.
  virtual std::shared_ptr<Control> CreateForDocument(const std::string& className, const std::string& path,
                                                     services::ViewId view) = 0;
};

}  // namespace lf::activex
