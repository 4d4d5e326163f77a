#include "convert/shr_picture.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "convert/packbytes.h"

namespace brackwater {
namespace {

constexpr std::size_t kPaletteEntries = 256;

unsigned word16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
}

std::uint32_t word32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return word16(bytes, at) | static_cast<std::uint32_t>(word16(bytes, at + 2)) << 16;
}

// One colour word, $0RGB stored low byte first, each channel times 17.
RgbColour colourOf(std::uint8_t low, std::uint8_t high) {
  return {static_cast<std::uint8_t>((high & 0x0F) * 17), static_cast<std::uint8_t>((low >> 4) * 17),
          static_cast<std::uint8_t>((low & 0x0F) * 17)};
}

// A picture's parts before it is drawn: the lines' pixel bytes (the file's
// own, or `owned` when they had to be unpacked), how many bytes of each line
// were decoded, the SCBs and the palette.
struct ShrParts {
  int lineBytes = kShrLineBytes;
  int lines = kShrLines;
  const std::uint8_t* pixels = nullptr;  // lines * lineBytes bytes, of which `decoded` count
  std::vector<std::uint8_t> owned;
  std::vector<int> decoded;  // per line: its first bytes that hold decoded pixels
  std::vector<std::uint8_t> controls;
  std::array<RgbColour, kPaletteEntries> palette{};

  // Sizes the picture with nothing decoded; `pixels` then points at `owned`.
  void size(int bytesPerLine, int lineCount) {
    lineBytes = bytesPerLine;
    lines = lineCount;
    owned.resize(static_cast<std::size_t>(lineBytes) * static_cast<std::size_t>(lines));
    pixels = owned.data();
    decoded.assign(static_cast<std::size_t>(lines), 0);
    controls.assign(static_cast<std::size_t>(lines), 0);
  }
  // The colour tables `tables` holds, one after another; the rest stay black.
  void takePalettes(std::span<const std::uint8_t> tables) {
    const std::size_t words = std::min(tables.size() / 2, kPaletteEntries);
    for (std::size_t i = 0; i < words; ++i) palette[i] = colourOf(tables[2 * i], tables[2 * i + 1]);
  }
};

// The screen's bytes, the first `produced` of them decoded (the SCBs and
// colour tables past them are zero). The lines are read where they lie.
void takeScreen(std::span<const std::uint8_t> screen, std::size_t produced, ShrParts& parts) {
  parts.lineBytes = kShrLineBytes;
  parts.lines = kShrLines;
  parts.decoded.assign(static_cast<std::size_t>(kShrLines), 0);
  parts.controls.assign(static_cast<std::size_t>(kShrLines), 0);
  produced = std::min(produced, screen.size());
  if (produced >= kShrControlOffset) {
    parts.pixels = screen.data();
  } else {
    parts.owned.assign(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(produced));
    parts.owned.resize(kShrControlOffset);
    parts.pixels = parts.owned.data();
  }
  for (int y = 0; y < kShrLines; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * kShrLineBytes;
    parts.decoded[static_cast<std::size_t>(y)] =
        static_cast<int>(std::clamp<std::size_t>(produced > start ? produced - start : 0, 0, kShrLineBytes));
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(kShrLines); ++y) {
    if (kShrControlOffset + y < produced) parts.controls[y] = screen[kShrControlOffset + y];
  }
  if (produced > kShrPaletteOffset) parts.takePalettes(screen.subspan(kShrPaletteOffset, produced - kShrPaletteOffset));
}

PictureDamage takePacked(std::span<const std::uint8_t> file, ShrParts& parts, std::vector<std::uint8_t>& screen) {
  screen.resize(kShrScreenBytes);
  const UnpackResult result = unpackBytes(file, screen);
  takeScreen(screen, result.produced, parts);
  if (result.overran) return PictureDamage::PackedPastEnd;
  return result.cutShort ? PictureDamage::PackedEndsEarly : PictureDamage::None;
}

