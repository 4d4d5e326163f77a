#pragma once

// Where DOS 3.3 keeps what on the disk: every offset and bit the program
// reads, in one place. The tests' disk builder writes disks from the same
// facts.

#include <cstddef>
#include <cstdint>

#include "image/disk_image.h"

namespace brackwater {

// The largest DOS volume: 40 tracks of 16 sectors (the VTOC's free map has
// room for 50, but no DOS formats more than 40).
inline constexpr int kMaxTracks = 40;
inline constexpr int kMaxSectorsPerTrack = 16;
inline constexpr int kMaxSectors = kMaxTracks * kMaxSectorsPerTrack;

}  // namespace brackwater

namespace brackwater::format {

// ---- The volume table of contents.
inline constexpr SectorRef kVtocLocation{17, 0};
inline constexpr std::size_t kVtocFirstCatalogLink = 0x01;  // track, sector
inline constexpr std::size_t kVtocDosRelease = 0x03;
inline constexpr std::size_t kVtocVolumeNumber = 0x06;
inline constexpr std::size_t kVtocPairsPerList = 0x27;
inline constexpr std::size_t kVtocLastAllocatedTrack = 0x30;
inline constexpr std::size_t kVtocAllocationDirection = 0x31;
inline constexpr std::size_t kVtocTracksPerDisk = 0x34;
inline constexpr std::size_t kVtocSectorsPerTrack = 0x35;
inline constexpr std::size_t kVtocBytesPerSector = 0x36;  // a word
// The free-sector map: four bytes per track from here. The first byte holds
// sectors 15 down to 8 (bit 7 is sector 15), the second 7 down to 0; a set
// bit means the sector is free.
inline constexpr std::size_t kVtocFreeSectorMap = 0x38;
inline constexpr std::size_t kVtocFreeSectorMapBytesPerTrack = 4;

// ---- Catalog sectors: a link to the next one, then seven file entries.
inline constexpr std::size_t kCatalogNextLink = 0x01;  // track, sector
inline constexpr int kEntriesPerCatalogSector = 7;
inline constexpr std::size_t kFirstEntryOffset = 0x0B;

// ---- A 35-byte file entry.
inline constexpr std::size_t kEntrySize = 35;
inline constexpr std::size_t kEntryFirstList = 0;  // track, sector
inline constexpr std::size_t kEntryTypeByte = 2;
inline constexpr std::size_t kEntryName = 3;
inline constexpr std::size_t kFileNameLength = 30;
inline constexpr std::size_t kEntrySectorCount = 33;  // a word
// A deleted entry: 0xFF in the first byte; DOS keeps the list's track in the
// last byte of the name field.
inline constexpr std::uint8_t kDeletedMark = 0xFF;
inline constexpr std::size_t kEntryDeletedListTrack = kEntryName + kFileNameLength - 1;

// ---- Track/sector lists: the next list, the file position of the first
// pair, then 122 pairs of track and sector.
inline constexpr std::size_t kListNextLink = 0x01;  // track, sector
inline constexpr std::size_t kListSectorOffset = 0x05;  // a word
inline constexpr std::size_t kListFirstPair = 0x0C;
inline constexpr int kPairsPerList = 122;

// ---- The type byte: bit 7 is the lock, the others the type.
inline constexpr std::uint8_t kLockedBit = 0x80;
inline constexpr std::uint8_t kTypeBitsMask = 0x7F;
inline constexpr std::uint8_t kTypeText = 0x00;
inline constexpr std::uint8_t kTypeInteger = 0x01;
inline constexpr std::uint8_t kTypeApplesoft = 0x02;
inline constexpr std::uint8_t kTypeBinary = 0x04;
inline constexpr std::uint8_t kTypeS = 0x08;
inline constexpr std::uint8_t kTypeRelocatable = 0x10;
inline constexpr std::uint8_t kTypeA = 0x20;
inline constexpr std::uint8_t kTypeB = 0x40;
inline constexpr std::uint8_t kBasicBits = kTypeInteger | kTypeApplesoft;

inline constexpr bool isTextFile(std::uint8_t typeByte) { return (typeByte & kTypeBitsMask) == kTypeText; }
inline constexpr bool isBinaryFile(std::uint8_t typeByte) { return (typeByte & kTypeBinary) != 0; }
inline constexpr bool isBasicFile(std::uint8_t typeByte) { return (typeByte & kBasicBits) != 0; }

// ---- File headers: a binary file starts with its load address and its
// length, a BASIC program with its length.
inline constexpr std::int32_t kBinaryHeaderLength = 4;
inline constexpr std::int32_t kBasicHeaderLength = 2;

}  // namespace brackwater::format
