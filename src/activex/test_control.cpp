/*
 * Names a QVariant's type for the test control: "string", "boolean", "integer" for Int and
 * LongLong, otherwise the type's own name, or "empty" when the value is invalid.
 */
#include "activex/test_control.h"

namespace lf::activex {

QString TestControl::TypeOf(const QVariant& value) const {
  switch (value.typeId()) {
    case QMetaType::QString: return "string";
    case QMetaType::Bool: return "boolean";
    case QMetaType::Int:
    case QMetaType::LongLong: return "integer";
    default: return value.isValid() ? QString::fromLatin1(value.typeName()) : "empty";
  }
}

}  // namespace lf::activex
