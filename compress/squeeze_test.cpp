// The SQueeze expander against hand-made streams (bit order, runs, the
// stop code) and round trips through the tests' own compressor, then the
// damage a stream can carry: broken trees, loops, runs with nothing to
// repeat, cut input, output past the length asked or the cap.

#include "compress/squeeze.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/squeeze_builder.h"

namespace brackwater {
namespace {

using testing::rawSqueezeStream;
using testing::squeezeLeaf;
using testing::SqueezeNode;

// The string's characters as bytes, with no NUL.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// 'A' is 0, 'B' 10, 0x90 110, 0x04 1110, 0x00 11110, stop 11111 (first bit first).
std::vector<SqueezeNode> smallTree() {
  // Each node has a leaf on its 0 side and the next node on its 1 side, so a symbol's code is as
  // many 1s as its node's index, then a 0; the last node holds 0x00 and the stop symbol.
  return {{squeezeLeaf('A'), 1}, {squeezeLeaf('B'), 2}, {squeezeLeaf(0x90), 3}, {squeezeLeaf(4), 4},
          {squeezeLeaf(0), squeezeLeaf(256)}};
}

TEST(Squeeze, ReadsHandMadeCodesLeastSignificantBitFirst) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> expected;
  };
  // Bits fill each byte from the low end: 0 10 0 1111 makes 0xF2 (binary 11110010), and the last 1
  // makes 0x01.
  const std::vector<Case> cases = {
      // A B A stop: 0 10 0 11111
      {"codes", {0xF2, 0x01}, bytesOf("ABA")},
      // A 90 04 stop: 0 110 1110 11111
      {"a run counts the byte before it", {0x76, 0x1F}, bytesOf("AAAA")},
      // 90 00 B stop: 110 11110 10 11111
      {"90 00 is one 0x90", {0x7B, 0x7D}, {0x90, 'B'}},
  };
  for (const Case& c : cases) {
    // No length is given, so each case must reach the stop code.
    const Unsqueezing out = unsqueezeStream(rawSqueezeStream(smallTree(), c.codes));
    EXPECT_EQ(out.outcome, SqueezeOutcome::Expanded) << c.what;
    EXPECT_EQ(out.bytes, c.expected) << c.what;
  }
}

// Repeatable noise from a linear congruential generator, keeping bits 16 to 23 of each state.
std::vector<std::uint8_t> noise(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

TEST(Squeeze, RoundTripsThroughTheCompressorBothWays) {
  std::vector<std::uint8_t> everyByte;
  for (int i = 0; i < 256; ++i) everyByte.push_back(static_cast<std::uint8_t>(i));
  std::vector<std::uint8_t> runs;
  // Each length L is written L times, so the runs range from one byte to well past the 255 bytes a
  // single 0x90 count can give.
  for (int length : {1, 2, 3, 4, 254, 255, 256, 1000}) runs.insert(runs.end(), static_cast<std::size_t>(length), static_cast<std::uint8_t>(length));
  // 600 copies of the run mark itself, then text.
  std::vector<std::uint8_t> markers(600, 0x90);
  markers.insert(markers.end(), 5, 'Z');
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {7}, bytesOf("HELLO, WORLD\r"), everyByte, runs, markers, noise(20000, 3), std::vector<std::uint8_t>(70000, 0)};
  // Three paths per input: a stream with its stop code, one without it expanded to the exact
  // length, and a stand-alone file that must keep its name and sum.
  for (const auto& data : inputs) {
    const Unsqueezing stream = unsqueezeStream(testing::squeezeStream(data));
    EXPECT_TRUE(stream.ok()) << data.size();
    EXPECT_EQ(stream.bytes, data);
    const Unsqueezing exact = unsqueezeStream(testing::squeezeStream(data, false), data.size());
    EXPECT_TRUE(exact.ok()) << "reaching the length asked needs no stop code: " << data.size();
    EXPECT_EQ(exact.bytes, data);
    const Unsqueezing file = unsqueezeFile(testing::squeezeFile(data, {.name = "NOTES.TXT"}));
    EXPECT_TRUE(file.ok()) << data.size();
    EXPECT_EQ(file.bytes, data);
    EXPECT_EQ(file.name, "NOTES.TXT");
    EXPECT_EQ(file.storedSum, file.computedSum);
  }
}

