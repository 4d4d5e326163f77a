#pragma once

// The disks the measurements read, laid out by the project's disk builder:
//  - a full catalog: 105 files of six types, every entry of the 15 catalog
//    sectors of a freshly initialised disk in use;
//  - one big file: 491 data sectors behind five track/sector lists, 496
//    sectors in all, every sector DOS leaves free for files;
//  - long text files: three of them, 200, 150 and 100 sectors of Apple II
//    text with carriage-return line ends;
//  - ProDOS volumes of files in subdirectories: 100 on a 140 KB disk, 500
//    on a 32 MiB hard disk of 65,535 blocks;
//  - NuFX archives in LZW/2: one of 50 files of the sizes and kinds an
//    Apple II user kept (text, Applesoft, machine code, pictures), and one
//    (.sdk) holding the full catalog disk as a disk-image record.
// bench/make_bench_disks.cpp writes them out for the whole-process runs; the
// micro-benchmarks build them in memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/disk_builder.h"
#include "tests/nufx_builder.h"
#include "tests/prodos_builder.h"

namespace brackwater::bench {

using testing::DiskBuilder;

inline constexpr int kFullCatalogFiles = 105;
inline constexpr int kBigFileDataSectors = 491;  // and five lists: 496 sectors
inline constexpr int kLongTextSectors[] = {200, 150, 100};

// Lines of Apple II text, each ending in a carriage return, until `length`
// bytes; the characters vary with `seed` so no two files are alike.
inline std::vector<std::uint8_t> proseBytes(std::size_t length, int seed) {
  static const char* const kWords[] = {"THE",   "DISK", "DRIVE", "SECTOR", "TRACK", "CATALOG", "APPLE",
                                       "PRINT", "LOAD", "SAVE",  "VOLUME", "FILE",  "LIST",    "RUN"};
  constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
  std::string text;
  text.reserve(length + 64);
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  std::size_t lineLength = 0;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % kWordCount];
    lineLength += 6;
    if (lineLength > 48 + (state >> 8) % 24) {
      text += '\n';
      lineLength = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(length);
  return DiskBuilder::textContents(text);
}

// Bytes that are never zero, for program and data files.
inline std::vector<std::uint8_t> codeBytes(std::size_t length, int seed) {
  std::vector<std::uint8_t> bytes(length);
  unsigned state = static_cast<unsigned>(seed) + 7;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(1 + (state >> 16) % 255);
  }
  return bytes;
}

// The type of the full catalog's file `index`, in a fixed cycle, and how many
// data sectors it has: 1 to 6, 3.5 on average, 363 in all.
inline std::uint8_t fullCatalogType(int index) {
  static constexpr std::uint8_t kTypes[] = {
      testing::kTypeText, testing::kTypeApplesoft, testing::kTypeBinary, testing::kTypeInteger,
      testing::kTypeText, testing::kTypeBinary,    testing::kTypeS,      testing::kTypeRelocatable};
  return kTypes[index % 8];
}
inline int fullCatalogDataSectors(int index) { return 1 + (index * 7) % 6; }

// A name for every file, unique also as a host file name.
inline std::string fullCatalogName(int index) {
  static const char* const kStems[] = {"CHAPTER", "HELLO",  "SHAPES", "GAME",
                                       "NOTES",   "LOADER", "TABLE",  "RELOC"};
  std::string name = kStems[index % 8];
  name += ' ';
  name += std::to_string(index);
  if (index % 5 == 0) name += ".OBJ";
  return name;
}

inline DiskBuilder fullCatalogDisk() {
  DiskBuilder disk;
  for (int i = 0; i < kFullCatalogFiles; ++i) {
    const std::size_t room = static_cast<std::size_t>(fullCatalogDataSectors(i)) * kSectorSize;
    std::vector<std::uint8_t> contents;
    switch (fullCatalogType(i)) {
      case testing::kTypeText:
        contents = proseBytes(room - 17, i);
        break;
      case testing::kTypeApplesoft:
      case testing::kTypeInteger:
        contents = DiskBuilder::basicContents(codeBytes(room - 12, i));
        break;
      case testing::kTypeBinary:
        contents = DiskBuilder::binaryContents(static_cast<std::uint16_t>(0x0800 + 0x100 * (i % 32)),
                                               codeBytes(room - 8, i));
        break;
      default:
        contents = codeBytes(room, i);
        break;
    }
    disk.addFile(fullCatalogName(i), fullCatalogType(i), contents, /*locked=*/i % 9 == 0);
  }
  return disk;
}

