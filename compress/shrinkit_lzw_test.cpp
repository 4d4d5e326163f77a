// CRC-16 and the thread expanders: ShrinkIt's LZW/1 and LZW/2, deflate and
// bzip2, against the builder's own compressors and hand-made damage.

#include "compress/shrinkit_lzw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compress/crc16.h"
#include "compress/stream_threads.h"
#include "tests/nufx_builder.h"

namespace brackwater {
namespace {

using testing::nufx::Bytes;
using testing::nufx::LzwStats;

// The string's characters as bytes, with no terminating NUL.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes `a` by value, so the result is built by appending `b` to that copy.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Besides the two seeds, the last check splits the nine digits after four and feeds the first
// part's CRC in as the seed for the rest, which must give the same value as one pass over all
// nine.
TEST(Crc16, MatchesTheXmodemCheckValuesAndContinues) {
  const Bytes digits = text("123456789");
  EXPECT_EQ(crc16Xmodem(digits, 0), 0x31C3);
  EXPECT_EQ(crc16Xmodem(digits, 0xFFFF), 0x29B1);
  const std::span<const std::uint8_t> all(digits);
  EXPECT_EQ(crc16Xmodem(all.subspan(4), crc16Xmodem(all.first(4), 0xFFFF)), 0x29B1);
}

// "ABABABABAB" and ten zeros, as ShrinkIt writes them.
const Bytes kWorkedInput = concat(text("ABABABABAB"), Bytes(10, 0));
// Code bytes shared by both worked threads; only the headers in front of them differ.
const Bytes kWorkedCodes = {0x41, 0x84, 0x04, 0x1C, 0x28, 0x50, 0xC8, 0x36, 0x00, 0xFF, 0x0E, 0x26, 0x44,
                            0xA8, 0xB0, 0x21, 0xC3, 0x87, 0x0B, 0x23, 0x3A, 0x94, 0x08, 0xF1, 0x60, 0x3D};
// The LZW/2 thread: six header bytes, the second of them kShrinkItEscape, then the codes.
const Bytes kWorkedLzw2 = concat({0xFE, 0xDB, 0x3A, 0x80, 0x1E, 0x00}, kWorkedCodes);
// The LZW/1 thread has seven header bytes; the damage test below treats its first two as the CRC,
// its fifth and sixth as the length after RLE and its seventh as the LZW flag.
const Bytes kWorkedLzw1 = concat({0x5D, 0xC8, 0xFE, 0xDB, 0x3A, 0x00, 0x01}, kWorkedCodes);

// Expanding and compressing are each checked against fixed threads, so a fault the two sides share
// cannot pass the way it could in a round trip alone.
TEST(ShrinkItLzw, ReadsAndWritesTheWorkedExample) {
  const Expansion two = expandLzw2(kWorkedLzw2, kWorkedInput.size());
  ASSERT_TRUE(two.expanded()) << two.problem;
  EXPECT_EQ(two.bytes, kWorkedInput);
  const Expansion one = expandLzw1(kWorkedLzw1, kWorkedInput.size());
  ASSERT_TRUE(one.expanded()) << one.problem;
  EXPECT_EQ(one.bytes, kWorkedInput);
  // The builder's compressors write exactly what ShrinkIt does.
  EXPECT_EQ(testing::nufx::compressLzw2(kWorkedInput), kWorkedLzw2);
  EXPECT_EQ(testing::nufx::compressLzw1(kWorkedInput), kWorkedLzw1);
}

// One named input for the round trip; the name shows in the trace and also picks the extra checks
// below.
struct Shape {
  const char* name;
  Bytes data;
};

std::vector<Shape> shapes() {
  // Bytes from a linear congruential generator seeded with 7, keeping bits 16 to 23 of each state;
  // 70,000 of them span 18 chunks, the last one partial.
  Bytes random(70000);
  std::uint32_t state = 7;
  for (auto& byte : random) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  // Escape bytes throughout, broken once at index 17.
  Bytes escapes(5000, 0xDB);
  escapes[17] = 1;
  Bytes mixed = testing::nufx::varied(9000, 6);
  // Every 97th byte becomes kShrinkItEscape, scattering escape bytes through text.
  for (std::size_t i = 0; i < mixed.size(); i += 97) mixed[i] = 0xDB;
  // The sizes 4095, 4096 and 4097 sit just below, on and just above kShrinkItChunk.
  return {
      {"empty", {}},
      {"one byte", {0x42}},
      {"one escape byte", {0xDB}},
      {"4095 bytes", testing::nufx::varied(4095, 3)},
      {"4096 bytes", testing::nufx::varied(4096, 3)},
      {"4097 bytes", testing::nufx::varied(4097, 3)},
      {"runs", concat(concat(Bytes(300, 7), Bytes(3, 8)), concat(Bytes(5000, 0), text("xyz")))},
      {"escape bytes", escapes},
      {"escapes among text", mixed},
      {"incompressible", random},
      {"fills the table past clear codes", testing::nufx::varied(200000, 12)},
      {"text then noise then text", concat(concat(testing::nufx::varied(20000, 4), random), testing::nufx::varied(30000, 20, 9))},
  };
}

// Each shape goes through the builder's compressor and back in each format, with the expected
// length taken from the input.
TEST(ShrinkItLzw, RoundTripsEveryShapeInBothFormats) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    LzwStats stats1, stats2;
    const Expansion one = expandLzw1(testing::nufx::compressLzw1(shape.data, &stats1), shape.data.size());
    ASSERT_TRUE(one.expanded()) << one.problem;
    EXPECT_TRUE(one.bytes == shape.data);
    const Expansion two = expandLzw2(testing::nufx::compressLzw2(shape.data, &stats2), shape.data.size());
    ASSERT_TRUE(two.expanded()) << two.problem;
    EXPECT_TRUE(two.bytes == shape.data);
    // These checks are picked by the shape's name, so the strings must match those in shapes():
    // LZW/2 must emit at least three clear codes on the long text, and at least one incompressible
    // chunk must be stored without LZW.
    if (std::string(shape.name) == "fills the table past clear codes") {
      EXPECT_GE(stats2.clearCodes, 3);
    }
    if (std::string(shape.name) == "incompressible") {
      EXPECT_LT(stats2.lzwChunks, stats2.chunks);
    }
  }
}

