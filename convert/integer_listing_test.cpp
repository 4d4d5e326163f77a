// Integer BASIC listings from programs built byte by byte: the blanks LIST
// puts around each kind of element, and how the walk ends on damaged data.

#include "convert/integer_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One line: its length byte, number and elements, and the closing 0x01.
Bytes line(std::uint16_t number, const Bytes& elements) {
  // Line layout: length byte, line number low byte first, the elements, then 0x01, so four bytes
  // besides the elements; line(10, {0x51}) gives 05 0A 00 51 01.
  Bytes bytes(elements.size() + 4, 0x01);  // sized once, the closing 0x01 already in place
  // The length byte counts every byte of the line, itself and the closing 0x01 included: 5 for a
  // line with one element.
  bytes[0] = static_cast<std::uint8_t>(elements.size() + 4);
  // The number is stored low byte first: 32767 gives 0xFF then 0x7F, and 65535 gives 0xFF twice.
  bytes[1] = static_cast<std::uint8_t>(number & 0xFF);
  bytes[2] = static_cast<std::uint8_t>(number >> 8);
  std::copy(elements.begin(), elements.end(), bytes.begin() + 3);
  return bytes;
}

// Lines in a program follow one another with nothing between them, so a program is just its lines'
// bytes concatenated in order.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Each call lists into a fresh string, so the output holds only this program's text; the result is
// copied out only when a pointer is given.
std::string listing(const Bytes& bytes, ListingResult* result = nullptr) {
  std::string out;
  const ListingResult walked = appendIntegerListing(bytes, out);
  if (result != nullptr) *result = walked;
  return out;
}

// Each case is one whole line. It is listed alone, then all of them are listed as one program,
// which must give the same text as the lines did separately. Line numbers are right-aligned in
// five columns, so 10 becomes "   10". Bytes from 0x80 up are characters with the high bit set:
// 0xC8 0xC9 list as HI.
TEST(IntegerListing, LinesAsTheRomListsThem) {
  struct Case {
    Bytes bytes;
    const char* line;
  };
  const Case cases[] = {
      {{0x09, 0x0A, 0x00, 0x61, 0x28, 0xC8, 0xC9, 0x29, 0x01}, "   10 PRINT \"HI\""},
      {{0x09, 0x14, 0x00, 0xD8, 0x71, 0xB5, 0x05, 0x00, 0x01}, "   20 X=5"},
      {{0x0E, 0x1E, 0x00, 0x60, 0xD8, 0x19, 0xB5, 0x05, 0x00, 0x24, 0xB1, 0x64, 0x00, 0x01},
       "   30 IF X>5 THEN 100"},
      {{0x0E, 0x28, 0x00, 0x55, 0xC9, 0x56, 0xB1, 0x01, 0x00, 0x57, 0xB1, 0x0A, 0x00, 0x01},
       "   40 FOR I=1 TO 10"},
      {{0x08, 0x32, 0x00, 0x5D, 0xA0, 0xC8, 0xC9, 0x01}, "   50 REM  HI"},
      {{0x0A, 0x3C, 0x00, 0xC1, 0x1D, 0xC2, 0x03, 0x61, 0xC1, 0x01}, "   60 A AND B: PRINT A"},
      {{0x07, 0x46, 0x00, 0x4B, 0x03, 0x4C, 0x01}, "   70 TEXT : GR "},
      {{0x09, 0x5A, 0x00, 0x62, 0xC1, 0x40, 0x47, 0xC2, 0x01}, "   90 PRINT A$;B"},
  };
  // `all` gathers the expected text and `program` the bytes, case by case in the same order, for
  // the joined run below.
  std::string all;
  Bytes program;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(listing(c.bytes), std::string(c.line) + "\n");
    all += std::string(c.line) + "\n";
    program.insert(program.end(), c.bytes.begin(), c.bytes.end());
  }
  ListingResult result;
  EXPECT_EQ(listing(program, &result), all);
  EXPECT_EQ(result.end, ListingEnd::kComplete);
  // On a complete program the walk stops only after the last byte, so stopOffset equals the
  // program's size.
  EXPECT_EQ(result.stopOffset, program.size());
  EXPECT_EQ(result.lineCount, std::size(cases));
  EXPECT_EQ(result.lastLineNumber, 90);
}

