/*
 * Builds Binary II archives byte by byte for the tests: each Binary2File becomes a 128-byte header
 * followed, unless it is a directory, by its data padded with zeros to the next multiple of 128.
 * Squeezing comes first, so the end of file, the name length and the ".QQ" suffix all describe the
 * squeezed data. The low parts of wide fields go in the classic header slots and their high parts
 * in the slots near the end, and the files-to-follow byte counts down to 0 on the last file unless
 * a test sets it.
 */
#include "tests/binary2_builder.h"

#include <stdexcept>

#include "tests/squeeze_builder.h"

namespace brackwater::testing {
namespace {

// Little-endian: low byte at at, next byte above it; anything past 16 bits is dropped, which is
// why callers pass value >> 16 for a high word.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// Two-digit year in bits 9 to 15, month in 5 to 8, day in 0 to 4: 1989, 6, 15 gives 89 << 9 | 6 <<
// 5 | 15 = 45775 = $B2CF.
std::uint16_t prodosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>((year % 100) << 9 | month << 5 | day);
}

// Hour in the high byte, minute in the low: 13:45 gives $0D2D.
std::uint16_t prodosTime(int hour, int minute) { return static_cast<std::uint16_t>(hour << 8 | minute); }

std::vector<std::uint8_t> buildBinary2(const std::vector<Binary2File>& files) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Binary2File& file = files[i];
    std::string name = file.name;
    std::vector<std::uint8_t> data = file.data;
    std::uint8_t flags = file.dataFlags;
    // Squeezed before anything else is derived, so eof, the name length and the padding all follow
    // the squeezed bytes.
    if (file.squeezed) {
      data = squeezeFile(file.data, {.name = file.name});
      name += ".QQ";
      if (file.squeezeFlag) flags |= 0x80;
    }
    // Checked after ".QQ" is added, so a 62-byte name that is squeezed is refused.
    if (name.size() > 64) throw std::invalid_argument("Binary II names are at most 64 bytes");
    const std::uint32_t eof = file.eof.value_or(static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> header(128, 0);
    header[0x00] = 0x0A;
    header[0x01] = 0x47;
    header[0x02] = 0x4C;
    header[0x03] = static_cast<std::uint8_t>(file.access);
    header[0x04] = file.directory ? 0x0F : static_cast<std::uint8_t>(file.fileType);
    put16(header, 0x05, file.auxType);
    header[0x07] = file.directory ? 0x0D : static_cast<std::uint8_t>(file.storageType);
    put16(header, 0x08, file.blocks);
    put16(header, 0x0A, file.modifiedDate);
    put16(header, 0x0C, file.modifiedTime);
    put16(header, 0x0E, file.createdDate);
    put16(header, 0x10, file.createdTime);
    header[0x12] = 0x02;
    header[0x14] = static_cast<std::uint8_t>(eof);
    header[0x15] = static_cast<std::uint8_t>(eof >> 8);
    header[0x16] = static_cast<std::uint8_t>(eof >> 16);
    // A set nameLength is written even when it disagrees with the name copied after it.
    header[0x17] = file.nameLength.value_or(static_cast<std::uint8_t>(name.size()));
    std::copy(name.begin(), name.end(), header.begin() + 0x18);
    if (!file.nativeName.empty()) {
      // The native name starts at $28, so the file name may use only the 15 bytes from $18 up to
      // $27.
      if (name.size() > 15 || file.nativeName.size() > 48) throw std::invalid_argument("no room for a native name");
      header[0x27] = static_cast<std::uint8_t>(file.nativeName.size());
      std::copy(file.nativeName.begin(), file.nativeName.end(), header.begin() + 0x28);
    }
    put16(header, 0x6D, file.auxType >> 16);
    header[0x6F] = static_cast<std::uint8_t>(file.access >> 8);
    header[0x70] = static_cast<std::uint8_t>(file.fileType >> 8);
    header[0x71] = static_cast<std::uint8_t>(file.storageType >> 8);
    put16(header, 0x72, file.blocks >> 16);
    header[0x74] = static_cast<std::uint8_t>(eof >> 24);
    header[0x79] = file.operatingSystem;
    put16(header, 0x7A, file.nativeType);
    header[0x7C] = file.phantom ? 1 : 0;
    header[0x7D] = flags;
    header[0x7E] = 1;
    // Three files with none set give 2, 1 and 0.
    header[0x7F] = file.filesToFollow.value_or(static_cast<std::uint8_t>(files.size() - 1 - i));
    out.insert(out.end(), header.begin(), header.end());
    // A directory is a header alone, even if its data were set.
    if (file.directory) continue;
    out.insert(out.end(), data.begin(), data.end());
    // Pads the archive so far to a multiple of 128: a header and 600 bytes, 728 in all, become
    // 768.
    out.resize((out.size() + 127) / 128 * 128, 0);
  }
  return out;
}

}  // namespace brackwater::testing
