/*
 * Provides the core built-in functions of the script language and the lookup of built-ins and
 * named constants by lower-case name. MakeTable registers each function here with its minimum and
 * maximum argument counts, then lets the text, number and date parts add theirs; FindBuiltin
 * builds that table once and answers lookups from it. BuiltinConstant serves the named constants
 * from a map built the same way. The functions receive evaluated arguments, a left-out one as a
 * Missing value, and report failures through Raise.
 */
#include "script/vbscript/builtins.h"

#include <cmath>

#include "script/vbscript/errors.h"
#include "script/vbscript/interpreter.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

// Buttons default to 0 and the title to "VBScript"; the host's answer is narrowed to a 16-bit
// Integer for the script.
Value MsgBox(Interpreter& in, const Arguments& args) {
  const std::u16string prompt = ToText(args[0]);
  const int32_t buttons = OptionalLong(args, 1, 0);
  const std::u16string title = Given(args, 2) ? ToText(args[2]) : u"VBScript";
  return Value::Integer(static_cast<int16_t>(in.GetHost().MessageBox(prompt, buttons, title)));
}

// When the host gives no answer the result is a default-constructed Value rather than an empty
// string, so a script can tell the two apart.
Value InputBox(Interpreter& in, const Arguments& args) {
  const std::u16string prompt = ToText(args[0]);
  const std::u16string title = Given(args, 1) ? ToText(args[1]) : u"VBScript";
  const std::u16string initial = Given(args, 2) ? ToText(args[2]) : u"";
  const std::optional<std::u16string> answer = in.GetHost().InputBox(prompt, title, initial);
  return answer ? Value::String(*answer) : Value();
}

// Builds one dimension whose upper bound is the argument count minus one, so Array() gives upper
// bound -1 and no items. A left-out argument, as in Array(1, , 2), raises wrong arguments.
Value MakeArray(Interpreter&, const Arguments& args) {
  Array array;
  array.upper = {static_cast<int32_t>(args.size()) - 1};
  for (const Value& v : args) {
    if (v.IsMissing()) Raise(err::kWrongArguments);
    array.items.push_back(v);
  }
  return Value::FromArray(std::move(array));
}

// Anything but an array raises type mismatch; the returned reference points into the argument
// itself.
const Array& ArrayArgument(const Value& v) {
  if (!v.IsArray()) Raise(err::kTypeMismatch);
  return v.AsArray();
}

// The optional second argument is a 1-based dimension defaulting to 1, checked against the array's
// number of dimensions and returned 0-based. For a two-dimensional array, 2 gives index 1 and 3
// raises subscript out of range.
size_t Dimension(const Arguments& args, const Array& array) {
  const int32_t dimension = OptionalLong(args, 1, 1);
  if (dimension < 1 || static_cast<size_t>(dimension) > array.upper.size()) Raise(err::kSubscriptOutOfRange);
  return static_cast<size_t>(dimension - 1);
}

Value UBound(Interpreter&, const Arguments& args) {
  const Array& array = ArrayArgument(args[0]);
  return Value::Long(array.upper[Dimension(args, array)]);
}

// Calls Dimension only for its checks; the lower bound reported is 0 for every array.
Value LBound(Interpreter&, const Arguments& args) {
  Dimension(args, ArrayArgument(args[0]));
  return Value::Long(0);
}

Value IsArray(Interpreter&, const Arguments& args) { return Value::Boolean(args[0].IsArray()); }
Value IsEmpty(Interpreter&, const Arguments& args) { return Value::Boolean(args[0].IsEmpty()); }
Value IsNull(Interpreter&, const Arguments& args) { return Value::Boolean(args[0].IsNull()); }
// False whatever the argument.
Value IsObject(Interpreter&, const Arguments&) { return Value::Boolean(false); }

// Text counts when ParseNumber accepts it; Empty counts as numeric, and a Date does not even when
// the value's own IsNumeric test holds.
Value IsNumeric(Interpreter&, const Arguments& args) {
  const Value& v = args[0];
  double d;
  if (v.IsString()) return Value::Boolean(ParseNumber(v.AsString(), d));
  return Value::Boolean(v.IsEmpty() || (v.IsNumeric() && v.GetType() != Type::kDate));
}

Value VarType(Interpreter&, const Arguments& args) { return Value::Integer(static_cast<int16_t>(args[0].GetType())); }

// Missing has no name of its own and falls through to "Error".
Value TypeName(Interpreter&, const Arguments& args) {
  switch (args[0].GetType()) {
    case Type::kEmpty: return Value::String(u"Empty");
    case Type::kNull: return Value::String(u"Null");
    case Type::kInteger: return Value::String(u"Integer");
    case Type::kLong: return Value::String(u"Long");
    case Type::kDouble: return Value::String(u"Double");
    case Type::kDate: return Value::String(u"Date");
    case Type::kString: return Value::String(u"String");
    case Type::kBoolean: return Value::String(u"Boolean");
    case Type::kArray: return Value::String(u"Variant()");
    case Type::kMissing: break;
  }
  return Value::String(u"Error");
}

// There are no ActiveX components on this system.
Value CreateObject(Interpreter&, const Arguments& args) {
  // Every call raises cannot-create-object with the name in quotes; a name that is not text shows
  // as ''. GetObject shares this function.
  Raise(err::kCannotCreateObject, "'" + ToUtf8(args[0].IsString() ? args[0].AsString() : u"") + "'");
}

