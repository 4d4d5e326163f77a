#include "convert/shr_picture.h"

#include <algorithm>
#include <array>
#include <bitset>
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

// A picture's parts before it is drawn: the lines' pixel bytes, how many
// bytes of each line were decoded, the SCBs and the palette.
struct ShrParts {
  int lineBytes = kShrLineBytes;
  int lines = kShrLines;
  std::vector<std::uint8_t> pixels;
  std::vector<int> decoded;  // per line: its first bytes that hold decoded pixels
  std::vector<std::uint8_t> controls;
  std::array<RgbColour, kPaletteEntries> palette{};

  void size(int bytesPerLine, int lineCount) {
    lineBytes = bytesPerLine;
    lines = lineCount;
    pixels.assign(static_cast<std::size_t>(lineBytes) * static_cast<std::size_t>(lines), 0);
    decoded.assign(static_cast<std::size_t>(lines), 0);
    controls.assign(static_cast<std::size_t>(lines), 0);
  }
  // The colour tables `tables` holds, one after another; the rest stay black.
  void takePalettes(std::span<const std::uint8_t> tables) {
    const std::size_t words = std::min(tables.size() / 2, kPaletteEntries);
    for (std::size_t i = 0; i < words; ++i) palette[i] = colourOf(tables[2 * i], tables[2 * i + 1]);
  }
};

// The screen's bytes, `produced` of them decoded (the rest are zero).
void takeScreen(std::span<const std::uint8_t> screen, std::size_t produced, ShrParts& parts) {
  parts.size(kShrLineBytes, kShrLines);
  const std::size_t pixelBytes = std::min<std::size_t>(kShrControlOffset, screen.size());
  std::copy_n(screen.begin(), pixelBytes, parts.pixels.begin());
  for (int y = 0; y < kShrLines; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * kShrLineBytes;
    parts.decoded[static_cast<std::size_t>(y)] =
        static_cast<int>(std::clamp<std::size_t>(produced > start ? produced - start : 0, 0, kShrLineBytes));
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(kShrLines); ++y) {
    if (kShrControlOffset + y < screen.size()) parts.controls[y] = screen[kShrControlOffset + y];
  }
  if (screen.size() > kShrPaletteOffset) parts.takePalettes(screen.subspan(kShrPaletteOffset));
}

PictureDamage takePacked(std::span<const std::uint8_t> file, ShrParts& parts) {
  std::vector<std::uint8_t> screen(kShrScreenBytes, 0);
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
    std::span<std::uint8_t> line(parts.pixels.data() + y * static_cast<std::size_t>(lineBytes),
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

// Draws the parts: each line by its SCB, bytes not decoded black.
void draw(const ShrParts& parts, IndexedPicture& picture) {
  bool wide = false;
  for (const std::uint8_t control : parts.controls) wide = wide || (control & 0x80) != 0;
  const int perByte = wide ? 4 : 2;
  picture.reset(parts.lineBytes * perByte, parts.lines, parts.palette);
  const std::size_t lineBytes = static_cast<std::size_t>(parts.lineBytes);
  bool anyUndecoded = false;
  for (int y = 0; y < parts.lines; ++y) {
    const std::uint8_t control = parts.controls[static_cast<std::size_t>(y)];
    const unsigned base = (control & 0x0Fu) * 16;
    const std::uint8_t* bytes = parts.pixels.data() + static_cast<std::size_t>(y) * lineBytes;
    const std::size_t decoded = static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)]);
    anyUndecoded = anyUndecoded || decoded < lineBytes;
    std::uint8_t* out = picture.row(y);
    if ((control & 0x80) != 0) {
      static constexpr std::array<unsigned, 4> kGroup = {8, 12, 0, 4};
      for (std::size_t i = 0; i < decoded; ++i) {
        for (unsigned k = 0; k < 4; ++k) {
          *out++ = static_cast<std::uint8_t>(base + kGroup[k] + ((bytes[i] >> (6 - 2 * k)) & 3));
        }
      }
      continue;
    }
    const bool fill = (control & 0x20) != 0;
    unsigned last = 0;
    for (std::size_t i = 0; i < decoded; ++i) {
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
  if (!anyUndecoded) return;
  // The pixels not decoded take a black entry; when the palette has none,
  // an entry no decoded pixel uses becomes black.
  const auto palette = picture.palette();
  const auto black = std::find(palette.begin(), palette.end(), RgbColour{});
  std::uint8_t blackIndex = 0;
  if (black != palette.end()) {
    blackIndex = static_cast<std::uint8_t>(black - palette.begin());
  } else {
    std::bitset<kPaletteEntries> used;
    for (int y = 0; y < parts.lines; ++y) {
      const std::size_t drawn = static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)] * perByte);
      for (std::size_t x = 0; x < drawn; ++x) used.set(picture.row(y)[x]);
    }
    std::size_t unused = 0;
    while (unused < kPaletteEntries && used.test(unused)) ++unused;
    // With all 256 entries in use and none black, entry 0 serves.
    if (unused < kPaletteEntries) {
      blackIndex = static_cast<std::uint8_t>(unused);
      picture.setPaletteEntry(unused, RgbColour{});
    }
  }
  for (int y = 0; y < parts.lines; ++y) {
    const std::size_t drawn = static_cast<std::size_t>(parts.decoded[static_cast<std::size_t>(y)] * perByte);
    std::fill(picture.row(y) + drawn, picture.row(y) + lineBytes * static_cast<std::size_t>(perByte), blackIndex);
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
  PictureDamage damage = PictureDamage::None;
  switch (form) {
    case ShrForm::Screen:
      takeScreen(file, std::min(file.size(), kShrScreenBytes), parts);
      if (file.size() < kShrScreenBytes) damage = PictureDamage::ShortScreen;
      break;
    case ShrForm::Packed:
      damage = takePacked(file, parts);
      break;
    case ShrForm::Preferred:
      damage = takePreferred(file, parts);
      break;
  }
  draw(parts, picture);
  return damage;
}

}  // namespace brackwater
