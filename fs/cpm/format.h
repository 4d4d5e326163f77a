#pragma once

// CP/M 2.2 on the Apple II SoftCard's 140 KB disk: tracks 0-2 reserved for
// the system, 1 KB allocation blocks over tracks 3-34, a directory of 64
// entries of 32 bytes in blocks 0 and 1, extents of 16 KB.

#include <array>
#include <cstddef>
#include <cstdint>

namespace brackwater::cpm::format {

inline constexpr int kFirstTrack = 3;
inline constexpr int kSectorsPerBlock = 4;  // 256-byte CP/M sectors
inline constexpr std::uint32_t kBlockSize = 1024;
inline constexpr std::uint32_t kBlocks = 128;
inline constexpr std::uint32_t kDirectoryBlocks = 2;
inline constexpr int kEntries = 64;
inline constexpr std::size_t kEntrySize = 32;
inline constexpr std::size_t kDirectorySize = kEntries * kEntrySize;
inline constexpr std::uint32_t kRecordSize = 128;
inline constexpr int kRecordsPerBlock = 8;
inline constexpr int kRecordsPerExtent = 128;
inline constexpr int kMapSlots = 16;
// The data blocks hold 126 KB: no file reaches past its eighth extent.
inline constexpr int kExtentsOnDisk = 8;

// Directory entry fields.
inline constexpr std::size_t kUser = 0;
inline constexpr std::size_t kName = 1;
inline constexpr std::size_t kExtension = 9;
inline constexpr std::size_t kExtentLow = 12;
inline constexpr std::size_t kExtentHigh = 14;
inline constexpr std::size_t kRecords = 15;
inline constexpr std::size_t kMap = 16;

inline constexpr std::uint8_t kUnused = 0xE5;
inline constexpr std::uint8_t kHighestUser = 15;
inline constexpr std::uint8_t kHighestReservedUser = 31;  // 16-31: entries that are no files
inline constexpr std::uint8_t kLabel = 0x20;              // CP/M 3's disk label
inline constexpr std::uint8_t kDateStamps = 0x21;         // CP/M 3's date stamps
inline constexpr std::uint8_t kCtrlZ = 0x1A;

// The DOS sector that holds each CP/M sector of a track: the SoftCard puts
// CP/M sector L in physical sector 3L mod 16, and DOS's own interleave
// numbers the physical sectors differently.
inline constexpr std::array<std::uint8_t, 16> kDosSectorOf = {0, 6, 12, 3, 9, 15, 14, 5, 11, 2, 8, 7, 13, 4, 10, 1};

// The same in a ProDOS-order image: the position of each CP/M sector within its track.
inline constexpr std::array<std::uint8_t, 16> kProdosPositionOf = {0, 9, 3, 12, 6, 15, 1, 10,
                                                                    4, 13, 7, 8, 2, 11, 5, 14};

}  // namespace brackwater::cpm::format
