// A JSON document written value by value, indented two blanks a level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class JsonWriter {
public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The key of the next value in an object.
  void key(std::string_view name);
  // A string of UTF-8 text; control characters are escaped.
  void string(std::string_view utf8);
  // A text of the board, decoded from code page 437.
  void boardText(std::string_view cp437);
  void number(int64_t value);
  void boolean(bool value);
  void null();

  // The document, with a line end after it.
  std::string finish();

private:
  struct Level {
    bool object = false;
    size_t count = 0;
  };
  void beforeValue();
  void open(char bracket);
  void close(char bracket);
  void newLine(size_t depth);

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// The text as the content of a JSON string, quotes included.
std::string jsonQuoted(std::string_view utf8);

} // namespace qb