// The two rare LZW/2 edges, with codes chosen by hand: a clear code that is
// a chunk's last code leaves the next chunk to start fresh; a clear code
// followed by one byte that completes the chunk leaves that byte as the
// previous code, and the next chunk's first code makes entry 0x101.
TEST(ShrinkItLzw, KeepsTheTableAcrossChunksThroughClearCodes) {
  // One full kShrinkItChunk: the given start, then zeros.
  auto chunkOf = [](const std::string& start) {
    Bytes chunk(4096, 0);
    std::copy(start.begin(), start.end(), chunk.begin());
    return chunk;
  };
  const Bytes first = chunkOf("AB"), second = chunkOf("CDCD");
  const Bytes firstRuns = testing::nufx::runLengthEncoded(first);
  const Bytes secondRuns = testing::nufx::runLengthEncoded(second);
  // Each run-length byte used as its own code, all below 0x100, so the first chunk carries no
  // string codes.
  const std::vector<unsigned> firstCodes(firstRuns.begin(), firstRuns.end());
  const Bytes expected = concat(first, second);

  // Clear as the last code: the next chunk starts fresh, so "CD" is 0x101.
  std::vector<unsigned> endsWithClear = firstCodes;
  // 0x100 is the clear code; here nothing follows it in the chunk.
  endsWithClear.push_back(0x100);
  std::vector<unsigned> fresh = {'C', 'D', 0x101};
  // 'C', 'D' and 0x101 stand for the first four run-length bytes, CDCD, so the rest of secondRuns
  // follows as single-byte codes from index 4.
  fresh.insert(fresh.end(), secondRuns.begin() + 4, secondRuns.end());
  // Each pair is one chunk: its length after RLE, then its codes.
  const Expansion a = expandLzw2(testing::nufx::lzw2FromCodes({{firstRuns.size(), endsWithClear}, {secondRuns.size(), fresh}}),
                                 expected.size());
  ASSERT_TRUE(a.expanded()) << a.problem;
  EXPECT_TRUE(a.bytes == expected);

  // Clear, then the chunk's last byte: the next chunk's 'C' makes 0x101 =
  // that byte + 'C', so "CD" is 0x102.
  std::vector<unsigned> clearThenByte = firstCodes;
  // The clear goes before the chunk's last code, leaving one byte code after it.
  clearThenByte.insert(clearThenByte.end() - 1, 0x100);
  std::vector<unsigned> continued = {'C', 'D', 0x102};
  continued.insert(continued.end(), secondRuns.begin() + 4, secondRuns.end());
  const Expansion b = expandLzw2(
      testing::nufx::lzw2FromCodes({{firstRuns.size(), clearThenByte}, {secondRuns.size(), continued}}), expected.size());
  ASSERT_TRUE(b.expanded()) << b.problem;
  EXPECT_TRUE(b.bytes == expected);
}

// Asking for 5,000 of the 10,000 bytes must stop after one full chunk and 904 bytes of the second,
// and the zero byte appended after the thread must not count as damage.
TEST(ShrinkItLzw, StopsAtTheThreadLengthAndIgnoresWhatFollows) {
  const Bytes data = testing::nufx::varied(10000, 5);
  Bytes thread = testing::nufx::compressLzw2(data);
  thread.push_back(0);  // ShrinkIt's extra byte
  const Expansion shorter = expandLzw2(thread, 5000);
  ASSERT_TRUE(shorter.expanded()) << shorter.problem;
  EXPECT_TRUE(std::equal(shorter.bytes.begin(), shorter.bytes.end(), data.begin()));
  EXPECT_EQ(shorter.bytes.size(), 5000u);
}

