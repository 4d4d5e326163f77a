/*
 * Reads a Binary II archive. After the signature check, readArchive walks the 128-byte headers,
 * headerFields decodes each one into an Entry, and each entry's data is kept, expanded from a
 * squeeze stream, or refused with a note, all drawn from one byte budget. Trouble becomes a Note
 * instead of stopping the program, and reading continues where the archive allows it. At the end,
 * looksLikeImageOrArchive decides whether a lone entry stands for the whole archive.
 */
#include "archive/binary2/binary2.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace brackwater::binary2 {
namespace {

constexpr std::uint8_t kDirectoryType = 0x0F;
constexpr std::uint8_t kDirectoryStorage = 0x0D;
constexpr std::uint8_t kSqueezedFlag = 0x80;
constexpr std::uint8_t kEncryptedFlag = 0x40;
// The native name's length byte sits at 0x27. The stored name starts at 0x18, so a 15-byte name
// ends exactly at 0x27 (0x18 + 15), and only names of 15 bytes or fewer leave the native name
// intact.
constexpr std::size_t kNativeNameAt = 0x27;
constexpr std::size_t kShortestNameForNative = 15;

std::uint16_t word(std::span<const std::uint8_t> header, std::size_t at) {
  // Little-endian: the bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8);
}

DateStamp stampOf(std::uint16_t date, std::uint16_t time) {
  DateStamp stamp;
  // Both words zero means no date, and an impossible month, day, hour or minute also leaves the
  // stamp absent.
  if (date == 0 && time == 0) return stamp;
  // The date word packs the year in bits 9-15, the month in 5-8 and the day in 0-4; the time word
  // packs the hour in bits 8-12 and the minute in 0-5. For example, date 0x5A8F gives year 45,
  // month 4, day 15.
  const unsigned year = date >> 9;
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned day = date & 0x1F;
  const unsigned hour = (time >> 8) & 0x1F;
  const unsigned minute = time & 0x3F;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) return stamp;
  stamp.present = true;
  // Years below 40 fall in the 2000s and the rest in the 1900s, so 45 is 1945 and 24 is 2024.
  stamp.year = static_cast<std::uint16_t>(year < 40 ? 2000 + year : 1900 + year);
  stamp.month = static_cast<std::uint8_t>(month);
  stamp.day = static_cast<std::uint8_t>(day);
  stamp.hour = static_cast<std::uint8_t>(hour);
  stamp.minute = static_cast<std::uint8_t>(minute);
  return stamp;
}

bool endsWithNoCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) { return a == (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b); });
}

bool allZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

Entry headerFields(std::span<const std::uint8_t> header, std::size_t offset, Archive& archive) {
  Entry entry;
  entry.headerOffset = offset;
  // Each GS/OS field joins a ProDOS low part to a high part from the header's second half; the
  // file type, for example, comes from bytes 0x04 and 0x70.
  entry.access = static_cast<std::uint16_t>(header[0x03] | header[0x6F] << 8);
  entry.fileType = static_cast<std::uint16_t>(header[0x04] | header[0x70] << 8);
  entry.auxType = word(header, 0x05) | static_cast<std::uint32_t>(word(header, 0x6D)) << 16;
  entry.storageType = static_cast<std::uint16_t>(header[0x07] | header[0x71] << 8);
  entry.blocks = word(header, 0x08) | static_cast<std::uint32_t>(word(header, 0x72)) << 16;
  entry.modifiedDate = word(header, 0x0A);
  entry.modifiedTime = word(header, 0x0C);
  entry.createdDate = word(header, 0x0E);
  entry.createdTime = word(header, 0x10);
  entry.modified = stampOf(entry.modifiedDate, entry.modifiedTime);
  entry.created = stampOf(entry.createdDate, entry.createdTime);
  // The end of file is three bytes at 0x14-0x16, with a fourth, high byte at 0x74.
  entry.eof = header[0x14] | header[0x15] << 8 | header[0x16] << 16 | static_cast<std::uint32_t>(header[0x74]) << 24;
  std::size_t nameLength = header[0x17];
  if (nameLength > kLongestName) nameLength = kLongestName;
  entry.storedName.assign(header.begin() + 0x18, header.begin() + 0x18 + static_cast<std::ptrdiff_t>(nameLength));
  if (header[0x17] > kLongestName) archive.notes.push_back({Note::Kind::NameTooLong, offset, entry.storedName, {}, 0});
  const std::size_t nativeLength = header[kNativeNameAt];
  // A native name is read only when one is claimed and it fits within kLongestNativeName.
  if (nameLength <= kShortestNameForNative && nativeLength > 0 && nativeLength <= kLongestNativeName) {
    entry.nativeName.assign(header.begin() + kNativeNameAt + 1,
                            header.begin() + kNativeNameAt + 1 + static_cast<std::ptrdiff_t>(nativeLength));
  }
  entry.operatingSystem = header[0x79];
  entry.nativeType = word(header, 0x7A);
  entry.dataFlags = header[0x7D];
  entry.version = header[0x7E];
  entry.filesToFollow = header[0x7F];
  entry.directory = header[0x04] == kDirectoryType || header[0x07] == kDirectoryStorage;
  entry.path = entry.storedName;
  return entry;
}

