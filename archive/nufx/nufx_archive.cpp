/*
 * Parses a NuFX archive held in memory into an Archive. locateArchive finds the master header,
 * either at the start or behind a wrapper. readArchive checks the master header's CRC and walks
 * the number of records it states, and a RecordReader reads each record's header, thread headers
 * and name, then expands its data, resource or disk fork with the matching expander. Every problem
 * becomes a Fault appended to archive.faults in the order met, and reading stops at the first
 * record that cannot be trusted or runs past the end. One budget, shared by all records through a
 * reference, caps the total expanded size; forks can instead be left deferred and expanded later
 * through expandDeferred with the same bytes and the remaining budget.
 */
#include "archive/nufx/nufx_archive.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "compress/crc16.h"
#include "compress/shrinkit_lzw.h"
#include "compress/squeeze.h"
#include "compress/stream_threads.h"
#include "compress/unix_compress.h"

namespace brackwater::nufx {
namespace {

// Compared byte for byte by signatureAt: the master signature must sit at the located offset, the
// record signature at the start of each record.
constexpr std::array<std::uint8_t, 6> kMasterSignature = {0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5};
constexpr std::array<std::uint8_t, 4> kRecordSignature = {0x4E, 0xF5, 0x46, 0xD8};
// The master CRC covers the 48-byte header from offset 0x08 to its end; a record's CRC covers from
// offset 0x06 through its last thread header.
constexpr std::size_t kMasterHeaderSize = 48;
constexpr std::size_t kMasterCrcStart = 0x08;
constexpr std::size_t kRecordCrcStart = 0x06;
// The fixed record header up to and including its two-byte name length; read refuses any smaller
// attribute count and relies on these bytes being present before reading fields up to 0x37.
constexpr std::size_t kSmallestAttributeCount = 58;
constexpr std::uint16_t kNewestRecordVersion = 3;
constexpr std::size_t kThreadHeaderSize = 16;
// Offsets at which locateArchive looks for the master header behind a wrapper; when both wrappers
// are present, the two offsets are added.
constexpr std::size_t kBinaryIIHeaderSize = 128;
constexpr std::size_t kSelfExtractorSize = 12005;

// Thread classes and kinds.
constexpr std::uint16_t kClassData = 2;
constexpr std::uint16_t kClassFileName = 3;
constexpr std::uint16_t kKindDataFork = 0;
constexpr std::uint16_t kKindDiskImage = 1;
constexpr std::uint16_t kKindResourceFork = 2;

// Used by RecordReader::read to turn a disk record's storage type, aux type and file system into
// an image length.
constexpr std::uint16_t kStorageWithResourceFork = 5;
constexpr std::uint16_t kLargestStorageType = 13;
constexpr std::uint16_t kFileSystemDos33 = 2;
constexpr std::uint32_t kDos33Blocks = 280;
constexpr std::uint32_t kBlockSize = 512;

// Mac OS Roman 0x80-0xFF as Unicode.
constexpr std::array<std::uint16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// No bounds check: callers must already know that bytes at and at + 1 exist, and at + 3 for
// little32.
std::uint16_t little16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t little32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | static_cast<std::uint32_t>(bytes[at + 1]) << 8 | static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Checks at <= size before subtracting, so an offset past the end gives false instead of a wrapped
// remainder.
template <std::size_t N>
bool signatureAt(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, N>& signature) {
  return at <= bytes.size() && bytes.size() - at >= N && std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The size test comes first, so the index 127 read afterwards is always in range.
bool binaryIIHeaderOfOne(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kBinaryIIHeaderSize && bytes[0] == 0x0A && bytes[1] == 0x47 && bytes[2] == 0x4C &&
         bytes[18] == 0x02 && bytes[127] == 0;
}

// std::min keeps the subtraction from wrapping when at lies past the end; the && chain then stops
// before any index is read.
bool selfExtractorStart(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes.size() - std::min(at, bytes.size()) >= 3 && bytes[at] == 0xA2 && bytes[at + 1] == 0x2E &&
         bytes[at + 2] == 0x00;
}

// The 8 bytes must lie inside the span; read's check of 58 bytes covers its last date, which ends
// at 0x30 + 8 = 0x38 = 56.
DateStamp dateAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return dateFrom(std::span<const std::uint8_t, 8>(bytes.subspan(at, 8)));
}

// Encodes only up to three bytes, which covers every value utf8FromMacRoman passes, since the
// table holds 16-bit values. For example, 0x2122 becomes 0xE2, 0x84, 0xA2.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The fields of one 16-byte thread header, plus where its data starts and whether all of that data
// lies within the file.
struct ThreadHeader {
  std::uint16_t threadClass = 0;
  std::uint16_t format = 0;
  std::uint16_t kind = 0;
  std::uint16_t crc = 0;
  std::uint32_t threadEof = 0;
  std::uint32_t compressedEof = 0;
  // Offset of this thread's compressed bytes: the end of the thread headers plus the compressedEof
  // of every earlier thread that was in the file.
  std::size_t dataOffset = 0;
  bool dataInFile = false;  // all compressedEof bytes lie within the file
};

// Reads one record's threads, forks and faults.
class RecordReader {
 public:
  // Keeps references to archive and budget, so both must outlive the reader. With expandNow false,
  // forks whose data is in the file and whose header CRC is good are only marked deferred.
  RecordReader(std::span<const std::uint8_t> bytes, Archive& archive, std::size_t limit, std::size_t& budget,
               bool expandNow = true)
      : bytes_(bytes), archive_(archive), limit_(limit), budget_(budget), expandNow_(expandNow) {}

