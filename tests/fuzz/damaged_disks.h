#pragma once

// Damaged and awkward DOS 3.3 disks, built with the disk builder. The table
// of damaged disks (tests/damaged_disks_test.cpp) runs the program on each of
// them, and the seed corpus of the fuzzer (make_seed_corpus) starts from them.
//
// Most of them start from one small healthy file laid out by the high level
// of the builder and then damage one named field of it. On a fresh disk the
// first file's track/sector list is 18/15 and its data begins at 18/14; its
// entry is entry 0 of the first catalog sector, 17/15.

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/disk_builder.h"

namespace brackwater::testing::damaged {

using Image = std::vector<std::uint8_t>;

inline std::vector<std::uint8_t> repeated(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

// Points the link in bytes 1 and 2 of a catalog or list sector elsewhere.
inline void setLink(DiskBuilder& disk, SectorRef in, SectorRef to) {
  disk.sector(in)[1] = to.track;
  disk.sector(in)[2] = to.sector;
}

// Puts another pair at position `k` of a track/sector list.
inline void setPair(DiskBuilder& disk, SectorRef list, int k, SectorRef pair) {
  disk.sector(list)[kFirstPairOffset + 2 * static_cast<std::size_t>(k)] = pair.track;
  disk.sector(list)[kFirstPairOffset + 2 * static_cast<std::size_t>(k) + 1] = pair.sector;
}

// ---- Whole images

inline Image filledImage(std::uint8_t value) { return Image(kDiskImageSize, value); }

// Random bytes everywhere, then a VTOC that passes the volume check and
// leads to the first catalog sector, so the walk reads random entries.
inline Image randomDiskWithValidVtoc(std::uint32_t seed) {
  std::mt19937 random(seed);
  Image image(kDiskImageSize);
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random() & 0xFF);
  std::size_t vtoc = sectorOffset(kVtocSector);
  image[vtoc + 1] = kFirstCatalogSector.track;
  image[vtoc + 2] = kFirstCatalogSector.sector;
  image[vtoc + 3] = 3;
  image[vtoc + 52] = 35;
  image[vtoc + 53] = 16;
  image[vtoc + 54] = 0;
  image[vtoc + 55] = 1;
  return image;
}

// ---- One small file, then damage

// A text file NOTE: "HELLO" and a return, in one data sector.
inline DiskBuilder noteDisk(FileHandle* note = nullptr) {
  DiskBuilder disk;
  FileHandle file = disk.addFile("NOTE", kTypeText, DiskBuilder::textContents("HELLO\n"));
  if (note != nullptr) *note = file;
  return disk;
}

// The catalog chain comes back to its first sector after two sectors.
inline DiskBuilder catalogLoop() {
  DiskBuilder disk = noteDisk();
  setLink(disk, {17, 14}, kFirstCatalogSector);
  return disk;
}

// The file's two lists name each other as the next list.
inline DiskBuilder listLoop() {
  FileHandle note;
  DiskBuilder disk = noteDisk(&note);
  const SectorRef second{18, 13};
  disk.writeTrackSectorList(second, note.listSectors[0], 122, {});
  setLink(disk, note.listSectors[0], second);
  return disk;
}

// The file's only list names itself as the next list.
inline DiskBuilder listChainToItself() {
  FileHandle note;
  DiskBuilder disk = noteDisk(&note);
  setLink(disk, note.listSectors[0], note.listSectors[0]);
  return disk;
}

// Every place where the program follows a link, each made to point off the disk.
enum class LinkPlace {
  VtocFirstCatalog,  // the VTOC's first catalog sector
  CatalogNext,       // a catalog sector's next sector
  EntryFirstList,    // an entry's first track/sector list
  ListNext,          // a list's next list
  ListingDataPair,   // a binary file's first data sector, read for the listing
  TextScanPair,      // a text file's second sector, read for its length
  WriterTextPair,    // a text file's second sector, read only when written under KEEPTAIL
  WriterBinaryPair,  // a binary file's second sector, read only when written
};

inline DiskBuilder linkOffTheDisk(LinkPlace place) {
  DiskBuilder disk;
  switch (place) {
    case LinkPlace::VtocFirstCatalog: {
      disk = noteDisk();
      VtocFields vtoc;
      vtoc.firstCatalog = {35, 0};
      disk.setVtoc(vtoc);
      break;
    }
    case LinkPlace::CatalogNext:
      disk = noteDisk();
      setLink(disk, kFirstCatalogSector, {17, 16});
      break;
    case LinkPlace::EntryFirstList: {
      FileHandle note;
      disk = noteDisk(&note);
      disk.sector(note.catalogSector)[kFirstEntryOffset] = 40;
      disk.sector(note.catalogSector)[kFirstEntryOffset + 1] = 2;
      break;
    }
    case LinkPlace::ListNext: {
      FileHandle note;
      disk = noteDisk(&note);
      setLink(disk, note.listSectors[0], {0x23, 5});
      break;
    }
    case LinkPlace::ListingDataPair: {
      FileHandle chime =
          disk.addFile("CHIME", kTypeBinary, DiskBuilder::binaryContents(0x300, repeated(9, 0xEA)));
      setPair(disk, chime.listSectors[0], 0, {18, 0x20});
      break;
    }
    case LinkPlace::TextScanPair: {
      FileHandle text = disk.addFile("WORDS", kTypeText, repeated(300, 0xC1));
      setPair(disk, text.listSectors[0], 1, {0x30, 1});
      break;
    }
    case LinkPlace::WriterTextPair: {
      std::vector<std::uint8_t> contents = DiskBuilder::textContents("HI\n");
      contents.resize(kSectorSize, 0);  // the text ends in its first sector
      contents.resize(kSectorSize + 10, 0xC1);
      FileHandle text = disk.addFile("NOTE", kTypeText, contents);
      setPair(disk, text.listSectors[0], 1, {0x30, 0xE});
      break;
    }
    case LinkPlace::WriterBinaryPair: {
      FileHandle chime =
          disk.addFile("CHIME", kTypeBinary, DiskBuilder::binaryContents(0x300, repeated(296, 0xEA)));
      setPair(disk, chime.listSectors[0], 1, {18, 0x11});
      break;
    }
  }
  return disk;
}

// ---- Track/sector lists at the end of the map

// A text file whose only list has the given sector offset and its last pair
// (position offset + 121) set; with an offset above 65,414 the list reaches
// past position 65,535.
inline DiskBuilder listAtOffset(std::uint16_t offset) {
  DiskBuilder disk;
  const SectorRef list{18, 15}, data{18, 14};
  disk.writeSector(data, DiskBuilder::textContents("FAR AWAY\n"));
  std::vector<SectorRef> pairs(kPairsPerList);
  pairs.back() = data;
  disk.writeTrackSectorList(list, {}, offset, pairs);
  disk.writeEntry(kFirstCatalogSector, 0,
                  {.firstList = list, .type = kTypeText, .name = "FAR", .sectorCount = 2});
  return disk;
}

// A binary file of one sector whose header promises 65,535 bytes.
inline DiskBuilder headerBeyondMap() {
  DiskBuilder disk;
  std::vector<std::uint8_t> contents = DiskBuilder::binaryContents(0x2000, repeated(8, 0xEA));
  contents[2] = 0xFF;
  contents[3] = 0xFF;
  disk.addFile("HUGE", kTypeBinary, contents);
  return disk;
}

// A file of the given type with data only at the odd positions 1 to 9: its
// first sector is a hole, and so is every other one.
inline DiskBuilder holesEverywhere(std::uint8_t type) {
  DiskBuilder disk;
  std::map<int, std::vector<std::uint8_t>> sectors;
  for (int position = 1; position < 10; position += 2) sectors[position] = repeated(kSectorSize, 0xC1);
  disk.addSparseFile("HOLES", type, sectors);
  return disk;
}

// ---- Full disks

inline std::string fullCatalogName(int index) { return "FILE" + std::to_string(100 + index); }

// Every entry of all 15 catalog sectors holds a live one-sector text file.
inline DiskBuilder fullCatalog() {
  DiskBuilder disk;
  for (int index = 0; index < 15 * kEntriesPerCatalogSector; ++index) {
    disk.addFile(fullCatalogName(index), kTypeText, DiskBuilder::textContents(fullCatalogName(index) + "\n"));
  }
  return disk;
}

// The largest file the disk holds: 491 data sectors and their 5 lists fill
// every sector outside tracks 0 to 2 and 17. Its text has no zero byte.
inline constexpr int kLargestFileSectors = 491;
inline DiskBuilder largestFile() {
  DiskBuilder disk;
  disk.addFile("BIG", kTypeText, repeated(kLargestFileSectors * kSectorSize, 0xC1));
  return disk;
}

// ---- Pictures

inline std::vector<std::uint8_t> pictureBytes(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// Printshop-sized files (binary data of 576 and 605 bytes, a text ending at
// byte 580, a BASIC program of 578 bytes) beside near misses, and HIRES-sized
// binaries (8,192 bytes of data, with and without all their sectors).
inline DiskBuilder pictureDisk() {
  DiskBuilder disk;
  disk.addFile("SHORT PICTURE", kTypeBinary, DiskBuilder::binaryContents(0x4000, pictureBytes(576)));
  disk.addFile("LONG PICTURE:1", kTypeBinary, DiskBuilder::binaryContents(0x4000, pictureBytes(605)));
  disk.addFile("NEAR MISS", kTypeBinary, DiskBuilder::binaryContents(0x4000, pictureBytes(580)));
  disk.addFile("TEXT PICTURE", kTypeText, repeated(580, 0xC1));
  disk.addFile("BASIC PICTURE", kTypeApplesoft, DiskBuilder::basicContents(pictureBytes(578)));
  disk.addFile("SCREEN", kTypeBinary, DiskBuilder::binaryContents(0x2000, pictureBytes(8192)));
  std::vector<std::uint8_t> shortScreen = DiskBuilder::binaryContents(0x2000, pictureBytes(20 * 256));
  shortScreen[2] = 0x00;
  shortScreen[3] = 0x20;
  disk.addFile("SHORT SCREEN", kTypeBinary, shortScreen);
  return disk;
}

// Two Printshop pictures, the second with a sector off the disk: the run
// fails inside the second picture, which must leave the pair in step.
inline DiskBuilder pictureWithSectorOffTheDisk() {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeBinary, DiskBuilder::binaryContents(0x4000, pictureBytes(576)));
  FileHandle second =
      disk.addFile("SECOND", kTypeBinary, DiskBuilder::binaryContents(0x4000, pictureBytes(605)));
  setPair(disk, second.listSectors[0], 2, {0x40, 3});
  return disk;
}

// Names the host must not take as they stand: separators, control
// characters, all blanks, dots, and two names that become the same.
inline DiskBuilder awkwardNames() {
  DiskBuilder disk;
  const std::vector<std::uint8_t> text = DiskBuilder::textContents("X\n");
  disk.addFile("A/B\\C:D", kTypeText, text);
  disk.addFile("..", kTypeText, text);
  disk.addFile(".", kTypeText, text);
  disk.addFile("SAME:NAME", kTypeText, text);
  disk.addFile("SAME_NAME", kTypeText, text);
  disk.addFile("", kTypeText, text);
  FileHandle control =
      disk.addFile("CONTROL", kTypeBinary, DiskBuilder::binaryContents(0x300, repeated(3, 0x60)));
  std::array<std::uint8_t, kNameLength> raw = DiskBuilder::appleName("RET");
  raw[3] = 0x8D;
  raw[4] = 0x07;
  raw[5] = 0xFF;
  disk.writeEntry(control.catalogSector, control.entryIndex,
                  {.firstList = control.listSectors[0], .type = kTypeBinary, .rawName = raw});
  disk.addFile("disk.dsk", kTypeText, text);
  disk.addFile("GONE", kTypeText, text);
  disk.deleteFile("GONE");
  return disk;
}

}  // namespace brackwater::testing::damaged
