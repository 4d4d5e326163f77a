/*
 * Builds test pictures and the colours they should show. A seeded random super hi-res screen is
 * written as a 32,768-byte screen file, packed with randomly chosen PackBytes forms, or wrapped in
 * Apple Preferred Format blocks. shrColour and dhrColour then give each pixel's expected colour
 * straight from the screen's fields, and decodePng reads the program's PNG through libpng's
 * simplified API so the two can be compared pixel by pixel. The double hi-res file is built from
 * 4-dot colour groups, using the screen's interleaved row addresses and its alternating auxiliary
 * and main bytes.
 */
#include "tests/picture_encoder.h"

#include <png.h>

#include <algorithm>
#include <random>

namespace brackwater::testing {
namespace {

// Low byte first, so 0x1234 is written as 34 12.
void putWord(PictureBytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putPalette(PictureBytes& out, const std::array<std::uint16_t, 16>& palette) {
  for (const std::uint16_t word : palette) putWord(out, word);
}

// Scales each 4-bit field to 0-255 by multiplying by 17, so 15 becomes 255 and 8 becomes 136. Bits
// 12-15 of the word are ignored.
RgbColour wordColour(std::uint16_t word) {
  return {static_cast<std::uint8_t>(((word >> 8) & 15) * 17), static_cast<std::uint8_t>(((word >> 4) & 15) * 17),
          static_cast<std::uint8_t>((word & 15) * 17)};
}

}  // namespace

ShrScreen randomShrScreen(std::uint32_t seed, ShrModes modes) {
  // The same seed always gives the same screen, because every choice below is drawn from this one
  // generator in a fixed order.
  std::mt19937 random(seed);
  auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  ShrScreen screen;
  for (auto& palette : screen.palettes) {
    // The random top nibble shows that a reader ignores those four bits, as wordColour does.
    for (std::uint16_t& word : palette) word = static_cast<std::uint16_t>(below(0x1000) | below(16) << 12);
  }
  for (std::size_t y = 0; y < screen.lines.size(); ++y) {
    auto& line = screen.lines[y];
    for (std::size_t x = 0; x < line.size();) {
      // Runs are 1 to 40 bytes long, cut short at the end of the 160-byte line, so the last run
      // can be shorter.
      const std::size_t length = std::min<std::size_t>(1 + below(40), line.size() - x);
      switch (below(4)) {
        case 0: std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x), length, below(256)); break;
        case 1: {
          const std::array<unsigned, 4> group = {below(256), below(256), below(256), below(256)};
          for (std::size_t i = 0; i < length; ++i) line[x + i] = static_cast<std::uint8_t>(group[i % 4]);
          break;
        }
        case 2:  // zeros, the gaps fill mode fills
          std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x), length, 0);
          break;
        default:
          for (std::size_t i = 0; i < length; ++i) line[x + i] = static_cast<std::uint8_t>(below(256));
          break;
      }
      x += length;
    }
    const bool wide = modes == ShrModes::AllWide || (modes == ShrModes::Mixed && below(2) == 0);
    // Bits 0-3 pick the colour table. Wide lines always get bit 7 and a random bit 5. Narrow lines
    // get bit 5, which shrColour reads as fill mode, about one time in three.
    unsigned control = below(16) | (below(2) << 6) | (below(2) << 4);
    if (wide) control |= 0x80 | (below(2) << 5);
    if (!wide && below(3) == 0) control |= 0x20;
    screen.controls[y] = static_cast<std::uint8_t>(control);
  }
  return screen;
}

// The layout is 200 lines of 160 bytes (32,000), then 200 control bytes, then zeros up to 0x7E00
// (32,256). The 16 tables of 32 bytes each then bring the file to exactly 32,768 bytes.
PictureBytes shrScreenFile(const ShrScreen& screen) {
  PictureBytes out;
  out.reserve(32768);
  for (const auto& line : screen.lines) out.insert(out.end(), line.begin(), line.end());
  out.insert(out.end(), screen.controls.begin(), screen.controls.end());
  out.resize(0x7E00, 0);
  for (const auto& palette : screen.palettes) putPalette(out, palette);
  return out;
}

