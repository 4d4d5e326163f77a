#pragma once

// JSON text (RFC 8259) built in a fixed buffer and written through a
// Console: the one place where bytes become JSON strings.

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/console.h"

namespace brackwater {

// The most JSON text one byte of a string can become ("\u001F").
inline constexpr std::size_t kJsonCharactersPerByte = 6;

// Writes `text` as the inside of a JSON string, without the quotes, at
// `into`, which has room for kJsonCharactersPerByte * text.size()
// characters; returns the end of what was written. Any bytes at all:
//  - '"' and '\' get a backslash; control characters become \b, \t, \n, \f,
//    \r, or \u00XX for the others;
//  - well-formed UTF-8 passes unchanged, so a host file name in UTF-8 reads
//    as it was given;
//  - every byte that does not begin a well-formed UTF-8 sequence (a stray
//    continuation byte, an overlong form, a surrogate, a sequence cut short)
//    becomes U+FFFD, so the text is always valid UTF-8.
char* escapeJsonString(std::string_view text, char* into);

// Every byte's two upper-case hexadecimal digits, and every number below
// 100 as two decimal digits: one copy instead of two divisions.
inline constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kDigits[byte >> 4];
    pairs[2 * byte + 1] = kDigits[byte & 0x0F];
  }
  return pairs;
}();
inline constexpr std::array<char, 200> kDecimalPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t number = 0; number < 100; ++number) {
    pairs[2 * number] = static_cast<char>('0' + number / 10);
    pairs[2 * number + 1] = static_cast<char>('0' + number % 10);
  }
  return pairs;
}();

// The longest member name a JsonKey holds.
inline constexpr std::size_t kLongestJsonKey = 60;

// A member name: plain printable ASCII without '"' or '\', checked when
// compiling, so that it goes into the text as it is.
class JsonKey {
 public:
  template <std::size_t Size>
  consteval JsonKey(const char (&name)[Size]) : name_(name, Size - 1) {  // implicit: a literal is the key
    for (char c : name_) {
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') throw "a member name needs no escaping";
    }
    if (name_.size() > kLongestJsonKey) throw "a member name too long";
  }
  constexpr std::string_view view() const { return name_; }

 private:
  std::string_view name_;
};

// The JSON text of one document on its way to a console. The writer knows
// where it stands: which objects and arrays are open, and whether the one
// open now has a member or element yet, so it places every comma, colon
// and bracket itself. A value written with a key is a member of the object
// open now; one written without is an element of the array open now (or
// the document itself). Nothing is held but the bytes waiting in its
// buffer: the document streams out as it is written.
//
// Each value first makes room in the buffer for all it can take, its name
// and comma included, and then writes without further checks.
class JsonWriter {
 public:
  explicit JsonWriter(Console& console) : console_(console) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Opening and closing objects and arrays; end() closes whichever of them
  // was opened last. Up to kMostDepth may be open at once.
  void beginObject() { push(separated(1), false); }
  void beginObject(JsonKey key) { push(named(key, 1), false); }
  void beginArray() { push(separated(1), true); }
  void beginArray(JsonKey key) { push(named(key, 1), true); }
  void end() {
    char* at = room(1);
    *at = (arrays_ & 1) != 0 ? ']' : '}';
    end_ = at + 1;
    members_ >>= 1;
    arrays_ >>= 1;
    --depth_;
  }
  // How many objects and arrays are open.
  int depth() const { return depth_; }

