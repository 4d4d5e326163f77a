/*
 * Decides whether 2,048 bytes form a CP/M directory, and gathers its files from their extent
 * entries. holdsDirectory checks each of the 64 entries with soundEntry. readFiles groups the
 * entries of users 0-15 by a 12-byte key of user and name, using an open-addressed table. It then
 * orders each file's extents and marks which ones count, and File::records measures what the
 * counted extents reach. Both functions refuse a span shorter than kDirectorySize and never read
 * past it.
 */
#include "fs/cpm/directory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brackwater::cpm {
namespace {

namespace f = format;

// All eleven name and extension bytes must be 0x20-0x7E once bit 7 is cleared, and the first must
// not be a blank, so an all-blank name fails.
bool printableName(const std::uint8_t* entry) {
  if ((entry[f::kName] & 0x7F) == ' ') return false;
  return std::all_of(entry + f::kName, entry + f::kName + 11, [](std::uint8_t byte) {
    std::uint8_t c = byte & 0x7F;
    return c >= 0x20 && c < 0x7F;
  });
}

bool soundEntry(const std::uint8_t* entry) {
  const std::uint8_t user = entry[f::kUser];
  // Unused and date-stamp entries pass without their other bytes being looked at. The label is
  // checked before the user bound because its user byte, 0x20 = 32, is above 31.
  if (user == f::kUnused || user == f::kDateStamps) return true;
  if (user == f::kLabel) return printableName(entry);
  if (user > f::kHighestReservedUser) return false;
  // EX is allowed up to 31 and S2 up to 63, the widths readFiles masks them to. RC may reach 128,
  // one full extent.
  return printableName(entry) && entry[f::kExtentLow] <= 31 && entry[f::kExtentHigh] <= 63 &&
         entry[f::kRecords] <= f::kRecordsPerExtent;
}

std::string nameOf(const std::uint8_t* entry) {
  // Clears bit 7 of each byte and drops trailing blanks. Name bytes "FOO     " with extension
  // "COM" give "FOO.COM", and a blank extension gives just "FOO".
  auto part = [entry](std::size_t at, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(entry[at + i] & 0x7F));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::string name = part(f::kName, 8);
  std::string extension = part(f::kExtension, 3);
  if (!extension.empty()) name.append(1, '.').append(extension);
  return name;
}

using FileKey = std::array<std::uint64_t, 2>;

// The user byte and the eleven name bytes, bit 7 cleared.
FileKey keyOf(const std::uint8_t* entry) {
  // Bytes 12-15 stay zero, so both words are filled and only the twelve key bytes can make two
  // keys differ.
  std::uint8_t bytes[16] = {};
  bytes[0] = entry[f::kUser];
  for (std::size_t i = 0; i < 11; ++i) bytes[1 + i] = entry[f::kName + i] & 0x7F;
  FileKey key;
  std::memcpy(key.data(), bytes, sizeof bytes);
  return key;
}

// 2 * 2048 / 32 = 128 slots for at most 64 files, so the table is never more than half full.
constexpr std::size_t kSlots = 2 * f::kDirectorySize / f::kEntrySize;

std::size_t slotOf(const FileKey& key) {
  std::uint64_t mixed = key[0] * 0x9E3779B97F4A7C15ull ^ key[1] * 0xC2B2AE3D27D4EB4Full;
  // The top seven bits of the mix give 0-127, and the modulus keeps the result a valid slot.
  return static_cast<std::size_t>(mixed >> 57) % kSlots;
}

}  // namespace

bool holdsDirectory(std::span<const std::uint8_t> directory) {
  if (directory.size() < f::kDirectorySize) return false;
  for (std::size_t at = 0; at < f::kDirectorySize; at += f::kEntrySize) {
    if (!soundEntry(directory.data() + at)) return false;
  }
  return true;
}

