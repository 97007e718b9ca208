#include "quillinfo/json.h"

#include "platform/console.h"
#include "records/text.h"

namespace qb {

std::string jsonQuoted(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20 || byte == 0x7f)
        out += formatText("\\u%04x", byte);
      else
        out += c;
    }
  }
  return out + "\"";
}

void JsonWriter::newLine(size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty())
    return;
  Level& level = levels_.back();
  if (level.count++ > 0)
    out_ += ',';
  newLine(levels_.size());
}

void JsonWriter::open(char bracket) {
  beforeValue();
  out_ += bracket;
  levels_.push_back({bracket == '{', 0});
}

void JsonWriter::close(char bracket) {
  size_t count = levels_.back().count;
  levels_.pop_back();
  if (count > 0)
    newLine(levels_.size());
  out_ += bracket;
}

void JsonWriter::beginObject() {
  open('{');
}
void JsonWriter::endObject() {
  close('}');
}
void JsonWriter::beginArray() {
  open('[');
}
void JsonWriter::endArray() {
  close(']');
}

void JsonWriter::key(std::string_view name) {
  beforeValue();
  out_ += jsonQuoted(name) + ": ";
  afterKey_ = true;
}

void JsonWriter::string(std::string_view utf8) {
  beforeValue();
  out_ += jsonQuoted(utf8);
}

void JsonWriter::boardText(std::string_view cp437) {
  string(cp437TextToUtf8(cp437));
}

void JsonWriter::number(int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

std::string JsonWriter::finish() {
  return std::move(out_) + "\n";
}

} // namespace qb
