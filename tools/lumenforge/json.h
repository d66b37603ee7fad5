#pragma once
// A small JSON reader and writer for the line protocols of the `lumenforge` tool.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lf::cli::json {

struct Member;

struct Value {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  std::string text;  // a string's content (UTF-8), or a number as written
  std::vector<Value> items;
  std::vector<Member> members;  // in the order written

  bool Is(Type t) const { return type == t; }
  // The last member named `key`, or null.
  const Value* Find(std::string_view key) const;
};

// An object member; a struct of its own because std::pair may not hold the incomplete Value.
struct Member {
  std::string first;  // the key
  Value second;
};

// Parses one JSON value with nothing but white space around it. On failure returns false and
// says why in `error`.
bool Parse(std::string_view input, Value& out, std::string& error);

// A JSON string literal. Bytes that are not valid UTF-8 become U+FFFD.
std::string Quote(std::string_view text);

// Builds one JSON object on one line.
class ObjectWriter {
 public:
  ObjectWriter& Add(std::string_view key, std::string_view value);
  ObjectWriter& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  ObjectWriter& Add(std::string_view key, long long number);
  ObjectWriter& Add(std::string_view key, int number) { return Add(key, static_cast<long long>(number)); }
  ObjectWriter& AddNull(std::string_view key);
  std::string Str() const { return body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_ = "{";
};

}  // namespace lf::cli::json