TEST(ShrinkItLzw, TreatsDamageAsDamage) {
  const Bytes data = testing::nufx::varied(9000, 5);
  const Bytes lzw1 = testing::nufx::compressLzw1(data);
  const Bytes lzw2 = testing::nufx::compressLzw2(data);
  // Both lambdas work on copies, so each case starts from the intact thread.
  auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto cut = [](const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); };
  // A stored chunk made of one run longer than the chunk: DB 41 FF, 17 times.
  Bytes longRuns = {0xFE, 0xDB, 51, 0x00};
  for (int i = 0; i < 17; ++i) longRuns.insert(longRuns.end(), {0xDB, 0x41, 0xFF});
  // An LZW/2 chunk whose second code (0x1FF) is far past the table.
  const Bytes pastTable = {0xFE, 0xDB, 0x10, 0x80, 0x08, 0x00, 0x41, 0xFE, 0x03, 0x00};
  struct Case {
    const char* name;
    bool second;
    Bytes thread;
    Expansion::Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"LZW/1 CRC wrong", false, changed(lzw1, 0, lzw1[0] ^ 1), Expansion::Outcome::ChecksumWrong},
      {"LZW/1 flag neither 0 nor 1", false, changed(lzw1, 6, 2), Expansion::Outcome::Damaged},
      {"LZW/1 length after RLE 0", false, changed(changed(lzw1, 4, 0), 5, 0), Expansion::Outcome::Damaged},
      {"LZW/1 length after RLE past 4,096", false, changed(changed(lzw1, 4, 1), 5, 0x10), Expansion::Outcome::Damaged},
      {"LZW/1 header only", false, cut(lzw1, 4), Expansion::Outcome::Damaged},
      {"LZW/1 cut inside the codes", false, cut(lzw1, lzw1.size() / 2), Expansion::Outcome::Damaged},
      {"LZW/2 cut inside the codes", true, cut(lzw2, lzw2.size() - 3), Expansion::Outcome::Damaged},
      {"LZW/2 cut inside a chunk header", true, cut(lzw2, 3), Expansion::Outcome::Damaged},
      {"LZW/2 volume byte only", true, cut(lzw2, 1), Expansion::Outcome::Damaged},
      {"LZW/2 length after RLE past 4,096", true, changed(lzw2, 3, 0x90), Expansion::Outcome::Damaged},
      {"a run past the end of the chunk", true, longRuns, Expansion::Outcome::Damaged},
      {"a code past the table", true, pastTable, Expansion::Outcome::Damaged},
      {"a first code that is not a byte", true, {0xFE, 0xDB, 0x10, 0x80, 0x06, 0x00, 0x01, 0x03}, Expansion::Outcome::Damaged},
      {"a stored chunk cut short", true, {0xFE, 0xDB, 0x10, 0x00, 1, 2, 3}, Expansion::Outcome::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case asks for the 9,000 bytes the intact threads hold.
    const Expansion result = c.second ? expandLzw2(c.thread, data.size()) : expandLzw1(c.thread, data.size());
    EXPECT_EQ(result.outcome, c.outcome) << result.problem;
    // Damage must come with a reason in `problem`; a wrong CRC is only checked for its outcome.
    if (c.outcome == Expansion::Outcome::Damaged) {
      EXPECT_FALSE(result.problem.empty());
    }
  }
}

// Unlike the LZW expanders, these must land exactly on the length: asking for one byte more or one
// less than the stream holds is damage either way. A flipped byte may show as any failure, so only
// expanded() is checked.
TEST(StreamThreads, ExpandDeflateAndBzip2ToExactlyTheThreadLength) {
  const Bytes data = testing::nufx::varied(50000, 7);
  const Bytes zlib = testing::nufx::compressZlib(data);
  const Bytes bzip2 = testing::nufx::compressBzip2(data);
  for (const bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflate" : "bzip2");
    const Bytes& stream = deflate ? zlib : bzip2;
    auto expand = [&](const Bytes& input, std::size_t length) {
      return deflate ? expandZlibStream(input, length) : expandBzip2Stream(input, length);
    };
    const Expansion whole = expand(stream, data.size());
    ASSERT_TRUE(whole.expanded()) << whole.problem;
    EXPECT_TRUE(whole.bytes == data);
    EXPECT_EQ(expand(stream, data.size() + 1).outcome, Expansion::Outcome::Damaged);  // ends early
    EXPECT_EQ(expand(stream, data.size() - 1).outcome, Expansion::Outcome::Damaged);  // holds more
    EXPECT_EQ(expand(Bytes(stream.begin(), stream.begin() + 40), data.size()).outcome, Expansion::Outcome::Damaged);
    Bytes flipped = stream;
    flipped[flipped.size() / 2] ^= 0xFF;
    EXPECT_FALSE(expand(flipped, data.size()).expanded());
  }
  // An empty zlib stream expands to a zero length.
  EXPECT_TRUE(expandZlibStream(testing::nufx::compressZlib({}), 0).expanded());
}

}  // namespace
}  // namespace brackwater
