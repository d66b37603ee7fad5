#pragma once
// The variant: the one data type of the language. Numbers are Integer (16 bits), Long (32 bits)
// or Double; dates are Doubles counting days from 30 December 1899; strings are UTF-16 and
// shared, since they never change in place; arrays have value semantics (copied on write).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lf::script::vbscript {

enum class Type : int {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,
  kLong = 3,
  kDouble = 5,
  kDate = 7,
  kString = 8,
  kMissing = 10,  // an argument left out of a call to a built-in function
  kBoolean = 11,
  kArray = 8204,  // an array of variants
};

struct Array;

// Bounds on what a script may allocate, so that a runaway script ends with the language's
// error instead of taking the machine's memory.
inline constexpr size_t kMaxStringLength = 8u << 20;  // UTF-16 units
inline constexpr size_t kMaxArrayElements = 4u << 20;
// All strings and arrays alive at once in the process (a script's and those of scripts nested in
// its boxes): past this, Out of memory.
inline constexpr size_t kMaxLiveBytes = 512u << 20;

class Value {
 public:
  Value() = default;
  static Value Null();
  static Value Missing();
  static Value Boolean(bool b);
  static Value Integer(int16_t n);
  static Value Long(int32_t n);
  static Value Double(double d);
  static Value Date(double serial);
  static Value String(std::u16string text);
  static Value FromArray(Array array);
  // The narrowest of Integer, Long, Double that holds `n`.
  static Value Whole(double n);

  Type GetType() const { return type_; }
  bool IsEmpty() const { return type_ == Type::kEmpty; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsString() const { return type_ == Type::kString; }
  bool IsArray() const { return type_ == Type::kArray; }
  bool IsMissing() const { return type_ == Type::kMissing; }
  // Integer, Long, Double, Date or Boolean.
  bool IsNumeric() const;

  bool AsBoolean() const { return number_.whole != 0; }
  int32_t AsWhole() const { return number_.whole; }  // Integer, Long and Boolean
  double AsDouble() const { return number_.real; }   // Double and Date
  const std::u16string& AsString() const;
  const Array& AsArray() const;
  Array& MutableArray();  // copies the array first when another variant shares it

 private:
  Type type_ = Type::kEmpty;
  union {
    int32_t whole;
    double real;
  } number_{};
  std::shared_ptr<void> shared_;  // the std::u16string or the Array
};

struct Array {
  std::vector<int32_t> upper;  // upper bound of each dimension; lower bounds are 0
  std::vector<Value> items;    // the first dimension varies fastest
  bool fixed = false;          // declared with bounds by Dim: ReDim is not allowed

  // The index into `items` of the given subscripts; error 9 when out of range.
  size_t Offset(const std::vector<int32_t>& subscripts) const;
  // The element count of `upper`, error 7 past the allocation bound.
  static size_t Count(const std::vector<int32_t>& upper);
};

// Conversions by the language's rules; each throws the language's error on failure
// (Type mismatch, Invalid use of Null, Overflow).
double ToDouble(const Value& v);
int32_t ToLong(const Value& v);     // rounds half to even
int16_t ToInteger(const Value& v);  // rounds half to even
bool ToBoolean(const Value& v);
std::u16string ToText(const Value& v);  // CStr: Empty is "", Null an error
// Converts a number written as text; false if the text is not a number.
bool ParseNumber(std::u16string_view text, double& number);
// A string's number, Type mismatch when it is none; other values as ToDouble.
Value ToNumber(const Value& v);

double RoundHalfEven(double d);
std::u16string NumberText(double d);     // up to 15 significant digits, "1E+21"
std::u16string DateText(double serial);  // "1/15/2024 3:04:05 PM", date or time alone when the other is 0

// Errors on strings and arrays that would pass the allocation bounds.
void CheckStringLength(size_t length);

}  // namespace lf::script::vbscript