  // A fork left deferred, expanded now.
  void expandDeferred(std::size_t record, Fork& fork) {
    // Faults raised while expanding are reported against this record's index.
    index_ = record;
    ThreadHeader thread;
    thread.format = fork.format;
    thread.crc = fork.crc;
    thread.threadEof = fork.threadEof;
    thread.compressedEof = fork.compressedEof;
    thread.dataOffset = fork.dataOffset;
    // Only forks whose data lay in the file were ever deferred, so expand is not stopped again by
    // the cut-short test.
    thread.dataInFile = true;
    fork.deferred = false;
    // now = true bypasses expandNow_, so the fork is expanded even when the reader was built for
    // deferral.
    expand(fork, thread, fork.length, archive_.records[record], true);
  }

  // Reads the record at `at`; returns where the next one starts, or nothing
  // when reading must stop.
  std::optional<std::size_t> read(std::size_t at);

 private:
  // Records a fault for the whole record, leaving every fork untouched.
  void fault(FaultKind kind) {
    Fault found;
    found.kind = kind;
    found.record = index_;
    archive_.faults.push_back(std::move(found));
  }
  // Marks the fork bad and drops any partial bytes, so a fork that is not good never holds output.
  // The same kind is stored on the fork and appended to archive.faults.
  void forkFault(Fork& fork, FaultKind kind, std::string problem = {}, std::uint16_t format = 0) {
    fork.good = false;
    fork.bytes.clear();
    fork.fault = kind;
    Fault found;
    found.kind = kind;
    found.record = index_;
    found.problem = std::move(problem);
    found.format = format;
    archive_.faults.push_back(std::move(found));
  }
  void name(Record& record, const std::vector<ThreadHeader>& threads, std::size_t headerNameAt, std::size_t headerNameLength);
  void expand(Fork& fork, const ThreadHeader& thread, std::size_t length, const Record& record, bool now = false);

