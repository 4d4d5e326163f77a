#pragma once

// NuFX (ShrinkIt) archives read into memory: the master header, each
// record's facts and, for each of its forks, the expanded bytes or the
// fault that stopped them. Nothing here prints; faults are values.
//
// An archive is found at the start of the bytes, behind a Binary II header
// (.bxy), behind GS/ShrinkIt's self-extractor (.sea) or behind both (.bse).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fs/file_entry.h"

namespace brackwater::nufx {

// Expanded output an archive may produce in all; a fork that would pass it
// is refused before anything is allocated for it.
inline constexpr std::size_t kExpandedLimit = std::size_t{32} << 20;

enum class Wrapper : std::uint8_t {
  None,                 // the archive starts the file (.shk, .sdk)
  BinaryII,             // a 128-byte Binary II header first (.bxy)
  SelfExtracting,       // GS/ShrinkIt's extractor first (.sea)
  BinaryIISelfExtracting,  // a .sea behind a Binary II header (.bse)
};

struct Location {
  Wrapper wrapper = Wrapper::None;
  std::size_t offset = 0;  // where the master header starts
};

// Where the archive in `bytes` starts; nothing when there is none.
std::optional<Location> locateArchive(std::span<const std::uint8_t> bytes);

// Thread formats as the thread header numbers them.
enum class ThreadFormat : std::uint16_t {
  Uncompressed = 0,
  Squeeze = 1,
  Lzw1 = 2,
  Lzw2 = 3,
  Compress12 = 4,
  Compress16 = 5,
  Deflate = 6,
  Bzip2 = 7,
};

enum class FaultKind : std::uint8_t {
  MasterCrcWrong,           // noted; the archive is read on
  RecordSignatureMissing,   // no record where one should start: reading stops
  RecordHeaderUntrusted,    // a record header that cannot be used (attribute count, version, threads): reading stops
  HeaderCrcWrong,           // the record's forks are not trusted
  ThreadCrcWrong,           // the fork's CRC (version 3) does not match its bytes
  Lzw1CrcWrong,             // LZW/1's own CRC does not match
  CannotExpand,             // the compressed stream is damaged; `problem` says how
  FormatNotSupported,       // a compression this reader does not expand (`format`)
  ForkTooLarge,             // the fork would pass the archive's expanded limit
  DiskSizeAbsurd,           // a disk record's block count x block size is refused
  CutShort,                 // a thread's data run past the end of the file: reading stops
  FewerRecords,             // the file ends before the records the master header counts
};

struct Fault {
  FaultKind kind = FaultKind::CutShort;
  std::optional<std::size_t> record;  // index into Archive::records, when a record is concerned
  std::uint16_t format = 0;           // FormatNotSupported: the thread format
  std::uint32_t count = 0;            // FewerRecords: records found; DiskSizeAbsurd: blocks
  std::uint32_t blockSize = 0;        // DiskSizeAbsurd
  std::string problem;                // CannotExpand: what the expander said
};

// One fork (or disk image) of a record.
struct Fork {
  bool present = false;        // a thread holds it (or the record's kind implies an empty one)
  std::uint16_t format = 0;    // the thread's compression
  std::uint32_t threadEof = 0;
  std::uint32_t compressedEof = 0;
  bool good = false;           // `bytes` are the whole fork, every check passed
  std::vector<std::uint8_t> bytes;
  std::optional<FaultKind> fault;  // why the fork is not good
  // Read with expansion deferred: the fork's thread, to expand later with
  // expandDeferred(). Neither good nor faulty until then.
  bool deferred = false;
  std::uint16_t crc = 0;
  std::size_t dataOffset = 0;
  std::size_t length = 0;  // the bytes it expands to
};

struct Record {
  std::size_t offset = 0;  // of the record header, from the start of the given bytes
  std::uint16_t version = 0;
  std::uint16_t fileSystem = 0;
  char separator = 0;      // the record's path separator (the low byte of file system info)
  std::string storedName;  // the name's bytes, bit 7 cleared when every byte had it set
  std::vector<std::string> pathParts;  // the name split at the separator, each part as UTF-8
  std::string path;                    // the parts joined with '/'
  std::uint32_t access = 0;
  std::uint32_t fileType = 0;
  std::uint32_t auxType = 0;  // a disk's block count
  std::uint16_t storageType = 0;  // a disk's block size
  DateStamp created;
  DateStamp modified;
  DateStamp archived;
  bool headerCrcGood = true;
  bool isDisk = false;  // a disk-image record: `disk` holds the image, the forks are unused
  Fork data;
  Fork resource;
  Fork disk;
};

struct Archive {
  Location location;
  std::uint16_t masterVersion = 0;
  std::uint32_t statedRecords = 0;
  std::uint32_t masterEof = 0;
  DateStamp created;
  DateStamp modified;
  bool masterCrcGood = true;
  std::vector<Record> records;
  std::vector<Fault> faults;  // in the order found
};

// Reads the archive in `bytes` (located as above). Nothing when the bytes
// hold no NuFX archive at all; otherwise every record that could be found,
// with the faults. `limit` caps the expanded bytes of the whole archive.
// With `expand` false, every fork whose thread lies in the file and whose
// record's header is sound is left deferred: a listing needs only the
// headers.
std::optional<Archive> readArchive(std::span<const std::uint8_t> bytes, std::size_t limit = kExpandedLimit,
                                   bool expand = true);

// Expands fork `fork` of record `record`, which readArchive left deferred,
// from the same `bytes`: afterwards it is good, or faulty with its fault in
// `archive.faults`. `budget` is what the archive may still expand to.
void expandDeferred(std::span<const std::uint8_t> bytes, Archive& archive, std::size_t record, Fork& fork,
                    std::size_t& budget);

// A NuFX date (second, minute, hour, year - 1900, day - 1, month - 1, 0,
// weekday) as a neutral one; absent when all zero or not a date.
DateStamp dateFrom(std::span<const std::uint8_t, 8> bytes);

// A Mac OS Roman string as UTF-8.
std::string utf8FromMacRoman(std::string_view text);

}  // namespace brackwater::nufx
