// Inflating gzip files in memory, within a limit.

#include "compress/gzip.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/container_encoders.h"

namespace brackwater {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Fixed bytes with some repetition, so they compress but are not one value repeated; (i * i) >> 3
// is cut to its low 8 bits.
ByteVector someBytes(std::size_t length) {
  ByteVector bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * i) >> 3);
  return bytes;
}

TEST(Gzip, InflatesEveryMemberInTurnAndIgnoresTrailingBytes) {
  const ByteVector first = someBytes(300000), second = someBytes(5);
  // Two members back to back; the second's output must follow the first's.
  ByteVector file = testing::gzipped(first);
  const ByteVector more = testing::gzipped(second);
  file.insert(file.end(), more.begin(), more.end());
  file.insert(file.end(), {0, 0, 0, 0});  // padding some tape archivers leave
  const Inflation inflation = inflateGzip(file);
  ASSERT_EQ(inflation.outcome, Inflation::Outcome::Inflated) << inflation.problem;
  ByteVector expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_TRUE(inflation.bytes == expected);
}

TEST(Gzip, StopsAtTheLimitAndAtDamage) {
  const ByteVector file = testing::gzipped(someBytes(100000));
  // A limit equal to the inflated size is accepted; one byte less gives TooLarge.
  EXPECT_EQ(inflateGzip(file, 100000).outcome, Inflation::Outcome::Inflated);
  EXPECT_EQ(inflateGzip(file, 99999).outcome, Inflation::Outcome::TooLarge);
  // A 40-megabyte run of zeros compresses to almost nothing; the default
  // limit stops it.
  EXPECT_EQ(inflateGzip(testing::gzipped(ByteVector(40u << 20, 0))).outcome, Inflation::Outcome::TooLarge);

  // Dropping the last 20 bytes removes the 8-byte trailer and the end of the deflate data.
  ByteVector cut(file.begin(), file.end() - 20);
  Inflation inflation = inflateGzip(cut);
  EXPECT_EQ(inflation.outcome, Inflation::Outcome::Damaged);
  EXPECT_EQ(inflation.problem, "the compressed data end before the stream does");

  ByteVector corrupt = file;
  corrupt[corrupt.size() - 6] ^= 0xFF;  // the stored CRC
  inflation = inflateGzip(corrupt);
  // The problem text here is zlib's own message for a failed check, not one of the stream
  // messages.
  EXPECT_EQ(inflation.outcome, Inflation::Outcome::Damaged);
  EXPECT_EQ(inflation.problem, "incorrect data check");
}

}  // namespace
}  // namespace brackwater
