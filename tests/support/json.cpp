#include "tests/support/json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qb::test {
namespace {

struct Parser {
  std::string_view text;
  size_t at = 0;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON at offset " + std::to_string(at) + ": " + what);
  }

  void skipSpace() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
      ++at;
  }

  char peek() const { return at < text.size() ? text[at] : '\0'; }

  void expect(char c) {
    if (peek() != c)
      fail(std::string("expected '") + c + "'");
    ++at;
  }

  void literal(std::string_view word) {
    if (text.substr(at, word.size()) != word)
      fail("expected " + std::string(word));
    at += word.size();
  }

  JsonValue value() {
    skipSpace();
    JsonValue v;
    switch (peek()) {
    case '{':
      return object();
    case '[':
      return array();
    case '"':
      v.kind = JsonValue::Kind::string;
      v.string = string();
      return v;
    case 't':
      literal("true");
      v.kind = JsonValue::Kind::boolean;
      v.boolean = true;
      return v;
    case 'f':
      literal("false");
      v.kind = JsonValue::Kind::boolean;
      return v;
    case 'n':
      literal("null");
      return v;
    default:
      return number();
    }
  }

  JsonValue object() {
    JsonValue v;
    v.kind = JsonValue::Kind::object;
    expect('{');
    skipSpace();
    if (peek() == '}') {
      ++at;
      return v;
    }
    for (;;) {
      skipSpace();
      if (peek() != '"')
        fail("expected a key");
      std::string key = string();
      if (v.has(key))
        fail("duplicate key " + key);
      skipSpace();
      expect(':');
      v.names.push_back(std::move(key));
      v.values.push_back(value());
      skipSpace();
      if (peek() == '}') {
        ++at;
        return v;
      }
      expect(',');
    }
  }

  JsonValue array() {
    JsonValue v;
    v.kind = JsonValue::Kind::array;
    expect('[');
    skipSpace();
    if (peek() == ']') {
      ++at;
      return v;
    }
    for (;;) {
      v.array.push_back(value());
      skipSpace();
      if (peek() == ']') {
        ++at;
        return v;
      }
      expect(',');
    }
  }

  JsonValue number() {
    size_t start = at;
    if (peek() == '-')
      ++at;
    if (peek() == '0') {
      ++at;
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9')
        ++at;
    } else {
      fail("expected a value");
    }
    if (peek() == '.') {
      ++at;
      if (!(peek() >= '0' && peek() <= '9'))
        fail("expected a digit");
      while (peek() >= '0' && peek() <= '9')
        ++at;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at;
      if (peek() == '+' || peek() == '-')
        ++at;
      if (!(peek() >= '0' && peek() <= '9'))
        fail("expected a digit");
      while (peek() >= '0' && peek() <= '9')
        ++at;
    }
    JsonValue v;
    v.kind = JsonValue::Kind::number;
    v.number = std::strtod(std::string(text.substr(start, at - start)).c_str(), nullptr);
    return v;
  }

  unsigned hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = peek();
      ++at;
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return value;
  }

  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // One UTF-8 sequence, checked: no overlong form, no surrogate, nothing past U+10FFFF.
  void utf8Sequence(std::string& out) {
    auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size())
      fail("not UTF-8");
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80)
        fail("not UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      fail("not UTF-8");
    out.append(text.substr(at, length));
    at += length;
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at >= text.size())
        fail("unterminated string");
      auto c = static_cast<unsigned char>(text[at]);
      if (c == '"') {
        ++at;
        return out;
      }
      if (c < 0x20)
        fail("control character in a string");
      if (c >= 0x80) {
        utf8Sequence(out);
        continue;
      }
      ++at;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      char e = peek();
      ++at;
      switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
          literal("\\u");
          unsigned low = hex4();
          if (low < 0xDC00 || low > 0xDFFF)
            fail("lone surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
          fail("lone surrogate");
        }
        appendUtf8(out, code);
        break;
      }
      default:
        fail("bad escape");
      }
    }
  }
};

const JsonValue& ofKind(const JsonValue& v, JsonValue::Kind kind, const char* what) {
  if (v.kind != kind)
    throw std::runtime_error(std::string("JSON value is not ") + what);
  return v;
}

} // namespace

const JsonValue& JsonValue::operator[](std::string_view key) const {
  const JsonValue& object = ofKind(*this, Kind::object, "an object");
  for (size_t i = 0; i < object.names.size(); ++i)
    if (object.names[i] == key)
      return object.values[i];
  throw std::runtime_error("JSON object has no member " + std::string(key));
}

const JsonValue& JsonValue::operator[](size_t index) const {
  const auto& elements = ofKind(*this, Kind::array, "an array").array;
  if (index >= elements.size())
    throw std::runtime_error("JSON array has no element " + std::to_string(index));
  return elements[index];
}

bool JsonValue::has(std::string_view key) const {
  const auto& all = ofKind(*this, Kind::object, "an object").names;
  return std::find(all.begin(), all.end(), key) != all.end();
}

size_t JsonValue::size() const {
  if (kind == Kind::array)
    return array.size();
  return ofKind(*this, Kind::object, "an array or an object").names.size();
}

int64_t JsonValue::asInt() const {
  double value = ofKind(*this, Kind::number, "a number").number;
  if (value != std::floor(value))
    throw std::runtime_error("JSON number is not whole");
  return static_cast<int64_t>(value);
}

const std::string& JsonValue::asString() const {
  return ofKind(*this, Kind::string, "a string").string;
}

bool JsonValue::asBool() const {
  return ofKind(*this, Kind::boolean, "true or false").boolean;
}

std::vector<std::string> JsonValue::keys() const {
  return ofKind(*this, Kind::object, "an object").names;
}

JsonValue parseJson(std::string_view text) {
  Parser parser{text};
  JsonValue value = parser.value();
  parser.skipSpace();
  if (parser.at != text.size())
    parser.fail("text after the value");
  return value;
}

} // namespace qb::test
