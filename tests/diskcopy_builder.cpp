/*
 * Lays out a DiskCopy image as one byte vector: an 84-byte header, then the blocks, then the tags.
 * Each header value comes from the matching optional in the fields when it is set, and is
 * otherwise worked out from the blocks and tags, so a test can damage one field and keep the rest
 * consistent.
 */
#include "tests/diskcopy_builder.h"

#include <algorithm>
#include <span>

#include "archive/diskcopy/diskcopy.h"

namespace brackwater::testing {
namespace {

// Writes big-endian, high byte first: 0x00000400 at 0x40 gives 00 00 04 00. The caller must have
// room for four bytes at at.
void putLong(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

std::vector<std::uint8_t> buildDiskCopy(const DiskCopyFields& fields) {
  std::vector<std::uint8_t> out(0x54, 0);
  out[0] = fields.nameLength.value_or(static_cast<std::uint8_t>(fields.name.size()));
  std::copy_n(fields.name.begin(), std::min<std::size_t>(fields.name.size(), 63), out.begin() + 1);
  putLong(out, 0x40, fields.dataSize.value_or(static_cast<std::uint32_t>(fields.blocks.size())));
  putLong(out, 0x44, fields.tagSize.value_or(static_cast<std::uint32_t>(fields.tags.size())));
  const std::span<const std::uint8_t> tags(fields.tags);
  putLong(out, 0x48, fields.dataChecksum.value_or(diskcopy::checksumOf(fields.blocks)));
  // The tag checksum leaves out the first 12 tag bytes; with 12 or fewer tag bytes it is 0.
  putLong(out, 0x4C, fields.tagChecksum.value_or(tags.size() > 12 ? diskcopy::checksumOf(tags.subspan(12)) : 0));
  out[0x50] = fields.diskFormat;
  out[0x51] = fields.formatByte;
  out[0x52] = static_cast<std::uint8_t>(fields.privateWord >> 8);
  out[0x53] = static_cast<std::uint8_t>(fields.privateWord);
  out.insert(out.end(), fields.blocks.begin(), fields.blocks.end());
  out.insert(out.end(), fields.tags.begin(), fields.tags.end());
  return out;
}

}  // namespace brackwater::testing
