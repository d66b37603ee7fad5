/*
 * Executes a parsed Program by walking its tree: statements go through ExecuteBlock and Execute,
 * expressions through Evaluate, and variables live as Slots in Frames. current_ points at the
 * active frame; FrameSwitch swaps it for a procedure call and restores it even when an error
 * escapes, and global_ is searched after the local frame. Tick enforces the step budget and polls
 * the host, while CheckStack measures native stack use from stackBase_, recorded on first entry.
 * ScriptErrors are caught per statement to implement On Error Resume Next, and Err is recognised
 * by its name "err" in the member, call and assignment paths.
 */
#include "script/vbscript/interpreter.h"

#include "script/vbscript/builtins.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

// Lets CompareValues and ApplyBinary know, along with each value, whether its operand was written
// as a literal.
bool IsLiteral(const Expr& e) { return e.kind == ExprKind::kLiteral; }

}  // namespace

// Makes a frame current for the length of a call, also when the call ends with an error.
class Interpreter::FrameSwitch {
 public:
  FrameSwitch(Interpreter& in, Frame& frame) : in_(in), saved_(in.current_) {
    // The depth is undone before raising because the destructor does not run when the constructor
    // throws. Without that, each refused call would leave depth_ one too high.
    if (++in_.depth_ > in_.limits_.maxCallDepth) {
      --in_.depth_;
      Raise(err::kOutOfStackSpace);
    }
    in_.current_ = &frame;
  }
  ~FrameSwitch() {
    // Restores the caller's frame and depth on normal return and during unwinding alike.
    in_.current_ = saved_;
    --in_.depth_;
  }
  FrameSwitch(const FrameSwitch&) = delete;
  FrameSwitch& operator=(const FrameSwitch&) = delete;

 private:
  Interpreter& in_;
  Frame* saved_;
};

Interpreter::Interpreter(const Program& program, Host& host, Limits limits)
    : program_(program), host_(host), limits_(limits) {}

void Interpreter::Tick() {
  ++steps_;
  // ScriptAborted is not a ScriptError, so ExecuteBlock's handler lets it through even under On
  // Error Resume Next.
  if (steps_ > limits_.maxSteps)
    throw ScriptAborted("VBScript stopped: the script ran more than " + std::to_string(limits_.maxSteps) + " steps");
  // The host is polled only every 1024 steps, when the low ten bits of steps_ are zero.
  if ((steps_ & 1023) == 0 && host_.Interrupted()) throw ScriptAborted("VBScript interrupted");
}

void Interpreter::CheckStack() const {
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // Assumes the stack grows downward from stackBase_; when the current frame is above the base,
  // the check is skipped. The error raised is a ScriptError, so On Error Resume Next can catch it.
  if (stackBase_ > here && stackBase_ - here > limits_.maxStackBytes) Raise(err::kOutOfStackSpace);
}

void Interpreter::RunGlobalCode() {
  // Only the first entry records the base; nested or later entries measure against it.
  if (!stackBase_) stackBase_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  ExecuteBlock(program_.global);
}

Value Interpreter::CallByName(const std::string& name, const std::vector<Value>& args) {
  if (!stackBase_) stackBase_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // Procedures are keyed by lower-case name, so the host's spelling does not matter.
  const Procedure* proc = FindProcedure(AsciiLower(name));
  if (!proc) Raise(err::kNotDefined, "'" + name + "'");
  Frame frame;
  frame.procedure = proc;
  for (size_t i = 0; i < proc->parameters.size(); ++i)
    frame.vars[proc->parameters[i].name].own = i < args.size() ? args[i] : Value();
  return Invoke(*proc, frame);
}

const Procedure* Interpreter::FindProcedure(const std::string& name) const {
  const auto found = program_.procedures.find(name);
  return found == program_.procedures.end() ? nullptr : &found->second;
}

// --- variables ----------------------------------------------------------------------------

Interpreter::Slot* Interpreter::Find(const std::string& name) {
  // At global level current_ is &global_, so only the second lookup runs.
  if (current_ != &global_) {
    const auto local = current_->vars.find(name);
    if (local != current_->vars.end()) return &local->second;
  }
  const auto global = global_.vars.find(name);
  return global == global_.vars.end() ? nullptr : &global->second;
}

// operator[] returns the existing slot when the name is already in the current frame.
Interpreter::Slot& Interpreter::Declare(const std::string& name) { return current_->vars[name]; }