inline DiskBuilder bigFileDisk() {
  DiskBuilder disk;
  disk.addFile("BIG DATA", testing::kTypeS,
               codeBytes(static_cast<std::size_t>(kBigFileDataSectors) * kSectorSize, 1));
  return disk;
}

inline DiskBuilder longTextDisk() {
  DiskBuilder disk;
  int seed = 0;
  for (int sectors : kLongTextSectors) {
    ++seed;
    const std::size_t length = static_cast<std::size_t>(sectors) * kSectorSize - 100;
    disk.addFile("MANUSCRIPT " + std::to_string(seed), testing::kTypeText, proseBytes(length, seed));
  }
  return disk;
}

// A HIRES screen that looks like a drawing more than like noise: filled
// shapes in the four colours over a black ground, a dithered band, and
// white lines, different for every seed.
inline std::vector<std::uint8_t> hiresScreen(int seed) {
  std::vector<std::uint8_t> screen(8192, 0);
  auto rowOffset = [](int y) { return static_cast<std::size_t>(1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64)); };
  for (int y = 0; y < 192; ++y) {
    for (int column = 0; column < 40; ++column) {
      std::uint8_t byte = 0;
      int cx = column - 20 + (seed * 3) % 7, cy = y - 96 + (seed * 11) % 31;
      if (cx * cx * 16 + cy * cy < 2500 + seed * 300) byte = (seed + column) % 2 ? 0x2A : 0x55;  // a disc
      if (y > 120 + seed % 20 && y < 150) byte = static_cast<std::uint8_t>(0x80 | ((y + column) % 2 ? 0x33 : 0x4C));
      if ((y + seed) % 37 == 0) byte = 0x7F;  // a white line
      if (column > 30 - seed % 5 && y < 40) byte = static_cast<std::uint8_t>(0xD5 + (y % 4));
      screen[rowOffset(y) + static_cast<std::size_t>(column)] = byte;
    }
  }
  return screen;
}

// Fifteen HIRES pictures as BSAVE often saved them, 8,184 bytes at $2000:
// 33 sectors each with its list, 495 of the disk's 496 free sectors.
inline constexpr int kPictureDiskPictures = 15;
inline DiskBuilder pictureDisk() {
  DiskBuilder disk;
  for (int i = 0; i < kPictureDiskPictures; ++i) {
    std::vector<std::uint8_t> screen = hiresScreen(i);
    screen.resize(8184);
    disk.addFile("PICTURE " + std::to_string(i + 1), testing::kTypeBinary,
                 DiskBuilder::binaryContents(0x2000, screen));
  }
  return disk;
}

// A disk no DOS would write, of the shape a damaged or hostile image takes:
// 287 catalog sectors of 7 live entries each (2,009 entries), and every
// entry names the same chain of 224 track/sector lists, whose offsets are
// right and whose first pair names the next list of the chain. Tracks 0 to
// 2 stay DOS's. Each of the 224 lists is claimed by all 2,009 files.
inline constexpr int kSharedChainCatalogSectors = 287;
inline constexpr int kSharedChainEntries = kSharedChainCatalogSectors * testing::kEntriesPerCatalogSector;
inline constexpr int kSharedChainLists = 224;

