#pragma once

// Builds super hi-res and double hi-res pictures from named fields, for the
// tests and the fuzzer's seeds: a screen's lines, control bytes and colour
// tables written as a $C1 screen, packed with PackBytes as a $C0/$0001 file
// or as an Apple Preferred Format $C0/$0002 file; a double hi-res screen from
// the colour of every group of four dots. Each picture also has the test's
// own rendering, pixel by pixel, straight from the fields; and libpng reads
// a PNG back as RGB.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/indexed_picture.h"

namespace brackwater::testing {

using PictureBytes = std::vector<std::uint8_t>;

// A super hi-res screen. A colour word is $0RGB.
struct ShrScreen {
  std::array<std::array<std::uint8_t, 160>, 200> lines{};
  std::array<std::uint8_t, 200> controls{};
  std::array<std::array<std::uint16_t, 16>, 16> palettes{};
};

// Which modes a random screen's lines take.
enum class ShrModes { AllNarrow, Mixed, AllWide };

// A screen of random colour tables and lines that mix random bytes, runs of
// one byte and repeated 4-byte groups (so every PackBytes form has work);
// control bytes random within `modes` (fill mode on about a third of the
// 320-mode lines, interrupt and reserved bits random too).
ShrScreen randomShrScreen(std::uint32_t seed, ShrModes modes);

// The 32,768-byte screen file.
PictureBytes shrScreenFile(const ShrScreen& screen);

// `bytes` packed with PackBytes, every run's form and length chosen at random
// among the valid ones (seeded), runs crossing any boundary of the input.
PictureBytes packBytes(std::span<const std::uint8_t> bytes, std::uint32_t seed);

// One block of an Apple Preferred Format file; `length` other than 0 is
// written in place of the block's true length.
struct ApfBlock {
  std::string name;
  PictureBytes data;
  std::uint32_t length = 0;
};

// A MAIN block's data for the screen: master mode, 320 or 640 pixels a line
// by the first line's mode, `tables` colour tables (the screen's first ones),
// 200 lines each packed on its own.
PictureBytes apfMainData(const ShrScreen& screen, std::uint32_t seed, int tables = 16);

// The blocks one after another.
PictureBytes apfFile(const std::vector<ApfBlock>& blocks);

// The screen as an Apple Preferred Format file: a NOTE block, a MAINX block,
// then MAIN, then a PATS block.
PictureBytes apfFileOf(const ShrScreen& screen, std::uint32_t seed);

// The test's own rendering: the picture's width (320, or 640 when any line is
// in 640 mode) and the colour of pixel (x, y). `tables` colour tables exist;
// a higher one is black. A line's bytes from `decoded[y]` on are black.
int shrWidth(const ShrScreen& screen);
RgbColour shrColour(const ShrScreen& screen, int x, int y, int tables = 16,
                    std::span<const int> decoded = {});

// A double hi-res screen: the colour number (0-15) of each group of 4 dots,
// 140 a row.
using DhrGroups = std::array<std::array<std::uint8_t, 140>, 192>;

// The 16,384-byte file: auxiliary page, then main page.
PictureBytes dhrScreenFile(const DhrGroups& groups);

// The colour of each double hi-res number, as the reference tables give them.
RgbColour dhrColour(std::uint8_t number);

// A PNG read back by libpng as 8-bit RGB; ok is false when it cannot be read.
struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  RgbColour at(int x, int y) const;
};
DecodedPng decodePng(std::span<const std::uint8_t> file);

}  // namespace brackwater::testing
