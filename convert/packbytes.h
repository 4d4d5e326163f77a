#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brackwater {

// How unpacking a PackBytes stream went.
struct UnpackResult {
  std::size_t consumed = 0;  // input bytes read
  std::size_t produced = 0;  // output bytes written
  // A run would have written past the end of the output (only the bytes
  // that fit were written), or input was left once the output was full.
  bool overran = false;
  // The input ended before the output was full, or inside a run.
  bool cutShort = false;
  bool complete() const { return !overran && !cutShort; }
};

// Unpacks the Apple IIgs PackBytes stream `in` into `out`: runs one after
// another, each a flag byte (bits 7-6 the form, bits 5-0 the count less one)
// and its data: n different bytes (00), one byte n times (01), four bytes n
// times (10), one byte 4n times (11). Stops when the input ends or the
// output is full; never reads or writes outside the two spans. Output bytes
// not reached are left as they were.
UnpackResult unpackBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace brackwater
