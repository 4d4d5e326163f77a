// Applesoft listings from programs built byte by byte: the ROM's LIST rules
// for every byte value, and how the walk ends on damaged programs.

#include "convert/applesoft_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One program line to build: its number, and the tokenised body that goes between the 4-byte head
// and the closing zero.
struct Line {
  std::uint16_t number;
  Bytes body;  // without the closing 0x00
};

// A program as the machine saves it from `start`: every link the address of
// the next line, then the end marker 00 00.
Bytes program(std::initializer_list<Line> lines, std::uint16_t start = 0x0801) {
  // Two bytes for the end marker, and per line a 2-byte link, a 2-byte number, the body and its
  // zero. One line with a 1-byte body is 6 bytes, 8 in all.
  std::size_t size = 2;
  for (const Line& line : lines) size += 4 + line.body.size() + 1;
  Bytes bytes(size, 0x00);  // sized once: the end marker and each 0x00 are already there
  std::size_t at = 0;
  for (const Line& line : lines) {
    // next is the following line's offset, so the link is start plus next. With start 0x0801 and a
    // 6-byte first line, the link is 0x0807, stored as 07 08.
    const std::size_t next = at + 4 + line.body.size() + 1;
    const auto link = static_cast<std::uint16_t>(start + next);
    bytes[at] = static_cast<std::uint8_t>(link & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(link >> 8);
    bytes[at + 2] = static_cast<std::uint8_t>(line.number & 0xFF);
    bytes[at + 3] = static_cast<std::uint8_t>(line.number >> 8);
    std::copy(line.body.begin(), line.body.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    at = next;
  }
  return bytes;
}

// The characters' bytes as they are, with no high bit set, so none reads as a token.
Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// Lists into a fresh string and, when asked, hands back the walk's result as well.
std::string listing(const Bytes& bytes, ListingResult* result = nullptr) {
  std::string out;
  const ListingResult walked = appendApplesoftListing(bytes, out);
  if (result != nullptr) *result = walked;
  return out;
}

// Each case is one line with its head already in place. The expected text shows the blanks LIST
// adds: the head "10 " plus the token " PRINT " gives two blanks before PRINT, and the 0x04 inside
// the string comes out as U+2404.
TEST(ApplesoftListing, LinesAsTheRomListsThem) {
  struct Case {
    Bytes bytes;
    const char* line;
  };
  const Case cases[] = {
      {{0x0A, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00}, "10  PRINT \"HI\""},
      {{0x09, 0x08, 0x14, 0x00, 0x58, 0xD0, 0x35, 0x00}, "20 X = 5"},
      {{0x0F, 0x08, 0x1E, 0x00, 0xBA, 0x22, 0x04, 0x43, 0x41, 0x54, 0x41, 0x4C, 0x4F, 0x47, 0x22, 0x00},
       "30  PRINT \"\u2404CATALOG\""},
      {{0x08, 0x08, 0x28, 0x00, 0xB2, 0x20, 0x48, 0x49, 0x00}, "40  REM  HI"},
      {{0x0C, 0x08, 0x32, 0x00, 0xAD, 0x41, 0xC4, 0xAB, 0x31, 0x30, 0x30, 0x00}, "50  IF A THEN  GOTO 100"},
      {{0x08, 0x08, 0x3C, 0x00, 0xBA, 0xEC, 0x00}, "60  PRINT  SYNTAX "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Bytes bytes = c.bytes;
    // Appending 00 00 makes each walk end as kComplete right after its single line.
    bytes.insert(bytes.end(), {0x00, 0x00});
    ListingResult result;
    EXPECT_EQ(listing(bytes, &result), std::string(c.line) + "\n");
    EXPECT_EQ(result.end, ListingEnd::kComplete);
    EXPECT_EQ(result.lineCount, 1u);
  }
}

// Every byte from 0x80 up on a line of its own: a blank, the name, a blank.
TEST(ApplesoftListing, EveryTokenByte) {
  struct Case {
    std::uint8_t byte;
    const char* name;
  };
  const Case cases[] = {
      {0x80, "END"},
      {0x81, "FOR"},
      {0x82, "NEXT"},
      {0x83, "DATA"},
      {0x84, "INPUT"},
      {0x85, "DEL"},
      {0x86, "DIM"},
      {0x87, "READ"},
      {0x88, "GR"},
      {0x89, "TEXT"},
      {0x8A, "PR#"},
      {0x8B, "IN#"},
      {0x8C, "CALL"},
      {0x8D, "PLOT"},
      {0x8E, "HLIN"},
      {0x8F, "VLIN"},
      {0x90, "HGR2"},
      {0x91, "HGR"},
      {0x92, "HCOLOR="},
      {0x93, "HPLOT"},
      {0x94, "DRAW"},
      {0x95, "XDRAW"},
      {0x96, "HTAB"},
      {0x97, "HOME"},
      {0x98, "ROT="},
      {0x99, "SCALE="},
      {0x9A, "SHLOAD"},
      {0x9B, "TRACE"},
      {0x9C, "NOTRACE"},
      {0x9D, "NORMAL"},
      {0x9E, "INVERSE"},
      {0x9F, "FLASH"},
      {0xA0, "COLOR="},
      {0xA1, "POP"},
      {0xA2, "VTAB"},
      {0xA3, "HIMEM:"},
      {0xA4, "LOMEM:"},
      {0xA5, "ONERR"},
      {0xA6, "RESUME"},
      {0xA7, "RECALL"},
      {0xA8, "STORE"},
      {0xA9, "SPEED="},
      {0xAA, "LET"},
      {0xAB, "GOTO"},
      {0xAC, "RUN"},
      {0xAD, "IF"},
      {0xAE, "RESTORE"},
      {0xAF, "&"},
      {0xB0, "GOSUB"},
      {0xB1, "RETURN"},
      {0xB2, "REM"},
      {0xB3, "STOP"},
      {0xB4, "ON"},
      {0xB5, "WAIT"},
      {0xB6, "LOAD"},
      {0xB7, "SAVE"},
      {0xB8, "DEF"},
      {0xB9, "POKE"},
      {0xBA, "PRINT"},
      {0xBB, "CONT"},
      {0xBC, "LIST"},
      {0xBD, "CLEAR"},
      {0xBE, "GET"},
      {0xBF, "NEW"},
      {0xC0, "TAB("},
      {0xC1, "TO"},
      {0xC2, "FN"},
      {0xC3, "SPC("},
      {0xC4, "THEN"},
      {0xC5, "AT"},
      {0xC6, "NOT"},
      {0xC7, "STEP"},
      {0xC8, "+"},
      {0xC9, "-"},
      {0xCA, "*"},
      {0xCB, "/"},
      {0xCC, "^"},
      {0xCD, "AND"},
      {0xCE, "OR"},
      {0xCF, ">"},
      {0xD0, "="},
      {0xD1, "<"},
      {0xD2, "SGN"},
      {0xD3, "INT"},
      {0xD4, "ABS"},
      {0xD5, "USR"},
      {0xD6, "FRE"},
      {0xD7, "SCRN("},
      {0xD8, "PDL"},
      {0xD9, "POS"},
      {0xDA, "SQR"},
      {0xDB, "RND"},
      {0xDC, "LOG"},
      {0xDD, "EXP"},
      {0xDE, "COS"},
      {0xDF, "SIN"},
      {0xE0, "TAN"},
      {0xE1, "ATN"},
      {0xE2, "PEEK"},
      {0xE3, "LEN"},
      {0xE4, "STR$"},
      {0xE5, "VAL"},
      {0xE6, "ASC"},
      {0xE7, "CHR$"},
      {0xE8, "LEFT$"},
      {0xE9, "RIGHT$"},
      {0xEA, "MID$"},
      // Past the keyword table LIST prints the ROM's error messages.
      {0xEB, "\u2400\u2400"},
      {0xEC, "SYNTAX"},
      {0xED, "RETURN WITHOUT GOSUB"},
      {0xEE, "OUT OF DATA"},
      {0xEF, "ILLEGAL QUANTITY"},
      {0xF0, "OVERFLOW"},
      {0xF1, "OUT OF MEMORY"},
      {0xF2, "UNDEF'D STATEMENT"},
      {0xF3, "BAD SUBSCRIPT"},
      {0xF4, "REDIM'D ARRAY"},
      {0xF5, "DIVISION BY ZERO"},
      {0xF6, "ILLEGAL DIRECT"},
      {0xF7, "TYPE MISMATCH"},
      {0xF8, "STRING TOO LONG"},
      {0xF9, "FORMULA TOO COMPLEX"},
      {0xFA, "CAN'T CONTINUE"},
      {0xFB, "UNDEF'D FUNCTION"},
      {0xFC, " ERROR\u2407\u2400\u2400"},
      {0xFD, "h"},
      {0xFE, "h"},
      {0xFF, "h"},
  };
  // One case per byte from 0x80 to 0xFF, so a gap in the list fails here and not silently.
  ASSERT_EQ(std::size(cases), 128u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    // The head "7 " and the token's own leading blank give two blanks before the name, and its
    // trailing blank stays before the line feed.
    EXPECT_EQ(listing(program({{7, {c.byte}}})), std::string("7  ") + c.name + " \n");
  }
}

TEST(ApplesoftListing, CharactersNumbersAndStrings) {
  struct Case {
    const char* label;
    std::uint16_t number;
    Bytes body;
    const char* line;
  };
  // Digits and punctuation are stored as typed and listed unchanged; only bytes below 0x20, 0x7F
  // and those from 0x80 up are translated.
  const Case cases[] = {
      {"lower case and punctuation", 100, text("a$=\"x~y\":b%(1)=2"), "100 a$=\"x~y\":b%(1)=2"},
      {"largest line number", 65535, {0xBA}, "65535  PRINT "},
      {"line number zero", 0, text("X"), "0 X"},
      {"no bytes at all", 20, {}, "20 "},
      {"two tokens in a row", 5, {0xAB, 0xAB}, "5  GOTO  GOTO "},
      {"number as typed", 1, text("A=1.5E+3"), "1 A=1.5E+3"},
      {"CR, LF, backspace and bell in a string",
       2,
       {0x22, 0x0D, 0x0A, 0x08, 0x07, 0x22},
       "2 \"\u240D\u240A\u2408\u2407\""},
      {"first and last control code, DEL", 3, {0x01, 0x1F, 0x7F}, "3 \u2401\u241F\u2421"},
      // LIST keeps no state: a byte from 0x80 up is a token in a string, a
      // REM or DATA too.
      {"token byte inside a string", 4, {0x22, 0x41, 0xBA, 0x22}, "4 \"A PRINT \""},
      {"REM keeps its text", 6, {0xB2, 0x20, 0x47, 0x4F, 0x54, 0x4F, 0x20, 0xAB}, "6  REM  GOTO  GOTO "},
      {"DATA items", 8, {0x83, 0x31, 0x2C, 0x22, 0x41, 0x22, 0x2C, 0xC9, 0x32}, "8  DATA 1,\"A\", - 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(listing(program({{c.number, c.body}})), std::string(c.line) + "\n");
  }
}

// Longer than the 255 bytes the ROM's counter reaches: written whole, once.
TEST(ApplesoftListing, LongLineIsWrittenOnce) {
  // Three hundred plain bytes form a single run, copied at once after the head.
  const Bytes body(300, 'Q');
  EXPECT_EQ(listing(program({{1, body}})), "1 " + std::string(300, 'Q') + "\n");
}

TEST(ApplesoftListing, WhereTheWalkStops) {
  const Bytes one = program({{10, {0xBA}}, {20, text("X")}});  // 6 + 6 bytes, marker at 12
  auto with = [](Bytes bytes, std::initializer_list<std::uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return bytes;
  };
  const Bytes withoutMarker(one.begin(), one.end() - 2);
  struct Case {
    const char* label;
    Bytes bytes;
    const char* listing;
    ListingEnd end;
    std::size_t stopOffset;
    std::size_t lineCount;
    std::uint16_t lastLineNumber;
  };
  const Case cases[] = {
      {"no bytes", {}, "", ListingEnd::kNoEndMarker, 0, 0, 0},
      {"only the end marker", {0x00, 0x00}, "", ListingEnd::kComplete, 0, 0, 0},
      {"a lone byte", {0x01}, "", ListingEnd::kNoEndMarker, 0, 0, 0},
      {"end marker", one, "10  PRINT \n20 X\n", ListingEnd::kComplete, 12, 2, 20},
      {"extra byte and machine code after the marker", with(one, {0x0A, 0xA9, 0x00, 0x60}),
       "10  PRINT \n20 X\n", ListingEnd::kComplete, 12, 2, 20},
      {"a link with high byte 0 but low byte set ends it",
       with(withoutMarker, {0x34, 0x00, 0x1E, 0x00, 0x00}), "10  PRINT \n20 X\n", ListingEnd::kComplete, 12,
       2, 20},
      {"no end marker", withoutMarker, "10  PRINT \n20 X\n", ListingEnd::kNoEndMarker, 12, 2, 20},
      {"half an end marker", with(withoutMarker, {0x00}), "10  PRINT \n20 X\n", ListingEnd::kNoEndMarker, 12,
       2, 20},
      {"link without line number", with(withoutMarker, {0x13, 0x08}), "10  PRINT \n20 X\n",
       ListingEnd::kLineHeadCutOff, 12, 2, 20},
      {"half a line number", with(withoutMarker, {0x13, 0x08, 0x1E}), "10  PRINT \n20 X\n",
       ListingEnd::kLineHeadCutOff, 12, 2, 20},
      {"head but no body", with(withoutMarker, {0x13, 0x08, 0x1E, 0x00}), "10  PRINT \n20 X\n30 \n",
       ListingEnd::kLineRunsPastData, 12, 3, 30},
      // The second line has no 0x00 and no end marker follows.
      {"line runs past the data",
       {0x08, 0x08, 0x0A, 0x00, 0xBA, 0x00, 0x08, 0x08, 0x14, 0x00, 0xAB, 0x31, 0x30},
       "10  PRINT \n20  GOTO 10\n",
       ListingEnd::kLineRunsPastData,
       6,
       2,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ListingResult result;
    EXPECT_EQ(listing(c.bytes, &result), c.listing);
    EXPECT_EQ(result.end, c.end);
    // complete() must agree with end in every case.
    EXPECT_EQ(result.complete(), c.end == ListingEnd::kComplete);
    EXPECT_EQ(result.stopOffset, c.stopOffset);
    EXPECT_EQ(result.lineCount, c.lineCount);
    EXPECT_EQ(result.lastLineNumber, c.lastLineNumber);
  }
}

TEST(ApplesoftListing, LinksAreCheckedButNeverFollowed) {
  const Bytes atUsualStart = program({{10, text("A")}, {20, text("B")}, {30, text("C")}});
  // At start 0x4001 the links still agree: the expected layout is taken from the first line's
  // link, so any load address fits.
  const Bytes elsewhere = program({{10, text("A")}, {20, text("B")}, {30, text("C")}}, 0x4001);
  for (const Bytes& bytes : {atUsualStart, elsewhere}) {
    ListingResult result;
    EXPECT_EQ(listing(bytes, &result), "10 A\n20 B\n30 C\n");
    EXPECT_TRUE(result.linksAgree);
  }

  // Line 20 links back to line 10, line 30 to itself: each line is still
  // listed once, in the order it is stored.
  Bytes looping = atUsualStart;
  looping[6] = 0x01;
  looping[7] = 0x08;
  looping[12] = 0x0D;
  looping[13] = 0x08;
  ListingResult result;
  EXPECT_EQ(listing(looping, &result), "10 A\n20 B\n30 C\n");
  EXPECT_EQ(result.end, ListingEnd::kComplete);
  EXPECT_FALSE(result.linksAgree);
  EXPECT_EQ(result.firstStrayLinkLine, 20);
}

// Text already in the string is kept and the listing follows it.
TEST(ApplesoftListing, AppendsAfterWhatTheStringHeld) {
  std::string out = "kept\n";
  appendApplesoftListing(program({{1, text("X")}}), out);
  EXPECT_EQ(out, "kept\n1 X\n");
}

// Random bytes: the walk ends inside the data, one text line per program
// line, and the output stays within 22 bytes per input byte.
TEST(ApplesoftListing, RandomBytesStayBounded) {
  // A fixed seed makes every run test the same 2000 inputs.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes(random() % 600);
    // One byte in four is zero, so line ends and end markers turn up often among the random bytes.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
    std::string out;
    const ListingResult result = appendApplesoftListing(bytes, out);
    // The bound the header promises: at most 22 output bytes per program byte.
    ASSERT_LE(out.size(), 22 * bytes.size());
    ASSERT_LE(result.stopOffset, bytes.size());
    // Each listed line adds exactly one line feed, so the count of line feeds equals lineCount.
    ASSERT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), result.lineCount);
    ASSERT_TRUE(out.empty() || out.back() == '\n');
  }
}

}  // namespace
}  // namespace brackwater
