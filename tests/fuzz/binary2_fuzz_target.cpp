// The libFuzzer entry point for Binary II archives and SQueeze: the first
// byte says what the rest is (0 a Binary II archive, 1 a bare squeezed
// stream whose next two bytes give the length asked for, 2 a stand-alone
// squeezed file). Reads it under a small cap and checks what the readers
// promise; a broken promise aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "archive/binary2/binary2.h"
#include "compress/squeeze.h"

namespace brackwater::fuzzing {
namespace {

// Prints the broken promise to standard error and aborts, so libFuzzer records the input as a
// crash; a promise that holds returns without output.
void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// 4 << 20 = 4,194,304 bytes, passed to every reader here and checked against their output.
constexpr std::size_t kCap = std::size_t{4} << 20;

// True when part is a prefix of whole: an empty part always is, and a part longer than whole never
// is.
bool startsWith(std::span<const std::uint8_t> whole, std::span<const std::uint8_t> part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

void archive(std::span<const std::uint8_t> bytes) {
  const binary2::Archive read = binary2::readArchive(bytes, kCap);
  std::size_t total = 0;
  for (const binary2::Entry& entry : read.entries) {
    total += entry.data.size();
    require(entry.storedName.size() <= binary2::kLongestName, "names are at most 64 bytes");
    require(entry.dataGood || entry.data.empty(), "data that failed are not handed on");
    require(!entry.directory || entry.data.empty(), "directories have no data");
    // Only plain, non-directory data read successfully must be exactly eof bytes long; squeezed
    // data expand to other lengths.
    if (entry.dataGood && !entry.squeezed && !entry.directory) require(entry.data.size() == entry.eof, "plain data are end of file long");
    require(entry.headerOffset % binary2::kHeaderLength == 0, "headers start on 128-byte boundaries");
  }
  require(total <= kCap, "the entries stay within the cap");
  require(!read.soleImageOrArchive || read.entries.size() == 1, "one file stands for the archive only when alone");
}

void stream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  // Little-endian: bytes 10 02 ask for 0x0210 = 528 bytes.
  const std::size_t length = bytes[0] | bytes[1] << 8;
  const std::span<const std::uint8_t> rest = bytes.subspan(2);
  const Unsqueezing whole = unsqueezeStream(rest, kToStopCode, kCap);
  // The same stream is expanded twice, once to its stop code and once to the asked length, so the
  // outputs can be compared.
  const Unsqueezing cut = unsqueezeStream(rest, length, kCap);
  require(whole.bytes.size() <= kCap && cut.bytes.size() <= length, "output stops at the cap and the length asked");
  // Either output may be the shorter, since the stop code can come before or after the asked
  // length.
  require(startsWith(whole.bytes, cut.bytes) || startsWith(cut.bytes, whole.bytes),
          "cutting at a length changes nothing before it");
  if (cut.ok()) require(cut.bytes.size() == length, "success with a length is that many bytes");
  // A cap of 100 checks the case where the cap, not the stream, ends the output.
  const Unsqueezing small = unsqueezeStream(rest, kToStopCode, 100);
  require(small.bytes.size() <= 100, "a small cap holds");
}

void file(std::span<const std::uint8_t> bytes) {
  const Unsqueezing out = unsqueezeFile(bytes, kCap);
  require(out.bytes.size() <= kCap, "output stops at the cap");
  // The stored sum is compared only on success, against squeezeSum over the expanded bytes.
  if (out.ok()) require(out.storedSum == squeezeSum(out.bytes), "an expanded file's sum matches");
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  // Every first byte maps to a reader: 0, 3, 6 and so on go to archives, 1, 4 and so on to bare
  // streams, and the rest to squeezed files.
  switch (data[0] % 3) {
    case 0: brackwater::fuzzing::archive(rest); break;
    case 1: brackwater::fuzzing::stream(rest); break;
    default: brackwater::fuzzing::file(rest); break;
  }
  return 0;
}
