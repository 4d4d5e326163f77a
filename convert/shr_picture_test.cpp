// Super hi-res pictures in their three files, drawn and read back from the
// PNG, pixel for pixel against the tests' own rendering of the screen's
// fields; damaged files drawn as far as they decode.

#include "convert/shr_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/png_encoder.h"
#include "tests/picture_encoder.h"

namespace brackwater {
namespace {

using testing::ShrModes;
using testing::ShrScreen;
using Bytes = std::vector<std::uint8_t>;

// The picture as a PNG read back by libpng, against the screen's own
// rendering (`decoded`: per line, the bytes before black; empty: all).
void expectPicture(const IndexedPicture& picture, const ShrScreen& screen, int tables = 16,
                   const std::vector<int>& decoded = {}) {
  Bytes png;
  ASSERT_TRUE(encodePng(picture, png));
  const testing::DecodedPng read = testing::decodePng(png);
  ASSERT_TRUE(read.ok);
  // Nothing decoded: no control byte either, so 320 wide and black.
  const bool none = !decoded.empty() && std::all_of(decoded.begin(), decoded.end(), [](int n) { return n == 0; });
  // Every control byte is zero when nothing decoded, so every line is in 320 mode.
  ASSERT_EQ(read.width, none ? 320 : testing::shrWidth(screen));
  if (none) {
    // Each colour channel of each pixel must be zero, because every line falls back to black.
    for (std::size_t i = 0; i < read.rgb.size(); ++i) ASSERT_EQ(read.rgb[i], 0) << i;
    return;
  }
  ASSERT_EQ(read.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < read.width; ++x) {
      ASSERT_EQ(read.at(x, y), testing::shrColour(screen, x, y, tables, decoded)) << "x " << x << ", y " << y;
    }
  }
}

TEST(SuperHiresPicture, EveryFormOfRandomScreensDrawsThem) {
  const struct {
    const char* label;
    ShrModes modes;
  } cases[] = {{"320 mode, with fill", ShrModes::AllNarrow}, {"320 and 640 mixed", ShrModes::Mixed},
               {"640 mode", ShrModes::AllWide}};
  // Each mode gets its own seed, so the three screens differ while the run stays repeatable.
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ShrScreen screen = testing::randomShrScreen(seed, c.modes);
    const Bytes file = testing::shrScreenFile(screen);
    const struct {
      ShrForm form;
      Bytes bytes;
    } forms[] = {{ShrForm::Screen, file},
                 {ShrForm::Packed, testing::packBytes(file, seed)},
                 {ShrForm::Preferred, testing::apfFileOf(screen, seed)}};
    for (const auto& form : forms) {
      SCOPED_TRACE(static_cast<int>(form.form));
      IndexedPicture picture;
      EXPECT_EQ(renderSuperHiresPicture(form.bytes, form.form, picture), PictureDamage::None);
      expectPicture(picture, screen);
    }
    ++seed;
  }
}