TEST(Squeeze, DamagedStreamsSayWhatWentWrongAndKeepWhatTheyExpanded) {
  const std::vector<std::uint8_t> text = bytesOf("AAAAAAAAAABCDEFG");
  // 257 nodes, one past kMostNodes.
  std::vector<SqueezeNode> tooMany(257, {squeezeLeaf(1), squeezeLeaf(256)});
  std::vector<std::uint8_t> cutTable = rawSqueezeStream(smallTree(), {});
  // The table loses its last byte, and there are no codes at all.
  cutTable.resize(cutTable.size() - 1);
  std::vector<std::uint8_t> cutCodes = testing::squeezeStream(noise(3000, 9));
  // Dropping 100 bytes ends the codes partway through, so how many bytes come out before that is
  // not fixed.
  cutCodes.resize(cutCodes.size() - 100);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::size_t length;
    std::size_t limit;
    SqueezeOutcome outcome;
    std::optional<std::size_t> expanded;  // unset: any amount
  };
  // Traced cases: 5,000 bytes of 0x5A give 40,000 bits that never reach a leaf; 0xBB read low bit
  // first starts 110 then 1110, a 0x90 count of 4 with no byte before it; asking 17 of a 16-byte
  // text stops at the stop code; a length of 4 ends inside the opening run of As; 5,000 ones
  // against a cap of 1,000 keep exactly 1,000.
  const std::vector<Case> cases = {
      {"more than 256 nodes", rawSqueezeStream(tooMany, {0}), kToStopCode, kUnsqueezedLimit, SqueezeOutcome::TreeDamaged, 0},
      {"a child past the last node", rawSqueezeStream({{1, squeezeLeaf(256)}}, {0}), kToStopCode, kUnsqueezedLimit,
       SqueezeOutcome::TreeDamaged, 0},
      {"a symbol above 256", rawSqueezeStream({{squeezeLeaf(257), squeezeLeaf(256)}}, {0}), kToStopCode,
       kUnsqueezedLimit, SqueezeOutcome::TreeDamaged, 0},
      {"nodes that lead back to each other", rawSqueezeStream({{1, 1}, {0, 0}}, std::vector<std::uint8_t>(5000, 0x5A)),
       kToStopCode, kUnsqueezedLimit, SqueezeOutcome::InputEnded, 0},
      {"a run before any byte", rawSqueezeStream(smallTree(), {0xBB, 0x0F}), kToStopCode, kUnsqueezedLimit,
       SqueezeOutcome::RunWithoutByte, 0},
      {"the node table cut short", cutTable, kToStopCode, kUnsqueezedLimit, SqueezeOutcome::InputEnded, 0},
      {"no count at all", {1}, kToStopCode, kUnsqueezedLimit, SqueezeOutcome::InputEnded, 0},
      {"codes cut short", cutCodes, kToStopCode, kUnsqueezedLimit, SqueezeOutcome::InputEnded, std::nullopt},
      {"no stop code", testing::squeezeStream(text, false), kToStopCode, kUnsqueezedLimit, SqueezeOutcome::InputEnded,
       text.size()},
      {"the stop code before the length asked", testing::squeezeStream(text), 17, kUnsqueezedLimit,
       SqueezeOutcome::InputEnded, text.size()},
      {"a stream that runs past its length", testing::squeezeStream(text), 4, kUnsqueezedLimit,
       SqueezeOutcome::Expanded, 4},
      {"a run past the cap", testing::squeezeStream(std::vector<std::uint8_t>(5000, 1)), kToStopCode, 1000,
       SqueezeOutcome::TooLarge, 1000},
  };
  for (const Case& c : cases) {
    const Unsqueezing out = unsqueezeStream(c.stream, c.length, c.limit);
    EXPECT_EQ(out.outcome, c.outcome) << c.what;
    if (c.expanded) {
      EXPECT_EQ(out.bytes.size(), *c.expanded) << c.what;
    }
  }
}

// Three bytes pass the 76 FF check but leave no room for the 16-bit sum, so they count as no
// header; cutting three bytes off the end leaves the codes short.
TEST(Squeeze, StandAloneFilesCheckTheirHeaderNameAndSum) {
  const std::vector<std::uint8_t> data = bytesOf("10 PRINT \"HI\"\r");
  std::vector<std::uint8_t> noMagic = testing::squeezeFile(data);
  noMagic[1] = 0xFE;
  std::vector<std::uint8_t> cut = testing::squeezeFile(data);
  cut.resize(cut.size() - 3);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    SqueezeOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"no 76 FF", noMagic, SqueezeOutcome::NoFileHeader},
      {"too short for a sum", {0x76, 0xFF, 0x00}, SqueezeOutcome::NoFileHeader},
      {"a name with no NUL", testing::squeezeFile(data, {.nameTerminated = false}), SqueezeOutcome::NameUnterminated},
      {"a wrong sum", testing::squeezeFile(data, {.sum = 0x1234}), SqueezeOutcome::ChecksumWrong},
      {"codes cut short", cut, SqueezeOutcome::InputEnded},
  };
  for (const Case& c : cases) EXPECT_EQ(unsqueezeFile(c.file).outcome, c.outcome) << c.what;
  const Unsqueezing wrongSum = unsqueezeFile(testing::squeezeFile(data, {.sum = 0x1234}));
  EXPECT_EQ(wrongSum.bytes, data) << "a wrong sum still hands back the bytes, for the caller to judge";
  EXPECT_EQ(wrongSum.storedSum, 0x1234);
}

}  // namespace
}  // namespace brackwater
