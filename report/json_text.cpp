#include "report/json_text.h"

#include <array>

namespace brackwater {
namespace {

enum ByteClass : std::uint8_t {
  kCopied,   // printable ASCII that a JSON string holds as it is
  kEscaped,  // a control character, '"' or '\'
  kHighBit,  // the start of a multi-byte UTF-8 sequence, or a stray byte
};

constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t c = 0; c < 256; ++c) {
    classes[c] = c < 0x20 || c == '"' || c == '\\' ? kEscaped : c >= 0x80 ? kHighBit : kCopied;
  }
  return classes;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

// 10, 100, ... 10^19: the smallest number of each count of digits past one.
constexpr std::array<std::uint64_t, 19> kPowersOfTen = [] {
  std::array<std::uint64_t, 19> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& each : powers) each = power *= 10;
  return powers;
}();

char* writeEscaped(unsigned char c, char* into) {
  *into++ = '\\';
  switch (c) {
    case '"':
    case '\\':
      *into++ = static_cast<char>(c);
      return into;
    case '\b':
      *into++ = 'b';
      return into;
    case '\t':
      *into++ = 't';
      return into;
    case '\n':
      *into++ = 'n';
      return into;
    case '\f':
      *into++ = 'f';
      return into;
    case '\r':
      *into++ = 'r';
      return into;
    default:
      break;
  }
  *into++ = 'u';
  *into++ = '0';
  *into++ = '0';
  *into++ = kHexDigits[c >> 4];
  *into++ = kHexDigits[c & 0x0F];
  return into;
}

// The length of the well-formed UTF-8 sequence that starts at `at` (2 to
// 4 bytes), or 0 when none does: the ranges of RFC 3629, so no overlong
// form, no surrogate and nothing past U+10FFFF.
std::size_t wellFormedLength(const unsigned char* at, const unsigned char* end) {
  unsigned char lead = at[0];
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - at) < length) return 0;
  if (at[1] < low || at[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at[i] < 0x80 || at[i] > 0xBF) return 0;
  }
  return length;
}

// Eight bytes at once, for the long runs of plain characters that names
// and messages are made of.
constexpr std::uint64_t kEveryByte(std::uint8_t byte) { return 0x0101010101010101u * byte; }

std::uint64_t eightBytes(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether any of the eight bytes is zero, or below `limit` (at most 0x80).
constexpr bool anyZeroByte(std::uint64_t word) {
  return ((word - kEveryByte(1)) & ~word & kEveryByte(0x80)) != 0;
}
constexpr bool anyByteBelow(std::uint64_t word, std::uint8_t limit) {
  return ((word - kEveryByte(limit)) & ~word & kEveryByte(0x80)) != 0;
}

// All eight bytes go into a JSON string as they are.
constexpr bool allCopied(std::uint64_t word) {
  return (word & kEveryByte(0x80)) == 0 && !anyByteBelow(word, 0x20) &&
         !anyZeroByte(word ^ kEveryByte('"')) && !anyZeroByte(word ^ kEveryByte('\\'));
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where to end a piece of `text` of at most `wanted` bytes so that no
// well-formed sequence is split: before the lead byte of a sequence that
// the cut would go through.
std::size_t pieceEnd(std::string_view text, std::size_t wanted) {
  if (wanted >= text.size()) return text.size();
  std::size_t cut = wanted;
  for (int back = 0; back < 3 && cut > 0 && isContinuationByte(text[cut]); ++back) --cut;
  return isContinuationByte(text[cut]) || cut == 0 ? wanted : cut;
}

}  // namespace

char* escapeJsonString(std::string_view text, char* into) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  while (at < end) {
    if (end - at >= 8) {
      std::uint64_t word = eightBytes(at);
      if (allCopied(word)) {
        std::memcpy(into, &word, sizeof word);
        into += 8;
        at += 8;
        continue;
      }
    }
    unsigned char c = *at;
    switch (kByteClasses[c]) {
      case kCopied:
        *into++ = static_cast<char>(c);
        ++at;
        break;
      case kEscaped:
        into = writeEscaped(c, into);
        ++at;
        break;
      default: {
        std::size_t length = wellFormedLength(at, end);
        if (length == 0) {
          *into++ = '\xEF';  // U+FFFD
          *into++ = '\xBF';
          *into++ = '\xBD';
          ++at;
        } else {
          std::memcpy(into, at, length);
          into += length;
          at += length;
        }
        break;
      }
    }
  }
  return into;
}

void JsonWriter::quoted(std::string_view text) {
  constexpr std::size_t kLongestPiece = (kCapacity - 2) / kJsonCharactersPerByte;
  if (text.size() <= kLongestPiece) {
    char* at = room(kJsonCharactersPerByte * text.size() + 2);
    *at++ = '"';
    at = escapeJsonString(text, at);
    *at++ = '"';
    end_ = at;
    return;
  }
  put('"');
  while (!text.empty()) {
    std::size_t end = pieceEnd(text, kLongestPiece);
    char* at = room(kJsonCharactersPerByte * end);
    end_ = escapeJsonString(text.substr(0, end), at);
    text.remove_prefix(end);
  }
  put('"');
}

char* JsonWriter::longDigits(char* at, std::uint64_t value) {
  std::size_t digits = 1;
  while (digits <= kPowersOfTen.size() && value >= kPowersOfTen[digits - 1]) ++digits;
  char* end = at + digits;
  at = end;
  while (value >= 100) {
    at -= 2;
    std::memcpy(at, &kDecimalPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(at - 2, &kDecimalPairs[2 * value], 2);
  } else {
    at[-1] = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace brackwater