// The MAIN block's data: colour tables, line directory, packed lines.
PictureDamage takeMainBlock(std::span<const std::uint8_t> main, ShrParts& parts) {
  parts.size(kShrLineBytes, kShrLines);
  if (main.size() < 6) return PictureDamage::MainBlockCut;
  const unsigned masterMode = word16(main, 0);
  const unsigned pixelsPerLine = word16(main, 2);
  const std::size_t tables = word16(main, 4);
  std::size_t at = 6;
  const std::size_t tableBytes = std::min(tables, std::size_t{kShrPalettes}) * kShrPaletteBytes;
  parts.takePalettes(main.subspan(at, std::min(tableBytes, main.size() - at)));
  at += tables * kShrPaletteBytes;
  if (at + 2 > main.size()) return PictureDamage::MainBlockCut;
  const int lines = static_cast<int>(word16(main, at));
  at += 2;
  int lineBytes = kShrLineBytes;
  if (pixelsPerLine != 320 && pixelsPerLine != 640) {
    lineBytes = static_cast<int>((masterMode & 0x80) != 0 ? (pixelsPerLine + 3) / 4 : (pixelsPerLine + 1) / 2);
  }
  if (lines == 0 || lines > kApfMaxLines || lineBytes == 0 || lineBytes > kApfMaxLineBytes) {
    return PictureDamage::TooLarge;
  }
  const std::size_t directory = at;
  // A directory cut short leaves no way to find the packed lines.
  if ((main.size() - directory) / 4 < static_cast<std::size_t>(lines)) return PictureDamage::MainBlockCut;
  parts.size(lineBytes, lines);
  for (std::size_t y = 0; y < parts.controls.size(); ++y) parts.controls[y] = main[directory + 4 * y + 2];
  at = directory + 4 * static_cast<std::size_t>(lines);
  for (std::size_t y = 0; y < parts.controls.size(); ++y) {
    const std::size_t packed = word16(main, directory + 4 * y);
    const std::size_t available = std::min(packed, main.size() - at);
    std::span<std::uint8_t> line(parts.owned.data() + y * static_cast<std::size_t>(lineBytes),
                                 static_cast<std::size_t>(lineBytes));
    const UnpackResult result = unpackBytes(main.subspan(at, available), line);
    parts.decoded[y] = static_cast<int>(result.produced);
    at += available;
    if (available < packed) return PictureDamage::LinesPastBlock;
    if (result.overran) return PictureDamage::LinePastEnd;
    if (result.cutShort) return PictureDamage::LineEndsEarly;
  }
  return PictureDamage::None;
}

// Walks the blocks to the first named MAIN and takes it.
PictureDamage takePreferred(std::span<const std::uint8_t> file, ShrParts& parts) {
  parts.size(kShrLineBytes, kShrLines);
  std::size_t at = 0;
  while (file.size() - at >= 5) {
    const std::uint32_t length = word32(file, at);
    const std::size_t nameLength = file[at + 4];
    if (length < 5 + nameLength) return PictureDamage::BlockTooShort;
    const std::size_t rest = file.size() - at;
    const bool pastFile = length > rest;
    const std::size_t kept = pastFile ? rest : length;
    const std::string_view name(reinterpret_cast<const char*>(file.data() + at + 5),
                                std::min(nameLength, kept - 5));
    if (name == "MAIN" && nameLength == 4) {
      const PictureDamage damage = takeMainBlock(file.subspan(at + 9, kept - 9), parts);
      return pastFile ? PictureDamage::BlockPastFile : damage;
    }
    if (pastFile) return PictureDamage::BlockPastFile;
    at += length;
  }
  return PictureDamage::NoMainBlock;
}

// Byte tables for drawing whole pixel bytes at once. In a 640-mode byte the
// pixels take table entries 8-11, 12-15, 0-3 and 4-7 by their place.
struct PixelTables {
  // One index a pixel, in memory order, the table's base still to be added.
  std::array<std::uint32_t, 256> wide{};           // 640 mode: 4 pixels
  std::array<std::uint16_t, 256> narrow{};         // 320 mode: 2 pixels
  std::array<std::uint32_t, 256> narrowDoubled{};  // 320 mode in a 640-wide picture: each pixel twice
  // Two indices a byte (a picture of one table, 4 bits a pixel).
  std::array<std::uint16_t, 256> widePacked{};
  std::array<std::uint16_t, 256> narrowDoubledPacked{};

  PixelTables() {
    auto bytesOf = [](std::initializer_list<unsigned> values) {
      std::uint32_t word = 0;
      std::array<std::uint8_t, 4> memory{};
      std::size_t i = 0;
      for (unsigned value : values) memory[i++] = static_cast<std::uint8_t>(value);
      std::memcpy(&word, memory.data(), sizeof word);
      return word;
    };
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned p0 = 8 + (b >> 6 & 3), p1 = 12 + (b >> 4 & 3), p2 = b >> 2 & 3, p3 = 4 + (b & 3);
      const unsigned hi = b >> 4, lo = b & 15;
      wide[b] = bytesOf({p0, p1, p2, p3});
      narrow[b] = static_cast<std::uint16_t>(bytesOf({hi, lo}));
      narrowDoubled[b] = bytesOf({hi, hi, lo, lo});
      widePacked[b] = static_cast<std::uint16_t>(bytesOf({p0 << 4 | p1, p2 << 4 | p3}));
      narrowDoubledPacked[b] = static_cast<std::uint16_t>(bytesOf({hi << 4 | hi, lo << 4 | lo}));
    }
  }
};

