#include "tests/editor/framebytes.h"

namespace qb::test {
namespace {

const std::string kGreen = "\x1b[1;32m";
const std::string kCyan = "\x1b[0;36;40m";

std::string line(size_t count) {
  return std::string(count, '\xC4');
}

// A command key in green and its word in cyan.
std::string key(std::string_view letter, std::string_view rest) {
  return kGreen + std::string(letter) + kCyan + std::string(rest);
}

} // namespace

std::string menuRowBytes() {
  return "\x1b[33mCommmands :  " + key("T", ")o") + "\x1b[14C" + key("P", ")rivate") +
         "\x1b[6C" + key("R", ")ecieved") + "\x1b[8C" + key("K", ")ill/Sent") + "\n" +
         "\x1b[13C" + key("F", ")rom") + "\x1b[12C" + key("C", ")rash") + "\x1b[8C" +
         key("=", ")Sent") + "\x1b[11C" + key("H", ")old") + "\n" + "\x1b[13C" +
         key("S", ")ubject") + "\x1b[9C" + key("U", ")pdate REQ   ") +
         key("E", ")nclosed file   ") + key("G", ")et File") + "\n" + "\x1b[13C" +
         key("O", ")rigin Net/Node") + "\x1b[15C" + key("D", ")estination Net/Node") +
         "\n" + "\n" + "\x1b[16C" + key("+", ")Next message") + "\x1b[18C" +
         key("Z", ")ap this message") + "\n" + "\x1b[16C" +
         key("-", ")Previous message") + "\x1b[14C" + key("Q", ")uit") + "\n" +
         "\x1b[16C" + key("#", ")Goto message #") + "\x1b[16C" + key("A", ")rea change") +
         "\n" + "\x1b[16C" + key("V", ")iew associated message") + "\x1b[8C" +
         key("*", ")Print message") + "\n" + "\x1b[16C" + key("M", ")ove message") +
         "\x1b[19C" + key("^", ")Redraw") + "\n" + "\x1b[16C                  " +
         key("ESC", " to cancel") + "\n";
}

std::string frameBytes() {
  const std::string bar = "\xB3";
  return "\x1b[2J\x1b[2C\x1b[35;40m" + std::string(kFrameBanner) + "\n" + "\x1b[53C" +
         kGreen + "\xDA" + line(24) + "\xBF\n" + "  " + kCyan + "From :\x1b[45C" +
         kGreen + bar + " " + kCyan + "Area    :\x1b[14C" + kGreen + bar + "\n" + "  " +
         kCyan + "To   :\x1b[45C" + kGreen + bar + " " + kCyan + "Message :\x1b[14C" +
         kGreen + bar + "\n" + "  " + kCyan + "Date :\x1b[45C" + kGreen + bar +
         "\x1b[24C" + bar + "\n" + line(53) + "\xB4 " + kCyan +
         "Low :\x1b[7CHigh:\x1b[6C" + kGreen + bar + "\n" + "  " + kCyan +
         "Bits :\x1b[45C" + kGreen + "\xC3" + line(24) + "\xD9\n" + line(53) + "\xB4\n" +
         "\x1b[12C" + kCyan + "Origin:\x1b[11CDestination:\x1b[11C" + kGreen + "\xC0" +
         line(25) + "\n" + "  " + kCyan + "Subj :\n" + "\x1b[35m" + line(80) +
         menuRowBytes();
}

} // namespace qb::test