inline DiskBuilder sharedChainDisk() {
  DiskBuilder disk;
  // The catalog goes where INIT put it, track 17 from sector 15 down to 1,
  // then on through tracks 3 upward; the lists take every sector left.
  std::vector<SectorRef> catalog;
  std::vector<SectorRef> lists;
  for (int sector = 15; sector >= 1; --sector) catalog.push_back({17, static_cast<std::uint8_t>(sector)});
  for (int track = 3; track < testing::kTracksPerDisk; ++track) {
    if (track == 17) continue;
    for (int sector = 0; sector < testing::kSectorsPerTrack; ++sector) {
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      if (static_cast<int>(catalog.size()) < kSharedChainCatalogSectors) {
        catalog.push_back(ref);
      } else {
        lists.push_back(ref);
      }
    }
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    bool last = i + 1 == lists.size();
    disk.writeTrackSectorList(lists[i], last ? SectorRef{} : lists[i + 1],
                              static_cast<std::uint16_t>(testing::kPairsPerList * i),
                              last ? std::vector<SectorRef>{} : std::vector<SectorRef>{lists[i + 1]});
  }
  int entry = 0;
  for (std::size_t c = 0; c < catalog.size(); ++c) {
    std::vector<std::optional<testing::EntryFields>> entries;
    for (int i = 0; i < testing::kEntriesPerCatalogSector; ++i) {
      entries.push_back(testing::EntryFields{.firstList = lists.front(),
                                             .type = testing::kTypeText,
                                             .name = "SHARED " + std::to_string(++entry),
                                             .sectorCount = static_cast<std::uint16_t>(2 * lists.size() - 1)});
    }
    disk.writeCatalogSector(catalog[c], c + 1 < catalog.size() ? catalog[c + 1] : SectorRef{}, entries);
  }
  disk.setVtoc({});  // the free-sector map now shows every sector written as used
  return disk;
}

// A ProDOS volume of `files` files in `folders` directories of the root,
// each holding half its files itself and half in a directory of its own:
// text, binary, Applesoft and system files in turn, every fourth one a
// sapling of `saplingBlocks` data blocks, the rest seedlings.
inline constexpr int kProdosFloppyFiles = 100;
inline constexpr int kHardDiskFiles = 500;
inline testing::prodos::VolumeLayout prodosFoldersLayout(const std::string& name, std::uint32_t totalBlocks,
                                                         int files, int folders, std::size_t saplingBlocks) {
  namespace pd = testing::prodos;
  static constexpr std::uint8_t kTypes[] = {0x04, 0x06, 0xFC, 0xFF};
  std::vector<pd::FileLayout> root;
  const int perFolder = files / folders;
  int index = 0;
  for (int folder = 0; folder < folders; ++folder) {
    std::vector<pd::FileLayout> own;
    std::vector<pd::FileLayout> inner;
    for (int i = 0; i < perFolder; ++i, ++index) {
      const std::size_t length = index % 4 == 3 ? saplingBlocks * 512 - 40 : 100 + static_cast<std::size_t>(index * 37) % 400;
      pd::FileLayout file = pd::file("FILE." + std::to_string(index), codeBytes(length, index), kTypes[index % 4],
                                     static_cast<std::uint16_t>(index % 4 == 1 ? 0x2000 : 0));
      file.modified = pd::Stamp{1990 + index % 30, 1 + index % 12, 1 + index % 28, index % 24, index % 60};
      (i % 2 == 0 ? own : inner).push_back(std::move(file));
    }
    own.push_back(pd::directory("MORE", std::move(inner)));
    root.push_back(pd::directory("FOLDER." + std::to_string(folder), std::move(own)));
  }
  return pd::volume(name, totalBlocks, std::move(root));
}

inline std::vector<std::uint8_t> prodosFloppy() {
  return testing::prodos::buildVolume(prodosFoldersLayout("FLOPPY", 280, kProdosFloppyFiles, 4, 2)).image;
}

inline std::vector<std::uint8_t> prodosHardDisk() {
  return testing::prodos::buildVolume(prodosFoldersLayout("HARD.DISK", 65535, kHardDiskFiles, 10, 8)).image;
}

// ---- Super hi-res pictures

