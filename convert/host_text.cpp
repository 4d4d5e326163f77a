/*
 * Each of the four converters maps bytes through hostCharacter, which clears bit 7 and turns 0x0D
 * into 0x0A. The two span-to-span converters handle only the first min(in, out) bytes. The record
 * converter trims each record's zero padding and its final CR, then adds a line feed. The Pascal
 * converter appends to a vector and expands DLE runs into blanks.
 */
#include "convert/host_text.h"

namespace brackwater {
namespace {

inline std::uint8_t hostCharacter(std::uint8_t byte) {
  const auto code = static_cast<std::uint8_t>(byte & 0x7F);
  return code == 0x0D ? std::uint8_t{0x0A} : code;
}

}  // namespace

std::size_t convertSequentialText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t count = in.size() < out.size() ? in.size() : out.size();
  const std::uint8_t* from = in.data();
  std::uint8_t* to = out.data();
  for (std::size_t i = 0; i < count; ++i) to[i] = hostCharacter(from[i]);
  return count;
}

std::size_t convertRandomAccessText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t count = in.size() < out.size() ? in.size() : out.size();
  const std::uint8_t* from = in.data();
  std::uint8_t* to = out.data();
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = from[i];
    // Written in any case and kept only for a non-zero byte: no branch to
    // mispredict on the padding. In place, `written` never passes `i`.
    to[written] = hostCharacter(byte);
    written += byte != 0 ? 1 : 0;
  }
  return written;
}

std::size_t convertRecordText(std::span<const std::uint8_t> in, std::size_t recordLength,
                              std::span<std::uint8_t> out) {
  // With a zero length, start would never advance, so nothing is converted.
  if (recordLength == 0) return 0;
  std::size_t written = 0;
  for (std::size_t start = 0; start < in.size(); start += recordLength) {
    // The last record may be short, so end is clamped to in.size(): with length 4 and 10 bytes,
    // the records are 0-4, 4-8 and 8-10.
    std::size_t end = start + recordLength < in.size() ? start + recordLength : in.size();
    while (end > start && in[end - 1] == 0) --end;
    if (end == start) continue;
    // Only the last non-zero byte is checked, so at most one CR (0x0D or 0x8D) is cut.
    if ((in[end - 1] & 0x7F) == 0x0D) --end;
    // Stops before any record whose text plus line feed would not fit, so no partial line is
    // written.
    if (written + (end - start) + 1 > out.size()) break;
    for (std::size_t i = start; i < end; ++i) out[written++] = hostCharacter(in[i]);
    out[written++] = '\n';
  }
  return written;
}

void appendPascalText(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  constexpr std::size_t kHeader = 1024;
  constexpr std::uint8_t kDle = 0x10;
  std::size_t at = in.size() > kHeader ? kHeader : 0;
  // The reserve can fall short of the final output, because DLE runs can expand.
  out.reserve(out.size() + in.size() - at);
  while (at < in.size()) {
    const std::uint8_t byte = in[at++];
    if (byte == 0) continue;
    if (byte == kDle) {
      // A DLE that is the last byte is dropped.
      if (at == in.size()) break;
      const std::uint8_t count = in[at++];
      // A count of 32 or less adds no blanks; DLE followed by 0x24 gives 4 blanks.
      if (count > 32) out.insert(out.end(), count - 32u, ' ');
      continue;
    }
    out.push_back(hostCharacter(byte));
  }
}

}  // namespace brackwater
