/*
 * A strict JSON reader: Reader walks the text once with a byte cursor, and readValue picks
 * readObject, readArray, readString or readNumber by the first byte; these recurse and advance the
 * same cursor. Every failure goes through fail, which keeps only the first reason and the byte
 * where it arose, and each caller then returns false up the chain. JsonValue is one struct for
 * every kind, and at() hands back a shared null value instead of failing, so lookups chain.
 * parseJson makes a fresh Reader for each text, and isOneLineJsonDocument checks the line shape
 * before parsing.
 */
#pragma once

// A strict reader of JSON text (RFC 8259) for the tests and the fuzzer: it
// checks that a document is well-formed and gives back its values, so a
// test can look at the fields the program wrote.
//
//   std::string error;
//   std::optional<JsonValue> document = parseJson(text, &error);
//   ASSERT_TRUE(document) << error;
//   EXPECT_EQ(document->at("result").at("exit_status").number, 0);
//
// Strict: nothing but one value and whitespace, no trailing commas, no
// leading zeros, no raw control characters in strings, only the escapes the
// grammar has, \u surrogates in pairs, valid UTF-8, and no key twice in an
// object. Nesting deeper than 64 levels is refused rather than followed.
//
// Everything is defined here, inline, so any test and the fuzzer can use it.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brackwater::testing {

// Declared ahead so JsonValue can hold a vector of members before JsonMember, which itself holds a
// JsonValue, is defined.
struct JsonMember;

// Only the fields that match kind are filled in; the rest keep their defaults, so a String still
// has number 0 and no items.
struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, in UTF-8
  std::vector<JsonValue> items;
  // The reader refuses a repeated key, so find's first match is the only one.
  std::vector<JsonMember> members;  // in document order

  bool has(std::string_view key) const { return find(key) != nullptr; }
  const JsonValue* find(std::string_view key) const;
  // The member, or a null value when there is none, so that lookups chain.
  const JsonValue& at(std::string_view key) const;
  const JsonValue& at(std::size_t index) const;
  bool isNull() const { return kind == Kind::Null; }
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// A linear scan; on any value that is not an object, members is empty, so the result is nullptr.
inline const JsonValue* JsonValue::find(std::string_view key) const {
  for (const JsonMember& member : members) {
    if (member.name == key) return &member.value;
  }
  return nullptr;
}

inline const JsonValue& JsonValue::at(std::string_view key) const {
  // A function-local static of kind Null, returned by reference; at("a").at("b") on a document
  // without "a" gives this null instead of failing.
  static const JsonValue kMissing;
  const JsonValue* value = find(key);
  return value != nullptr ? *value : kMissing;
}

// An index past the end, or any index on a non-array, gives the shared null value.
inline const JsonValue& JsonValue::at(std::size_t index) const {
  static const JsonValue kMissing;
  return index < items.size() ? items[index] : kMissing;
}

namespace json_detail {

// Meant for one text only: at_ and error_ are never reset, so a second document call would start
// where the first stopped.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // For "1 2" the number stops at byte 1, the space is skipped, and the 2 left at byte 2 gives
  // "text after the value at byte 2".
  std::optional<JsonValue> document(std::string* error) {
    JsonValue value;
    skipSpace();
    bool good = readValue(value, 0);
    if (good) {
      skipSpace();
      if (at_ != text_.size()) good = fail("text after the value");
    }
    if (!good) {
      if (error != nullptr) *error = error_ + " at byte " + std::to_string(failedAt_);
      return std::nullopt;
    }
    return value;
  }

 private:
  // The top value is depth 0 and each array or object adds one, so 64 nested "[" pass but a 65th
  // is refused before it is read.
  static constexpr int kDeepest = 64;

