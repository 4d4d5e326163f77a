#include "convert/packbytes.h"

#include <algorithm>

namespace brackwater {

UnpackResult unpackBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  UnpackResult result;
  std::size_t at = 0;
  std::size_t put = 0;
  while (at < in.size()) {
    if (put == out.size()) {
      result.overran = true;  // input left over a full output
      break;
    }
    const std::uint8_t flag = in[at++];
    const std::size_t count = (flag & 0x3Fu) + 1;
    const unsigned form = flag >> 6;
    // The usual runs, whose data and output both fit: different bytes, or
    // one byte repeated.
    if (form < 2 && count <= out.size() - put) {
      if (form == 0 && count <= in.size() - at) {
        for (std::size_t i = 0; i < count; ++i) out[put + i] = in[at + i];
        at += count;
        put += count;
        continue;
      }
      if (form == 1 && at < in.size()) {
        const std::uint8_t value = in[at++];
        for (std::size_t i = 0; i < count; ++i) out[put + i] = value;
        put += count;
        continue;
      }
    }
    const std::size_t dataBytes = form == 0 ? count : form == 2 ? 4 : 1;
    const std::size_t available = std::min(dataBytes, in.size() - at);
    if (available < dataBytes) result.cutShort = true;
    const std::uint8_t* data = in.data() + at;
    at += available;
    const std::size_t length = form == 0 ? count : form == 1 ? count : 4 * count;
    const std::size_t room = out.size() - put;
    if (length > room) result.overran = true;
    // What the run can give: a run whose data was cut off gives only the
    // bytes that are there (a repeat with no byte to repeat gives none).
    std::size_t give = std::min(length, room);
    if (form == 0) {
      give = std::min(give, available);
      std::copy_n(data, give, out.begin() + static_cast<std::ptrdiff_t>(put));
    } else if (form == 2) {
      if (available < 4) give = 0;
      for (std::size_t i = 0; i < give; ++i) out[put + i] = data[i % 4];
    } else {
      if (available < 1) give = 0;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(put), give, available > 0 ? data[0] : 0);
    }
    put += give;
    if (result.cutShort) break;
  }
  result.consumed = at;
  result.produced = put;
  if (put < out.size()) result.cutShort = true;
  return result;
}

}  // namespace brackwater
