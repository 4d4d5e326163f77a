#include "convert/integer_listing.h"

#include <array>
#include <string_view>

namespace brackwater {
namespace {

// The names LIST prints for tokens 0x00-0x7F. The tokenizer picks different
// tokens for one keyword or sign in different places of the grammar, hence
// the repeats; 0x01 ends the line and is never printed.
// clang-format off
constexpr std::array<std::string_view, 128> kTokens = {
    "HIMEM:", "",       "_",      ":",       "LOAD",   "SAVE",  "CON",    "RUN",     // 0x00
    "RUN",    "DEL",    ",",      "NEW",     "CLR",    "AUTO",  ",",      "MAN",     // 0x08
    "HIMEM:", "LOMEM:", "+",      "-",       "*",      "/",     "=",      "#",       // 0x10
    ">=",     ">",      "<=",     "<>",      "<",      "AND",   "OR",     "MOD",     // 0x18
    "^",      "+",      "(",      ",",       "THEN",   "THEN",  ",",      ",",       // 0x20
    "\"",     "\"",     "(",      "!",       "!",      "(",     "PEEK",   "RND",     // 0x28
    "SGN",    "ABS",    "PDL",    "RNDX",    "(",      "+",     "-",      "NOT",     // 0x30
    "(",      "=",      "#",      "LEN(",    "ASC(",   "SCRN(", ",",      "(",       // 0x38
    "$",      " $",     "(",      ",",       ",",      ";",     ";",      ";",       // 0x40
    ",",      ",",      ",",      "TEXT",    "GR",     "CALL",  "DIM",    "DIM",     // 0x48
    "TAB",    "END",    "INPUT",  "INPUT",   "INPUT",  "FOR",   "=",      "TO",      // 0x50
    "STEP",   "NEXT",   ",",      "RETURN",  "GOSUB",  "REM",   "LET",    "GOTO",    // 0x58
    "IF",     "PRINT",  "PRINT",  "PRINT",   "POKE",   ",",     "COLOR=", "PLOT",    // 0x60
    ",",      "HLIN",   ",",      "AT",      "VLIN",   ",",     "AT",     "VTAB",    // 0x68
    "=",      "=",      ")",      ")",       "LIST",   ",",     "LIST",   "POP",     // 0x70
    "NODSP",  "NODSP",  "NOTRACE", "DSP",    "DSP",    "TRACE", "PR#",    "IN#",     // 0x78
};
// clang-format on

constexpr std::uint8_t kEndOfLine = 0x01;
constexpr std::uint8_t kOpenQuote = 0x28;
constexpr std::uint8_t kRemark = 0x5D;

// What LIST last wrote on the line: it decides the blanks around a keyword.
enum class Last : std::uint8_t { kStart, kBlank, kOther };

// Letters and @ [ \ ] ^ _ take a blank between themselves and a keyword.
bool isSpacing(char c) { return c >= 0x40 && c <= 0x5F; }

// Copies the characters of a name, string or comment: every byte from 0x80
// up, as its low 7 bits. Gives the offset of the first byte past them.
std::size_t appendHighCharacters(const std::uint8_t* data, std::size_t at, std::size_t size,
                                 std::string& out) {
  while (at < size && data[at] >= 0x80) listing_detail::appendCharacter(out, data[at++]);
  return at;
}

void appendRightAligned(std::uint16_t number, std::string& out) {
  char digits[5];
  const std::size_t count = listing_detail::formatLineNumber(number, digits);
  out.append(5 - count, ' ');
  out.append(digits, count);
}

}  // namespace

ListingResult appendIntegerListing(std::span<const std::uint8_t> program, std::string& out) {
  const std::uint8_t* const data = program.data();
  const std::size_t size = program.size();
  ListingResult result;
  std::size_t offset = 0;
  while (size - offset >= 3) {
    const auto number = static_cast<std::uint16_t>(data[offset + 1] | data[offset + 2] << 8);
    appendRightAligned(number, out);
    Last last = Last::kStart;
    std::size_t at = offset + 3;
    bool lineEnded = false;
    while (at < size) {
      const std::uint8_t byte = data[at];
      if (byte == kEndOfLine) {
        ++at;
        lineEnded = true;
        break;
      }
      if (byte < 0x80) {
        std::string_view name = kTokens[byte];
        if (last != Last::kBlank) {
          if (name.front() == ' ') name.remove_prefix(1);
          if (isSpacing(name.front())) out.push_back(' ');
        }
        out.append(name);
        if (isSpacing(name.back())) {
          out.push_back(' ');
          last = Last::kBlank;
        } else {
          last = Last::kOther;
        }
        ++at;
        if (byte == kOpenQuote || byte == kRemark) {
          at = appendHighCharacters(data, at, size, out);
          last = Last::kOther;
        }
      } else if (byte < 0xC0) {
        if (size - at < 3) {
          at = size;  // the value is cut off: not written
          break;
        }
        char digits[5];
        out.append(digits, listing_detail::formatLineNumber(
                               static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8), digits));
        last = byte == 0x80 ? Last::kStart : Last::kOther;
        at += 3;
      } else {
        if (last == Last::kStart) out.push_back(' ');
        at = appendHighCharacters(data, at, size, out);
        last = Last::kOther;
      }
    }
    out.push_back('\n');
    ++result.lineCount;
    result.lastLineNumber = number;
    if (!lineEnded) {
      result.end = ListingEnd::kLineRunsPastData;
      result.stopOffset = offset;
      return result;
    }
    offset = at;
  }
  result.end = offset == size ? ListingEnd::kComplete : ListingEnd::kLineHeadCutOff;
  result.stopOffset = offset;
  return result;
}

}  // namespace brackwater
