/*
 * Copies bytes up to the length of the shorter span, stops at the first Ctrl-Z, and turns each CR
 * or CR LF into one line feed.
 */
#include "convert/cpm_text.h"

namespace brackwater {

std::size_t convertCpmText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t count = in.size() < out.size() ? in.size() : out.size();
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = in[i];
    if (byte == 0x1A) break;
    if (byte == '\r') {
      out[written++] = '\n';
      // The bounds check keeps the lookahead inside count, so a CR LF pair split at count leaves
      // its LF unread.
      if (i + 1 < count && in[i + 1] == '\n') ++i;
      continue;
    }
    out[written++] = byte;
  }
  return written;
}

}  // namespace brackwater