// PackBytes as the IIgs packs: a run of three or more equal bytes as one
// repeated byte, anything else as groups of up to 64 different bytes.
inline std::vector<std::uint8_t> packBytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> packed;
  std::size_t at = 0;
  std::size_t literalStart = 0;
  auto flushLiterals = [&](std::size_t end) {
    while (literalStart < end) {
      std::size_t count = std::min<std::size_t>(64, end - literalStart);
      packed.push_back(static_cast<std::uint8_t>(count - 1));
      packed.insert(packed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(literalStart),
                    bytes.begin() + static_cast<std::ptrdiff_t>(literalStart + count));
      literalStart += count;
    }
  };
  while (at < bytes.size()) {
    std::size_t run = 1;
    while (at + run < bytes.size() && run < 64 && bytes[at + run] == bytes[at]) ++run;
    if (run >= 3) {
      flushLiterals(at);
      packed.push_back(static_cast<std::uint8_t>(0x40 | (run - 1)));
      packed.push_back(bytes[at]);
      at += run;
      literalStart = at;
    } else {
      at += run;
    }
  }
  flushLiterals(bytes.size());
  return packed;
}

// A 32 KB super hi-res screen that looks like a painting: a sky of bands
// with brush strokes of 4 to 16 pixels, discs, a dithered ground; every eighth picture has a
// band of 640-mode lines and every third a few fill-mode lines; sixteen
// palettes of ramps.
inline std::vector<std::uint8_t> superHiresScreen(int seed) {
  std::vector<std::uint8_t> screen(32768, 0);
  for (int y = 0; y < 200; ++y) {
    bool wide = seed % 8 == 0 && y >= 150 && y < 170;
    bool fill = seed % 3 == 0 && y >= 20 && y < 30;
    // Paint programs keep one colour table for the whole screen; three
    // pictures give every band of 13 lines its own.
    const bool bands = seed == 2 || seed == 5 || seed == 9;
    std::uint8_t scb = bands ? static_cast<std::uint8_t>((y / 13 + seed) % 16) : 0;
    if (wide) scb |= 0x80;
    if (fill) scb |= 0x20;
    screen[0x7D00 + static_cast<std::size_t>(y)] = scb;
    for (int x = 0; x < 160; ++x) {
      int cx = x - 80 + (seed * 7) % 30, cy = y - 100 + (seed * 13) % 40;
      std::uint8_t left = static_cast<std::uint8_t>((y / 12) % 16);
      std::uint8_t right = left;
      if (y >= 40 && y < 140) {  // brush strokes: runs of 4 to 16 pixels in nearby shades
        const unsigned line = static_cast<unsigned>(y * 104729 + seed * 31) * 2654435761u;
        const int length = 2 + static_cast<int>((line >> 24) % 7);
        const int stroke = (x + static_cast<int>((line >> 16) % 8)) / length;
        const unsigned grain = static_cast<unsigned>(stroke * 7919 + y * 131 + seed) * 2654435761u;
        left = right = static_cast<std::uint8_t>((left + (grain >> 28) % 3) % 16);
      }
      if (cx * cx + cy * cy * 2 < 900 + seed * 200) left = right = static_cast<std::uint8_t>(9 + (x / 9) % 6);
      if (y > 140) {
        left = static_cast<std::uint8_t>(2 + (x + y) % 3);
        right = static_cast<std::uint8_t>(2 + (x + y + 1) % 3);
      }
      if (fill && x % 20 != 0) left = right = 0;
      screen[static_cast<std::size_t>(y) * 160 + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(left << 4 | right);
    }
  }
  for (int palette = 0; palette < 16; ++palette) {
    for (int colour = 0; colour < 16; ++colour) {
      int red = (colour + palette) % 16, green = (colour * 3 + seed) % 16, blue = (15 - colour + palette * 2) % 16;
      std::size_t at = 0x7E00 + static_cast<std::size_t>(32 * palette + 2 * colour);
      screen[at] = static_cast<std::uint8_t>(green << 4 | blue);
      screen[at + 1] = static_cast<std::uint8_t>(red);
    }
  }
  return screen;
}

// The screen as an Apple Preferred Format file: a MAIN block of its 16
// palettes, 200 lines each packed on its own, and a NOTE block after it.
inline std::vector<std::uint8_t> preferredFormatPicture(const std::vector<std::uint8_t>& screen) {
  std::vector<std::uint8_t> main;
  auto word = [](std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
  };
  word(main, 0);
  word(main, 320);
  word(main, 16);
  main.insert(main.end(), screen.begin() + 0x7E00, screen.begin() + 0x8000);
  word(main, 200);
  std::vector<std::uint8_t> lines;
  for (std::size_t y = 0; y < 200; ++y) {
    std::vector<std::uint8_t> line(screen.begin() + static_cast<std::ptrdiff_t>(y * 160),
                                   screen.begin() + static_cast<std::ptrdiff_t>(y * 160 + 160));
    std::vector<std::uint8_t> packed = packBytes(line);
    word(main, static_cast<unsigned>(packed.size()));
    word(main, screen[0x7D00 + y]);
    lines.insert(lines.end(), packed.begin(), packed.end());
  }
  main.insert(main.end(), lines.begin(), lines.end());
  std::vector<std::uint8_t> file;
  auto block = [&](const std::string& name, const std::vector<std::uint8_t>& data) {
    std::size_t length = 4 + 1 + name.size() + data.size();
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(length >> shift & 0xFF));
    file.push_back(static_cast<std::uint8_t>(name.size()));
    file.insert(file.end(), name.begin(), name.end());
    file.insert(file.end(), data.begin(), data.end());
  };
  block("MAIN", main);
  block("NOTE", std::vector<std::uint8_t>{'b', 'e', 'n', 'c', 'h'});
  return file;
}

