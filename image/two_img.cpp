/*
 * Checks a 2IMG header against the file's size and turns it into a TwoImgReading: either accepted,
 * with the payload's offset, length, format, volume and lock bit, or refused with one line naming
 * the field. word16 and word32 read the fields little-endian from the first 64 bytes.
 * readTwoImgHeader checks header length, format, data offset, data extent, block count and then
 * disk size, stopping at the first failure, while odd but harmless fields only add notes.
 * twoImgBlockArea reads the same fields more loosely for ProDOS-order images of any size.
 */
#include "image/two_img.h"

#include <algorithm>
#include <cstring>

#include "image/message_text.h"

namespace brackwater {
namespace {

// Headers as short as 52 bytes are accepted; every field read here lies below offset 0x30, inside
// them.
constexpr std::size_t kMinimumHeaderLength = 52;  // some old writers; the usual is 64
constexpr std::size_t kUsualHeaderLength = 64;
constexpr std::uint32_t kSectorDumpLength = 143360;
constexpr std::uint32_t kThirteenSectorDumpLength = 116480;
constexpr std::uint32_t kNibLength = 232960;
constexpr std::uint32_t kBlockBytes = 512;
constexpr std::uint32_t kEightHundredKilobyteBlocks = 1600;
constexpr std::uint32_t kFlagLocked = 0x80000000u;
constexpr std::uint32_t kFlagHasVolume = 0x100;

// Bytes are assembled least significant first, so 00 00 01 80 gives 0x80010000; the top byte is
// widened to 32 bits before its shift of 24, since an int could not hold 0x80 and above shifted
// that far.
std::uint32_t word32(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16) |
         static_cast<std::uint32_t>(file[at + 3]) << 24;
}
std::uint16_t word16(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

// A reading built here keeps accepted false and carries only the refusal line.
TwoImgReading refuse(std::string_view fileName, std::string_view reason) {
  TwoImgReading reading;
  reading.refusal = joined({"The 2IMG header of ", quoted(fileName), " ", reason});
  return reading;
}

// A comment or creator area is only worth a note when it cannot be where
// the header says; the sectors do not depend on it.
void checkArea(std::string_view what, std::uint32_t offset, std::uint32_t length, const TwoImgHeader& header,
               std::size_t fileSize, std::vector<std::string>& notes) {
  // A zero offset or length means the header names no such area.
  if (offset == 0 || length == 0) return;
  const std::uint64_t end = std::uint64_t{offset} + length;
  const bool outside = end > fileSize;
  // Two half-open ranges overlap when each starts before the other ends: with data at 64 to
  // 143424, a comment at offset 100 of length 10 overlaps it.
  const bool overlaps = offset < header.dataOffset + header.dataLength && end > header.dataOffset;
  if (!outside && !overlaps) return;
  notes.push_back(joined(
      {"The 2IMG header places its ", what, " at bytes ", std::to_string(offset), " to ", std::to_string(end),
       outside ? ", past the end of the file" : ", over the disk's data", "; it is ignored."}));
}

}  // namespace

bool hasTwoImgSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "2IMG", 4) == 0;
}

TwoImgReading readTwoImgHeader(std::span<const std::uint8_t> file, std::string_view fileName) {
  // Only the first 64 bytes at most are passed on, with the whole file's size, so a file shorter
  // than 52 bytes is refused there.
  return readTwoImgHeader(file.first(std::min<std::size_t>(file.size(), kUsualHeaderLength)), file.size(), fileName);
}

