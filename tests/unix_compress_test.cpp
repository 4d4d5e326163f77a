// UNIX compress threads (NuFX formats 4 and 5): streams from the tests'
// own encoder round-tripped at both widths, hand-made damage, a check
// against compress(1) where it is installed, and archives read back.

#include "compress/unix_compress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/nufx/nufx_archive.h"
#include "tests/nufx_builder.h"
#include "tests/unix_compress_encoder.h"

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::UnixCompressOptions;
using testing::UnixCompressStats;

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : out) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 23);
  }
  return out;
}

Bytes runs(std::size_t size) {
  Bytes out;
  for (unsigned run = 0; out.size() < size; ++run) out.insert(out.end(), 1 + run % 300, static_cast<std::uint8_t>(run * 7));
  out.resize(size);
  return out;
}

struct RoundTrip {
  const char* name;
  unsigned widest;
  bool blockMode;
  Bytes data;
  bool fillsTable;  // the data makes more entries than the table holds
};

TEST(UnixCompress, RoundTripsEveryShapeAtBothWidths) {
  const std::vector<RoundTrip> cases = {
      {"empty, 12-bit", 12, true, {}, false},
      {"one byte, 12-bit", 12, true, {0x41}, false},
      {"runs, 12-bit", 12, true, runs(100000), true},
      {"random, 12-bit", 12, true, randomBytes(40000, 3), true},
      {"empty, 16-bit", 16, true, {}, false},
      {"one byte, 16-bit", 16, true, {0xFF}, false},
      {"runs, 16-bit", 16, true, runs(300000), false},
      {"random, 16-bit", 16, true, randomBytes(400000, 4), true},
      // Without block mode a full table stays full and 256 is an ordinary entry.
      {"random, 12-bit, no clear codes", 12, false, randomBytes(40000, 5), true},
      {"text, 9-bit", 9, true, testing::nufx::varied(30000, 9), true},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    UnixCompressStats stats;
    const Bytes stream = testing::compressUnix(c.data, {.widest = c.widest, .blockMode = c.blockMode}, &stats);
    // Widening never cuts a group short in block mode (256 codes fill the
    // 9-bit table), but clear codes and widening without block mode do.
    if (c.fillsTable) {
      EXPECT_EQ(stats.clearCodes > 0, c.blockMode);
      EXPECT_GT(stats.paddedGroups, 0u);
    }
    const Expansion expansion = expandUnixCompress(stream, c.data.size(), 16);
    ASSERT_TRUE(expansion.expanded()) << expansion.problem;
    EXPECT_TRUE(expansion.bytes == c.data);
  }
}

TEST(UnixCompress, DamageIsReportedNotExpanded) {
  const Bytes data = randomBytes(20000, 7);
  const Bytes good = testing::compressUnix(data, {.widest = 12});
  // "ABABAB" is the codes A, B, 257 (AB), 257: 4 codes of 9 bits.
  const Bytes abab = testing::compressUnix({'A', 'B', 'A', 'B', 'A', 'B'}, {.widest = 12});
  Bytes badMagic = good;
  badMagic[1] = 0x9E;
  Bytes tooWide = good;
  tooWide[2] = 0x80 | 13;
  Bytes tooNarrow = good;
  tooNarrow[2] = 0x80 | 8;
  // 'A', then 0x120: past the next entry (0x101).
  const Bytes pastTable{0x1F, 0x9D, 0x8C, 0x41, 0x40, 0x02};
  // After a clear code the next code must be a byte: 'A', clear, padding to
  // the end of the group (6 codes of 9 bits: 54 bits), then 0x101.
  Bytes afterClear{0x1F, 0x9D, 0x8C};
  {
    std::uint64_t bits = 0x41 | (0x100ull << 9);
    for (int i = 0; i < 9; ++i) afterClear.push_back(static_cast<std::uint8_t>(i < 8 ? bits >> (8 * i) : 0));
    afterClear.push_back(0x01);
    afterClear.push_back(0x01);
  }
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t length;
    unsigned widestAllowed;
    bool expands;
  };
  const std::vector<Case> cases = {
      {"header cut short", {0x1F, 0x9D}, 10, 16, false},
      {"wrong magic", badMagic, data.size(), 16, false},
      {"a 12-bit stream in a 12-bit thread", good, data.size(), 12, true},
      {"16-bit stream in a 12-bit thread", testing::compressUnix(data, {.widest = 16}), data.size(), 12, false},
      {"header asks for 13 of 12 bits", tooWide, data.size(), 12, false},
      {"header asks for 8 bits", tooNarrow, data.size(), 16, false},
      {"input ends early", Bytes(good.begin(), good.end() - 40), data.size(), 16, false},
      {"length past the stream", good, data.size() + 1, 16, false},
      {"a code past the table", pastTable, 4, 16, false},
      {"a code not a byte after a clear code", afterClear, 4, 16, false},
      {"a string past the length", abab, 5, 16, false},
      {"stops at the length on a code boundary", abab, 4, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Expansion expansion = expandUnixCompress(c.stream, c.length, c.widestAllowed);
    EXPECT_EQ(expansion.expanded(), c.expands) << expansion.problem;
    if (!c.expands) {
      EXPECT_EQ(expansion.outcome, Expansion::Outcome::Damaged);
      EXPECT_FALSE(expansion.problem.empty());
    }
  }
}