// Expands a squeezed entry's data in place, within `budget`.
void unsqueeze(Entry& entry, std::span<const std::uint8_t> data, std::size_t& budget, Archive& archive) {
  // unsqueezeFile is given what is left of the budget, and only a successful expansion spends it,
  // by its output size.
  const Unsqueezing out = unsqueezeFile(data, budget);
  if (!out.ok()) {
    entry.dataGood = false;
    const Note::Kind kind = out.outcome == SqueezeOutcome::TooLarge ? Note::Kind::TooLarge : Note::Kind::SqueezeFailed;
    archive.notes.push_back({kind, entry.headerOffset, entry.storedName, out.outcome, 0});
    return;
  }
  budget -= out.bytes.size();
  entry.data = out.bytes;
  entry.squeezed = true;
  entry.squeezedName = out.name;
  // The .QQ ending is dropped regardless of case, so NOTES.qq becomes NOTES.
  if (endsWithNoCase(entry.path, ".QQ")) entry.path.resize(entry.path.size() - 3);
}

}  // namespace

bool hasSignature(std::span<const std::uint8_t> bytes) {
  // Needs at least 19 bytes so that byte 18 exists.
  return bytes.size() > 18 && bytes[0] == 0x0A && bytes[1] == 0x47 && bytes[2] == 0x4C && bytes[18] == 0x02;
}