// Every token between two variables, A and B: the name with the blanks LIST
// gives it after a name. Text after the open quote and REM is B itself.
TEST(IntegerListing, EveryTokenBetweenTwoNames) {
  // Each case is the byte placed between A (0xC1) and B (0xC2) and the text LIST gives the line.
  // Several bytes share a text, for example 0x07 and 0x08 both give RUN, so the table is keyed by
  // byte.
  struct Case {
    std::uint8_t token;
    const char* line;
  };
  // Every byte from 0x00 to 0x7F appears except 0x01, which would end the line.
  const Case cases[] = {
      {0x00, "   10 A HIMEM:B"},  {0x02, "   10 A _ B"},       {0x03, "   10 A:B"},
      {0x04, "   10 A LOAD B"},   {0x05, "   10 A SAVE B"},    {0x06, "   10 A CON B"},
      {0x07, "   10 A RUN B"},    {0x08, "   10 A RUN B"},     {0x09, "   10 A DEL B"},
      {0x0A, "   10 A,B"},        {0x0B, "   10 A NEW B"},     {0x0C, "   10 A CLR B"},
      {0x0D, "   10 A AUTO B"},   {0x0E, "   10 A,B"},         {0x0F, "   10 A MAN B"},
      {0x10, "   10 A HIMEM:B"},  {0x11, "   10 A LOMEM:B"},   {0x12, "   10 A+B"},
      {0x13, "   10 A-B"},        {0x14, "   10 A*B"},         {0x15, "   10 A/B"},
      {0x16, "   10 A=B"},        {0x17, "   10 A#B"},         {0x18, "   10 A>=B"},
      {0x19, "   10 A>B"},        {0x1A, "   10 A<=B"},        {0x1B, "   10 A<>B"},
      {0x1C, "   10 A<B"},        {0x1D, "   10 A AND B"},     {0x1E, "   10 A OR B"},
      {0x1F, "   10 A MOD B"},    {0x20, "   10 A ^ B"},       {0x21, "   10 A+B"},
      {0x22, "   10 A(B"},        {0x23, "   10 A,B"},         {0x24, "   10 A THEN B"},
      {0x25, "   10 A THEN B"},   {0x26, "   10 A,B"},         {0x27, "   10 A,B"},
      {0x28, "   10 A\"B"},       {0x29, "   10 A\"B"},        {0x2A, "   10 A(B"},
      {0x2B, "   10 A!B"},        {0x2C, "   10 A!B"},         {0x2D, "   10 A(B"},
      {0x2E, "   10 A PEEK B"},   {0x2F, "   10 A RND B"},     {0x30, "   10 A SGN B"},
      {0x31, "   10 A ABS B"},    {0x32, "   10 A PDL B"},     {0x33, "   10 A RNDX B"},
      {0x34, "   10 A(B"},        {0x35, "   10 A+B"},         {0x36, "   10 A-B"},
      {0x37, "   10 A NOT B"},    {0x38, "   10 A(B"},         {0x39, "   10 A=B"},
      {0x3A, "   10 A#B"},        {0x3B, "   10 A LEN(B"},     {0x3C, "   10 A ASC(B"},
      {0x3D, "   10 A SCRN(B"},   {0x3E, "   10 A,B"},         {0x3F, "   10 A(B"},
      {0x40, "   10 A$B"},        {0x41, "   10 A$B"},         {0x42, "   10 A(B"},
      {0x43, "   10 A,B"},        {0x44, "   10 A,B"},         {0x45, "   10 A;B"},
      {0x46, "   10 A;B"},        {0x47, "   10 A;B"},         {0x48, "   10 A,B"},
      {0x49, "   10 A,B"},        {0x4A, "   10 A,B"},         {0x4B, "   10 A TEXT B"},
      {0x4C, "   10 A GR B"},     {0x4D, "   10 A CALL B"},    {0x4E, "   10 A DIM B"},
      {0x4F, "   10 A DIM B"},    {0x50, "   10 A TAB B"},     {0x51, "   10 A END B"},
      {0x52, "   10 A INPUT B"},  {0x53, "   10 A INPUT B"},   {0x54, "   10 A INPUT B"},
      {0x55, "   10 A FOR B"},    {0x56, "   10 A=B"},         {0x57, "   10 A TO B"},
      {0x58, "   10 A STEP B"},   {0x59, "   10 A NEXT B"},    {0x5A, "   10 A,B"},
      {0x5B, "   10 A RETURN B"}, {0x5C, "   10 A GOSUB B"},   {0x5D, "   10 A REM B"},
      {0x5E, "   10 A LET B"},    {0x5F, "   10 A GOTO B"},    {0x60, "   10 A IF B"},
      {0x61, "   10 A PRINT B"},  {0x62, "   10 A PRINT B"},   {0x63, "   10 A PRINT B"},
      {0x64, "   10 A POKE B"},   {0x65, "   10 A,B"},         {0x66, "   10 A COLOR=B"},
      {0x67, "   10 A PLOT B"},   {0x68, "   10 A,B"},         {0x69, "   10 A HLIN B"},
      {0x6A, "   10 A,B"},        {0x6B, "   10 A AT B"},      {0x6C, "   10 A VLIN B"},
      {0x6D, "   10 A,B"},        {0x6E, "   10 A AT B"},      {0x6F, "   10 A VTAB B"},
      {0x70, "   10 A=B"},        {0x71, "   10 A=B"},         {0x72, "   10 A)B"},
      {0x73, "   10 A)B"},        {0x74, "   10 A LIST B"},    {0x75, "   10 A,B"},
      {0x76, "   10 A LIST B"},   {0x77, "   10 A POP B"},     {0x78, "   10 A NODSP B"},
      {0x79, "   10 A NODSP B"},  {0x7A, "   10 A NOTRACE B"}, {0x7B, "   10 A DSP B"},
      {0x7C, "   10 A DSP B"},    {0x7D, "   10 A TRACE B"},   {0x7E, "   10 A PR#B"},
      {0x7F, "   10 A IN#B"},
  };
  // 128 bytes less 0x01 gives 127 cases, so this catches a dropped or doubled row in the table.
  ASSERT_EQ(std::size(cases), 127u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(listing(line(10, {0xC1, c.token, 0xC2})), std::string(c.line) + "\n");
  }
}

