#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brackwater {

// Why the walk through a BASIC program's lines stopped.
enum class ListingEnd : std::uint8_t {
  // Applesoft: a link whose high byte is 0. Integer BASIC: the data end right
  // after a whole line. Every line was listed.
  kComplete,
  // Applesoft only: the data end where the next link or the end marker
  // should be; every line up to there was listed.
  kNoEndMarker,
  // The data end inside a line: it is listed up to the last byte as the last
  // line.
  kLineRunsPastData,
  // The data end inside the head of a line (Applesoft: link and line number,
  // Integer BASIC: length byte and line number), so that line is not listed.
  kLineHeadCutOff,
};

// A few words naming the reason, for a message about the file:
// "no end marker", "line runs past the data", ...
std::string_view describeListingEnd(ListingEnd end);

struct ListingResult {
  ListingEnd end = ListingEnd::kComplete;
  // Where in the program the walk stopped: the end marker, the line that
  // runs past the data, or the cut-off head, counted from the program's
  // first byte. For an Integer BASIC program that ends normally, its length.
  std::size_t stopOffset = 0;
  // Lines written, and the number of the last one (0 when there is none).
  std::size_t lineCount = 0;
  std::uint16_t lastLineNumber = 0;
  // Applesoft only. The listing never follows links, but a link that does not
  // point where its next line lies (backwards, say) is a sign of damage the
  // program may want to mention: the first line whose link disagrees with
  // the others' layout.
  bool linksAgree = true;
  std::uint16_t firstStrayLinkLine = 0;

  bool complete() const { return end == ListingEnd::kComplete; }
};

namespace listing_detail {

// The 7-bit character rule both BASIC listings share: 0x20-0x7E as
// themselves, the control codes and DEL as their Unicode control pictures
// (U+2400 + code, U+2421), so a stray CR or LF never splits a program line
// and the bytes can be recovered. Anything above 0x7F counts as its low 7 bits.
inline void appendCharacter(std::string& out, std::uint8_t code) {
  code &= 0x7F;
  if (code >= 0x20 && code < 0x7F) {
    out.push_back(static_cast<char>(code));
  } else {
    const char picture[3] = {'\xE2', '\x90', static_cast<char>(code == 0x7F ? 0xA1 : 0x80 + code)};
    out.append(picture, 3);
  }
}

// Writes a line number in decimal without leading zeros into `digits`
// (at least 5 bytes) and gives the count written.
inline std::size_t formatLineNumber(std::uint16_t number, char* digits) {
  char reversed[5];
  std::size_t count = 0;
  unsigned value = number;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace listing_detail

}  // namespace brackwater