// Ten super hi-res pictures on an 800 KB ProDOS volume: four screens ($C1),
// three packed screens ($C0/$0001) and three Apple Preferred Format
// pictures ($C0/$0002); one of each form uses all sixteen colour tables.
inline constexpr int kSuperHiresPictures = 10;
inline std::vector<std::uint8_t> superHiresDisk() {
  namespace pd = testing::prodos;
  std::vector<pd::FileLayout> files;
  for (int i = 0; i < kSuperHiresPictures; ++i) {
    std::vector<std::uint8_t> screen = superHiresScreen(i);
    std::string name = "PIC" + std::to_string(i + 1);
    if (i < 4) {
      files.push_back(pd::file(name, screen, 0xC1, 0x0000));
    } else if (i < 7) {
      files.push_back(pd::file(name, packBytes(screen), 0xC0, 0x0001));
    } else {
      files.push_back(pd::file(name, preferredFormatPicture(screen), 0xC0, 0x0002));
    }
  }
  return pd::buildVolume(pd::volume("PICTURES", 1600, files)).image;
}

// ---- NuFX archives

// Applesoft in memory, as a ProDOS $FC file holds it: lines of a link to the
// next line (the program loads at $0801), a line number, tokens and text,
// and a zero; two zero bytes end it. About `length` bytes.
inline std::vector<std::uint8_t> applesoftProgram(std::size_t length, int seed) {
  static const std::vector<std::uint8_t> kStatements[] = {
      {0xBA, '"', 'P', 'R', 'E', 'S', 'S', ' ', 'A', ' ', 'K', 'E', 'Y', '"'},       // PRINT "PRESS A KEY"
      {0x81, 'I', 0xD0, '1', ' ', 0xC1, ' ', 'N'},                                   // FOR I = 1 TO N
      {0x82, ' ', 'I'},                                                              // NEXT I
      {0xAD, ' ', 'X', 0xCF, '0', ' ', 0xC4, ' ', '1', '0', '0', '0'},                // IF X > 0 THEN 1000
      {0xB0, ' ', '2', '0', '0', '0'},                                               // GOSUB 2000
      {0xB1},                                                                        // RETURN
      {0x97},                                                                        // HOME
      {'A', '(', 'I', ')', 0xD0, 'A', '(', 'I', ')', 0xC8, 'B', 0xCA, '2'},          // A(I)=A(I)+B*2
      {0xB2, ' ', 'S', 'C', 'O', 'R', 'E', ' ', 'T', 'A', 'B', 'L', 'E'},            // REM SCORE TABLE
      {0x84, ' ', 'A', '$'},                                                         // INPUT A$
      {0xB9, ' ', '3', '2', '7', '6', '8', ',', '0'},                                // POKE 32768,0
      {0xAB, ' ', '1', '0'}};                                                        // GOTO 10
  constexpr std::size_t kCount = sizeof kStatements / sizeof kStatements[0];
  std::vector<std::uint8_t> program;
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 3;
  unsigned lineNumber = 10;
  while (program.size() + 8 < length) {
    std::vector<std::uint8_t> body;
    state = state * 1103515245u + 12345u;
    const unsigned statements = 1 + (state >> 16) % 4;
    for (unsigned i = 0; i < statements; ++i) {
      state = state * 1103515245u + 12345u;
      if (i > 0) body.push_back(':');
      const std::vector<std::uint8_t>& statement = kStatements[(state >> 16) % kCount];
      body.insert(body.end(), statement.begin(), statement.end());
    }
    const std::size_t next = 0x0801 + program.size() + 4 + body.size() + 1;
    program.push_back(static_cast<std::uint8_t>(next & 0xFF));
    program.push_back(static_cast<std::uint8_t>(next >> 8));
    program.push_back(static_cast<std::uint8_t>(lineNumber & 0xFF));
    program.push_back(static_cast<std::uint8_t>(lineNumber >> 8));
    program.insert(program.end(), body.begin(), body.end());
    program.push_back(0);
    lineNumber += 10;
  }
  program.push_back(0);
  program.push_back(0);
  return program;
}