  // A string value, quoted and escaped.
  void string(std::string_view text) {
    finish(separated(0));
    quoted(text);
  }
  void string(JsonKey key, std::string_view text) {
    finish(named(key, 0));
    quoted(text);
  }
  // The same for a string that is mostly a few plain characters, such as a
  // type's letters: those are copied as they are, without the escaping
  // pass.
  void shortString(JsonKey key, std::string_view text) {
    if (text.size() > kShortString) return string(key, text);
    char* at = named(key, kShortString + 2);
    bool plain = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      plain &= c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
      at[1 + i] = static_cast<char>(c);
    }
    if (!plain) {
      finish(at);
      return quoted(text);
    }
    at[0] = '"';
    at[1 + text.size()] = '"';
    finish(at + text.size() + 2);
  }
  // A string whose inside is already JSON text, as escapeJsonString wrote it.
  void escapedString(std::string_view inside) {
    char* at = separated(1);
    *at = '"';
    finish(at + 1);
    put(inside);
    put('"');
  }
  template <typename Number>
  void number(Number value) {
    finish(digits(separated(kMostDigits), value));
  }
  template <typename Number>
  void number(JsonKey key, Number value) {
    finish(digits(named(key, kMostDigits), value));
  }
  void boolean(JsonKey key, bool value) {
    // Five bytes either way, the terminating zero after "true" included, so
    // the copy is of a size known when compiling.
    char* at = named(key, 5);
    std::memcpy(at, value ? "true" : "false", 5);
    finish(at + (value ? 4 : 5));
  }
  // Bytes as a string of upper-case hexadecimal digits, two per byte; the
  // count is known when compiling (a catalog name's 30 bytes), so the loop
  // unrolls into one table copy per byte.
  template <std::size_t Count>
  void hexString(JsonKey key, const std::uint8_t* bytes) {
    finish(hexDigits<Count>(named(key, 2 * Count + 2), bytes));
  }
  template <std::size_t Count>
  void hexString(const std::uint8_t* bytes) {
    finish(hexDigits<Count>(separated(2 * Count + 2), bytes));
  }
  // A sector as [track, sector].
  void sectorPair(int track, int sector) { finish(pair(separated(kPairRoom), track, sector)); }
  void sectorPair(JsonKey key, int track, int sector) { finish(pair(named(key, kPairRoom), track, sector)); }

  // Ends the line the document stands on and hands everything written so
  // far to the console.
  void endLine() {
    put('\n');
    flush();
  }
  // Hands everything written so far to the console.
  void flush() {
    if (end_ != buffer_) console_.write(std::string_view(buffer_, static_cast<std::size_t>(end_ - buffer_)));
    end_ = buffer_;
  }

  static constexpr int kMostDepth = 63;

 private:
  static constexpr std::size_t kCapacity = 8192;
  static constexpr std::size_t kShortString = 8;
  static constexpr std::size_t kMostDigits = 20;  // 18446744073709551615, -9223372036854775808
  static constexpr std::size_t kPairRoom = 2 * kMostDigits + 3;
  // A member's comma, quoted name and colon.
  static constexpr std::size_t kNameRoom = kLongestJsonKey + 4;

  // Room for an element of `valueRoom` characters and the comma before it,
  // when the array (or object) open now has one already; returns where the
  // value goes.
  char* separated(std::size_t valueRoom) {
    char* at = room(1 + valueRoom);
    *at = ',';
    at += members_ & 1;
    members_ |= 1;
    return at;
  }
  // The same for a member: the comma, the member's name and the colon.
  char* named(JsonKey key, std::size_t valueRoom) {
    std::string_view text = key.view();
    char* at = room(kNameRoom + valueRoom);
    *at = ',';
    at += members_ & 1;
    members_ |= 1;
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    *at++ = ':';
    return at;
  }
  // Everything up to `at` is written.
  void finish(char* at) { end_ = at; }

  void push(char* at, bool array) {
    assert(depth_ < kMostDepth);
    *at = array ? '[' : '{';
    finish(at + 1);
    members_ <<= 1;
    arrays_ = arrays_ << 1 | (array ? 1u : 0u);
    ++depth_;
  }

  void put(std::string_view text) {
    if (text.size() > left()) {
      flush();
      if (text.size() > kCapacity) {
        console_.write(text);
        return;
      }
    }
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
  }
  void put(char c) {
    if (left() == 0) flush();
    *end_++ = c;
  }
  void quoted(std::string_view text);

  static char* digits(char* at, std::uint64_t value) {
    if (value >= 1000) return longDigits(at, value);
    if (value >= 100) {
      // Type bytes, aux types and short lengths: three digits.
      *at = static_cast<char>('0' + value / 100);
      std::memcpy(at + 1, &kDecimalPairs[2 * (value % 100)], 2);
      return at + 3;
    }
    if (value < 10) {
      *at = static_cast<char>('0' + value);
      return at + 1;
    }
    std::memcpy(at, &kDecimalPairs[2 * value], 2);
    return at + 2;
  }
  static char* digits(char* at, std::int64_t value) {
    if (value >= 0) return digits(at, static_cast<std::uint64_t>(value));
    *at = '-';
    return digits(at + 1, 0 - static_cast<std::uint64_t>(value));
  }
  static char* digits(char* at, int value) { return digits(at, static_cast<std::int64_t>(value)); }
  static char* digits(char* at, std::uint8_t value) { return digits(at, std::uint64_t{value}); }
  static char* digits(char* at, std::uint16_t value) { return digits(at, std::uint64_t{value}); }
  static char* digits(char* at, std::uint32_t value) { return digits(at, std::uint64_t{value}); }
  static char* longDigits(char* at, std::uint64_t value);
  static char* pair(char* at, int track, int sector) {
    *at = '[';
    at = digits(at + 1, track);
    *at = ',';
    at = digits(at + 1, sector);
    *at = ']';
    return at + 1;
  }
  template <std::size_t Count>
  static char* hexDigits(char* at, const std::uint8_t* bytes) {
    static_assert(kNameRoom + 2 * Count + 2 <= kCapacity);
    *at++ = '"';
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 4 <= Count; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, bytes + i, sizeof four);
        std::uint64_t digits = hexDigitsOf(four);
        std::memcpy(at + 2 * i, &digits, sizeof digits);
      }
    }
    for (; i < Count; ++i) std::memcpy(at + 2 * i, &kHexPairs[2 * std::size_t{bytes[i]}], 2);
    at[2 * Count] = '"';
    return at + 2 * Count + 1;
  }

  // The eight hexadecimal digits of four bytes read little-endian, in the
  // order of the bytes, as eight characters to store little-endian: each
  // byte is spread to two lanes, one per nibble, and each nibble becomes
  // '0' + n, or 'A' + n - 10 by 7 more.
  static std::uint64_t hexDigitsOf(std::uint32_t four) {
    std::uint64_t spread = four;
    spread = (spread | spread << 16) & 0x0000FFFF0000FFFFu;
    spread = (spread | spread << 8) & 0x00FF00FF00FF00FFu;
    std::uint64_t nibbles = (spread >> 4 & 0x000F000F000F000Fu) | (spread & 0x000F000F000F000Fu) << 8;
    std::uint64_t pastNine = (nibbles + 0x0606060606060606u) >> 4 & 0x0101010101010101u;
    return nibbles + 0x3030303030303030u + pastNine * 7;
  }

  // Room for `size` characters at the end of the buffer (size <= kCapacity).
  char* room(std::size_t size) {
    if (size > left()) flush();
    return end_;
  }
  std::size_t left() const { return static_cast<std::size_t>(buffer_ + kCapacity - end_); }

  Console& console_;
  // One bit for each open object or array, the one open now lowest, and
  // one below it all for the document itself: whether it has a member or
  // element yet, and whether it is an array.
  std::uint64_t members_ = 0;
  std::uint64_t arrays_ = 0;
  int depth_ = 0;
  char buffer_[kCapacity];
  char* end_ = buffer_;  // where the next byte goes
};

}  // namespace brackwater