  std::span<const std::uint8_t> bytes_;
  Archive& archive_;
  std::size_t limit_;    // the whole archive's expanded limit
  std::size_t& budget_;  // what is left of it
  // The index of the record being read, used by every fault this reader reports.
  std::size_t index_ = 0;
  bool expandNow_ = true;
};

std::optional<std::size_t> RecordReader::read(std::size_t at) {
  // Equals the position the record will take once it is pushed, so the faults raised before that
  // already name the right index.
  index_ = archive_.records.size();
  // readArchive only calls this with at below the size, so the subtraction cannot wrap.
  const std::size_t left = bytes_.size() - at;
  if (left < kSmallestAttributeCount) {
    fault(FaultKind::CutShort);
    return std::nullopt;
  }
  // These offsets end at 0x0D, which lies within the 58 bytes just checked.
  const std::size_t attributeCount = little16(bytes_, at + 0x06);
  const std::uint16_t version = little16(bytes_, at + 0x08);
  const std::uint32_t threadCount = little32(bytes_, at + 0x0A);
  // Either field makes the rest of the header unreadable, so no Record is added and reading stops.
  if (attributeCount < kSmallestAttributeCount || version > kNewestRecordVersion) {
    fault(FaultKind::RecordHeaderUntrusted);
    return std::nullopt;
  }
  if (attributeCount > left) {
    fault(FaultKind::CutShort);
    return std::nullopt;
  }
  // The name length sits in the last two bytes of the attribute area. With an attribute count of
  // 58, it is read at at + 56, and the name starts at at + 58.
  const std::size_t nameLength = little16(bytes_, at + attributeCount - 2);
  const std::size_t threadsAt = at + attributeCount + nameLength;
  // The name check runs first and guarantees threadsAt <= size, so the subtraction in the second
  // test cannot wrap. Dividing instead of multiplying avoids overflow: 0x10000000 threads would
  // need 4 GiB of headers, and they are refused here as CutShort.
  if (nameLength > left - attributeCount || threadCount > (bytes_.size() - threadsAt) / kThreadHeaderSize) {
    fault(FaultKind::CutShort);
    return std::nullopt;
  }

  Record record;
  record.offset = at;
  record.version = version;
  record.fileSystem = little16(bytes_, at + 0x0E);
  record.separator = static_cast<char>(bytes_[at + 0x10]);
  record.access = little32(bytes_, at + 0x12);
  record.fileType = little32(bytes_, at + 0x16);
  record.auxType = little32(bytes_, at + 0x1A);
  record.storageType = little16(bytes_, at + 0x1E);
  record.created = dateAt(bytes_, at + 0x20);
  record.modified = dateAt(bytes_, at + 0x28);
  record.archived = dateAt(bytes_, at + 0x30);
  // Version 1 and later keep a GS/OS option list at 0x38, and old writers
  // gave it sizes past the room the attribute count leaves. Nothing in it
  // is used, and the name length sits at the attribute count whatever the
  // list's size says, so a wrong size cannot move anything.

  const std::size_t threadsEnd = threadsAt + threadCount * kThreadHeaderSize;
  const std::uint16_t storedCrc = little16(bytes_, at + 0x04);
  // Covers the attribute area, the header name and all thread headers. A mismatch keeps the record
  // but leaves its forks untrusted.
  record.headerCrcGood =
      crc16Xmodem(bytes_.subspan(at + kRecordCrcStart, threadsEnd - at - kRecordCrcStart), 0) == storedCrc;
  if (!record.headerCrcGood) fault(FaultKind::HeaderCrcWrong);

  std::vector<ThreadHeader> threads(threadCount);
  std::size_t dataAt = threadsEnd;
  bool cut = false;
  for (std::uint32_t i = 0; i < threadCount; ++i) {
    const std::size_t header = threadsAt + i * kThreadHeaderSize;
    ThreadHeader& thread = threads[i];
    thread.threadClass = little16(bytes_, header);
    thread.format = little16(bytes_, header + 2);
    thread.kind = little16(bytes_, header + 4);
    thread.crc = little16(bytes_, header + 6);
    thread.threadEof = little32(bytes_, header + 8);
    thread.compressedEof = little32(bytes_, header + 12);
    thread.dataOffset = dataAt;
    // Once one thread runs past the end, every later thread is also marked not in the file,
    // because their offsets can no longer be trusted. dataAt then stops advancing.
    thread.dataInFile = !cut && dataAt <= bytes_.size() && thread.compressedEof <= bytes_.size() - dataAt;
    if (!thread.dataInFile) {
      cut = true;
    } else {
      dataAt += thread.compressedEof;
    }
  }

  // Runs before the record is moved into the archive, while `record` is still the local copy.
  name(record, threads, at + attributeCount, nameLength);

  const ThreadHeader* data = nullptr;
  const ThreadHeader* resource = nullptr;
  const ThreadHeader* disk = nullptr;
  // Only data-class threads become forks, and for each kind only the first thread is used. A
  // disk-image thread makes the whole record a disk, and its data and resource threads are
  // ignored.
  for (const ThreadHeader& thread : threads) {
    if (thread.threadClass != kClassData) continue;
    if (thread.kind == kKindDataFork && data == nullptr) data = &thread;
    if (thread.kind == kKindResourceFork && resource == nullptr) resource = &thread;
    if (thread.kind == kKindDiskImage && disk == nullptr) disk = &thread;
  }
  record.isDisk = disk != nullptr;
  archive_.records.push_back(std::move(record));
  // The record is pushed before any expansion, so expand receives the stored copy and any fault
  // indices already point at it.
  Record& stored = archive_.records.back();

  if (stored.isDisk) {
    // The storage type stands in for the block size. Values up to 13 are storage types, not sizes,
    // so 512 is used. A 256-byte size on a 280-block DOS 3.3 disk is also read as 512, giving 280
    // × 512 = 143360 bytes instead of 71680.
    std::uint32_t blockSize = stored.storageType;
    if (blockSize <= kLargestStorageType) blockSize = kBlockSize;
    if (blockSize == 256 && stored.auxType == kDos33Blocks && stored.fileSystem == kFileSystemDos33) {
      blockSize = kBlockSize;
    }
    // Multiplied in 64 bits: 0xFFFFFF blocks × 512 would wrap a 32-bit value but here correctly
    // exceeds the 32 MiB default limit.
    const std::uint64_t length = std::uint64_t{stored.auxType} * blockSize;
    // Refused before anything is allocated: no disk, or one larger than the
    // whole archive may expand to. A disk that fits the limit but not what
    // earlier records left of it is refused as too large, like a fork.
    if (length == 0 || length > limit_) {
      // The refused disk keeps its thread facts and its fault, but no bytes and good stays false.
      // The fault carries the block count and size that were used.
      stored.disk.present = true;
      stored.disk.format = disk->format;
      stored.disk.threadEof = disk->threadEof;
      stored.disk.compressedEof = disk->compressedEof;
      stored.disk.fault = FaultKind::DiskSizeAbsurd;
      Fault found;
      found.kind = FaultKind::DiskSizeAbsurd;
      found.record = index_;
      found.count = stored.auxType;
      found.blockSize = blockSize;
      archive_.faults.push_back(std::move(found));
    } else {
      expand(stored.disk, *disk, static_cast<std::size_t>(length), stored);
    }
  } else {
    if (data != nullptr) {
      expand(stored.data, *data, data->threadEof, stored);
    } else {
      // A file record without a data thread has an empty data fork, which is good exactly when the
      // header CRC is.
      stored.data.present = true;
      stored.data.good = stored.headerCrcGood;
      if (!stored.headerCrcGood) stored.data.fault = FaultKind::HeaderCrcWrong;
    }
    if (resource != nullptr) {
      expand(stored.resource, *resource, resource->threadEof, stored);
    } else if (stored.storageType == kStorageWithResourceFork) {
      stored.resource.present = true;
      stored.resource.good = stored.headerCrcGood;
      if (!stored.headerCrcGood) stored.resource.fault = FaultKind::HeaderCrcWrong;
    }
  }

  // The record and any forks read before the cut stay in the archive, but the next record's offset
  // is unknown, so reading stops.
  if (cut) {
    Fault found;
    found.kind = FaultKind::CutShort;
    found.record = index_;
    archive_.faults.push_back(std::move(found));
    return std::nullopt;
  }
  // The end of the last thread's data, which is where the next record header must start.
  return dataAt;
}

void RecordReader::name(Record& record, const std::vector<ThreadHeader>& threads, std::size_t headerNameAt,
                        std::size_t headerNameLength) {
  // The name stored in the header is the default. A filename-class thread can replace it.
  std::span<const std::uint8_t> stored = bytes_.subspan(headerNameAt, headerNameLength);
  for (const ThreadHeader& thread : threads) {
    if (thread.threadClass != kClassFileName) continue;
    // The name thread's length is the smallest of its threadEof, its compressedEof and the bytes
    // left in the file. An empty thread replaces the name only when the header name is empty too.
    const std::size_t available = thread.dataOffset <= bytes_.size() ? bytes_.size() - thread.dataOffset : 0;
    const std::size_t length = std::min<std::size_t>({thread.threadEof, thread.compressedEof, available});
    if (length > 0 || stored.empty()) stored = bytes_.subspan(std::min(thread.dataOffset, bytes_.size()), length);
    break;
  }
  // When every byte has bit 7 set, bit 7 is stripped from all of them. An empty name or a single
  // plain byte keeps the bytes as stored.
  const bool allHigh =
      !stored.empty() && std::all_of(stored.begin(), stored.end(), [](std::uint8_t byte) { return byte >= 0x80; });
  record.storedName.reserve(stored.size());
  for (const std::uint8_t byte : stored) {
    record.storedName.push_back(static_cast<char>(allHigh ? byte & 0x7F : byte));
  }
  // Components follow the record's own separator; any other character,
  // '/' included, belongs to its component. Empty components say nothing.
  std::string_view rest = record.storedName;
  const char separator = record.separator;
  while (!rest.empty()) {
    // A separator of 0 leaves the whole name as one part.
    const std::size_t end = separator == 0 ? std::string_view::npos : rest.find(separator);
    const std::string_view part = rest.substr(0, end);
    if (!part.empty()) record.pathParts.push_back(utf8FromMacRoman(part));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // Parts are always joined with '/', whatever the record's separator. For example, "a|b:c" with
  // separator '|' becomes "a/b:c".
  for (const std::string& part : record.pathParts) {
    if (!record.path.empty()) record.path.push_back('/');
    record.path += part;
  }
}

void RecordReader::expand(Fork& fork, const ThreadHeader& thread, std::size_t length, const Record& record,
                          bool now) {
  // These facts are recorded before any test, so even a fork that fails or is deferred shows its
  // format and sizes.
  fork.present = true;
  fork.format = thread.format;
  fork.threadEof = thread.threadEof;
  fork.compressedEof = thread.compressedEof;
  // These two cases set only fork.fault. read appends the matching archive fault itself, once per
  // record rather than once per fork.
  if (!thread.dataInFile) {
    fork.fault = FaultKind::CutShort;
    return;
  }
  if (!record.headerCrcGood) {
    fork.fault = FaultKind::HeaderCrcWrong;
    return;
  }
  // Deferral keeps what expandDeferred needs to rebuild the thread header. The budget is not
  // charged until then.
  if (!expandNow_ && !now) {
    fork.deferred = true;
    fork.crc = thread.crc;
    fork.dataOffset = thread.dataOffset;
    fork.length = length;
    return;
  }
  // The length is charged before expansion and stays spent even if expansion then fails. For
  // example, with a 12000 limit, the first 9000-byte fork leaves 3000, so the next 9000-byte fork
  // is refused.
  if (length > budget_) {
    forkFault(fork, FaultKind::ForkTooLarge);
    return;
  }
  budget_ -= length;
  const std::span<const std::uint8_t> input = bytes_.subspan(thread.dataOffset, thread.compressedEof);
  Expansion expansion;
  switch (static_cast<ThreadFormat>(thread.format)) {
    case ThreadFormat::Uncompressed:
      // Extra stored bytes beyond length are ignored; fewer than length count as damage.
      if (input.size() < length) {
        expansion = expansionDamaged("the stored thread is shorter than its length");
      } else {
        expansion.outcome = Expansion::Outcome::Expanded;
        expansion.bytes.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
      }
      break;
    case ThreadFormat::Squeeze: {
      Unsqueezing unsqueezed = unsqueezeStream(input, length, length);
      // Accepted only when the stream is sound and gives exactly the expected length. A short but
      // sound stream is reported with its own message.
      if (unsqueezed.ok() && unsqueezed.bytes.size() == length) {
        expansion.outcome = Expansion::Outcome::Expanded;
        expansion.bytes = std::move(unsqueezed.bytes);
      } else {
        expansion = expansionDamaged(unsqueezed.ok() ? "the SQueeze stream stops before the thread's length"
                                                     : "the SQueeze stream is damaged");
      }
      break;
    }
    // These expanders return an Expansion themselves, with the outcome and any problem text
    // checked below.
    case ThreadFormat::Lzw1:
      expansion = expandLzw1(input, length);
      break;
    case ThreadFormat::Lzw2:
      expansion = expandLzw2(input, length);
      break;
    case ThreadFormat::Compress12:
      expansion = expandUnixCompress(input, length, 12);
      break;
    case ThreadFormat::Compress16:
      expansion = expandUnixCompress(input, length, 16);
      break;
    case ThreadFormat::Deflate:
      expansion = expandZlibStream(input, length);
      break;
    case ThreadFormat::Bzip2:
      expansion = expandBzip2Stream(input, length);
      break;
    // An unknown format number is reported with its value. The budget already charged for it is
    // not returned.
    default:
      forkFault(fork, FaultKind::FormatNotSupported, {}, thread.format);
      return;
  }
  // An expander reports its own checksum failure as ChecksumWrong, and this is always filed as
  // Lzw1CrcWrong.
  if (expansion.outcome == Expansion::Outcome::ChecksumWrong) {
    forkFault(fork, FaultKind::Lzw1CrcWrong);
    return;
  }
  if (!expansion.expanded()) {
    forkFault(fork, FaultKind::CannotExpand, std::move(expansion.problem));
    return;
  }
  // Version 3 checks the expanded bytes; version 2's CRC covered the
  // compressed ones in pre-release writers and is not checked.
  if (record.version == kNewestRecordVersion && crc16Xmodem(expansion.bytes, 0xFFFF) != thread.crc) {
    forkFault(fork, FaultKind::ThreadCrcWrong);
    return;
  }
  fork.bytes = std::move(expansion.bytes);
  fork.good = true;
}

}  // namespace

// Byte 0 (seconds) and bytes 6 and 7 are ignored. For example, {0, 0x2D, 0x11, 0x5D, 0x00, 0x06,
// ...} gives minute 45, hour 17, year 93 → 1993, day 1, month 7. The day is not checked against
// the month's length.
DateStamp dateFrom(std::span<const std::uint8_t, 8> bytes) {
  DateStamp date;
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; })) return date;
  const unsigned minute = bytes[1];
  const unsigned hour = bytes[2];
  const unsigned year = bytes[3];
  const unsigned day = bytes[4] + 1u;
  const unsigned month = bytes[5] + 1u;
  if (minute > 59 || hour > 23 || day > 31 || month > 12) return date;
  date.present = true;
  // Years below 40 are taken as 2000 onward. For example, 5 becomes 2005 and 124 becomes 2024.
  date.year = static_cast<std::uint16_t>(year < 40 ? 2000 + year : 1900 + year);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  date.hour = static_cast<std::uint8_t>(hour);
  date.minute = static_cast<std::uint8_t>(minute);
  return date;
}

