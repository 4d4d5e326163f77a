// Bytes into JSON strings: every byte value, names the catalog can hold,
// host names in and out of UTF-8; and the writer's numbers, hexadecimal,
// commas and brackets, and strings longer than its buffer.

#include "report/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/capturing_console.h"
#include "tests/json_checker.h"

namespace brackwater {
namespace {

// Sizes the buffer at kJsonCharactersPerByte per input byte, the room escapeJsonString needs in
// the worst case, then cuts it back to the end it returns; an empty input gives an empty string.
std::string escaped(std::string_view text) {
  std::string into(kJsonCharactersPerByte * text.size(), '\0');
  char* end = escapeJsonString(text, into.data());
  into.resize(static_cast<std::size_t>(end - into.data()));
  return into;
}

// One row of the escaping table: a label shown on failure, the raw bytes, and the text expected
// between the quotes.
struct EscapeCase {
  const char* what;
  std::string bytes;
  std::string json;  // between the quotes
};

// The parts one after another. (Joining with operator+ on a string literal
// trips a false -Wrestrict warning in g++ 12.)
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

// U+FFFD in UTF-8, which escapeJsonString writes for each byte that does not begin a well-formed
// sequence; kTwo and kThree are two and three of them in a row.
const std::string kReplacement = "\xEF\xBF\xBD";
const std::string kTwo = cat({kReplacement, kReplacement});
const std::string kThree = cat({kTwo, kReplacement});

TEST(JsonText, EscapesHardNames) {
  // Each malformed form expects one replacement per byte: the four bytes past U+10FFFF give four,
  // the cut-short "\xE2\x82" gives two, and the lone lead byte before "A" gives one with the "A"
  // kept; DEL stays as it is because only bytes below 0x20 need escaping.
  const std::vector<EscapeCase> cases = {
      {"plain catalog name", "HELLO WORLD", "HELLO WORLD"},
      {"empty", "", ""},
      {"quote and backslash", "SAY \"HI\" C:\\DOS", "SAY \\\"HI\\\" C:\\\\DOS"},
      {"short escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"other control characters", std::string("\x00\x01\x07\x1B\x1F", 5),
       "\\u0000\\u0001\\u0007\\u001B\\u001F"},
      {"DEL and the last printable", "~\x7F", "~\x7F"},
      {"a quote right after eight plain bytes", "ABCDEFGH\"", "ABCDEFGH\\\""},
      {"a control character inside eight bytes",
       "ABC\x01"
       "DEFGHIJK",
       "ABC\\u0001DEFGHIJK"},
      {"two and three byte UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"four byte UTF-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"a stray continuation byte", "A\x80Z", cat({"A", kReplacement, "Z"})},
      {"Latin-1 name bytes", "\xE9t\xE9", cat({kReplacement, "t", kReplacement})},
      {"an overlong slash", "\xC0\xAF", kTwo},
      {"an overlong three byte form", "\xE0\x80\xAF", kThree},
      {"a surrogate", "\xED\xA0\x80", kThree},
      {"past U+10FFFF", "\xF4\x90\x80\x80", cat({kTwo, kTwo})},
      {"a sequence cut short at the end", "x\xE2\x82", cat({"x", kTwo})},
      {"a lead byte before ASCII",
       "\xC3"
       "A",
       cat({kReplacement, "A"})},
      {"bytes no UTF-8 has", "\xFE\xFF\xF5", kThree},
      {"Apple text with bit 7 set", "\xC8\xC9", kTwo},
  };
  // Beyond the exact text, each result must also parse once quoted, so no escape or byte sequence
  // breaks the JSON string grammar.
  for (const EscapeCase& c : cases) {
    std::string json = escaped(c.bytes);
    EXPECT_EQ(json, c.json) << c.what;
    std::string error;
    EXPECT_TRUE(testing::parseJson(cat({"\"", json, "\""}), &error)) << c.what << ": " << error;
  }
}

// Each byte sits between two ASCII letters; below 0x80 the three bytes must read back unchanged,
// and any higher byte alone is not well-formed UTF-8, so it reads back as one replacement.
TEST(JsonText, EveryByteGivesAStringThatReadsBack) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string text = cat({"A", std::string(1, static_cast<char>(byte)), "B"});
    std::optional<testing::JsonValue> value = testing::parseJson(cat({"\"", escaped(text), "\""}));
    ASSERT_TRUE(value) << byte;
    EXPECT_EQ(value->text, byte < 0x80 ? text : cat({"A", kReplacement, "B"})) << byte;
  }
}

