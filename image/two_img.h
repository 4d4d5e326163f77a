#pragma once

// 2IMG files: a 64-byte header (little-endian fields) in front of a sector
// dump in DOS or ProDOS order or of NIB tracks, with an optional comment and
// creator data after it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwater {

bool hasTwoImgSignature(std::span<const std::uint8_t> bytes);

enum class TwoImgFormat : std::uint8_t { DosOrder = 0, ProdosOrder = 1, Nibbles = 2 };

struct TwoImgHeader {
  TwoImgFormat format = TwoImgFormat::DosOrder;
  std::size_t dataOffset = 0;
  std::size_t dataLength = 0;
  int volume = 254;     // from the flags when they carry one
  bool locked = false;  // the flags' write-protect bit
};

struct TwoImgReading {
  bool accepted = false;
  TwoImgHeader header;             // when accepted: the payload lies inside the file
  std::vector<std::string> notes;  // odd fields that do not stop the reading
  std::string refusal;             // when not accepted: one line naming the field
};

// Checks the header of `file` (which starts "2IMG") against its length; the
// payload must be a 16-sector 5.25-inch disk. `fileName` goes into the
// refusal line.
TwoImgReading readTwoImgHeader(std::span<const std::uint8_t> file, std::string_view fileName);
// The same from the header alone (the first 64 bytes, or all there are) and
// the file's size, before the rest of the file is read.
TwoImgReading readTwoImgHeader(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                               std::string_view fileName);

// The blocks of a 2IMG in ProDOS order of any size (an 800 KB or a hard
// disk as well as a 5.25-inch one): where they start and how many whole
// blocks lie inside the file. Nothing for another format, or a header that
// places them outside the file.
struct TwoImgBlocks {
  std::size_t dataOffset = 0;
  std::uint32_t blocks = 0;
};
std::optional<TwoImgBlocks> twoImgBlockArea(std::span<const std::uint8_t> header, std::uint64_t fileSize);

}  // namespace brackwater