// Bytes below 0x80 pass through unchanged. Higher bytes are looked up in the table at byte − 0x80
// and then encoded as UTF-8.
std::string utf8FromMacRoman(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    appendUtf8(out, byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80]);
  }
  return out;
}

// Tried in a fixed order: bare, Binary II, self-extractor, then both. The Binary II header test
// runs once and is reused for the last case.
std::optional<Location> locateArchive(std::span<const std::uint8_t> bytes) {
  if (signatureAt(bytes, 0, kMasterSignature)) return Location{Wrapper::None, 0};
  const bool binaryII = binaryIIHeaderOfOne(bytes);
  if (binaryII && signatureAt(bytes, kBinaryIIHeaderSize, kMasterSignature)) {
    return Location{Wrapper::BinaryII, kBinaryIIHeaderSize};
  }
  if (selfExtractorStart(bytes, 0) && signatureAt(bytes, kSelfExtractorSize, kMasterSignature)) {
    return Location{Wrapper::SelfExtracting, kSelfExtractorSize};
  }
  if (binaryII && signatureAt(bytes, kBinaryIIHeaderSize + kSelfExtractorSize, kMasterSignature)) {
    return Location{Wrapper::BinaryIISelfExtracting, kBinaryIIHeaderSize + kSelfExtractorSize};
  }
  return std::nullopt;
}