// Something like 6502 machine code: common instructions with operands in
// a few pages of zero page, the program's own pages and the I/O space.
inline std::vector<std::uint8_t> machineCode(std::size_t length, int seed) {
  static constexpr std::uint8_t kOpcodes[] = {0xA9, 0x8D, 0x20, 0xAD, 0xD0, 0x60, 0xE8, 0xC9, 0xF0, 0x4C,
                                              0x85, 0xA5, 0xB1, 0x91, 0xC8, 0x18, 0x69, 0x38, 0xE9, 0xA2};
  constexpr std::size_t kCount = sizeof kOpcodes / sizeof kOpcodes[0];
  std::vector<std::uint8_t> code;
  code.reserve(length + 3);
  unsigned state = static_cast<unsigned>(seed) * 40503u + 11;
  const std::uint8_t page = static_cast<std::uint8_t>(0x08 + seed % 0x20);
  while (code.size() < length) {
    state = state * 1103515245u + 12345u;
    const std::uint8_t opcode = kOpcodes[(state >> 16) % kCount];
    code.push_back(opcode);
    const unsigned operand = state >> 24;
    switch (opcode) {
      case 0x8D: case 0x20: case 0xAD: case 0x4C:  // absolute
        code.push_back(static_cast<std::uint8_t>(operand & 0xF0));
        code.push_back(operand % 3 == 0 ? 0xC0 : static_cast<std::uint8_t>(page + operand % 4));
        break;
      case 0x60: case 0xE8: case 0xC8: case 0x18: case 0x38:  // implied
        break;
      case 0xD0: case 0xF0:  // a short branch
        code.push_back(static_cast<std::uint8_t>(0xF0 + operand % 16));
        break;
      default:  // immediate and zero page
        code.push_back(static_cast<std::uint8_t>(operand % 48));
        break;
    }
  }
  code.resize(length);
  return code;
}

// Text as ProDOS keeps it: plain ASCII lines ending in a carriage return.
inline std::vector<std::uint8_t> prodosText(std::size_t length, int seed) {
  std::vector<std::uint8_t> text = proseBytes(length, seed);
  for (std::uint8_t& byte : text) byte &= 0x7F;
  return text;
}

// The 50 files of the file archive: path (parts split by ':'), ProDOS file
// type and aux type, and contents. Most are 1 to 20 KB; two are larger.
struct ArchiveFile {
  std::string path;
  std::uint8_t fileType = 0;
  std::uint16_t auxType = 0;
  std::vector<std::uint8_t> contents;
};
inline constexpr int kArchiveFiles = 50;

