// The strict JSON reader that the tests and the fuzzer trust to say whether
// a document is well-formed: what it accepts, what it refuses.

#include "tests/json_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brackwater::testing {
namespace {

// Every text here must parse, and a failure prints the text with the reader's error message.
// "1e999" is accepted even though it is far beyond the range of a double, so number range is not
// part of what counts as well-formed.
TEST(JsonChecker, AcceptsWellFormedText) {
  const std::vector<std::string> texts = {
      "{}",
      "[]",
      "0",
      "-0.5e+10",
      "true",
      "null",
      "\"\"",
      " {\"a\" : [1, 2.5, {\"b\":null}] }\n",
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"",
      "\"caf\xC3\xA9\"",
      "1e999",
  };
  for (const std::string& text : texts) {
    std::string error;
    EXPECT_TRUE(parseJson(text, &error)) << text << ": " << error;
  }
}

// The refused texts include trailing commas, a leading zero, bare signs and dots, a second value
// after the first, a raw control byte inside a string, unknown and short escapes, unpaired
// surrogate escapes, byte sequences that are not valid UTF-8, a repeated key, and arrays nested 65
// deep.
TEST(JsonChecker, RefusesWhatTheGrammarDoesNot) {
  const std::vector<std::string> texts = {
      "",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "01",
      "1.",
      "-",
      ".5",
      "1e",
      "+1",
      "NaN",
      "tru",
      "[1] [2]",
      "\"a",
      "\"\x01\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\uDE00\"",
      "\"\\uD83D\"",
      "\"\xE9\"",
      "\"\xC0\xAF\"",
      "{\"a\":1,\"a\":2}",
      std::string(65, '[') + std::string(65, ']'),
  };
  // parseJson is called here without the error argument, so that argument is optional.
  for (const std::string& text : texts) EXPECT_FALSE(parseJson(text)) << text;
}

// The escapes are decoded into the stored text. Asking at() for a key that is absent gives back a
// null value and does not fail.
TEST(JsonChecker, GivesTheValuesBack) {
  std::optional<JsonValue> value = parseJson("{\"n\":[7,{\"s\":\"\\u0041\\n\"}],\"t\":false}");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->at("n").at(0).number, 7);
  EXPECT_EQ(value->at("n").at(1).at("s").text, "A\n");
  EXPECT_EQ(value->at("t").kind, JsonValue::Kind::Boolean);
  EXPECT_TRUE(value->at("missing").isNull());
}

// A document counts as one line only when its single newline is the last byte: a missing newline,
// a newline inside the value, a blank line after it, or text after it each make it fail.
TEST(JsonChecker, ADocumentIsOneLine) {
  EXPECT_TRUE(isOneLineJsonDocument("{\"a\":1}\n"));
  EXPECT_FALSE(isOneLineJsonDocument("{\"a\":1}"));
  EXPECT_FALSE(isOneLineJsonDocument("{\"a\":\n1}\n"));
  EXPECT_FALSE(isOneLineJsonDocument("{\"a\":1}\n\n"));
  EXPECT_FALSE(isOneLineJsonDocument("{\"a\":1}\nx\n"));
}

}  // namespace
}  // namespace brackwater::testing