// The writer keeps bytes in its buffer until flushed, so the final flush is what puts everything
// on the capturing console before its text is taken.
std::string written(const std::function<void(JsonWriter&)>& write) {
  CapturingConsole console;
  JsonWriter writer(console);
  write(writer);
  writer.flush();
  return console.text();
}

TEST(JsonText, WritesNumbersAndHexadecimal) {
  EXPECT_EQ(written([](JsonWriter& w) {
              w.beginArray();
              // The values reach each branch of digits: one digit, two (10, 99), three (100, 101)
              // and the longer path from 1000 up.
              for (std::uint64_t n : {0u, 9u, 10u, 99u, 100u, 101u, 65535u, 143360u}) w.number(n);
              // The two limits are the widest forms, 20 characters each; the int64 minimum checks
              // that its negation is done in unsigned arithmetic.
              w.number(std::numeric_limits<std::uint64_t>::max());
              w.number(std::numeric_limits<std::int64_t>::min());
              w.number(-7);
              w.end();
            }),
            "[0,9,10,99,100,101,65535,143360,18446744073709551615,-9223372036854775808,-7]");
  // Bytes i * 37 + 0x0A, kept modulo 256 by the cast, spread over many values, and the expected
  // digits are built one by one without kHexPairs.
  std::uint8_t bytes[30];
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 0x0A);
  std::string hex;
  for (std::uint8_t byte : bytes) hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 0xF];
  EXPECT_EQ(written([&](JsonWriter& w) {
              w.beginArray();
              // Thirty bytes are seven four-byte steps through hexDigitsOf on a little-endian host
              // plus two from the table.
              w.hexString<30>(bytes);
              // Three bytes are fewer than four, so only the table loop runs.
              w.hexString<3>(bytes);
              w.end();
            }),
            cat({"[\"", hex, "\",\"", hex.substr(0, 6), "\"]"}));
}