PictureBytes packBytes(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  PictureBytes out;
  std::size_t at = 0;
  // At each position the loop measures `same`, the run of bytes equal to the current one, and
  // `period`, the stretch that repeats the byte four places back. It then picks one legal form at
  // random.
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    std::size_t same = 1;  // bytes equal to bytes[at] from there
    while (same < left && bytes[at + same] == bytes[at]) ++same;
    std::size_t period = 4;  // bytes that repeat the four from there
    if (left >= 4) {
      while (period < left && bytes[at + period] == bytes[at + period - 4]) ++period;
    } else {
      period = 0;
    }
    // The forms that fit here, each with its longest count.
    struct Choice {
      unsigned form;
      std::size_t most;
    };
    // The forms are: 0, literal bytes; 1, one byte repeated; 2, one 4-byte group repeated; 3, one
    // byte repeated in fours. Each count is capped at 64 because the flag byte keeps only six bits
    // for count - 1. Form 2 needs at least four bytes left, and form 3 needs a run of at least
    // four.
    std::vector<Choice> choices = {{0, std::min<std::size_t>(left, 64)}, {1, std::min<std::size_t>(same, 64)}};
    if (period >= 4) choices.push_back({2, std::min<std::size_t>(period / 4, 64)});
    if (same >= 4) choices.push_back({3, std::min<std::size_t>(same / 4, 64)});
    const Choice choice = choices[random() % choices.size()];
    const std::size_t count = 1 + random() % choice.most;
    // For example, ten bytes of 0x55 allow the choices {0,10}, {1,10}, {2,2} and {3,2}. Form 3
    // with count 2 writes C1 55 and consumes 8 bytes, leaving 2 for the next flag.
    out.push_back(static_cast<std::uint8_t>(choice.form << 6 | (count - 1)));
    switch (choice.form) {
      case 0:
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        break;
      case 1:
        out.push_back(bytes[at]);
        at += count;
        break;
      case 2:
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        // Only the first group is stored, so each count covers four input bytes; the period check
        // guarantees the group really repeats that far.
        at += 4 * count;
        break;
      default:
        out.push_back(bytes[at]);
        at += 4 * count;
        break;
    }
  }
  return out;
}

PictureBytes apfMainData(const ShrScreen& screen, std::uint32_t seed, int tables) {
  PictureBytes out;
  const bool wide = (screen.controls[0] & 0x80) != 0;
  putWord(out, wide ? 0x80 : 0x00);
  putWord(out, wide ? 640 : 320);
  putWord(out, static_cast<unsigned>(tables));
  for (int t = 0; t < tables; ++t) putPalette(out, screen.palettes[static_cast<std::size_t>(t)]);
  putWord(out, 200);
  std::vector<PictureBytes> packed;
  for (std::size_t y = 0; y < screen.lines.size(); ++y) {
    // Each line is packed on its own with seed + y, so no run crosses a line and the lines'
    // packings differ.
    packed.push_back(packBytes(screen.lines[y], seed + static_cast<std::uint32_t>(y)));
    // This is the line directory: one pair of words per line, the packed length and then the
    // control byte. All packed data follows the 200 pairs.
    putWord(out, static_cast<unsigned>(packed.back().size()));
    putWord(out, screen.controls[y]);
  }
  for (const PictureBytes& line : packed) out.insert(out.end(), line.begin(), line.end());
  return out;
}

PictureBytes apfFile(const std::vector<ApfBlock>& blocks) {
  PictureBytes out;
  for (const ApfBlock& block : blocks) {
    // The true length counts the 4-byte length, the name-length byte, the name and the data. NOTE
    // with 37 bytes is 5 + 4 + 37 = 46.
    const auto length = static_cast<std::uint32_t>(5 + block.name.size() + block.data.size());
    const std::uint32_t written = block.length != 0 ? block.length : length;
    // The 32-bit length goes out as low word then high word. A nonzero block.length replaces it,
    // letting a test write a false length.
    putWord(out, written & 0xFFFF);
    putWord(out, written >> 16);
    out.push_back(static_cast<std::uint8_t>(block.name.size()));
    out.insert(out.end(), block.name.begin(), block.name.end());
    out.insert(out.end(), block.data.begin(), block.data.end());
  }
  return out;
}

PictureBytes apfFileOf(const ShrScreen& screen, std::uint32_t seed) {
  // MAIN sits among other blocks, after MAINX, whose name begins with MAIN, so a reader must pick
  // the block whose whole name is MAIN.
  return apfFile({{"NOTE", PictureBytes(37, 0x4E)},
                  {"MAINX", PictureBytes(12, 0xFF)},
                  {"MAIN", apfMainData(screen, seed)},
                  {"PATS", PictureBytes(64, 0x11)}});
}

int shrWidth(const ShrScreen& screen) {
  return std::any_of(screen.controls.begin(), screen.controls.end(), [](std::uint8_t c) { return c & 0x80; })
             ? 640
             : 320;
}

