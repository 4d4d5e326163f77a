#pragma once

// The disks the measurements read, laid out by the project's disk builder:
//  - a full catalog: 105 files of six types, every entry of the 15 catalog
//    sectors of a freshly initialised disk in use;
//  - one big file: 491 data sectors behind five track/sector lists, 496
//    sectors in all, every sector DOS leaves free for files;
//  - long text files: three of them, 200, 150 and 100 sectors of Apple II
//    text with carriage-return line ends;
//  - ProDOS volumes of files in subdirectories: 100 on a 140 KB disk, 500
//    on a 32 MiB hard disk of 65,535 blocks.
// bench/make_bench_disks.cpp writes them out for the whole-process runs; the
// micro-benchmarks build them in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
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

}  // namespace brackwater::bench
