/*
 * Implements late binding over Qt's meta-object system. Every member access first gathers the
 * targets still alive. It then finds a property (the first target and first index that match,
 * ignoring case) or walks the reachable methods of that name. Values cross between the movie's
 * Value variant and QVariant in both directions, and failures throw runtime_error with the
 * container's fixed messages. State saves the stored, readable and writable properties, and
 * Restore writes them back through SetProperty.
 */
#include "activex/meta_object_control.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace lf::activex {
namespace {

// This matches the ten argument slots that QMetaMethod::invoke takes.
constexpr int kMaxArguments = 10;

[[noreturn]] void Fail(const char* message) { throw std::runtime_error(message); }

// Meta-object names are Latin-1 and are compared without case, so "TEXT" matches the property
// "text".
bool SameName(const char* a, const std::string& b) {
  return QString::fromLatin1(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

struct FoundProperty {
  QObject* object = nullptr;
  QMetaProperty property;
};

// Properties are searched from index 0, so ones inherited from QObject (objectName) count too. The
// first target in order that has the name answers for it.
std::optional<FoundProperty> FindProperty(const std::vector<QObject*>& targets, const std::string& name) {
  for (QObject* object : targets) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
      if (SameName(meta->property(i).name(), name)) return FoundProperty{object, meta->property(i)};
  }
  return std::nullopt;
}

// Public slots and invokable methods below QObject; signals and QObject's own are left out.
bool Reachable(const QMetaMethod& method) {
  return method.methodIndex() >= QObject::staticMetaObject.methodCount() && method.access() == QMetaMethod::Public &&
         (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method);
}

template <typename Visit>
void ForEachMethodNamed(const std::vector<QObject*>& targets, const std::string& name, Visit visit) {
  for (QObject* object : targets) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (Reachable(method) && SameName(method.name().constData(), name) && visit(object, method)) return;
    }
  }
}

// Integers go in as qlonglong, and an empty Value becomes an invalid QVariant.
QVariant ToQVariant(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
  if (const auto* integer = std::get_if<int64_t>(&value)) return QVariant::fromValue<qlonglong>(*integer);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* boolean = std::get_if<bool>(&value)) return *boolean;
  return {};
}

// The value as the member's type; an empty value becomes that type's empty value. Pointers are
// never made from a movie's value (an empty one would be a null pointer).
QVariant ConvertedTo(const Value& value, QMetaType type) {
  if (type.flags() & (QMetaType::IsPointer | QMetaType::PointerToQObject | QMetaType::PointerToGadget))
    Fail("Type mismatch.");
  // A QVariant parameter takes the value as it is, including an invalid QVariant for an empty
  // Value.
  if (type.id() == QMetaType::QVariant) return ToQVariant(value);
  // An empty value becomes a default-constructed value of the type: 0 for int, an empty string for
  // QString.
  if (std::holds_alternative<std::monostate>(value)) return QVariant(type);
  QVariant converted = ToQVariant(value);
  // A number given for an enum is stored as a plain int. Text skips this branch and goes to the
  // general conversion.
  if ((type.flags() & QMetaType::IsEnumeration) && converted.canConvert<int>() &&
      !std::holds_alternative<std::string>(value)) {
    converted.convert(QMetaType::fromType<int>());
    return converted;
  }
  // An impossible conversion, such as "abc" to int, fails here.
  if (!converted.convert(type)) Fail("Type mismatch.");
  return converted;
}

std::optional<Value> FromQVariant(const QVariant& v) {
  // A null QString also counts as null here, so it comes back empty rather than as text.
  if (!v.isValid() || v.isNull()) return Value{};
  switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    // Every integer width is widened to int64_t.
    case QMetaType::ULong: return static_cast<int64_t>(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    // A QVariant nested in a QVariant is unwrapped recursively.
    case QMetaType::QVariant: return FromQVariant(v.value<QVariant>());
    default: break;
  }
  if (v.metaType().flags() & QMetaType::IsEnumeration) return static_cast<int64_t>(v.toLongLong());
  if (v.canConvert<QString>()) return v.toString().toStdString();
  // Callers decide what to do with no value: ResultOf throws, and State leaves the property out.
  return std::nullopt;
}

Value ResultOf(const QVariant& v) {
  auto value = FromQVariant(v);
  if (!value) Fail("Type mismatch.");
  return *value;
}

// Text naming an enum key is turned into its number; a flag type takes several keys joined with
// "|". An unknown key throws rather than falling back to the general conversion. The function
// returns false for non-enum properties and non-text values, so the caller converts those another
// way.
bool EnumFromText(const QMetaProperty& property, const Value& value, QVariant& out) {
  const auto* text = std::get_if<std::string>(&value);
  if (!property.isEnumType() || !text) return false;
  bool ok = false;
  const QMetaEnum e = property.enumerator();
  const int number = e.isFlag() ? e.keysToValue(text->c_str(), &ok) : e.keyToValue(text->c_str(), &ok);
  if (!ok) Fail("Type mismatch.");
  out = number;
  return true;
}

}  // namespace

MetaObjectControl::MetaObjectControl(std::string className, const std::vector<QObject*>& targets)
    : className_(std::move(className)) {
  // QPointer clears itself when its object is deleted, which LiveTargets relies on.
  for (QObject* object : targets) targets_.emplace_back(object);
}