// Returns nothing only when no signature is found. Every later problem still returns an Archive
// holding its faults and whatever records were read.
std::optional<Archive> readArchive(std::span<const std::uint8_t> bytes, std::size_t limit, bool expand) {
  const std::optional<Location> location = locateArchive(bytes);
  if (!location) return std::nullopt;
  Archive archive;
  archive.location = *location;
  const std::size_t start = location->offset;
  // locateArchive found the signature at start, so start never exceeds the size and the
  // subtraction cannot wrap.
  if (bytes.size() - start < kMasterHeaderSize) {
    archive.faults.push_back(Fault{FaultKind::CutShort, std::nullopt, 0, 0, 0, {}});
    return archive;
  }
  const std::span<const std::uint8_t> master = bytes.subspan(start, kMasterHeaderSize);
  // A wrong master CRC is only noted; the records are still read.
  archive.masterCrcGood =
      crc16Xmodem(master.subspan(kMasterCrcStart), 0) == little16(master, 0x06);
  if (!archive.masterCrcGood) archive.faults.push_back(Fault{FaultKind::MasterCrcWrong, std::nullopt, 0, 0, 0, {}});
  archive.statedRecords = little32(master, 0x08);
  archive.created = dateAt(master, 0x0C);
  archive.modified = dateAt(master, 0x14);
  archive.masterVersion = little16(master, 0x1C);
  archive.masterEof = little32(master, 0x26);

  // The same budget is charged by every record, so limit bounds the archive's total expanded
  // output, not each fork's.
  std::size_t budget = limit;
  RecordReader reader(bytes, archive, limit, budget, expand);
  std::size_t at = start + kMasterHeaderSize;
  // The stated count is only an upper bound. The loop ends early at the end of the bytes, at a
  // missing record signature, or when read gives up.
  for (std::uint32_t i = 0; i < archive.statedRecords; ++i) {
    if (at >= bytes.size()) {
      // count holds how many records were found before the bytes ran out.
      archive.faults.push_back(
          Fault{FaultKind::FewerRecords, std::nullopt, 0, static_cast<std::uint32_t>(archive.records.size()), 0, {}});
      break;
    }
    if (!signatureAt(bytes, at, kRecordSignature)) {
      archive.faults.push_back(
          Fault{FaultKind::RecordSignatureMissing, archive.records.size(), 0, 0, 0, {}});
      break;
    }
    const std::optional<std::size_t> next = reader.read(at);
    if (!next) break;
    at = *next;
  }
  return archive;
}

// Does nothing for a fork that is not deferred or an index out of range. Otherwise it charges
// budget exactly as a normal read would.
void expandDeferred(std::span<const std::uint8_t> bytes, Archive& archive, std::size_t record, Fork& fork,
                    std::size_t& budget) {
  if (!fork.deferred || record >= archive.records.size()) return;
  // The remaining budget also serves as the limit, so a disk or fork is checked against what is
  // left.
  RecordReader reader(bytes, archive, budget, budget);
  reader.expandDeferred(record, fork);
}

}  // namespace brackwater::nufx