TEST(IntegerListing, BlanksNamesNumbersAndText) {
  struct Case {
    const char* label;
    std::uint16_t number;
    Bytes elements;
    const char* line;
  };
  // A line number is padded to five columns and numbers up to 65535 fill all five. A number
  // element is a prefix byte and a two-byte value: B7 07 00 lists as 7 straight after the line
  // number, giving "    17".
  const Case cases[] = {
      {"largest line number fills 5 columns", 32767, {0x51}, "32767 END "},
      {"line numbers up to 65535", 65535, {0x51}, "65535 END "},
      {"line number zero", 0, {0x51}, "    0 END "},
      {"no elements", 5, {}, "    5"},
      {"a name first gets a blank", 1, {0xD8, 0xB1, 0x71, 0xB2, 0x02, 0x00}, "    1 X1=2"},
      {"a number first gets none", 1, {0xB7, 0x07, 0x00}, "    17"},
      {"largest number", 1, {0xB6, 0xFF, 0xFF}, "    165535"},
      {"the bare number prefix counts as the line's start", 1, {0x80, 0x05, 0x00, 0xC1}, "    15 A"},
      {"two keywords never give two blanks", 1, {0x61, 0x51}, "    1 PRINT END "},
      {"blank-dollar after a keyword's blank", 1, {0x61, 0x41}, "    1 PRINT  $"},
      {"sign after a keyword", 1, {0x61, 0x36, 0xB5, 0x05, 0x00}, "    1 PRINT -5"},
      {"keyword ending in a sign", 1, {0x66, 0xB3, 0x03, 0x00}, "    1 COLOR=3"},
      {"a name runs on over every byte from 0x80 up", 1, {0xC1, 0xB1, 0xC2, 0x40}, "    1 A1B$"},
      {"control codes in a string",
       1,
       {0x61, 0x28, 0x84, 0x8D, 0x8A, 0xFF, 0x29},
       "    1 PRINT \"\u2404\u240D\u240A\u2421\""},
      {"REM runs to the end of the line", 1, {0x5D, 0xC1, 0xA0, 0xBA, 0xC2}, "    1 REM A :B"},
      {"REM text with a control code", 1, {0x5D, 0x87}, "    1 REM \u2407"},
      {"a sign first gets no blank; an open string ends at a token",
       1,
       {0x28, 0xC1, 0x03, 0x51},
       "    1\"A: END "},
  };
  // Every case goes through line(), so its length byte and closing 0x01 are always well formed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(listing(line(c.number, c.elements)), std::string(c.line) + "\n");
  }
}

// LIST reads up to the 0x01, not by the length byte.
TEST(IntegerListing, LengthByteIsIgnored) {
  // Each line is 5 bytes long, so offsets 0 and 5 are the two length bytes. A walk that trusted
  // 0xFF or 0x00 would skip or repeat data, but the listing still shows both lines.
  Bytes bytes = join({line(10, {0x51}), line(20, {0x51})});
  bytes[0] = 0xFF;
  bytes[5] = 0x00;
  EXPECT_EQ(listing(bytes), "   10 END \n   20 END \n");
}

