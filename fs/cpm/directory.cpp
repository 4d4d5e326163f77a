#include "fs/cpm/directory.h"

#include <algorithm>

namespace brackwater::cpm {
namespace {

namespace f = format;

bool printableName(const std::uint8_t* entry) {
  if ((entry[f::kName] & 0x7F) == ' ') return false;
  return std::all_of(entry + f::kName, entry + f::kName + 11, [](std::uint8_t byte) {
    std::uint8_t c = byte & 0x7F;
    return c >= 0x20 && c < 0x7F;
  });
}

bool soundEntry(const std::uint8_t* entry) {
  const std::uint8_t user = entry[f::kUser];
  if (user == f::kUnused || user == f::kDateStamps) return true;
  if (user == f::kLabel) return printableName(entry);
  if (user > f::kHighestReservedUser) return false;
  return printableName(entry) && entry[f::kExtentLow] <= 31 && entry[f::kExtentHigh] <= 63 &&
         entry[f::kRecords] <= f::kRecordsPerExtent;
}

std::string nameOf(const std::uint8_t* entry) {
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

bool sameFile(const std::uint8_t* a, const std::uint8_t* b) {
  if (a[f::kUser] != b[f::kUser]) return false;
  for (std::size_t i = f::kName; i < f::kName + 11; ++i) {
    if ((a[i] & 0x7F) != (b[i] & 0x7F)) return false;
  }
  return true;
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
    if (!extent.read) continue;
    end = std::max<std::uint32_t>(end, std::uint32_t{extent.number} * f::kRecordsPerExtent +
                                           static_cast<std::uint32_t>(extent.recordsRead()));
  }
  return end;
}

std::vector<File> readFiles(std::span<const std::uint8_t> directory) {
  std::vector<File> files;
  if (directory.size() < f::kDirectorySize) return files;
  std::vector<std::size_t> firstEntry;  // per file, its first entry's offset
  for (std::size_t at = 0; at < f::kDirectorySize; at += f::kEntrySize) {
    const std::uint8_t* entry = directory.data() + at;
    if (entry[f::kUser] > f::kHighestUser) continue;
    Extent extent;
    extent.number = static_cast<std::uint16_t>((entry[f::kExtentLow] & 0x1F) + 32 * (entry[f::kExtentHigh] & 0x3F));
    extent.records = entry[f::kRecords];
    extent.entry = static_cast<std::uint8_t>(at / f::kEntrySize);
    std::copy_n(entry + f::kMap, f::kMapSlots, extent.map.begin());
    std::size_t index = 0;
    while (index < files.size() && !sameFile(directory.data() + firstEntry[index], entry)) ++index;
    if (index == files.size()) {
      File file;
      file.user = entry[f::kUser];
      file.name = nameOf(entry);
      file.readOnly = (entry[f::kExtension] & 0x80) != 0;
      file.system = (entry[f::kExtension + 1] & 0x80) != 0;
      file.archived = (entry[f::kExtension + 2] & 0x80) != 0;
      files.push_back(std::move(file));
      firstEntry.push_back(at);
    }
    files[index].extents.push_back(extent);
  }
  for (File& file : files) {
    std::stable_sort(file.extents.begin(), file.extents.end(),
                     [](const Extent& a, const Extent& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < file.extents.size(); ++i) {
      Extent& extent = file.extents[i];
      extent.read = extent.number < f::kExtentsOnDisk && (i == 0 || file.extents[i - 1].number != extent.number);
    }
  }
  std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.user < b.user; });
  return files;
}

}  // namespace brackwater::cpm
