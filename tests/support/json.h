// A strict reader of JSON documents (RFC 8259), for the tests of a program's JSON
// output: a document that is not well-formed, to the letter, throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::test {

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string string; // UTF-8, escapes resolved
  std::vector<JsonValue> array;
  // An object's members in document order: names[i] names values[i]. (A vector of
  // pairs would need the type complete here.)
  std::vector<std::string> names;
  std::vector<JsonValue> values;

  bool isNull() const { return kind == Kind::null; }
  // The member of an object, or the element of an array; throws when there is none
  // or the value is of another kind.
  const JsonValue& operator[](std::string_view key) const;
  const JsonValue& operator[](size_t index) const;
  bool has(std::string_view key) const;
  size_t size() const; // of an array or an object
  // The value as a whole number, a text or a truth value; throws for another kind.
  int64_t asInt() const;
  const std::string& asString() const;
  bool asBool() const;
  // The member names of an object, in order.
  std::vector<std::string> keys() const;
};

// Throws std::runtime_error, naming the offset, for anything that is not one JSON
// value with nothing but white space around it: a trailing comma, a duplicate key, a
// control character or a bad escape in a string, text that is not UTF-8.
JsonValue parseJson(std::string_view text);

} // namespace qb::test