Interpreter::Slot& Interpreter::WritableSlot(const Expr& nameExpr) {
  Slot* slot = Find(nameExpr.name);
  if (!slot) {
    // A name that is a procedure, a builtin or Err cannot be created by assignment. Under Option
    // Explicit, other unknown names raise instead of being declared. Constants refuse assignment
    // in every case.
    if (FindProcedure(nameExpr.name) || FindBuiltin(nameExpr.name) || nameExpr.name == "err")
      Raise(err::kIllegalAssignment, "'" + nameExpr.spelling + "'");
    if (program_.optionExplicit) Raise(err::kUndefinedVariable, "'" + nameExpr.spelling + "'");
    slot = &Declare(nameExpr.name);
  }
  if (slot->constant) Raise(err::kIllegalAssignment, "'" + nameExpr.spelling + "'");
  return *slot;
}

void Interpreter::SetErr(const ScriptError& error) {
  err_.number = error.Number();
  err_.description = FromUtf8(error.Description());
  // The source is always this fixed text, whatever raised the error.
  err_.source = u"VBScript runtime error";
}

// --- statements ---------------------------------------------------------------------------

Interpreter::Flow Interpreter::ExecuteBlock(const Block& block) {
  for (const auto& s : block) {
    Flow flow;
    try {
      flow = Execute(*s);
    } catch (ScriptError& error) {
      // The line is set only while still 0, so the innermost statement's line survives as the
      // exception passes outward through nested blocks and calls.
      if (error.Line() == 0) error.SetLine(s->line);
      // Only the current frame's setting counts. A procedure without Resume Next rethrows,
      // FrameSwitch restores the caller, and the caller's ExecuteBlock decides. When the error is
      // handled, the rest of the failed statement is skipped and the next statement of this block
      // runs.
      if (!current_->resumeNext) throw;
      SetErr(error);
      continue;
    }
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::Execute(const Stmt& s) {
  // One step is counted per statement; loops add a step per pass as well.
  Tick();
  switch (s.kind) {
    case StmtKind::kAssign: ExecuteAssign(s); break;
    case StmtKind::kCall: ExecuteCall(*s.target); break;
    case StmtKind::kDim: ExecuteDim(s); break;
    case StmtKind::kReDim: ExecuteReDim(s); break;
    case StmtKind::kConst: ExecuteConst(s); break;
    case StmtKind::kIf: return ExecuteIf(s);
    case StmtKind::kSelect: return ExecuteSelect(s);
    case StmtKind::kFor: return ExecuteFor(s);
    case StmtKind::kForEach: return ExecuteForEach(s);
    case StmtKind::kDo: return ExecuteDo(s);
    case StmtKind::kExit:
      return s.exitKind == ExitKind::kDo    ? Flow::kExitDo
             : s.exitKind == ExitKind::kFor ? Flow::kExitFor
                                            : Flow::kExitProcedure;
    case StmtKind::kOnError:
      // On Error switches the mode for the current frame only and clears Err.
      current_->resumeNext = s.resumeNext;
      err_ = {};
      break;
    case StmtKind::kErase: ExecuteErase(s); break;
    case StmtKind::kOption: break;
  }
  return Flow::kNormal;
}

bool Interpreter::Condition(const Expr& e) {
  const Value v = Evaluate(e);
  // Null counts as false, so If Null and While Null take the false path.
  return !v.IsNull() && ToBoolean(v);
}

Interpreter::Flow Interpreter::ExecuteIf(const Stmt& s) {
  for (size_t i = 0; i < s.conditions.size(); ++i)
    if (Condition(*s.conditions[i])) return ExecuteBlock(s.blocks[i]);
  return s.hasElse ? ExecuteBlock(s.elseBlock) : Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecuteSelect(const Stmt& s) {
  const Value subject = Evaluate(*s.value);
  for (size_t i = 0; i < s.caseValues.size(); ++i) {
    for (const ExprPtr& test : s.caseValues[i]) {
      const Value candidate = Evaluate(*test);
      // The subject is evaluated once. Case expressions are evaluated in order until one matches,
      // and a Null on either side never matches, not even Null against Null.
      if (subject.IsNull() || candidate.IsNull()) continue;
      if (CompareValues({subject, IsLiteral(*s.value)}, {candidate, IsLiteral(*test)}) == 0)
        return ExecuteBlock(s.blocks[i]);
    }
  }
  return s.hasElse ? ExecuteBlock(s.elseBlock) : Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecuteFor(const Stmt& s) {
  Expr counterName;
  counterName.name = s.variable;
  counterName.spelling = s.variable;
  // Start, limit and step are evaluated once, before the first pass, so changing them inside the
  // loop has no effect.
  const Value start = ToNumber(Evaluate(*s.value));
  const Value limitValue = ToNumber(Evaluate(*s.limit));
  const Value step = s.step ? ToNumber(Evaluate(*s.step)) : Value::Integer(1);
  const double limit = ToDouble(limitValue);
  // A zero step counts as upward. With start at or below the limit the loop then repeats until
  // Exit For or the step budget.
  const bool up = ToDouble(step) >= 0;
  // The synthesized name goes through WritableSlot, so Option Explicit and constants apply to the
  // counter as to any assignment.
  Slot& slot = WritableSlot(counterName);
  slot.Get() = start;
  for (;;) {
    Tick();
    // The counter is read again on each pass, so assignments to it in the body change the loop.
    // The test comes first: For i = 1 To 0 runs no pass, and For i = 1 To 3 ends with i = 4.
    Value& counter = slot.Get();
    const double at = ToDouble(counter);
    if (up ? at > limit : at < limit) break;
    const Flow flow = ExecuteBlock(s.blocks[0]);
    // Exit For ends only this loop; Exit Do and Exit procedure flows pass outward.
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
    // Advancing through script addition lets the counter's type follow the operands as any
    // addition would.
    slot.Get() = ApplyBinary(BinaryOp::kAdd, {slot.Get()}, {step});
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecuteForEach(const Stmt& s) {
  Expr elementName;
  elementName.name = s.variable;
  elementName.spelling = s.variable;
  const Value collection = Evaluate(*s.value);
  // Only arrays are collections here; an empty array runs the body zero times.
  if (!collection.IsArray()) Raise(err::kNotACollection);
  Slot& slot = WritableSlot(elementName);
  for (const Value& item : collection.AsArray().items) {
    Tick();
    slot.Get() = item;
    const Flow flow = ExecuteBlock(s.blocks[0]);
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecuteDo(const Stmt& s) {
  // While goes on while the condition is true, and Until while it is false.
  auto goOn = [&] { return Condition(*s.value) != s.until; };
  for (;;) {
    Tick();
    // A missing condition means a plain Do ... Loop, which ends only through Exit Do or another
    // flow. A test-first loop may run zero times; a test-last loop always runs at least once.
    if (s.value && s.testFirst && !goOn()) break;
    const Flow flow = ExecuteBlock(s.blocks[0]);
    if (flow == Flow::kExitDo) break;
    if (flow != Flow::kNormal) return flow;
    if (s.value && !s.testFirst && !goOn()) break;
  }
  return Flow::kNormal;
}

void Interpreter::ExecuteDim(const Stmt& s) {
  for (const Declarator& d : s.declarators) {
    // Only the current frame is checked, so a Dim inside a procedure shadows a global of the same
    // name.
    if (current_->vars.count(d.name)) continue;  // a Dim run again keeps the variable
    Slot& slot = Declare(d.name);
    if (!d.isArray) continue;
    Array array;
    for (const ExprPtr& bound : d.bounds) array.upper.push_back(ToLong(Evaluate(*bound)));
    array.items.resize(Array::Count(array.upper));
    // Bounds are evaluated when the Dim runs. Dim a() gives a dynamic array with no dimensions
    // that ReDim may resize; a Dim with bounds gives a fixed one that ReDim refuses.
    array.fixed = !d.bounds.empty();
    slot.own = Value::FromArray(std::move(array));
  }
}

void Interpreter::ExecuteReDim(const Stmt& s) {
  for (const Declarator& d : s.declarators) {
    // The lookup covers all scopes, so ReDim inside a procedure resizes a global array. An unknown
    // name is declared in the current frame, even under Option Explicit.
    Slot* slot = Find(d.name);
    if (!slot) slot = &Declare(d.name);
    if (slot->constant) Raise(err::kIllegalAssignment, "'" + d.spelling + "'");
    Value& target = slot->Get();
    if (target.IsArray() && target.AsArray().fixed) Raise(err::kArrayFixed);
    Array array;
    for (const ExprPtr& bound : d.bounds) array.upper.push_back(ToLong(Evaluate(*bound)));
    array.items.resize(Array::Count(array.upper));
    if (s.preserve && target.IsArray() && !target.AsArray().upper.empty()) {
      const Array& old = target.AsArray();
      // The size comparison runs first, so std::equal never reads past array.upper. Changing any
      // dimension but the last raises Subscript out of range.
      if (old.upper.size() != array.upper.size() ||
          !std::equal(old.upper.begin(), old.upper.end() - 1, array.upper.begin()))
        Raise(err::kSubscriptOutOfRange);
      // With only the last dimension changing, the old elements are a prefix.
      const size_t kept = std::min(old.items.size(), array.items.size());
      std::copy(old.items.begin(), old.items.begin() + static_cast<std::ptrdiff_t>(kept), array.items.begin());
    }
    target = Value::FromArray(std::move(array));
  }
}

void Interpreter::ExecuteConst(const Stmt& s) {
  for (const Declarator& d : s.declarators) {
    Slot& slot = Declare(d.name);
    // A second Const of the same name in the same frame raises Name redefined. A Const may still
    // turn an existing non-constant variable into a constant.
    if (slot.constant) Raise(err::kNameRedefined, "'" + d.spelling + "'");
    slot.own = Evaluate(*d.value);
    slot.constant = true;
  }
}

void Interpreter::ExecuteErase(const Stmt& s) {
  Slot* slot = Find(s.variable);
  if (!slot || !slot->Get().IsArray()) Raise(err::kTypeMismatch, "'Erase'");
  Value& target = slot->Get();
  // A fixed array keeps its shape and has every element reset to Empty; a dynamic one becomes an
  // array with no dimensions.
  if (target.AsArray().fixed) {
    for (Value& item : target.MutableArray().items) item = Value();
  } else {
    target = Value::FromArray(Array());
  }
}

void Interpreter::ExecuteAssign(const Stmt& s) {
  const Expr& target = *s.target;
  if (target.kind == ExprKind::kName) {
    // The value is evaluated before the slot is looked up or created, so an error in the
    // expression leaves no implicit variable declared.
    Value value = Evaluate(*s.value);
    WritableSlot(target).Get() = std::move(value);
    return;
  }
  if (target.kind == ExprKind::kMember) {
    // Err is the only object, and its properties are Number, Description and Source.
    if (target.target->kind != ExprKind::kName || target.target->name != "err") Raise(err::kObjectRequired);
    const Value value = Evaluate(*s.value);
    if (target.name == "number")
      err_.number = ToLong(value);
    else if (target.name == "description")
      err_.description = ToText(value);
    else if (target.name == "source")
      err_.source = ToText(value);
    else
      Raise(err::kNoSuchMember, "'Err." + target.spelling + "'");
    return;
  }
  // An element: name(subscripts) = value.
  const Expr& name = *target.target;
  if (name.kind != ExprKind::kName) Raise(err::kObjectRequired);
  Slot* slot = Find(name.name);
  if (!slot || !slot->Get().IsArray()) {
    if (!slot && FindProcedure(name.name)) Raise(err::kIllegalAssignment, "'" + name.spelling + "'");
    Raise(err::kTypeMismatch, "'" + name.spelling + "'");
  }
  if (slot->constant) Raise(err::kIllegalAssignment, "'" + name.spelling + "'");
  // Subscripts are evaluated before the value, and the array is fetched only after both, so it
  // reflects anything their evaluation changed.
  const std::vector<int32_t> subscripts = Subscripts(target.args);
  Value value = Evaluate(*s.value);
  Array& array = slot->Get().MutableArray();
  array.items[array.Offset(subscripts)] = std::move(value);
}

void Interpreter::ExecuteCall(const Expr& target) {
  if (target.kind == ExprKind::kMember) {
    // A bare member statement such as Err.Clear is called with no arguments.
    CallErrMethod(target, {});
    return;
  }
  const Expr& callee = target.kind == ExprKind::kCall ? *target.target : target;
  static const std::vector<ExprPtr> kNoArguments;
  const std::vector<ExprPtr>& args = target.kind == ExprKind::kCall ? target.args : kNoArguments;
  if (callee.kind == ExprKind::kMember) {
    CallErrMethod(callee, args);
    return;
  }
  // Procedures are found before builtins, so a script procedure with a builtin's name hides that
  // builtin.
  if (const Procedure* proc = FindProcedure(callee.name)) {
    CallProcedure(*proc, args);
    return;
  }
  if (FindBuiltin(callee.name)) {
    CallBuiltin(callee.name, args);
    return;
  }
  // A variable used as a statement raises Type mismatch; a wholly unknown name raises Sub or
  // Function not defined.
  if (Find(callee.name)) Raise(err::kTypeMismatch, "'" + callee.spelling + "'");
  Raise(err::kNotDefined, "'" + callee.spelling + "'");
}

// --- expressions --------------------------------------------------------------------------

Value Interpreter::Evaluate(const Expr& e) {
  // Checking the stack on every expression makes deep nesting or recursion raise Out of stack
  // space before the native stack runs out.
  CheckStack();
  switch (e.kind) {
    case ExprKind::kLiteral: return e.value;
    case ExprKind::kName: return EvaluateName(e);
    case ExprKind::kCall: return EvaluateCall(e);
    case ExprKind::kMember: return EvaluateMember(e);
    case ExprKind::kNegate: return Negate(Evaluate(*e.target));
    case ExprKind::kNot: return LogicalNot(Evaluate(*e.target));
    case ExprKind::kBinary: {
      // Both operands are always evaluated, left first, so And and Or never skip their right side.
      const Value left = Evaluate(*e.target);
      const Value right = Evaluate(*e.right);
      return ApplyBinary(e.op, {left, IsLiteral(*e.target)}, {right, IsLiteral(*e.right)});
    }
    case ExprKind::kMissing: break;
  }
  // Only kMissing reaches this point: an omitted argument used as a value raises Wrong number of
  // arguments.
  Raise(err::kWrongArguments);
}

Value Interpreter::EvaluateName(const Expr& e) {
  // Lookup order: variables, then procedures and builtins called with no arguments, then Err as
  // its number. An unknown name under Option Explicit raises; otherwise it reads as Empty without
  // being declared.
  if (Slot* slot = Find(e.name)) return slot->Get();
  static const std::vector<ExprPtr> kNoArguments;
  if (const Procedure* proc = FindProcedure(e.name)) return CallProcedure(*proc, kNoArguments);
  if (FindBuiltin(e.name)) return CallBuiltin(e.name, kNoArguments);
  if (e.name == "err") return Value::Long(err_.number);
  if (e.name == "nothing") Raise(err::kObjectRequired, "'Nothing'");
  if (program_.optionExplicit) Raise(err::kUndefinedVariable, "'" + e.spelling + "'");
  return Value();
}

std::vector<int32_t> Interpreter::Subscripts(const std::vector<ExprPtr>& args) {
  std::vector<int32_t> subscripts;
  subscripts.reserve(args.size());
  for (const ExprPtr& arg : args) subscripts.push_back(ToLong(Evaluate(*arg)));
  return subscripts;
}

Value Interpreter::EvaluateCall(const Expr& e) {
  const Expr& callee = *e.target;
  if (callee.kind == ExprKind::kMember) return CallErrMethod(callee, e.args);
  // Only the inner call's result is indexed, for example Split(s) followed by (1).
  if (callee.kind == ExprKind::kCall) {  // an element of a returned array: Split(s)(1)
    const Value base = EvaluateCall(callee);
    if (!base.IsArray()) Raise(err::kTypeMismatch);
    return base.AsArray().items[base.AsArray().Offset(Subscripts(e.args))];
  }
  if (callee.kind != ExprKind::kName) Raise(err::kTypeMismatch);
  Slot* slot = Find(callee.name);
  // A variable holding an array is indexed. A variable holding anything else never reaches the
  // builtins and raises Type mismatch below, unless a procedure has the same name.
  if (slot && slot->Get().IsArray()) {
    const std::vector<int32_t> subscripts = Subscripts(e.args);
    const Array& array = slot->Get().AsArray();
    return array.items[array.Offset(subscripts)];
  }
  if (const Procedure* proc = FindProcedure(callee.name)) return CallProcedure(*proc, e.args);
  if (!slot && FindBuiltin(callee.name)) return CallBuiltin(callee.name, e.args);
  Raise(err::kTypeMismatch, "'" + callee.spelling + "'");
}

Value Interpreter::EvaluateMember(const Expr& e) {
  if (e.target->kind != ExprKind::kName || e.target->name != "err")
    Raise(err::kObjectRequired, "'" + e.target->spelling + "'");
  return CallErrMethod(e, {});
}

Value Interpreter::CallErrMethod(const Expr& member, const std::vector<ExprPtr>& args) {
  if (member.target->kind != ExprKind::kName || member.target->name != "err")
    Raise(err::kObjectRequired, "'" + member.target->spelling + "'");
  const std::string& name = member.name;
  if (name == "clear") {
    err_ = {};
    return Value();
  }
  if (name == "raise") {
    // Err.Raise takes one to five arguments, and the first is required and must not be 0. The
    // third argument, when present, replaces the table text.
    if (args.empty() || args.size() > 5 || args[0]->kind == ExprKind::kMissing) Raise(err::kWrongArguments);
    const int32_t number = ToLong(Evaluate(*args[0]));
    if (number == 0) Raise(err::kInvalidCall);
    std::string description = ErrorDescription(number);
    if (args.size() > 2 && args[2]->kind != ExprKind::kMissing) description = ToUtf8(ToText(Evaluate(*args[2])));
    // This exception goes through ExecuteBlock like any other, so under Resume Next it lands in
    // err_ through SetErr.
    throw ScriptError(number, description);
  }
  // Number, Description and Source take no arguments.
  if (!args.empty()) Raise(err::kWrongArguments);
  if (name == "number") return Value::Long(err_.number);
  if (name == "description") return Value::String(err_.description);
  if (name == "source") return Value::String(err_.source);
  Raise(err::kNoSuchMember, "'Err." + member.spelling + "'");
}

Value Interpreter::CallProcedure(const Procedure& proc, const std::vector<ExprPtr>& args) {
  // The count must match exactly, and an omitted argument also raises Wrong number of arguments.
  if (args.size() != proc.parameters.size()) Raise(err::kWrongArguments, "'" + proc.spelling + "'");
  Frame frame;
  frame.procedure = &proc;
  for (size_t i = 0; i < args.size(); ++i) {
    const Expr& arg = *args[i];
    if (arg.kind == ExprKind::kMissing) Raise(err::kWrongArguments, "'" + proc.spelling + "'");
    Slot& parameter = frame.vars[proc.parameters[i].name];
    // A ByRef parameter given an unparenthesized name points at the caller's value, so assignments
    // in the procedure reach the caller. Parenthesized names, expressions, constants and the names
    // of procedures, builtins or Err are passed by value.
    if (proc.parameters[i].byRef && arg.kind == ExprKind::kName && !arg.parenthesized) {
      Slot* source = Find(arg.name);
      if (!source && !FindProcedure(arg.name) && !FindBuiltin(arg.name) && arg.name != "err" &&
          !program_.optionExplicit)
        source = &Declare(arg.name);
      if (source && !source->constant) {
        parameter.ref = &source->Get();
        continue;
      }
    }
    parameter.own = Evaluate(arg);
  }
  return Invoke(proc, frame);
}

Value Interpreter::Invoke(const Procedure& proc, Frame& frame) {
  // Creating the slot named after the function makes its return value Empty when the body never
  // assigns it.
  if (proc.isFunction) frame.vars[proc.name];
  {
    FrameSwitch in(*this, frame);
    // The flow is discarded, so Exit Sub or Exit Function simply ends the body.
    ExecuteBlock(proc.body);
  }
  // The result is read after the switch has ended, from the frame, which belongs to the caller and
  // is still alive.
  return proc.isFunction ? frame.vars[proc.name].Get() : Value();
}

Value Interpreter::CallBuiltin(const std::string& name, const std::vector<ExprPtr>& args) {
  const Builtin* builtin = FindBuiltin(name);
  // The callers check FindBuiltin first, so builtin is never null here. Omitted arguments count
  // toward the limits.
  if (static_cast<int>(args.size()) < builtin->minArgs || static_cast<int>(args.size()) > builtin->maxArgs)
    Raise(err::kWrongArguments, "'" + name + "'");
  Arguments values;
  values.reserve(args.size());
  // Omitted arguments arrive as Value::Missing, and all others are evaluated left to right before
  // the builtin runs; builtins never get references to the caller's variables.
  for (const ExprPtr& arg : args) values.push_back(arg->kind == ExprKind::kMissing ? Value::Missing() : Evaluate(*arg));
  return builtin->function(*this, values);
}

}  // namespace lf::script::vbscript