// The writer places every comma, colon and bracket: members and elements
// after nested objects and arrays, empty ones, and every kind of value in
// both places.
TEST(JsonText, PlacesCommasAndBrackets) {
  struct Case {
    const char* what;
    std::function<void(JsonWriter&)> write;
    std::string json;
  };
  // 0xC1 has an upper nibble past nine, so a letter digit comes out; 0x0F checks a leading zero
  // digit.
  const std::uint8_t bytes[] = {0xC1, 0x0F};
  const std::vector<Case> cases = {
      {"an empty object",
       [](JsonWriter& w) {
         w.beginObject();
         w.end();
       },
       "{}"},
      {"empty containers as members",
       [](JsonWriter& w) {
         w.beginObject();
         // Opening a member sets the object's bit before the shift, and end() shifts it back, so
         // the member after an empty container still gets its comma.
         w.beginArray("a");
         w.end();
         w.beginObject("o");
         w.end();
         w.beginArray("b");
         w.end();
         w.end();
       },
       R"({"a":[],"o":{},"b":[]})"},
      {"every member",
       [&](JsonWriter& w) {
         w.beginObject();
         // The quote inside goes through the escaping pass, giving x\"y.
         w.string("s", "x\"y");
         w.number("n", -3);
         // Only four of the five copied bytes count for true, so the next member overwrites the
         // trailing zero.
         w.boolean("t", true);
         w.boolean("f", false);
         w.hexString<2>("h", bytes);
         w.sectorPair("p", 17, 15);
         w.end();
       },
       R"({"s":"x\"y","n":-3,"t":true,"f":false,"h":"C10F","p":[17,15]})"},
      {"every element",
       [&](JsonWriter& w) {
         w.beginArray();
         // The first element of an array gets no comma, even when it is an empty string.
         w.string("");
         w.number(std::uint64_t{250});
         w.hexString<1>(bytes);
         w.sectorPair(0, 0);
         // The inside is copied as it is, so the backslash sequence stays a JSON escape.
         w.escapedString("a\\u0001");
         w.beginObject();
         w.end();
         w.beginArray();
         w.end();
         w.end();
       },
       R"(["",250,"C1",[0,0],"a\u0001",{},[]])"},
      {"members after nested ones, nesting deep",
       [](JsonWriter& w) {
         w.beginObject();
         w.beginArray("findings");
         for (int i = 0; i < 2; ++i) {
           // The second object gets a comma because the first set the array's bit.
           w.beginObject();
           w.beginArray("sectors");
           w.sectorPair(i, 1);
           w.sectorPair(i, 2);
           w.end();
           w.number("i", i);
           w.end();
         }
         w.end();
         w.beginObject("result");
         w.boolean("ok", true);
         w.end();
         w.end();
       },
       R"({"findings":[{"sectors":[[0,1],[0,2]],"i":0},{"sectors":[[1,1],[1,2]],"i":1}],"result":{"ok":true}})"},
  };
  for (const Case& c : cases) {
    std::string json = written([&](JsonWriter& w) {
      c.write(w);
      // Checked inside the lambda, before written flushes, so every case must close all it opened.
      EXPECT_EQ(w.depth(), 0) << c.what;
    });
    EXPECT_EQ(json, c.json) << c.what;
    std::string error;
    EXPECT_TRUE(testing::parseJson(json, &error)) << c.what << ": " << error;
  }
}

// An object stays open while what goes into it streams out: what was
// written before a flush is on the console, and the commas after it still
// come out right.
TEST(JsonText, StreamsWhileObjectsAreOpen) {
  CapturingConsole console;
  JsonWriter writer(console);
  writer.beginObject();
  writer.beginArray("entries");
  writer.beginObject();
  writer.string("name", "HELLO");
  // Until this flush nothing reaches the console; after it the open objects' bits are still in
  // place.
  writer.flush();
  EXPECT_EQ(console.text(), R"({"entries":[{"name":"HELLO")");
  // The comma before "messages" comes from the bit the name member set, though its text is already
  // on the console.
  writer.beginArray("messages");
  writer.string("one");
  writer.flush();
  // A flush between two elements of an open array must not lose the comma before the second.
  writer.string("two");
  writer.end();
  writer.end();
  writer.end();
  writer.end();
  writer.endLine();
  EXPECT_EQ(console.text(), "{\"entries\":[{\"name\":\"HELLO\",\"messages\":[\"one\",\"two\"]}]}\n");
}

// Strings longer than the buffer go in pieces; a piece never ends inside a
// UTF-8 sequence, so the result is the same as in one go.
TEST(JsonText, LongStringsAreTheSameInPieces) {
  // Pieces of three, three and four bytes build more than 40000 bytes, several times the writer's
  // 8192-byte buffer, so the string must go out in more than one piece.
  std::string text;
  for (int i = 0; text.size() < 40000; ++i)
    text += i % 3 == 0 ? "\xE2\x82\xAC" : i % 3 == 1 ? "a\"\x01" : "\xF0\x9F\x98\x80";
  std::string document = written([&](JsonWriter& w) {
    w.beginObject();
    w.string("text", text);
    w.end();
  });
  // The document must equal one call of escapeJsonString over the whole text.
  EXPECT_EQ(document, cat({"{\"text\":\"", escaped(text), "\"}"}));
  std::optional<testing::JsonValue> value = testing::parseJson(document);
  ASSERT_TRUE(value);
  // All the pieces are well-formed UTF-8, so parsing gives back the original bytes exactly.
  EXPECT_EQ(value->at("text").text, text);
}

}  // namespace
}  // namespace brackwater
