#pragma once
// The tree-walking evaluator. It runs a parsed program's global code and then calls its
// procedures by name; Err, On Error Resume Next and the step and time budget live here.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/vbscript/ast.h"
#include "script/vbscript/errors.h"

namespace lf::script::vbscript {

// What a script reaches outside itself: its boxes, the clock and the budget's interruption.
class Host {
 public:
  virtual ~Host() = default;
  // A message box; `buttons` holds the language's button, icon and default-button flags. Returns
  // the pressed button's number (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
  virtual int MessageBox(const std::u16string& prompt, int buttons, const std::u16string& title) = 0;
  // An input box; nothing when cancelled.
  virtual std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                                 const std::u16string& defaultText) = 0;
  virtual double Now() = 0;                     // the local date and time as a date serial
  virtual bool Interrupted() { return false; }  // asked every few thousand steps
};

struct Limits {
  uint64_t maxSteps = 1'000'000'000;  // statements and loop rounds
  int maxCallDepth = 200;
  size_t maxStackBytes = 2u << 20;
};

struct ErrState {
  int32_t number = 0;
  std::u16string description;
  std::u16string source;
};

class Interpreter {
 public:
  Interpreter(const Program& program, Host& host, Limits limits = {});

  // Each throws ScriptError (with the line) or ScriptAborted.
  void RunGlobalCode();
  // Calls a procedure with values passed by value; Sub or Function not defined when there is
  // none. Takes as many of `args` as the procedure has parameters.
  Value CallByName(const std::string& name, const std::vector<Value>& args);

  Host& GetHost() { return host_; }
  void Tick();
  // Out of stack space when the evaluator's own recursion has used more than its share of the
  // thread's stack (deep expressions inside deep recursion).
  void CheckStack() const;

 private:
  struct Slot {
    Value own;
    Value* ref = nullptr;  // a parameter passed by reference
    bool constant = false;
    Value& Get() { return ref ? *ref : own; }
  };
  struct Frame {
    std::unordered_map<std::string, Slot> vars;
    const Procedure* procedure = nullptr;
    bool resumeNext = false;
  };
  enum class Flow { kNormal, kExitDo, kExitFor, kExitProcedure };
  class FrameSwitch;

  Flow ExecuteBlock(const Block& block);
  Flow Execute(const Stmt& s);
  Flow ExecuteIf(const Stmt& s);
  Flow ExecuteSelect(const Stmt& s);
  Flow ExecuteFor(const Stmt& s);
  Flow ExecuteForEach(const Stmt& s);
  Flow ExecuteDo(const Stmt& s);
  void ExecuteDim(const Stmt& s);
  void ExecuteReDim(const Stmt& s);
  void ExecuteConst(const Stmt& s);
  void ExecuteErase(const Stmt& s);
  void ExecuteAssign(const Stmt& s);
  void ExecuteCall(const Expr& target);

  Value Evaluate(const Expr& e);
  Value EvaluateName(const Expr& e);
  Value EvaluateCall(const Expr& e);
  Value EvaluateMember(const Expr& e);
  Value CallErrMethod(const Expr& member, const std::vector<ExprPtr>& args);
  Value CallProcedure(const Procedure& proc, const std::vector<ExprPtr>& args);
  Value CallBuiltin(const std::string& name, const std::vector<ExprPtr>& args);
  Value Invoke(const Procedure& proc, Frame& frame);
  std::vector<int32_t> Subscripts(const std::vector<ExprPtr>& args);
  bool Condition(const Expr& e);

  Slot* Find(const std::string& name);
  Slot& Declare(const std::string& name);  // in the current scope
  Slot& WritableSlot(const Expr& nameExpr);
  void SetErr(const ScriptError& error);
  const Procedure* FindProcedure(const std::string& name) const;

  const Program& program_;
  Host& host_;
  Limits limits_;
  uintptr_t stackBase_ = 0;
  uint64_t steps_ = 0;
  int depth_ = 0;
  Frame global_;
  Frame* current_ = &global_;
  ErrState err_;
};

}  // namespace lf::script::vbscript