TEST(IntegerListing, WhereTheWalkStops) {
  // Each line is length, two number bytes, one element and 0x01, so whole lines end at offset 10.
  const Bytes two = join({line(10, {0x61}), line(20, {0xC1})});  // 5 + 5 bytes
  // Takes `bytes` by value, so `two` is never changed; each case gets its own copy with the extra
  // bytes added.
  auto with = [](Bytes bytes, std::initializer_list<std::uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return bytes;
  };
  struct Case {
    const char* label;
    Bytes bytes;
    const char* listing;
    ListingEnd end;
    std::size_t stopOffset;
    std::size_t lineCount;
  };
  // stopOffset stays at the end of the last line closed by 0x01 (10 here), while lineCount also
  // counts a line that was listed only in part. One or two stray bytes are too short for a
  // three-byte line head and list nothing; three bytes make a head, listed as "   30" with no
  // elements. In the 0x00 case no line ever closes: the second line's head bytes are read as
  // tokens, 05 as SAVE and 14 as *, so everything joins into one line and stopOffset stays 0.
  const Case cases[] = {
      {"no bytes", {}, "", ListingEnd::kComplete, 0, 0},
      {"whole lines", two, "   10 PRINT \n   20 A\n", ListingEnd::kComplete, 10, 2},
      {"one stray byte", with(two, {0x05}), "   10 PRINT \n   20 A\n", ListingEnd::kLineHeadCutOff, 10, 2},
      {"two stray bytes", with(two, {0x05, 0x1E}), "   10 PRINT \n   20 A\n", ListingEnd::kLineHeadCutOff, 10,
       2},
      {"head only", with(two, {0x05, 0x1E, 0x00}), "   10 PRINT \n   20 A\n   30\n",
       ListingEnd::kLineRunsPastData, 10, 3},
      {"no end-of-line token", with(two, {0x05, 0x1E, 0x00, 0x51}), "   10 PRINT \n   20 A\n   30 END \n",
       ListingEnd::kLineRunsPastData, 10, 3},
      {"number without its value", with(two, {0x05, 0x1E, 0x00, 0x51, 0xB1}),
       "   10 PRINT \n   20 A\n   30 END \n", ListingEnd::kLineRunsPastData, 10, 3},
      {"number with half its value", with(two, {0x05, 0x1E, 0x00, 0x51, 0xB1, 0x01}),
       "   10 PRINT \n   20 A\n   30 END \n", ListingEnd::kLineRunsPastData, 10, 3},
      {"string that runs past the data", with(two, {0x05, 0x1E, 0x00, 0x28, 0xC1}),
       "   10 PRINT \n   20 A\n   30\"A\n", ListingEnd::kLineRunsPastData, 10, 3},
      // S-C Assembler source ends its lines with 0x00: one long line.
      {"lines ending in 0x00",
       {0x05, 0x0A, 0x00, 0xC1, 0x00, 0x05, 0x14, 0x00, 0xC2, 0x00},
       "   10 A HIMEM: SAVE * HIMEM:B HIMEM:\n",
       ListingEnd::kLineRunsPastData,
       0,
       1},
  };
  // Every case checks the text, how the walk ended, where it stopped and how many lines it gave.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ListingResult result;
    EXPECT_EQ(listing(c.bytes, &result), c.listing);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.stopOffset, c.stopOffset);
    EXPECT_EQ(result.lineCount, c.lineCount);
  }
}

// Random bytes: the walk ends inside the data, one text line per program
// line, and the output stays within 9 bytes per input byte.
TEST(IntegerListing, RandomBytesStayBounded) {
  // A fixed seed makes every round repeat exactly when a failure is traced.
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 599, so empty input is also covered.
    Bytes bytes(random() % 600);
    // About one byte in eight is forced to 0x01 so that lines end often and a round lists many
    // lines, not just one long one.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random() % 8 == 0 ? 1 : random());
    std::string out;
    const ListingResult result = appendIntegerListing(bytes, out);
    // This is the header's bound of at most 9 output bytes per input byte; 0 input bytes must give
    // 0 output.
    ASSERT_LE(out.size(), 9 * bytes.size());
    ASSERT_LE(result.stopOffset, bytes.size());
    // A control code in the text is shown as a visible symbol (0x8A as U+240A), never as a bare
    // line feed, so the line feeds in the output count the listed lines exactly.
    ASSERT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), result.lineCount);
  }
}

}  // namespace
}  // namespace brackwater