const PixelTables& pixelTables() {
  static const PixelTables tables;
  return tables;
}

template <typename Word>
std::uint8_t* putWord(std::uint8_t* out, Word word) {
  std::memcpy(out, &word, sizeof word);
  return out + sizeof word;
}

// A line's palette indices one by one, as fill mode needs them.
void lineIndices(const std::uint8_t* bytes, std::size_t count, std::uint8_t control, unsigned base, bool wide,
                 std::uint8_t* out) {
  if ((control & 0x80) != 0) {
    static constexpr std::array<unsigned, 4> kGroup = {8, 12, 0, 4};
    for (std::size_t i = 0; i < count; ++i) {
      for (unsigned k = 0; k < 4; ++k) {
        *out++ = static_cast<std::uint8_t>(base + kGroup[k] + ((bytes[i] >> (6 - 2 * k)) & 3));
      }
    }
    return;
  }
  const bool fill = (control & 0x20) != 0;
  unsigned last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    for (unsigned shift : {4u, 0u}) {
      unsigned value = (bytes[i] >> shift) & 0x0F;
      if (fill) {
        if (value == 0) value = last;
        last = value;
      }
      const auto index = static_cast<std::uint8_t>(base + value);
      *out++ = index;
      if (wide) *out++ = index;
    }
  }
}

// Draws the parts: each line by its SCB, bytes not decoded black. The
// palette holds only the colour tables some line uses, in table order, so
// a picture of one table (as most are) is 4 bits a pixel and its 320-mode
// lines are their own pixel bytes.
void draw(const ShrParts& parts, IndexedPicture& picture) {
  const std::size_t lineBytes = static_cast<std::size_t>(parts.lineBytes);
  bool wide = false;
  bool anyUndecoded = false;
  unsigned usedTables = 0;
  for (int y = 0; y < parts.lines; ++y) {
    const std::uint8_t control = parts.controls[static_cast<std::size_t>(y)];
    wide = wide || (control & 0x80) != 0;
    usedTables |= 1u << (control & 0x0F);
    anyUndecoded = anyUndecoded || static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)]) < lineBytes;
  }
  std::array<RgbColour, kPaletteEntries> palette{};
  std::array<unsigned, kShrPalettes> baseOf{};  // a table's first entry in `palette`
  std::size_t entries = 0;
  for (int table = 0; table < kShrPalettes; ++table) {
    if ((usedTables >> table & 1) == 0) continue;
    baseOf[static_cast<std::size_t>(table)] = static_cast<unsigned>(entries);
    std::copy_n(parts.palette.begin() + 16 * table, 16, palette.begin() + static_cast<std::ptrdiff_t>(entries));
    entries += 16;
  }
  // Pixels not decoded take a black entry: one of the tables', else one
  // added after them; with all 256 taken, one no decoded pixel uses.
  int blackIndex = -1;
  if (anyUndecoded) {
    const auto black = std::find(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(entries), RgbColour{});
    if (black != palette.begin() + static_cast<std::ptrdiff_t>(entries)) {
      blackIndex = static_cast<int>(black - palette.begin());
    } else if (entries < kPaletteEntries) {
      blackIndex = static_cast<int>(entries++);
    }
  }
  const int perByte = wide ? 4 : 2;
  picture.reset(parts.lineBytes * perByte, parts.lines, std::span<const RgbColour>(palette.data(), entries));
  const bool packed = picture.bitDepth() == 4;  // one table, no added black: two pixels a byte
  const PixelTables& tables = pixelTables();
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < parts.lines; ++y) {
    const std::uint8_t control = parts.controls[static_cast<std::size_t>(y)];
    const unsigned base = baseOf[control & 0x0Fu];
    const std::uint8_t* bytes = parts.pixels + static_cast<std::size_t>(y) * lineBytes;
    const std::size_t decoded = static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)]);
    std::uint8_t* out = picture.row(y);
    const bool lineWide = (control & 0x80) != 0;
    const bool fill = !lineWide && (control & 0x20) != 0;
    if (fill) {
      indices.resize(decoded * static_cast<std::size_t>(perByte));
      lineIndices(bytes, decoded, control, base, wide, indices.data());
      if (!packed) {
        out = std::copy(indices.begin(), indices.end(), out);
      } else {
        for (std::size_t i = 0; i + 1 < indices.size(); i += 2) {
          *out++ = static_cast<std::uint8_t>(indices[i] << 4 | indices[i + 1]);
        }
      }
    } else if (packed) {
      if (lineWide) {
        for (std::size_t i = 0; i < decoded; ++i) out = putWord(out, tables.widePacked[bytes[i]]);
      } else if (wide) {
        for (std::size_t i = 0; i < decoded; ++i) out = putWord(out, tables.narrowDoubledPacked[bytes[i]]);
      } else {
        out = std::copy_n(bytes, decoded, out);
      }
    } else {
      const std::uint32_t spread = base * 0x01010101u;
      if (lineWide) {
        for (std::size_t i = 0; i < decoded; ++i) out = putWord(out, tables.wide[bytes[i]] | spread);
      } else if (wide) {
        for (std::size_t i = 0; i < decoded; ++i) out = putWord(out, tables.narrowDoubled[bytes[i]] | spread);
      } else {
        const auto spread16 = static_cast<std::uint16_t>(spread);
        for (std::size_t i = 0; i < decoded; ++i) {
          out = putWord(out, static_cast<std::uint16_t>(tables.narrow[bytes[i]] | spread16));
        }
      }
    }
    if (decoded < lineBytes && blackIndex >= 0) {
      const auto black = static_cast<std::uint8_t>(packed ? blackIndex * 0x11 : blackIndex);
      std::fill(out, picture.row(y) + picture.rowBytes(), black);
    }
  }
  if (!anyUndecoded || blackIndex >= 0) return;
  // All 256 entries taken (8 bits a pixel), none of them black.
  std::bitset<kPaletteEntries> used;
  for (int y = 0; y < parts.lines; ++y) {
    const std::size_t drawn = static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)] * perByte);
    for (std::size_t x = 0; x < drawn; ++x) used.set(picture.row(y)[x]);
  }
  std::size_t unused = 0;
  while (unused < kPaletteEntries && used.test(unused)) ++unused;
  // With every entry in use and none black, entry 0 serves.
  if (unused < kPaletteEntries) picture.setPaletteEntry(unused, RgbColour{});
  const auto black = static_cast<std::uint8_t>(unused < kPaletteEntries ? unused : 0);
  for (int y = 0; y < parts.lines; ++y) {
    const std::size_t drawn = static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)] * perByte);
    std::fill(picture.row(y) + drawn, picture.row(y) + picture.rowBytes(), black);
  }
}

}  // namespace

