/*
 * Gives the test control's type probe and its allow-list entry, which makes a fresh TestControl
 * for each object and maps verb 3 to Ring.
 */
#include "lumenforge/test_control.h"

namespace lf::cli {

QString TestControl::TypeOf(const QVariant& value) const {
  switch (value.typeId()) {
    case QMetaType::QString: return "string";
    case QMetaType::Bool: return "boolean";
    case QMetaType::Int:
    case QMetaType::LongLong: return "integer";
    // Any other type reports Qt's own type name, so a double shows as "double"; an invalid
    // QVariant reports "empty".
    default: return value.isValid() ? QString::fromLatin1(value.typeName()) : "empty";
  }
}

activex::HeadlessExtraClass ConsoleTestControlClass() {
  activex::HeadlessExtraClass test;
  test.description = {"TestControl", {"LumenforgeTest.Control"}, "the console's test control"};
  test.make = [] { return std::make_unique<TestControl>(); };
  test.verbs = {{0, "&Edit"}, {-2, "&Open"}, {3, "&Ring"}};
  test.doVerb = [](QObject& object, int verb) {
    // Only verb 3 acts; Edit and Open are listed but do nothing here.
    if (verb == 3) static_cast<TestControl&>(object).Ring();
  };
  return test;
}

}  // namespace lf::cli