// Runs a shell command; false if it failed.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(UnixCompress, AgreesWithCompressBothWays) {
  if (!run("command -v compress >/dev/null 2>&1")) {
    GTEST_SKIP() << "compress(1) is not installed (Debian's ncompress package); the cross-check is skipped";
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("brackwater-lzc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
  std::filesystem::create_directories(dir);
  // Text then noise: compress(1) clears its table when the noise makes it
  // compress worse, which only its own encoder decides. (-f: keep the
  // output even where it is larger than the input.)
  Bytes data = testing::nufx::varied(150000, 12);
  const Bytes noise = randomBytes(250000, 9);
  data.insert(data.end(), noise.begin(), noise.end());
  writeFile(dir / "plain", data);
  for (const unsigned widest : {12u, 16u}) {
    SCOPED_TRACE(widest);
    const std::string bits = std::to_string(widest);
    ASSERT_TRUE(run("compress -f -c -b" + bits + " < " + (dir / "plain").string() + " > " + (dir / "theirs.Z").string()));
    const Expansion theirs = expandUnixCompress(readFile(dir / "theirs.Z"), data.size(), widest);
    ASSERT_TRUE(theirs.expanded()) << theirs.problem;
    EXPECT_TRUE(theirs.bytes == data);

    writeFile(dir / "ours.Z", testing::compressUnix(data, {.widest = widest}));
    ASSERT_TRUE(run("compress -d -c < " + (dir / "ours.Z").string() + " > " + (dir / "back").string()));
    EXPECT_TRUE(readFile(dir / "back") == data);
  }
  std::filesystem::remove_all(dir);
}

TEST(UnixCompress, NufxThreadsOfFormatsFourAndFiveAreRead) {
  using namespace testing::nufx;
  const Bytes data = varied(70000, 11);
  const Bytes resource = randomBytes(9000, 2);
  const Bytes disk = runs(140 * 1024);
  std::vector<RecordLayout> records;
  for (const std::uint16_t format : {4, 5}) {
    RecordLayout file = fileRecord("DIR:FILE" + std::to_string(format), data, format);
    file.threads.push_back(resourceThread(resource, format));
    file.storageType = 5;
    records.push_back(file);
  }
  records.push_back(diskRecord("DISK", disk, 5, 280, 512));
  RecordLayout damaged = fileRecord("BAD", data, 4);
  Bytes stream = testing::compressUnix(data, {.widest = 12});
  stream.resize(stream.size() / 2);
  damaged.threads[1].stored = stream;
  records.push_back(damaged);
  records.push_back(fileRecord("AFTER", data, 5));

  const std::optional<nufx::Archive> archive = nufx::readArchive(buildArchive(archiveOf(records)));
  ASSERT_TRUE(archive.has_value());
  ASSERT_EQ(archive->records.size(), 5u);
  for (std::size_t i = 0; i < 2; ++i) {
    const nufx::Record& got = archive->records[i];
    ASSERT_TRUE(got.data.good);
    EXPECT_TRUE(got.data.bytes == data);
    EXPECT_EQ(got.data.format, 4 + i);
    ASSERT_TRUE(got.resource.good);
    EXPECT_TRUE(got.resource.bytes == resource);
  }
  EXPECT_TRUE(archive->records[2].isDisk);
  EXPECT_TRUE(archive->records[2].disk.good);
  EXPECT_TRUE(archive->records[2].disk.bytes == disk);
  EXPECT_FALSE(archive->records[3].data.good);
  EXPECT_TRUE(archive->records[4].data.good);
  ASSERT_EQ(archive->faults.size(), 1u);
  EXPECT_EQ(archive->faults[0].kind, nufx::FaultKind::CannotExpand);
}

}  // namespace
}  // namespace brackwater
