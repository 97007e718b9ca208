// The reader that the JSON tests rely on: it must refuse what is not JSON, or a
// broken document would pass them.
#include "tests/support/json.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

TEST(JsonReader, ReadsValuesAndResolvesEscapes) {
  JsonValue v = parseJson(" {\"a\": [1, -2.5e1, true, null], \"b\": \"x\\u00e4\\n\\ud83d"
                          "\\ude00\\/\", \"c\": {}, \"d\": []}\n");
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(v["a"][0].asInt(), 1);
  EXPECT_EQ(v["a"][1].number, -25.0);
  EXPECT_TRUE(v["a"][2].asBool());
  EXPECT_TRUE(v["a"][3].isNull());
  EXPECT_EQ(v["b"].asString(), "x\xc3\xa4\n\xf0\x9f\x98\x80/");
  EXPECT_EQ(v["c"].size(), 0u);
  EXPECT_THROW(v["e"], std::runtime_error);
  EXPECT_THROW(v["a"][4], std::runtime_error);
  EXPECT_THROW(v["b"].asInt(), std::runtime_error);
}

TEST(JsonReader, RefusesWhatIsNotJson) {
  for (const char* text : {
           "",
           "{",
           "[1,]",
           "{\"a\":1,}",
           "{\"a\":1 \"b\":2}",
           "{\"a\":1,\"a\":2}",
           "[01]",
           "[1.]",
           "[.5]",
           "[+1]",
           "[1e]",
           "\"a\tb\"",
           "\"\\x\"",
           "\"\\u12\"",
           "\"\\ud800\"",
           "\"\xc3\"",
           "\"\xc0\xaf\"",
           "\"\xed\xa0\x80\"",
           "[1] x",
           "nul",
           "[true false]",
           "{1:2}",
           "'a'",
       }) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseJson(text), std::runtime_error);
  }
}

} // namespace
} // namespace qb::test
