/*
 * Decodes the Pascal directory's raw bytes: words stored low byte first at fixed offsets, a date
 * word split into fields, a test of whether entry 0 is a volume's, and the whole array read into
 * records. Stored numbers are kept as found; only name lengths and the entry count are clamped, so
 * no read passes the bytes given, and judging the numbers is left to the callers.
 */
#include "fs/pascal/directory.h"

#include <algorithm>

namespace brackwater::pascal {
namespace {

// Low byte first: bytes 0x34, 0x12 give 0x1234.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool nameCharacter(std::uint8_t c) {
  return c > 0x20 && c < 0x7F && c != '=' && c != '$' && c != '?' && c != ',' && c != ':';
}

}  // namespace

// Example: 0xACF3 holds month 3, day 15 and year 86, giving 15 March 1986.
Date decodeDate(std::uint16_t value) {
  Date date;
  date.month = value & 0x0F;
  date.day = (value >> 4) & 0x1F;
  int year = value >> 9;
  // Month 0 is no date; year 100 marks a file the Filer is still making.
  if (date.month < 1 || date.month > 12 || date.day == 0 || year >= 100) return Date{};
  date.present = true;
  // Years below 40 count from 2000: 12 gives 2012, 86 gives 1986.
  date.year = year < 40 ? 2000 + year : 1900 + year;
  return date;
}

std::uint32_t FileRecord::eof() const {
  if (next <= first) return 0;
  // Example: first 10, next 13, 100 bytes used gives 2 * 512 + 100 = 1124; a stored count above
  // 512 counts as 512.
  return (std::uint32_t{next} - first - 1) * kBlockSize + std::min<std::uint32_t>(lastBytes, kBlockSize);
}

bool holdsVolumeEntry(std::span<const std::uint8_t> bytes, std::uint32_t imageBlocks) {
  if (bytes.size() < kEntrySize) return false;
  if (word(bytes, 0) != 0 || word(bytes, 2) != kFirstFileBlock || word(bytes, 4) != 0) return false;
  const std::uint8_t length = bytes[6];
  if (length < 1 || length > kVolumeNameLength) return false;
  if (!std::all_of(bytes.begin() + 7, bytes.begin() + 7 + length, nameCharacter)) return false;
  const std::uint16_t blocks = word(bytes, 0x0E);
  return blocks > kFirstFileBlock && blocks <= imageBlocks && word(bytes, 0x10) <= kMostFiles;
}

Directory readDirectory(std::span<const std::uint8_t> bytes) {
  Directory directory;
  if (bytes.size() < kEntrySize) return directory;
  const std::size_t nameLength = std::min<std::size_t>(bytes[6], kVolumeNameLength);
  directory.volumeName.assign(bytes.begin() + 7, bytes.begin() + 7 + static_cast<std::ptrdiff_t>(nameLength));
  directory.totalBlocks = word(bytes, 0x0E);
  directory.fileCount = word(bytes, 0x10);
  directory.dateSet = word(bytes, 0x14);
  // The size check above keeps the division at 1 or more, so the subtraction cannot wrap; 2048
  // bytes give 78 entries, less the volume's, so 77.
  const std::size_t entries = std::min<std::size_t>({directory.fileCount, kMostFiles, bytes.size() / kEntrySize - 1});
  directory.files.reserve(entries);
  for (std::size_t slot = 1; slot <= entries; ++slot) {
    std::span<const std::uint8_t> entry = bytes.subspan(slot * kEntrySize, kEntrySize);
    FileRecord file;
    file.slot = slot;
    file.first = word(entry, 0);
    file.next = word(entry, 2);
    file.kindWord = word(entry, 4);
    file.nameLength = entry[6];
    // The name is cut to 15 bytes, but nameLength keeps the stored value so the health check can
    // still see an impossible length.
    const std::size_t length = std::min<std::size_t>(file.nameLength, kFileNameLength);
    file.name.assign(entry.begin() + 7, entry.begin() + 7 + static_cast<std::ptrdiff_t>(length));
    file.lastBytes = word(entry, 0x16);
    file.date = word(entry, 0x18);
    directory.files.push_back(std::move(file));
  }
  return directory;
}

}  // namespace brackwater::pascal