inline std::vector<ArchiveFile> archiveFiles() {
  std::vector<ArchiveFile> files;
  // Texts: 14, 1 to 19 KB, in DOCS.
  for (int i = 0; i < 14; ++i) {
    files.push_back({"DOCS:CHAPTER." + std::to_string(i + 1), 0x04, 0,
                     prodosText(1000 + static_cast<std::size_t>(i * 1381) % 18000, i + 1)});
  }
  // Applesoft programs: 12, 1 to 16 KB.
  for (int i = 0; i < 12; ++i) {
    files.push_back({"PROGRAMS:BASIC." + std::to_string(i + 1), 0xFC, 0x0801,
                     applesoftProgram(900 + static_cast<std::size_t>(i * 1433) % 15500, i + 20)});
  }
  // Machine code: 12 binary files, 2 to 20 KB, loading at their own pages.
  for (int i = 0; i < 12; ++i) {
    const int seed = i + 40;
    files.push_back({"CODE.OBJ." + std::to_string(i + 1), 0x06, static_cast<std::uint16_t>(0x100 * (0x08 + seed % 0x20)),
                     machineCode(2048 + static_cast<std::size_t>(i * 1597) % 18000, seed)});
  }
  // Pictures: 6 HIRES screens of 8,192 bytes at $2000.
  for (int i = 0; i < 6; ++i) {
    files.push_back({"PICTURES:SCREEN." + std::to_string(i + 1), 0x06, 0x2000, hiresScreen(i + 3)});
  }
  // Small files: a few hundred bytes each, settings and a start-up program.
  files.push_back({"PRODOS.CONFIG", 0xF1, 0, machineCode(180, 60)});
  files.push_back({"STARTUP", 0xFC, 0x0801, applesoftProgram(420, 61)});
  files.push_back({"README", 0x04, 0, prodosText(640, 62)});
  files.push_back({"HIGH.SCORES", 0x06, 0x6000, codeBytes(96, 63)});
  // Two larger ones: a 48 KB manual and a 36 KB system program.
  files.push_back({"DOCS:MANUAL", 0x04, 0, prodosText(48 * 1024 + 321, 64)});
  files.push_back({"GAME.SYSTEM", 0xFF, 0x2000, machineCode(36 * 1024 - 77, 65)});
  return files;
}

// The file archive, every data fork in LZW/2; dates vary over the 1980s.
inline std::vector<std::uint8_t> fileArchive() {
  namespace nufx = testing::nufx;
  std::vector<nufx::RecordLayout> records;
  int index = 0;
  for (const ArchiveFile& file : archiveFiles()) {
    nufx::RecordLayout record = nufx::fileRecord(file.path, file.contents, 3);
    record.fileType = file.fileType;
    record.auxType = file.auxType;
    record.storageType = file.contents.size() <= 512 ? 1 : file.contents.size() <= 128 * 1024 ? 2 : 3;
    record.created = nufx::nufxDate(1984 + index % 8, 1 + index % 12, 1 + index % 28, 9 + index % 10, index % 60);
    record.modified = nufx::nufxDate(1988 + index % 5, 1 + (index * 5) % 12, 1 + (index * 3) % 28, 8 + index % 12,
                                     (index * 7) % 60);
    record.archived = nufx::nufxDate(1992, 3, 14, 10, 30);
    records.push_back(std::move(record));
    ++index;
  }
  nufx::ArchiveLayout layout = nufx::archiveOf(std::move(records));
  layout.created = nufx::nufxDate(1992, 3, 14, 10, 30);
  layout.modified = layout.created;
  return nufx::buildArchive(layout);
}

// The .sdk: the full catalog disk as GS/ShrinkIt keeps a 5.25" disk, its 280
// blocks in ProDOS order in one disk-image thread in LZW/2, file system DOS 3.3.
inline std::vector<std::uint8_t> diskArchive() {
  namespace nufx = testing::nufx;
  const nufx::DateBytes made = nufx::nufxDate(1991, 6, 2, 14, 5);
  nufx::RecordLayout record =
      nufx::diskRecord("FULL.CATALOG", testing::prodosOrderImage(fullCatalogDisk().bytes()), 3, 280, 512);
  record.fileSystem = 2;
  record.created = made;
  record.modified = made;
  record.archived = made;
  nufx::ArchiveLayout layout = nufx::archiveOf({std::move(record)});
  layout.created = made;
  layout.modified = made;
  return nufx::buildArchive(layout);
}

}  // namespace brackwater::bench
