#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brackwater {

// Apple II text as host text, one chunk (say a sector) at a time: bit 7
// cleared and carriage returns (0x0D, 0x8D) turned into line feeds. Each
// byte is converted on its own, so chunks can be cut anywhere.
//
// `out` needs room for in.size() bytes (if it is shorter, only as many bytes
// of `in` as it holds are converted) and may be the same memory as `in`
// (converting in place); no other overlap is allowed. Returns the count of
// bytes written.
std::size_t convertSequentialText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// The same for a random-access text file, which also leaves out every zero
// byte (0x00), so that records padded with zeros come out one after another.
std::size_t convertRandomAccessText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// A text file of fixed-length records (ProDOS TXT with a record length in
// its aux type): each record that holds anything as one line, its trailing
// zeros and the carriage return before them cut, the rest converted as
// above, then a line feed. Records of zeros only (never written) are left
// out. `out` needs room for in.size() + in.size() / recordLength + 1
// bytes; `in` and `out` must not overlap. Returns the count written.
std::size_t convertRecordText(std::span<const std::uint8_t> in, std::size_t recordLength,
                              std::span<std::uint8_t> out);

// An Apple Pascal TEXT file as host text, appended to `out`: the 1,024-byte
// header left out (a file no longer than it is read whole), the zeros that
// pad each page dropped, DLE ($10) and the byte after it turned into that
// byte less 32 blanks, CR into a line feed, bit 7 cleared.
void appendPascalText(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

}  // namespace brackwater