Archive readArchive(std::span<const std::uint8_t> bytes, std::size_t limit) {
  Archive archive;
  std::size_t budget = limit;
  std::size_t at = 0;
  std::size_t promised = 0;  // files still to come, as the last header said
  if (!hasSignature(bytes)) {
    archive.notes.push_back({Note::Kind::NotAHeader, 0, {}, {}, 0});
    return archive;
  }
  while (at < bytes.size()) {
    const std::span<const std::uint8_t> rest = bytes.subspan(at);
    // Zeros filling the rest after the first header end the archive quietly.
    if (at > 0 && allZero(rest)) break;  // padding after the last file
    // A partial header marks the archive cut short, and promised is cleared so that no
    // FewerFilesThanSaid note follows.
    if (rest.size() < kHeaderLength) {
      archive.cutShort = true;
      archive.notes.push_back({Note::Kind::HeaderCutShort, at, {}, {}, 0});
      promised = 0;
      break;
    }
    const std::span<const std::uint8_t> header = rest.first(kHeaderLength);
    if (!hasSignature(header)) {
      archive.notes.push_back({Note::Kind::NotAHeader, at, {}, {}, 0});
      // promised stands here, so any files the last header promised are also reported missing.
      break;
    }
    Entry entry = headerFields(header, at, archive);
    promised = entry.filesToFollow;
    // A directory takes no data, whatever its eof says.
    const std::size_t dataLength = entry.directory ? 0 : entry.eof;
    const std::size_t available = rest.size() - kHeaderLength;
    // Data running past the file ends the walk and leaves the entry out; promised is cleared here
    // too.
    if (dataLength > available) {
      archive.cutShort = true;
      archive.notes.push_back({Note::Kind::DataCutShort, at, entry.storedName, {}, 0});
      promised = 0;
      break;
    }
    const std::span<const std::uint8_t> data = rest.subspan(kHeaderLength, dataLength);
    // Data is padded to a multiple of 128, so the next header follows the data rounded up. An eof
    // of 300 moves on 128 + 384 bytes, and the step is capped at what remains.
    at += kHeaderLength + std::min(available, (dataLength + kHeaderLength - 1) / kHeaderLength * kHeaderLength);

    // A nonzero byte at 0x7C marks a phantom, which is counted and not kept, though its data is
    // still stepped over.
    if (header[0x7C] != 0) {
      ++archive.phantomsSkipped;
    } else {
      // A .QQ name counts as squeezed only when the data begins with a squeezed file's header.
      const bool squeezeNamed = endsWithNoCase(entry.storedName, ".QQ") && hasSqueezedFileHeader(data);
      // Encryption is tested first, so an encrypted entry is never expanded.
      if ((entry.dataFlags & kEncryptedFlag) != 0) {
        entry.dataGood = false;
        archive.notes.push_back({Note::Kind::Encrypted, entry.headerOffset, entry.storedName, {}, 0});
      } else if (!entry.directory && ((entry.dataFlags & kSqueezedFlag) != 0 || squeezeNamed)) {
        unsqueeze(entry, data, budget, archive);
      } else if (data.size() > budget) {
        entry.dataGood = false;
        archive.notes.push_back({Note::Kind::TooLarge, entry.headerOffset, entry.storedName, {}, 0});
      } else {
        budget -= data.size();
        entry.data.assign(data.begin(), data.end());
      }
      archive.entries.push_back(std::move(entry));
    }
    // Reading stops after a header that promises no more files, even when bytes remain.
    if (promised == 0) break;
  }
  if (promised > 0) {
    archive.notes.push_back({Note::Kind::FewerFilesThanSaid, at, {}, {}, promised});
  }
  if (archive.entries.size() == 1 && !archive.entries[0].directory && archive.entries[0].dataGood &&
      looksLikeImageOrArchive(archive.entries[0])) {
    archive.soleImageOrArchive = 0;
  }
  return archive;
}

bool looksLikeImageOrArchive(const Entry& entry) {
  const std::span<const std::uint8_t> data = entry.data;
  auto startsWith = [&](std::initializer_list<std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
  };
  // Checks leading bytes first, then file type $E0 with one of three aux types, then name endings,
  // then six exact data sizes; any one match is enough.
  if (startsWith({0x1F, 0x8B}) || startsWith({0x50, 0x4B, 0x03, 0x04}) || startsWith({0x50, 0x4B, 0x05, 0x06}) ||
      startsWith({0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5}) || hasSignature(data) || startsWith({'2', 'I', 'M', 'G'}) ||
      startsWith({'W', 'O', 'Z', '1'}) || startsWith({'W', 'O', 'Z', '2'})) {
    return true;
  }
  constexpr std::uint16_t kArchiveType = 0xE0;
  if (entry.fileType == kArchiveType &&
      (entry.auxType == 0x8000 || entry.auxType == 0x8002 || entry.auxType == 0x8005)) {
    return true;
  }
  // Endings are compared against the path, so a squeezed entry is judged by its name without .QQ.
  for (std::string_view ending : {".DSK", ".DO", ".PO", ".2MG", ".2IMG", ".NIB", ".WOZ", ".D13", ".DC", ".DC42",
                                  ".IMAGE", ".SHK", ".SDK", ".BXY", ".SEA", ".BSE", ".BNY", ".BQY", ".ZIP", ".GZ"}) {
    if (endsWithNoCase(entry.path, ending)) return true;
  }
  for (std::size_t size : {116480u, 143360u, 163840u, 232960u, 409600u, 819200u}) {
    if (data.size() == size) return true;
  }
  return false;
}

}  // namespace brackwater::binary2