std::string_view describePictureDamage(PictureDamage damage) {
  switch (damage) {
    case PictureDamage::None: return "complete";
    case PictureDamage::ShortScreen: return "the screen is shorter than 32,768 bytes";
    case PictureDamage::PackedPastEnd: return "its packed data runs on past the end of the screen";
    case PictureDamage::PackedEndsEarly: return "its packed data ends before the screen is full";
    case PictureDamage::BlockPastFile: return "a block's length runs past the end of the file";
    case PictureDamage::BlockTooShort: return "a block's length is too short for its own name";
    case PictureDamage::NoMainBlock: return "it has no MAIN block";
    case PictureDamage::MainBlockCut: return "its MAIN block ends inside its colour tables or line directory";
    case PictureDamage::LinesPastBlock: return "its packed lines run past the end of the MAIN block";
    case PictureDamage::LinePastEnd: return "a packed line runs on past the end of its line";
    case PictureDamage::LineEndsEarly: return "a packed line ends before its line is full";
    case PictureDamage::TooLarge: return "its MAIN block gives no lines, or more lines or longer ones than are drawn";
  }
  return "complete";
}

PictureDamage renderSuperHiresPicture(std::span<const std::uint8_t> file, ShrForm form, IndexedPicture& picture) {
  ShrParts parts;
  std::vector<std::uint8_t> unpacked;
  PictureDamage damage = PictureDamage::None;
  switch (form) {
    case ShrForm::Screen:
      takeScreen(file, std::min(file.size(), kShrScreenBytes), parts);
      if (file.size() < kShrScreenBytes) damage = PictureDamage::ShortScreen;
      break;
    case ShrForm::Packed:
      damage = takePacked(file, parts, unpacked);
      break;
    case ShrForm::Preferred:
      damage = takePreferred(file, parts);
      break;
  }
  draw(parts, picture);
  return damage;
}

}  // namespace brackwater