std::vector<QObject*> MetaObjectControl::LiveTargets() const {
  std::vector<QObject*> live;
  for (const auto& target : targets_)
    if (target) live.push_back(target.data());
  // The call throws only when every target is gone; while any one is alive, that one still
  // answers.
  if (live.empty()) Fail("The object invoked has disconnected from its clients.");
  return live;
}

std::string MetaObjectControl::LookUp(const std::string& name) {
  const auto targets = LiveTargets();
  // Properties are checked before methods, so a property shadows a method of the same name. The
  // declared spelling is returned.
  if (auto found = FindProperty(targets, name)) return found->property.name();
  std::string spelling;
  ForEachMethodNamed(targets, name, [&](QObject*, const QMetaMethod& method) {
    spelling = method.name().toStdString();
    return true;
  });
  // An empty spelling here means no reachable method had the name.
  if (spelling.empty()) Fail("Unknown name.");
  return spelling;
}

Value MetaObjectControl::GetProperty(const std::string& member) {
  auto found = FindProperty(LiveTargets(), member);
  // A missing property and a write-only property fail alike.
  if (!found || !found->property.isReadable()) Fail("Member not found.");
  return ResultOf(found->property.read(found->object));
}

void MetaObjectControl::SetProperty(const std::string& member, const Value& value) {
  auto found = FindProperty(LiveTargets(), member);
  if (!found || !found->property.isWritable()) Fail("Member not found.");
  QVariant converted;
  // Enum key text is tried first; any other value goes through the general conversion to the
  // property's type.
  if (!EnumFromText(found->property, value, converted)) converted = ConvertedTo(value, found->property.metaType());
  if (!found->property.write(found->object, converted)) Fail("Type mismatch.");
}

Value MetaObjectControl::CallMethod(const std::string& member, const std::vector<Value>& arguments) {
  // Too many arguments are refused before any member is searched.
  if (arguments.size() > kMaxArguments) Fail("Invalid number of parameters.");
  QObject* target = nullptr;
  QMetaMethod chosen;
  bool named = false;
  ForEachMethodNamed(LiveTargets(), member, [&](QObject* object, const QMetaMethod& method) {
    named = true;
    // An overload is chosen by argument count alone, and the first one with the right count wins.
    // Types are checked later, during conversion.
    if (method.parameterCount() != static_cast<int>(arguments.size())) return false;
    target = object;
    chosen = method;
    return true;
  });
  if (!named) Fail("Member not found.");
  // The name exists, but no overload takes this many arguments.
  if (!target) Fail("Invalid number of parameters.");

  // Each holder's data() is what the method receives; a QVariant parameter gets a QVariant.
  std::vector<QVariant> holders;
  holders.reserve(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    const QMetaType type = chosen.parameterMetaType(static_cast<int>(i));
    QVariant converted = ConvertedTo(arguments[i], type);
    // For a QVariant parameter, data() must point at a QVariant, so the converted value is wrapped
    // once more.
    holders.push_back(type.id() == QMetaType::QVariant ? QVariant::fromValue(converted) : converted);
  }
  // Slots left default-constructed are taken by invoke as absent arguments.
  std::array<QGenericArgument, kMaxArguments> args{};
  for (size_t i = 0; i < holders.size(); ++i)
    args[i] = QGenericArgument(chosen.parameterMetaType(static_cast<int>(i)).name(), holders[i].data());

  QVariant result;
  QGenericReturnArgument ret;
  if (chosen.returnMetaType().id() != QMetaType::Void) {
    // The result is pre-built with the return type so that invoke can write into its data().
    result = QVariant(chosen.returnMetaType());
    ret = QGenericReturnArgument(chosen.returnMetaType().name(), result.data());
  }
  // A direct connection runs the method synchronously on the calling thread.
  if (!chosen.invoke(target, Qt::DirectConnection, ret, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                     args[7], args[8], args[9]))
    Fail("Member not found.");
  // A void method leaves result invalid and gives an empty Value.
  if (!result.isValid()) return {};
  return ResultOf(result);
}

std::vector<Verb> MetaObjectControl::Verbs() const { return {{0, "&Edit"}, {-2, "&Open"}}; }

std::vector<StateEntry> MetaObjectControl::State() {
  std::vector<StateEntry> state;
  std::vector<std::string> seen;
  for (QObject* object : LiveTargets()) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QMetaProperty property = meta->property(i);
      // Only properties that Restore can write back are saved.
      if (!property.isStored() || !property.isWritable() || !property.isReadable()) continue;
      const std::string name = property.name();
      // A name already taken from an earlier target is skipped. This matches FindProperty's first
      // match when the state is restored.
      if (name == "visible" || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      const auto value = FromQVariant(property.read(object));
      // Empty values and values that cannot be converted are not saved.
      if (value && !std::holds_alternative<std::monostate>(*value)) state.emplace_back(name, *value);
    }
  }
  return state;
}

void MetaObjectControl::Restore(const std::vector<StateEntry>& state) {
  // Each entry is written on its own, so one that fails does not stop the rest.
  for (const auto& [name, value] : state) {
    try {
      SetProperty(name, value);
    } catch (const std::runtime_error&) {
      // A value the class no longer takes is left at its default.
    }
  }
}

}  // namespace lf::activex