TwoImgReading readTwoImgHeader(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                               std::string_view fileName) {
  std::span<const std::uint8_t> file = header;  // the header fields all lie in its first 64 bytes
  if (fileSize < kMinimumHeaderLength || header.size() < kMinimumHeaderLength) {
    return refuse(fileName, joined({"is cut short: the file has ", std::to_string(fileSize),
                                    " bytes, fewer than the 52 of the shortest header."}));
  }
  const std::uint16_t headerLength = word16(file, 0x08);
  const std::uint16_t version = word16(file, 0x0A);
  const std::uint32_t format = word32(file, 0x0C);
  const std::uint32_t flags = word32(file, 0x10);
  const std::uint32_t blockCount = word32(file, 0x14);
  const std::uint32_t dataOffset = word32(file, 0x18);
  std::uint32_t dataLength = word32(file, 0x1C);

  if (headerLength < kMinimumHeaderLength) {
    return refuse(fileName, joined({"gives a header length of ", std::to_string(headerLength),
                                    " bytes, shorter than any 2IMG header (52 or 64)."}));
  }
  if (format > 2) {
    return refuse(fileName, joined({"gives image format ", std::to_string(format),
                                    "; only 0 (DOS order), 1 (ProDOS order) and 2 (nibbles) exist."}));
  }
  // The data must start after both the 52-byte minimum and the header length the file itself
  // gives.
  if (dataOffset < kMinimumHeaderLength || dataOffset < headerLength) {
    return refuse(fileName, joined({"gives a data offset of ", std::to_string(dataOffset), ", inside its ",
                                    std::to_string(headerLength), "-byte header."}));
  }

  TwoImgReading reading;
  // This is only a note: reading goes on, and the data offset rather than the header length places
  // the payload.
  if (headerLength != kUsualHeaderLength || version != 1) {
    reading.notes.push_back(
        joined({"The 2IMG header gives header length ", std::to_string(headerLength), " and version ",
                std::to_string(version), " (usually 64 and 1); its data offset is used."}));
  }
  // A ProDOS-order header with a zero data length takes it from the block count, capped at
  // UINT32_MAX; 280 blocks give 143,360 bytes.
  if (format == 1 && dataLength == 0 && blockCount != 0) {
    dataLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{blockCount} * kBlockBytes, UINT32_MAX));
    reading.notes.push_back(joined({"The 2IMG header gives a data length of 0; its block count (",
                                    std::to_string(blockCount), ") sets it."}));
  }
  // The sum is taken in 64 bits so that an offset and length near 4 GB cannot wrap past the check.
  const std::uint64_t dataEnd = std::uint64_t{dataOffset} + dataLength;
  if (dataEnd > fileSize) {
    return refuse(fileName,
                  joined({"says its data runs to byte ", std::to_string(dataEnd),
                          ", past the end of the file (", std::to_string(fileSize), " bytes)."}));
  }
  if (format == 1 && blockCount != 0 && std::uint64_t{blockCount} * kBlockBytes != dataLength) {
    return refuse(fileName, joined({"gives a block count of ", std::to_string(blockCount), " (",
                                    withThousands(std::uint64_t{blockCount} * kBlockBytes),
                                    " bytes) but a data length of ", withThousands(dataLength), " bytes."}));
  }
  const bool sectors = format != 2;
  // This is tested for every format before the length test, so an 800 KB disk gets this reason
  // rather than a length mismatch; 1,600 blocks are 819,200 bytes.
  if (blockCount == kEightHundredKilobyteBlocks || dataLength == kEightHundredKilobyteBlocks * kBlockBytes) {
    return refuse(fileName, "describes an 800 KB disk (1,600 blocks), not a 5.25-inch DOS disk.");
  }
  // This also comes before the general length test, so 116,480 bytes in format 0 or 1 is refused
  // as the 13-sector case.
  if (sectors && dataLength == kThirteenSectorDumpLength) {
    return refuse(fileName,
                  "gives a data length of 116,480 bytes, a 13-sector disk, which 2IMG keeps only as "
                  "nibbles (format 2).");
  }
  const std::uint32_t expected = sectors ? kSectorDumpLength : kNibLength;
  if (dataLength != expected) {
    return refuse(fileName, joined({"gives a data length of ", withThousands(dataLength),
                                    " bytes; a 5.25-inch disk in ", sectors ? "sectors" : "nibbles", " is ",
                                    withThousands(expected), " bytes."}));
  }

  reading.header.format = static_cast<TwoImgFormat>(format);
  reading.header.dataOffset = dataOffset;
  reading.header.dataLength = dataLength;
  reading.header.locked = (flags & kFlagLocked) != 0;
  // The volume comes from the flags' low byte only when bit 0x100 is set; otherwise the header
  // keeps 254.
  if (flags & kFlagHasVolume) reading.header.volume = static_cast<int>(flags & 0xFF);
  // These calls run after dataOffset and dataLength are stored, because checkArea tests the
  // comment (0x20, 0x24) and creator data (0x28, 0x2C) against them.
  checkArea("comment", word32(file, 0x20), word32(file, 0x24), reading.header, fileSize, reading.notes);
  checkArea("creator data", word32(file, 0x28), word32(file, 0x2C), reading.header, fileSize,
            reading.notes);
  reading.accepted = true;
  return reading;
}

std::optional<TwoImgBlocks> twoImgBlockArea(std::span<const std::uint8_t> header, std::uint64_t fileSize) {
  if (!hasTwoImgSignature(header) || header.size() < kMinimumHeaderLength) return std::nullopt;
  const std::uint16_t headerLength = word16(header, 0x08);
  const std::uint32_t format = word32(header, 0x0C);
  const std::uint32_t blockCount = word32(header, 0x14);
  const std::uint32_t dataOffset = word32(header, 0x18);
  std::uint64_t dataLength = word32(header, 0x1C);
  if (format != 1 || dataOffset < kMinimumHeaderLength || dataOffset < headerLength) return std::nullopt;
  if (dataLength == 0) dataLength = std::uint64_t{blockCount} * kBlockBytes;
  // An offset at or past the end yields nothing, which also keeps fileSize - dataOffset below from
  // wrapping.
  if (dataOffset >= fileSize) return std::nullopt;
  // Whole blocks are counted inside both the declared length and the file: a length of 819,200
  // with only 400,000 bytes after the offset gives 781 blocks.
  std::uint64_t inside = std::min<std::uint64_t>(dataLength, fileSize - dataOffset) / kBlockBytes;
  if (inside == 0 || inside > 65535) return std::nullopt;
  return TwoImgBlocks{dataOffset, static_cast<std::uint32_t>(inside)};
}

}  // namespace brackwater