  // Only the first reason is kept, so an inner message such as a bad hex digit is not overwritten
  // by the outer one a caller adds.
  bool fail(const char* why) {
    if (error_.empty()) {
      error_ = why;
      failedAt_ = at_;
    }
    return false;
  }
  bool atEnd() const { return at_ >= text_.size(); }
  // Returning 0 at the end lets every check fail naturally; at the end readValue falls to
  // readNumber and reports "not a value".
  unsigned char peek() const { return atEnd() ? 0 : static_cast<unsigned char>(text_[at_]); }
  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }
  // substr clamps at the end of the text, so a word cut short simply does not match.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Anything unrecognised, including a stray "]" after "[1,", goes to readNumber and fails there,
  // which is how a trailing comma in an array is refused.
  bool readValue(JsonValue& value, int depth) {
    if (depth >= kDeepest) return fail("nested too deeply");
    switch (peek()) {
      case '{':
        return readObject(value, depth);
      case '[':
        return readArray(value, depth);
      case '"':
        value.kind = JsonValue::Kind::String;
        return readString(value.text);
      case 't':
        value.kind = JsonValue::Kind::Boolean;
        value.boolean = true;
        return take("true") || fail("not a value");
      case 'f':
        value.kind = JsonValue::Kind::Boolean;
        return take("false") || fail("not a value");
      case 'n':
        value.kind = JsonValue::Kind::Null;
        return take("null") || fail("not a value");
      default:
        value.kind = JsonValue::Kind::Number;
        return readNumber(value.number);
    }
  }

  // Entered with the cursor on "{"; "{}" is taken only here, so after a comma a name must follow
  // and "{"a":1,}" fails.
  bool readObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Object;
    ++at_;
    skipSpace();
    if (peek() == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      skipSpace();
      if (peek() != '"') return fail("an object member without a quoted name");
      std::string name;
      if (!readString(name)) return false;
      // Checked against the members read so far, before the value is parsed.
      if (value.has(name)) return fail("a key given twice");
      skipSpace();
      if (peek() != ':') return fail("no colon after a member name");
      ++at_;
      skipSpace();
      JsonValue member;
      if (!readValue(member, depth + 1)) return false;
      value.members.push_back({std::move(name), std::move(member)});
      skipSpace();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == '}') {
        ++at_;
        return true;
      }
      return fail("an object not closed");
    }
  }

  bool readArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Array;
    ++at_;
    skipSpace();
    if (peek() == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      skipSpace();
      JsonValue item;
      if (!readValue(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      skipSpace();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == ']') {
        ++at_;
        return true;
      }
      return fail("an array not closed");
    }
  }

  bool readDigits() {
    std::size_t start = at_;
    while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_;
    return at_ > start;
  }

  // A lone 0 is consumed without more digits, so in "01" the 1 is left over and the caller rejects
  // it; a leading "+" is not accepted either.
  bool readNumber(double& number) {
    std::size_t start = at_;
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;
    } else if (!readDigits()) {
      return fail("not a value");
    }
    if (peek() == '.') {
      ++at_;
      if (!readDigits()) return fail("no digits after a decimal point");
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!readDigits()) return fail("no digits in an exponent");
    }
    // strtod, not stod: a number too large for a double is still JSON.
    number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
    return true;
  }

  // Advances past each digit; at the end peek gives 0, which is no digit. "00e9" gives 233.
  bool readHex4(std::uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
      unsigned char c = peek();
      std::uint32_t digit = c >= '0' && c <= '9'   ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : 16;
      if (digit == 16) return fail("a \\u escape without four hexadecimal digits");
      code = code * 16 + digit;
    }
    return true;
  }

  // Code points come in below 0x110000, so four bytes suffice; 0xE9 becomes 0xC3 0xA9.
  static void appendUtf8(std::string& into, std::uint32_t code) {
    if (code < 0x80) {
      into += static_cast<char>(code);
    } else if (code < 0x800) {
      into += static_cast<char>(0xC0 | code >> 6);
      into += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      into += static_cast<char>(0xE0 | code >> 12);
      into += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      into += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      into += static_cast<char>(0xF0 | code >> 18);
      into += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      into += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      into += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Entered on the backslash; on an unknown letter the cursor steps back so the error points at
  // that letter, and a backslash at the end of text fails the same way.
  bool readEscape(std::string& into) {
    ++at_;  // the backslash
    unsigned char c = peek();
    ++at_;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        into += static_cast<char>(c);
        return true;
      case 'b':
        into += '\b';
        return true;
      case 'f':
        into += '\f';
        return true;
      case 'n':
        into += '\n';
        return true;
      case 'r':
        into += '\r';
        return true;
      case 't':
        into += '\t';
        return true;
      case 'u':
        break;
      default:
        --at_;
        return fail("an escape the grammar does not have");
    }
    std::uint32_t code = 0;
    if (!readHex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("a low surrogate alone");
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!take("\\u") || !readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
        return fail("a high surrogate without its low one");
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(into, code);
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes (RFC 3629).
  bool readMultiByte(std::string& into) {
    unsigned char lead = peek();
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // Checking the length first keeps the loop below inside the text; leads 0xC0, 0xC1 and above
    // 0xF4 get length 0.
    if (length == 0 || at_ + length > text_.size()) return fail("a byte that is not UTF-8");
    // Narrowed second-byte ranges refuse overlong forms after 0xE0 and 0xF0, surrogates after
    // 0xED, and code points past 0x10FFFF after 0xF4.
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    auto second = static_cast<unsigned char>(text_[at_ + 1]);
    if (second < low || second > high) return fail("a byte that is not UTF-8");
    for (std::size_t i = 2; i < length; ++i) {
      auto next = static_cast<unsigned char>(text_[at_ + i]);
      if (next < 0x80 || next > 0xBF) return fail("a byte that is not UTF-8");
    }
    into.append(text_.substr(at_, length));
    at_ += length;
    return true;
  }

  // Entered on the opening quote; the decoded string goes into `into`, while raw bytes below 0x20
  // are refused and 0x7F passes through.
  bool readString(std::string& into) {
    ++at_;  // the opening quote
    for (;;) {
      if (atEnd()) return fail("a string not closed");
      unsigned char c = peek();
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return fail("a control character in a string");
      if (c == '\\') {
        if (!readEscape(into)) return false;
      } else if (c >= 0x80) {
        if (!readMultiByte(into)) return false;
      } else {
        into += static_cast<char>(c);
        ++at_;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
  std::size_t failedAt_ = 0;
};

}  // namespace json_detail

// The value of a whole JSON text, or nothing with the reason in `error`.
inline std::optional<JsonValue> parseJson(std::string_view text, std::string* error = nullptr) {
  return json_detail::Reader(text).document(error);
}

// What the program promises of every JSON run's standard output: one
// well-formed document on one line, ended by a line feed, and nothing else.
inline bool isOneLineJsonDocument(std::string_view output, std::string* error = nullptr) {
  // The only line feed must be the last byte; a carriage return before it is left in the text and
  // skipped as whitespace, so "{}\r\n" passes.
  if (output.empty() || output.back() != '\n' || output.find('\n') != output.size() - 1) {
    if (error != nullptr) *error = "not exactly one line ended by a line feed";
    return false;
  }
  return parseJson(output.substr(0, output.size() - 1), error).has_value();
}

}  // namespace brackwater::testing
