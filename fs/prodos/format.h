#pragma once

// The ProDOS volume format's facts, named as the format names them.

#include <cstddef>
#include <cstdint>

namespace brackwater::prodos::format {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::uint32_t kVolumeDirectoryKeyBlock = 2;
inline constexpr std::uint32_t kMaxTotalBlocks = 65535;
inline constexpr std::uint32_t kMinTotalBlocks = 7;
inline constexpr std::uint32_t kBlocksPerBitmapBlock = 4096;

// Directory blocks: previous and next pointers, then the entries.
inline constexpr std::size_t kPreviousPointer = 0x00;
inline constexpr std::size_t kNextPointer = 0x02;
inline constexpr std::size_t kFirstEntry = 0x04;
inline constexpr std::size_t kEntryLength = 0x27;
inline constexpr std::size_t kEntriesPerBlock = 0x0D;
inline constexpr std::size_t kMaxNameLength = 15;

// Fields of every entry (file entries and both kinds of header).
inline constexpr std::size_t kStorageTypeAndNameLength = 0x00;
inline constexpr std::size_t kName = 0x01;
inline constexpr std::size_t kCreationDateTime = 0x18;

// File entry fields.
inline constexpr std::size_t kFileType = 0x10;
inline constexpr std::size_t kKeyPointer = 0x11;
inline constexpr std::size_t kBlocksUsed = 0x13;
inline constexpr std::size_t kEof = 0x15;
inline constexpr std::size_t kVersion = 0x1C;     // GS/OS: low byte of the lower-case word
inline constexpr std::size_t kMinVersion = 0x1D;  // GS/OS: high byte of the lower-case word
inline constexpr std::size_t kAccess = 0x1E;
inline constexpr std::size_t kAuxType = 0x1F;
inline constexpr std::size_t kLastModDateTime = 0x21;
inline constexpr std::size_t kHeaderPointer = 0x25;

// Header fields (volume directory header and subdirectory header).
inline constexpr std::size_t kVolumeLastModDateTime = 0x12;  // GS/OS, volume header only
inline constexpr std::size_t kVolumeLowerCaseWord = 0x16;    // GS/OS, volume header only
inline constexpr std::size_t kHeaderAccess = 0x1E;
inline constexpr std::size_t kHeaderEntryLength = 0x1F;
inline constexpr std::size_t kHeaderEntriesPerBlock = 0x20;
inline constexpr std::size_t kFileCount = 0x21;
inline constexpr std::size_t kBitMapPointer = 0x23;     // volume header
inline constexpr std::size_t kTotalBlocks = 0x25;       // volume header
inline constexpr std::size_t kParentPointer = 0x23;     // subdirectory header
inline constexpr std::size_t kParentEntryNumber = 0x25; // subdirectory header
inline constexpr std::size_t kParentEntryLength = 0x26; // subdirectory header

// Storage types (the high nibble of an entry's first byte).
inline constexpr std::uint8_t kDeleted = 0x0;
inline constexpr std::uint8_t kSeedling = 0x1;
inline constexpr std::uint8_t kSapling = 0x2;
inline constexpr std::uint8_t kTree = 0x3;
inline constexpr std::uint8_t kPascalArea = 0x4;
inline constexpr std::uint8_t kExtended = 0x5;
inline constexpr std::uint8_t kSubdirectory = 0xD;
inline constexpr std::uint8_t kSubdirectoryHeader = 0xE;
inline constexpr std::uint8_t kVolumeDirectoryHeader = 0xF;

// Index and master index blocks: low bytes then high bytes of 256 pointers.
inline constexpr std::size_t kPointersPerIndex = 256;
inline constexpr std::size_t kUsableMasterPointers = 128;  // eof has 24 bits
inline constexpr std::uint32_t kMaxEof = 0xFFFFFF;

// Extended key block: a mini-entry per fork.
inline constexpr std::size_t kDataForkEntry = 0x000;
inline constexpr std::size_t kResourceForkEntry = 0x100;
inline constexpr std::size_t kForkStorageType = 0x0;
inline constexpr std::size_t kForkKeyBlock = 0x1;
inline constexpr std::size_t kForkBlocksUsed = 0x3;
inline constexpr std::size_t kForkEof = 0x5;

// Access bits.
inline constexpr std::uint8_t kAccessDestroy = 0x80;
inline constexpr std::uint8_t kAccessRename = 0x40;
inline constexpr std::uint8_t kAccessBackup = 0x20;
inline constexpr std::uint8_t kAccessInvisible = 0x04;
inline constexpr std::uint8_t kAccessWrite = 0x02;
inline constexpr std::uint8_t kAccessRead = 0x01;

inline constexpr std::uint8_t kDirectoryFileType = 0x0F;
inline constexpr std::uint8_t kTextFileType = 0x04;
inline constexpr std::uint8_t kBinaryFileType = 0x06;
inline constexpr std::uint8_t kIntegerBasicFileType = 0xFA;
inline constexpr std::uint8_t kApplesoftFileType = 0xFC;
inline constexpr std::uint8_t kSubdirectoryHeaderMark = 0x75;

// 140 KB disks: which DOS 3.3 logical sectors hold the halves of each of a
// track's eight blocks.
inline constexpr std::size_t kSectorSize = 256;
inline constexpr std::size_t kSectorsPerTrack = 16;
inline constexpr std::size_t kBlocksPerTrack = 8;
inline constexpr std::size_t kFloppyBytes = 143360;
inline constexpr std::uint8_t kFirstHalfDosSector[kBlocksPerTrack] = {0, 13, 11, 9, 7, 5, 3, 1};
inline constexpr std::uint8_t kSecondHalfDosSector[kBlocksPerTrack] = {14, 12, 10, 8, 6, 4, 2, 15};

inline std::uint16_t word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline std::uint32_t threeBytes(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16));
}
inline std::uint8_t storageTypeOf(std::uint8_t first) { return static_cast<std::uint8_t>(first >> 4); }
inline std::uint8_t nameLengthOf(std::uint8_t first) { return static_cast<std::uint8_t>(first & 0x0F); }
// Pointer i of an index or master index block.
inline std::uint16_t indexPointer(const std::uint8_t* block, std::size_t i) {
  return static_cast<std::uint16_t>(block[i] | (block[kPointersPerIndex + i] << 8));
}

}  // namespace brackwater::prodos::format
