#pragma once

// JSON text (RFC 8259) built in a fixed buffer and written through a
// Console: the one place where bytes become JSON strings.

#include <array>
#include <bit>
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

// The JSON text of one document on its way to a console. Whoever builds the
// document says where commas and brackets go; the writer only spells the
// values and keeps the bytes moving through its buffer.
class JsonWriter {
 public:
  explicit JsonWriter(Console& console) : console_(console) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // JSON text as it is: punctuation and member names.
  void raw(std::string_view text) {
    if (text.size() > kCapacity - used_) {
      flush();
      if (text.size() > kCapacity) {
        console_.write(text);
        return;
      }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  void raw(char c) {
    if (used_ == kCapacity) flush();
    buffer_[used_++] = c;
  }
  // A string value, quoted and escaped.
  void string(std::string_view text);
  void number(std::uint64_t value) {
    if (value >= 100) return longNumber(value);
    char* at = room(2);
    if (value < 10) {
      *at = static_cast<char>('0' + value);
      used_ += 1;
    } else {
      std::memcpy(at, &kDecimalPairs[2 * value], 2);
      used_ += 2;
    }
  }
  void number(std::int64_t value) {
    if (value < 0) raw('-');
    number(value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
  }
  void number(int value) { number(static_cast<std::int64_t>(value)); }
  void boolean(bool value) { raw(value ? std::string_view("true") : std::string_view("false")); }
  // Bytes as a string of upper-case hexadecimal digits, two per byte; the
  // count is known when compiling (a catalog name's 30 bytes), so the loop
  // unrolls into one table copy per byte.
  template <std::size_t Count>
  void hexString(const std::uint8_t* bytes) {
    static_assert(2 * Count + 2 <= kCapacity);
    char* at = room(2 * Count + 2);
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
    used_ += 2 * Count + 2;
  }
  // A sector as [track, sector].
  void sectorPair(int track, int sector) {
    raw('[');
    number(track);
    raw(',');
    number(sector);
    raw(']');
  }

  // Hands everything written so far to the console.
  void flush() {
    if (used_ > 0) console_.write(std::string_view(buffer_, used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 8192;

  void longNumber(std::uint64_t value);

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
    if (size > kCapacity - used_) flush();
    return buffer_ + used_;
  }

  Console& console_;
  char buffer_[kCapacity];
  std::size_t used_ = 0;
};

}  // namespace brackwater