std::uint32_t File::records() const {
  std::uint32_t end = 0;
  for (const Extent& extent : extents) {
    // Unread extents are skipped. For the rest, the end is the extent's first record plus what it
    // gives: extent 2 with RC 40 ends at 2*128+40 = 296. The largest end wins.
    if (!extent.read) continue;
    end = std::max<std::uint32_t>(end, std::uint32_t{extent.number} * f::kRecordsPerExtent +
                                           static_cast<std::uint32_t>(extent.recordsRead()));
  }
  return end;
}

std::vector<File> readFiles(std::span<const std::uint8_t> directory) {
  std::vector<File> files;
  if (directory.size() < f::kDirectorySize) return files;
  std::vector<FileKey> keys;  // per file
  // Files by key: twice as many slots as the directory has entries, so a
  // probe always ends at a free one.
  std::array<std::int16_t, kSlots> slots;
  slots.fill(-1);
  for (std::size_t at = 0; at < f::kDirectorySize; at += f::kEntrySize) {
    const std::uint8_t* entry = directory.data() + at;
    // Every user byte above 15 is passed over: unused ($E5), users 16-31, the label and date
    // stamps.
    if (entry[f::kUser] > f::kHighestUser) continue;
    Extent extent;
    // EX's low five bits plus 32 times S2's low six bits: EX 3 and S2 1 give extent 35.
    extent.number = static_cast<std::uint16_t>((entry[f::kExtentLow] & 0x1F) + 32 * (entry[f::kExtentHigh] & 0x3F));
    extent.records = entry[f::kRecords];
    extent.entry = static_cast<std::uint8_t>(at / f::kEntrySize);
    std::copy_n(entry + f::kMap, f::kMapSlots, extent.map.begin());
    // A file is its user and its name, bit 7 of each byte aside: twelve
    // bytes, compared as one key.
    const FileKey key = keyOf(entry);
    std::size_t slot = slotOf(key);
    // Linear probing moves on while a slot holds another file's key. It stops at the same key or
    // at a free slot, and with at most 64 files in 128 slots a free slot always exists.
    while (slots[slot] >= 0 && !(keys[static_cast<std::size_t>(slots[slot])][0] == key[0] &&
                                 keys[static_cast<std::size_t>(slots[slot])][1] == key[1])) {
      slot = (slot + 1) % kSlots;
    }
    // A free slot means a new file. Its index is the next one in files, and keys grows alongside
    // it so the two vectors stay parallel.
    std::size_t index = slots[slot] >= 0 ? static_cast<std::size_t>(slots[slot]) : files.size();
    if (index == files.size()) {
      slots[slot] = static_cast<std::int16_t>(index);
      File file;
      file.user = entry[f::kUser];
      file.name = nameOf(entry);
      // The attributes come from the first entry seen for the file; the bits of its later entries
      // are not read.
      file.readOnly = (entry[f::kExtension] & 0x80) != 0;
      file.system = (entry[f::kExtension + 1] & 0x80) != 0;
      file.archived = (entry[f::kExtension + 2] & 0x80) != 0;
      files.push_back(std::move(file));
      keys.push_back(key);
    }
    files[index].extents.push_back(extent);
  }
  for (File& file : files) {
    // The sort is stable, so entries sharing a number keep directory order, and the first of them
    // is the one marked read.
    std::stable_sort(file.extents.begin(), file.extents.end(),
                     [](const Extent& a, const Extent& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < file.extents.size(); ++i) {
      Extent& extent = file.extents[i];
      // An extent counts only if its number is below kExtentsOnDisk and it is the first of its
      // number. Duplicates stay in the list with read false.
      extent.read = extent.number < f::kExtentsOnDisk && (i == 0 || file.extents[i - 1].number != extent.number);
    }
  }
  // Sorts by user alone and stably, so within one user, files keep the order of their first
  // entries.
  std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.user < b.user; });
  return files;
}

}  // namespace brackwater::cpm