RgbColour shrColour(const ShrScreen& screen, int x, int y, int tables, std::span<const int> decoded) {
  const auto row = static_cast<std::size_t>(y);
  const std::uint8_t control = screen.controls[row];
  const auto& line = screen.lines[row];
  const bool wide = shrWidth(screen) == 640;
  // Which byte of the 160 holds pixel x depends on the whole picture's width: four pixels a byte
  // at 640, two at 320.
  const int byte = wide ? x / 4 : x / 2;
  // A cut-off decode is modelled by giving decoded[y] bytes of each line; pixels in later bytes
  // come back as the empty colour, black.
  if (!decoded.empty() && byte >= decoded[row]) return {};
  int entry = 0;
  if (control & 0x80) {
    const int k = x % 4;
    static constexpr int kFirstEntry[4] = {8, 12, 0, 4};
    // On a 640-mode line pixel k of a byte takes bits 7-6, 5-4, 3-2 or 1-0, and adds them to 8,
    // 12, 0 or 4 respectively. So k = 0 with bits 10 gives entry 10.
    entry = kFirstEntry[k] + ((line[static_cast<std::size_t>(byte)] >> (6 - 2 * k)) & 3);
  } else {
    // The 320-mode pixels of the line, read left to right.
    const int pixel = wide ? x / 2 : x;
    // On a 320-mode line inside a 640-wide picture each pixel fills two columns, hence x / 2. The
    // scan starts at the line's beginning so fill mode can know the last nonzero value.
    int last = 0;
    for (int p = 0; p <= pixel; ++p) {
      const std::uint8_t b = line[static_cast<std::size_t>(p / 2)];
      int value = p % 2 == 0 ? b >> 4 : b & 15;
      // In fill mode a 0 repeats the nearest nonzero pixel to its left. Leading zeros stay 0,
      // since last starts at 0.
      if ((control & 0x20) && value == 0) value = last;
      if (value != 0) last = value;
      entry = value;
    }
  }
  const int table = control & 15;
  // Tables at or above `tables` do not exist in the file, such as an APF file with fewer tables,
  // so their pixels are black.
  if (table >= tables) return {};
  return wordColour(screen.palettes[static_cast<std::size_t>(table)][static_cast<std::size_t>(entry)]);
}

PictureBytes dhrScreenFile(const DhrGroups& groups) {
  PictureBytes out(16384, 0);
  for (int y = 0; y < 192; ++y) {
    // The interleaved row offset: y = 65 gives 1024*1 + 128*0 + 40*1 = 1064. The same offset is
    // used in both 8,192-byte halves.
    const std::size_t offset = static_cast<std::size_t>(1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64));
    for (int dot = 0; dot < 560; ++dot) {
      const std::uint8_t number = groups[static_cast<std::size_t>(y)][static_cast<std::size_t>(dot / 4)];
      // A group's number gives its four dots from bit 3 down to bit 0, left to right. Clear bits
      // leave the zero-filled byte alone.
      if (((number >> (3 - dot % 4)) & 1) == 0) continue;
      const int j = dot / 7;  // the byte in the row's aux, main, aux, main... order
      // Seven dots to a byte, leftmost in bit 0; bit 7 is never set. Even bytes j go to the
      // auxiliary half at 0 and odd ones to the main half at 8192, so each of the 80 bytes a row
      // alternates halves at column j / 2.
      const std::size_t at = (j % 2 == 0 ? 0 : 8192) + offset + static_cast<std::size_t>(j / 2);
      out[at] = static_cast<std::uint8_t>(out[at] | 1 << (dot % 7));
    }
  }
  return out;
}

RgbColour dhrColour(std::uint8_t number) {
  static constexpr std::uint32_t kRgb[16] = {0x000000, 0xDD0033, 0x885500, 0xFF6600, 0x007722, 0x555555,
                                             0x11DD00, 0xFFFF00, 0x000099, 0xDD22DD, 0xAAAAAA, 0xFF9988,
                                             0x2222FF, 0x66AAFF, 0x44FF99, 0xFFFFFF};
  const std::uint32_t rgb = kRgb[number & 15];
  // Only the low four bits of number select the table entry; the 0xRRGGBB value is then split into
  // its three channels.
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
}

RgbColour DecodedPng::at(int x, int y) const {
  // Rows are stored one after another, three bytes a pixel, width pixels a row.
  const std::size_t i =
      3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

DecodedPng decodePng(std::span<const std::uint8_t> file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DecodedPng decoded;
  // A failed header read returns ok false with no pixels.
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return decoded;
  image.format = PNG_FORMAT_RGB;
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for packed rows of width * 3 bytes. On failure the image is freed and
  // ok stays false, although rgb has already been sized.
  if (png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return decoded;
  }
  decoded.ok = true;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  return decoded;
}

}  // namespace brackwater::testing