// Eval, Execute, ExecuteGlobal and GetRef all end here, raising invalid call with the function's
// name.
Value NotSupported(const char* name) { Raise(err::kInvalidCall, std::string("'") + name + "' is not supported"); }
Value Eval(Interpreter&, const Arguments&) { return NotSupported("Eval"); }
Value Execute(Interpreter&, const Arguments&) { return NotSupported("Execute"); }
Value ExecuteGlobal(Interpreter&, const Arguments&) { return NotSupported("ExecuteGlobal"); }
Value GetRef(Interpreter&, const Arguments&) { return NotSupported("GetRef"); }

// Each entry carries its minimum and maximum argument counts. The Add calls use insert, which
// skips names already present, so an entry here wins over one of the same name added later.
BuiltinTable MakeTable() {
  BuiltinTable table = {
      {"msgbox", {MsgBox, 1, 5}},
      {"inputbox", {InputBox, 1, 7}},
      {"array", {MakeArray, 0, 1 << 20}},
      {"ubound", {UBound, 1, 2}},
      {"lbound", {LBound, 1, 2}},
      {"isarray", {IsArray, 1, 1}},
      {"isempty", {IsEmpty, 1, 1}},
      {"isnull", {IsNull, 1, 1}},
      {"isnumeric", {IsNumeric, 1, 1}},
      {"isobject", {IsObject, 1, 1}},
      {"vartype", {VarType, 1, 1}},
      {"typename", {TypeName, 1, 1}},
      {"createobject", {CreateObject, 1, 2}},
      {"getobject", {CreateObject, 0, 2}},
      {"eval", {Eval, 1, 1}},
      {"execute", {Execute, 1, 1}},
      {"executeglobal", {ExecuteGlobal, 1, 1}},
      {"getref", {GetRef, 1, 1}},
  };
  AddTextBuiltins(table);
  AddNumberBuiltins(table);
  AddDateBuiltins(table);
  return table;
}

}  // namespace

const Builtin* FindBuiltin(const std::string& name) {
  // Built on the first lookup and kept for the program's life, so the returned pointer stays
  // valid; C++ initialises the static once even if first calls race. Names must already be lower
  // case.
  static const BuiltinTable kTable = MakeTable();
  const auto found = kTable.find(name);
  return found == kTable.end() ? nullptr : &found->second;
}

bool BuiltinConstant(const std::string& name, Value& value) {
  // vbCrLf and vbNewLine share one value. The numbered constants are stored as 16-bit Integers,
  // vbTrue among them as -1; vbObjectError is a Long because it does not fit in 16 bits.
  static const std::unordered_map<std::string, Value> kConstants = [] {
    std::unordered_map<std::string, Value> c;
    c["vbcrlf"] = c["vbnewline"] = Value::String(u"\r\n");
    c["vbcr"] = Value::String(u"\r");
    c["vblf"] = Value::String(u"\n");
    c["vbtab"] = Value::String(u"\t");
    c["vbnullstring"] = Value::String(u"");
    c["vbnullchar"] = Value::String(std::u16string(1, u'\0'));
    c["vbtrue"] = Value::Integer(-1);
    c["vbfalse"] = Value::Integer(0);
    c["vbusedefault"] = Value::Integer(-2);
    const std::pair<const char*, int> kNumbers[] = {
        {"vbbinarycompare", 0},
        {"vbtextcompare", 1},
        {"vbokonly", 0},
        {"vbokcancel", 1},
        {"vbabortretryignore", 2},
        {"vbyesnocancel", 3},
        {"vbyesno", 4},
        {"vbretrycancel", 5},
        {"vbcritical", 16},
        {"vbquestion", 32},
        {"vbexclamation", 48},
        {"vbinformation", 64},
        {"vbdefaultbutton1", 0},
        {"vbdefaultbutton2", 256},
        {"vbdefaultbutton3", 512},
        {"vbdefaultbutton4", 768},
        {"vbok", 1},
        {"vbcancel", 2},
        {"vbabort", 3},
        {"vbretry", 4},
        {"vbignore", 5},
        {"vbyes", 6},
        {"vbno", 7},
        {"vbempty", 0},
        {"vbnull", 1},
        {"vbinteger", 2},
        {"vblong", 3},
        {"vbsingle", 4},
        {"vbdouble", 5},
        {"vbdate", 7},
        {"vbstring", 8},
        {"vbboolean", 11},
        {"vbvariant", 12},
        {"vbarray", 8192},
        {"vbsunday", 1},
        {"vbmonday", 2},
        {"vbtuesday", 3},
        {"vbwednesday", 4},
        {"vbthursday", 5},
        {"vbfriday", 6},
        {"vbsaturday", 7},
        {"vbusesystemdayofweek", 0},
        {"vbgeneraldate", 0},
        {"vblongdate", 1},
        {"vbshortdate", 2},
        {"vblongtime", 3},
        {"vbshorttime", 4},
    };
    for (const auto& [constant, number] : kNumbers) c[constant] = Value::Integer(static_cast<int16_t>(number));
    c["vbobjecterror"] = Value::Long(-2147221504);
    return c;
  }();
  const auto found = kConstants.find(name);
  // Unknown names return false and leave value untouched.
  if (found == kConstants.end()) return false;
  value = found->second;
  return true;
}

// Given is false both for an index past the end and for a Missing value, so either takes the
// fallback.
int32_t OptionalLong(const Arguments& args, size_t i, int32_t fallback) {
  return Given(args, i) ? ToLong(args[i]) : fallback;
}

// An index past the end counts as not Null.
bool IsNullArgument(const Arguments& args, size_t i) { return i < args.size() && args[i].IsNull(); }

}  // namespace lf::script::vbscript
