#pragma once

// What a walk of a ProDOS volume found wrong, as values for a renderer.

#include <cstdint>
#include <string>
#include <vector>

namespace brackwater::prodos {

enum class FaultKind : std::uint8_t {
  // Directories.
  DirectoryLinkOffVolume,     // block: where the link sits; value: the link
  DirectoryLoop,              // block: the block reached a second time
  PreviousLinkWrong,          // block; value: its previous link; other: the block we came from
  NotADirectory,              // block: a subdirectory's key block without a $E header
  HeaderEntryLayoutWrong,     // block; value: entry length; other: entries per block
  FileCountWrong,             // block: key block; value: the header's count; other: entries found
  ParentPointerWrong,         // block: key block; value: the header's; other: expected
  ParentEntryNumberWrong,     // block: key block; value: the header's; other: expected
  ParentEntryLengthWrong,     // block: key block; value: the header's
  HeaderPointerWrong,         // block: entry's block; value: its header pointer; other: expected
  DirectoryTooDeep,           // block: the subdirectory's key block not walked
  // Files.
  KeyPointerZero,             // block: entry's block
  PointerOffVolume,           // block: index block holding it (or entry's block); value: pointer
  BlockUnreadable,            // block
  UnknownStorageType,         // value: storage type
  StorageTypeWrong,           // value: the fork's storage type (extended key) or pointer position
  BlocksUsedWrong,            // value: entry's blocks_used; other: blocks reached
  ImpossibleDate,             // value: the four date bytes, little-endian
  // The volume bitmap against the tree.
  BitmapUnreadable,           // block: the bitmap block
  UsedButFree,                // block: first of a run; value: blocks in the run
  UnclaimedButUsed,           // block: first of a run; value: blocks in the run
  ClaimedTwice,               // block; value: claimants; path and others: some of them
};

struct Fault {
  FaultKind kind{};
  std::uint32_t block = 0;
  std::string path;  // the entry's path from the volume root ("" for the volume)
  std::uint32_t value = 0;
  std::uint32_t other = 0;
  std::vector<std::string> others;  // further claimants of a block claimed twice

  bool operator==(const Fault&) const = default;
};

}  // namespace brackwater::prodos