TEST(SuperHiresPicture, ModeBitsAndColourWordsAsTheHardwareReads) {
  // SCB $21 (fill mode, table 1) with `30 04 00 50`: colours 3 3 3 4 4 4 5 5;
  // SCB $80 with `1B`: entries 8, 13, 2, 7; colour word `61 0F`: FF 66 11.
  ShrScreen screen;
  screen.controls[0] = 0x21;
  screen.lines[0][0] = 0x30;
  screen.lines[0][1] = 0x04;
  screen.lines[0][2] = 0x00;
  screen.lines[0][3] = 0x50;
  screen.controls[1] = 0x80;
  screen.lines[1][0] = 0x1B;
  for (int c = 0; c < 16; ++c) {
    // Table 0 varies red and table 1 varies green, with distinct blue, so a wrong table or entry
    // shows as a wrong colour.
    screen.palettes[0][static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(0x100 * c + 1);
    screen.palettes[1][static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(0x010 * c + 2);
  }
  // Only the low nibble of the high byte is kept, so red is F * 17 = 0xFF, green 6 * 17 = 0x66 and
  // blue 1 * 17 = 0x11.
  screen.palettes[1][3] = 0xFF61;  // the reserved bits set
  IndexedPicture picture;
  EXPECT_EQ(renderSuperHiresPicture(testing::shrScreenFile(screen), ShrForm::Screen, picture),
            PictureDamage::None);
  ASSERT_EQ(picture.width(), 640);
  // Line 0 is 320 mode in a 640-wide picture: each pixel twice.
  const int line0[] = {3, 3, 3, 4, 4, 4, 5, 5};
  for (int x = 0; x < 16; ++x) EXPECT_EQ(picture.pixel(x, 0), 16 + line0[x / 2]) << x;
  const int line1[] = {8, 13, 2, 7};
  // 0x1B is the bit pairs 00 01 10 11. Adding them to 8, 12, 0 and 4 gives 8, 13, 2 and 7, with
  // table 0 at base 0.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(picture.pixel(x, 1), line1[x]) << x;
  // Entry 19 is colour 3 of table 1.
  EXPECT_EQ(picture.palette()[16 + 3], (RgbColour{0xFF, 0x66, 0x11}));
  expectPicture(picture, screen);
}

// Most pictures use one colour table on every line: drawn 4 bits a pixel
// when the table has black or nothing is missing, else with black added.
ShrScreen onOneTable(ShrScreen screen, bool withBlack) {
  // The mode bits are kept while every line is moved to table 7, so the palette is a single
  // 16-entry table.
  for (auto& control : screen.controls) control = static_cast<std::uint8_t>((control & 0xF0) | 7);
  // Setting bit 0 of every word makes blue at least 17, so no entry is black. `withBlack` then
  // puts one black at entry 9.
  for (auto& colour : screen.palettes[7]) colour |= 0x0001;  // no black in table 7
  if (withBlack) screen.palettes[7][9] = 0x0000;
  return screen;
}

TEST(SuperHiresPicture, ScreensOfOneColourTableDrawAsTheOthers) {
  std::uint32_t seed = 31;
  for (ShrModes modes : {ShrModes::AllNarrow, ShrModes::Mixed, ShrModes::AllWide}) {
    SCOPED_TRACE(static_cast<int>(modes));
    const ShrScreen screen = onOneTable(testing::randomShrScreen(seed++, modes), false);
    const Bytes file = testing::shrScreenFile(screen);
    IndexedPicture picture;
    EXPECT_EQ(renderSuperHiresPicture(file, ShrForm::Screen, picture), PictureDamage::None);
    // One table, and nothing undecoded that would need an added black, so two pixels go in a byte.
    EXPECT_EQ(picture.bitDepth(), 4);
    expectPicture(picture, screen);
    EXPECT_EQ(renderSuperHiresPicture(testing::apfFileOf(screen, seed), ShrForm::Preferred, picture),
              PictureDamage::None);
    expectPicture(picture, screen);
  }
}

void expectDamagedFilesDrawnAsFarAsTheyDecode(const ShrScreen& screen) {
  const Bytes file = testing::shrScreenFile(screen);
  const Bytes packed = testing::packBytes(file, 11);
  const Bytes main = testing::apfMainData(screen, 11, 16);
  // Every line counts zero decoded bytes, so the picture is expected all black.
  const std::vector<int> nothing(200, 0);

  // A line's packed data cut: line 120 packed anew without its last run and
  // its directory entry saying so; lines after it are not reached.
  Bytes cutLine = main;
  // The directory follows the six header bytes, the block's 16 colour tables of 32 bytes, and the
  // two-byte line count: 6 + 512 + 2 = 520.
  const std::size_t directory = 6 + 16 * 32 + 2;
  std::size_t lineStart = directory + 4 * 200;
  for (std::size_t y = 0; y < 120; ++y) lineStart += cutLine[directory + 4 * y] | cutLine[directory + 4 * y + 1] << 8;
  const std::size_t lineLength = cutLine[directory + 4 * 120] | cutLine[directory + 4 * 120 + 1] << 8;
  const Bytes line120 = testing::packBytes(std::vector<std::uint8_t>(screen.lines[120].begin(), screen.lines[120].begin() + 100), 5);
  cutLine.erase(cutLine.begin() + static_cast<std::ptrdiff_t>(lineStart),
                cutLine.begin() + static_cast<std::ptrdiff_t>(lineStart + lineLength));
  cutLine.insert(cutLine.begin() + static_cast<std::ptrdiff_t>(lineStart), line120.begin(), line120.end());
  // The new length is written low byte first into the entry's first two bytes.
  cutLine[directory + 4 * 120] = static_cast<std::uint8_t>(line120.size());
  cutLine[directory + 4 * 120 + 1] = static_cast<std::uint8_t>(line120.size() >> 8);
  std::vector<int> toLine120(200, 0);
  for (int y = 0; y < 120; ++y) toLine120[static_cast<std::size_t>(y)] = 160;
  toLine120[120] = 100;

  // Line 0 given two bytes more than it holds.
  Bytes longLine = main;
  const std::size_t line0 = longLine[directory] | longLine[directory + 1] << 8;
  longLine.insert(longLine.begin() + static_cast<std::ptrdiff_t>(directory + 4 * 200 + line0), {0x41, 0x00});
  longLine[directory] = static_cast<std::uint8_t>(line0 + 2);
  longLine[directory + 1] = static_cast<std::uint8_t>((line0 + 2) >> 8);
  std::vector<int> onlyLine0(200, 0);
  onlyLine0[0] = 160;

  // Packed data that ends early, after the first 8 colour tables.
  const std::size_t eightTables = kShrPaletteOffset + 8 * kShrPaletteBytes;
  // 0x7E00 + 8 * 32 = 0x7F00 bytes: the pixels, the SCBs and the first 8 colour tables; tables
  // 8-15 stay black.
  const Bytes packedToTable8 = testing::packBytes(Bytes(file.begin(), file.begin() + eightTables), 12);

  Bytes overrun = packed;
  // Bytes after the whole packed screen leave data once the screen is full.
  overrun.insert(overrun.end(), {0x40, 0x12});

  const struct {
    const char* label;
    ShrForm form;
    Bytes bytes;
    PictureDamage damage;
    std::vector<int> decoded;  // empty: every byte
    int tables = 16;           // the colour tables decoded
  } cases[] = {
      {"a screen shorter than 32 KB", ShrForm::Screen, Bytes(file.begin(), file.begin() + 20000),
       PictureDamage::ShortScreen, nothing},
      {"a screen that ends in its colour tables", ShrForm::Screen,
       Bytes(file.begin(), file.begin() + eightTables), PictureDamage::ShortScreen, {}, 8},
      {"packed data past the screen", ShrForm::Packed, overrun, PictureDamage::PackedPastEnd, {}},
      {"packed data ending early", ShrForm::Packed, packedToTable8, PictureDamage::PackedEndsEarly, {}, 8},
      {"packed data ending in the pixels", ShrForm::Packed,
       testing::packBytes(Bytes(file.begin(), file.begin() + 16000), 13), PictureDamage::PackedEndsEarly, nothing},
      {"the MAIN block's length past the file", ShrForm::Preferred,
       testing::apfFile({{"NOTE", Bytes(3, 1)}, {"MAIN", main, static_cast<std::uint32_t>(main.size() + 100)}}),
       PictureDamage::BlockPastFile, {}},
      {"a block before MAIN past the file", ShrForm::Preferred,
       testing::apfFile({{"NOTE", Bytes(3, 1), 0x10000}, {"MAIN", main}}), PictureDamage::BlockPastFile, nothing},
      {"a block too short for its name", ShrForm::Preferred, testing::apfFile({{"NOTE", Bytes(3, 1), 6}, {"MAIN", main}}),
       PictureDamage::BlockTooShort, nothing},
      {"no MAIN block", ShrForm::Preferred, testing::apfFile({{"MAINX", main}, {"main", main}}),
       PictureDamage::NoMainBlock, nothing},
      {"MAIN cut inside its directory", ShrForm::Preferred,
       testing::apfFile({{"MAIN", Bytes(main.begin(), main.begin() + static_cast<std::ptrdiff_t>(directory + 40))}}),
       PictureDamage::MainBlockCut, nothing},
      {"the packed lines past MAIN", ShrForm::Preferred,
       testing::apfFile({{"MAIN", Bytes(main.begin(), main.end() - 1)}}), PictureDamage::LinesPastBlock, {}},
      {"a line ending early", ShrForm::Preferred, testing::apfFile({{"MAIN", cutLine}}),
       PictureDamage::LineEndsEarly, toLine120},
      {"a line running on past its end", ShrForm::Preferred, testing::apfFile({{"MAIN", longLine}}),
       PictureDamage::LinePastEnd, onlyLine0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IndexedPicture picture;
    EXPECT_EQ(renderSuperHiresPicture(c.bytes, c.form, picture), c.damage);
    // Each damage must name itself in words other than those for a whole picture.
    EXPECT_NE(describePictureDamage(c.damage), describePictureDamage(PictureDamage::None));
    // The test gives no per-line count for how far the last line gets, so only the height is
    // checked.
    if (c.damage == PictureDamage::LinesPastBlock) {
      // Every line but the last whole; the last as far as its bytes go.
      EXPECT_EQ(picture.height(), 200);
      continue;
    }
    expectPicture(picture, screen, c.tables, c.decoded);
  }
}

TEST(SuperHiresPicture, DamagedFilesAreDrawnAsFarAsTheyDecode) {
  // Mixed modes make the picture 640 wide with lines of both widths, so every damaged case
  // exercises the doubled 320-mode drawing.
  const ShrScreen screen = testing::randomShrScreen(11, ShrModes::Mixed);
  {
    SCOPED_TRACE("sixteen colour tables");
    expectDamagedFilesDrawnAsFarAsTheyDecode(screen);
  }
  {
    SCOPED_TRACE("one table with black");
    // Entry 9 of table 7 is black and serves the undecoded pixels, keeping four bits a pixel.
    expectDamagedFilesDrawnAsFarAsTheyDecode(onOneTable(screen, true));
  }
  {
    SCOPED_TRACE("one table without black");
    // With no black in the table, drawing adds a 17th entry for it, so the picture goes to eight
    // bits a pixel.
    expectDamagedFilesDrawnAsFarAsTheyDecode(onOneTable(screen, false));
  }
}

TEST(SuperHiresPicture, MissingColourTablesAreBlackAndOtherSizesDrawAtTheirOwn) {
  const ShrScreen screen = testing::randomShrScreen(21, ShrModes::Mixed);
  IndexedPicture picture;
  // Only five colour tables are expected in the block, so lines on tables 5-15 must draw black.
  EXPECT_EQ(renderSuperHiresPicture(testing::apfFile({{"MAIN", testing::apfMainData(screen, 3, 5)}}),
                                    ShrForm::Preferred, picture),
            PictureDamage::None);
  expectPicture(picture, screen, 5);

  // 100 lines of 40 bytes (80 pixels in 320 mode), and sizes not drawn.
  auto mainOf = [](unsigned mode, unsigned pixels, unsigned lines, std::size_t lineBytes) {
    Bytes data = {static_cast<std::uint8_t>(mode), 0, static_cast<std::uint8_t>(pixels),
                  static_cast<std::uint8_t>(pixels >> 8), 1, 0};
    // Colour word c of the one table: red 0xFF, green 0, blue c * 17, so entry 2 is FF 00 22.
    for (int c = 0; c < 16; ++c) data.insert(data.end(), {static_cast<std::uint8_t>(c), 0x0F});
    data.insert(data.end(), {static_cast<std::uint8_t>(lines), static_cast<std::uint8_t>(lines >> 8)});
    // Every line is 0x12 bytes. In 320 mode each byte gives pixels 1 and 2, so the last pixel, a
    // low nibble, is 2.
    const Bytes packed = testing::packBytes(Bytes(lineBytes, 0x12), 1);
    for (unsigned y = 0; y < lines; ++y) {
      // Each entry holds the packed length, then SCB 0: 320 mode, table 0, no fill.
      data.insert(data.end(), {static_cast<std::uint8_t>(packed.size()), 0, 0, 0});
    }
    for (unsigned y = 0; y < lines; ++y) data.insert(data.end(), packed.begin(), packed.end());
    return testing::apfFile({{"MAIN", data}});
  };
  // 80 pixels is neither 320 nor 640, and master mode bit 7 is clear, so a line is (80 + 1) / 2 =
  // 40 bytes.
  EXPECT_EQ(renderSuperHiresPicture(mainOf(0x00, 80, 100, 40), ShrForm::Preferred, picture), PictureDamage::None);
  EXPECT_EQ(picture.width(), 80);
  EXPECT_EQ(picture.height(), 100);
  EXPECT_EQ(picture.pixel(79, 99), 2);
  EXPECT_EQ(picture.palette()[2], (RgbColour{0xFF, 0x00, 0x22}));
  // 4096 pixels in 320 mode take 2048 bytes a line, past the 1024 drawn.
  EXPECT_EQ(renderSuperHiresPicture(mainOf(0x00, 4096, 1, 2048), ShrForm::Preferred, picture),
            PictureDamage::TooLarge);
  EXPECT_EQ(renderSuperHiresPicture(mainOf(0x80, 640, 0, 160), ShrForm::Preferred, picture), PictureDamage::TooLarge);
  // A zero line count is refused after the default 200 lines of 160 bytes were set up, all
  // undecoded with zero SCBs, so the picture is 320 wide and black.
  EXPECT_EQ(picture.width(), 320);
}

}  // namespace
}  // namespace brackwater
