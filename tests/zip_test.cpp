// The zip reader on archives written by libzip itself: listing, reading
// members back, and the damage a reader must catch.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip/zip.h"
#include "tests/zip_builder.h"

namespace brackwater::testing {
namespace {

using zip::Fault;

// Bytes that change from position to position, so a dropped or misplaced byte shows. Adding i /
// 251 breaks the 256-byte period that i * 7 alone would have, so a block moved by 256 bytes still
// differs: for seed 3, byte 0 is 3 and byte 256 is 4.
std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// A read limit of 1,048,576 bytes, well above the largest member here, which is 143,360 bytes.
constexpr std::size_t kLimit = 1 << 20;

// Every test of the fixture is skipped in a build that cannot read zip files.
class ZipReader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zip::readsZipFiles()) GTEST_SKIP() << "this build reads no zip files";
  }
};

// Only a local header ("PK\3\4") or an end record ("PK\5\6") at offset 0 counts. A central
// directory signature, a three-byte prefix, no bytes, or a signature one byte in all give false.
TEST(ZipSignature, LocalHeaderOrEmptyArchiveAtTheStart) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool zip;
  };
  const std::vector<Case> cases = {
      {{'P', 'K', 3, 4, 20, 0}, true}, {{'P', 'K', 5, 6}, true}, {{'P', 'K', 1, 2}, false},
      {{'P', 'K', 3}, false},          {{}, false},              {{0, 'P', 'K', 3, 4}, false},
  };
  // The size printed with a failure tells which case it was.
  for (const Case& c : cases) EXPECT_EQ(zip::hasSignature(c.bytes), c.zip) << c.bytes.size();
}

TEST(ZipWithoutLibzip, EveryCallSaysSo) {
  if (zip::readsZipFiles()) GTEST_SKIP() << "this build reads zip files";
  // The signature and 18 zero bytes make an end record of an archive with no members and no
  // comment.
  const std::vector<std::uint8_t> empty = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const zip::Listing listing = zip::listMembers(empty);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.fault->kind, Fault::Kind::NotAvailable);
  EXPECT_EQ(listing.fault->words,
            "this build reads no zip files (it is linked statically, and libzip comes only as a shared library)");
  EXPECT_EQ(zip::readMember(empty, 0, kLimit).fault->kind, Fault::Kind::NotAvailable);
  // hasSignature needs no libzip, so it still answers in this build.
  EXPECT_TRUE(zip::hasSignature(empty));
}

// Covers a folder, a deflated member, a stored member, an empty member, a UTF-8 name and a name
// left as raw bytes, each listed in order and read back.
TEST_F(ZipReader, ListsAndReadsEveryKindOfMember) {
  const std::vector<ZipMember> members = {
      {.name = "GAMES/", .directory = true},
      {.name = "GAMES/CHOPLIFTER.DSK", .data = pattern(143360, 3)},
      {.name = "GAMES/README.TXT", .data = pattern(300, 9), .deflate = false},
      {.name = "EMPTY", .data = {}},
      {.name = "caf\xC3\xA9.po", .data = pattern(10, 1), .deflate = false},
      {.name = "\x82T\x82.DSK", .data = pattern(5, 2), .cp437Name = true},
  };
  const std::vector<std::uint8_t> bytes = buildZip(members);
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(zip::hasSignature(bytes));

  const zip::Listing listing = zip::listMembers(bytes);
  ASSERT_TRUE(listing.ok()) << listing.fault->words;
  ASSERT_EQ(listing.members.size(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipMember& made = members[i];
    const zip::Member& member = listing.members[i];
    SCOPED_TRACE(made.name);
    EXPECT_EQ(member.name, made.name);
    // A member is marked UTF-8 exactly when its name was not written as raw bytes.
    EXPECT_EQ(member.utf8, !made.cp437Name);
    EXPECT_EQ(member.directory, made.directory);
    EXPECT_FALSE(member.encrypted);
    // A folder entry has no data, so its expected size is 0.
    EXPECT_EQ(member.size, made.data.size());
    const zip::MemberRead read = zip::readMember(bytes, i, kLimit);
    ASSERT_TRUE(read.ok()) << read.fault->words;
    EXPECT_EQ(read.bytes, made.data);
  }
  // Method 8 is deflate; the 143,360 patterned bytes must come out smaller once compressed.
  EXPECT_EQ(listing.members[1].method, 8);
  EXPECT_EQ(listing.members[1].methodName, "deflate");
  EXPECT_LT(listing.members[1].compressedSize, listing.members[1].size);
  EXPECT_EQ(listing.members[2].methodName, "stored");
  // A stored member's compressed size is its own length, 300.
  EXPECT_EQ(listing.members[2].compressedSize, 300u);

  // An index one past the last member is refused as NoSuchMember.
  const zip::MemberRead past = zip::readMember(bytes, members.size(), kLimit);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.fault->kind, Fault::Kind::NoSuchMember);
}

TEST_F(ZipReader, AnEmptyArchiveHasNoMembersAndOtherBytesAreNoZip) {
  // libzip writes no file at all for an archive of no members: the end
  // record alone is one.
  std::vector<std::uint8_t> empty(22, 0);
  empty[0] = 'P';
  empty[1] = 'K';
  empty[2] = 5;
  empty[3] = 6;
  ASSERT_TRUE(zip::hasSignature(empty));
  const zip::Listing listing = zip::listMembers(empty);
  ASSERT_TRUE(listing.ok()) << listing.fault->words;
  EXPECT_TRUE(listing.members.empty());

  // Neither no bytes nor 4096 patterned bytes start with a signature, and both get the same fault
  // and words.
  for (const std::vector<std::uint8_t>& other : {std::vector<std::uint8_t>{}, pattern(4096, 0)}) {
    const zip::Listing none = zip::listMembers(other);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.fault->kind, Fault::Kind::NotZip);
    EXPECT_EQ(none.fault->words, "Not a zip archive");
  }
}

// One member, then one change to its bytes, and what reading it says.
TEST_F(ZipReader, DamageIsAFaultOfItsOwnKind) {
  // listed tells whether listing the damaged archive still succeeds, while reading member 0 must
  // fail every time; limit is kLimit unless the case sets it.
  struct Case {
    const char* what;
    bool deflate;
    std::vector<std::uint8_t> (*damage)(std::vector<std::uint8_t>);
    bool listed;  // the listing still succeeds
    Fault::Kind kind;
    std::size_t limit = kLimit;
  };
  // Twenty thousand bytes, built once for all cases.
  static const std::vector<std::uint8_t> data = pattern(20000, 5);
  // Cutting 30 bytes removes the whole 22-byte end record, so no archive is found (NotZip).
  const std::vector<Case> cases = {
      {"cut short", true, [](std::vector<std::uint8_t> z) { z.resize(z.size() - 30); return z; }, false,
       Fault::Kind::NotZip},
      {"cut inside the member's data", false,
       [](std::vector<std::uint8_t> z) { z.erase(z.begin() + 5000, z.begin() + 6000); return z; }, false,
       Fault::Kind::Damaged},
      {"stored byte flipped", false, [](std::vector<std::uint8_t> z) { z[1000] ^= 0x20; return z; }, true,
       Fault::Kind::CrcMismatch},
      {"deflated byte flipped", true, [](std::vector<std::uint8_t> z) { z[z.size() / 3] ^= 0x01; return z; }, true,
       Fault::Kind::CrcMismatch},
      {"central directory says a smaller size", true,
       [](std::vector<std::uint8_t> z) { putLittle32(z, centralDirectoryOffset(z) + kCentralSize, 100); return z; },
       false, Fault::Kind::Damaged},
      {"both headers say a smaller size", true,
       [](std::vector<std::uint8_t> z) {
         // Changing only the central size is caught at listing. With both headers saying 100, the
         // listing passes, but the 20,000 bytes the data give make the read Damaged.
         putLittle32(z, kLocalSize, 100);
         putLittle32(z, centralDirectoryOffset(z) + kCentralSize, 100);
         return z;
       },
       true, Fault::Kind::Damaged},
      {"both headers say a size under the limit that the data pass", true,
       [](std::vector<std::uint8_t> z) {
         // The same lie with a limit of 1000: the headers promise 100 bytes, under the limit, yet
         // the case expects TooLarge because the data pass 1000 bytes.
         putLittle32(z, kLocalSize, 100);
         putLittle32(z, centralDirectoryOffset(z) + kCentralSize, 100);
         return z;
       },
       true, Fault::Kind::TooLarge, 1000},
      {"both headers say a larger compressed size", false,
       [](std::vector<std::uint8_t> z) {
         // A compressed size of 1 << 30 runs far past the end of the archive, so it is not taken
         // as a zip at all.
         putLittle32(z, kLocalCompressedSize, 1 << 30);
         putLittle32(z, centralDirectoryOffset(z) + kCentralCompressedSize, 1 << 30);
         return z;
       },
       false, Fault::Kind::NotZip},
      {"larger than the limit", true, [](std::vector<std::uint8_t> z) { return z; }, true, Fault::Kind::TooLarge,
       19999},
  };
  // Each case damages a fresh copy of a good archive, so one change never carries into the next
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> good = buildZip({{.name = "DISK.DSK", .data = data, .deflate = c.deflate}});
    ASSERT_FALSE(good.empty());
    const std::vector<std::uint8_t> bytes = c.damage(good);
    const zip::Listing listing = zip::listMembers(bytes);
    EXPECT_EQ(listing.ok(), c.listed) << (listing.ok() ? "" : listing.fault->words);
    // Whatever the fault, a failed read gives no bytes and some words.
    const zip::MemberRead read = zip::readMember(bytes, 0, c.limit);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(read.fault->kind, c.kind) << read.fault->words;
    EXPECT_FALSE(read.fault->words.empty());
  }
}

TEST_F(ZipReader, AnEncryptedMemberIsListedButNotRead) {
  const std::vector<std::uint8_t> bytes =
      buildZip({{.name = "PLAIN", .data = pattern(100, 1)}, {.name = "SECRET", .data = pattern(100, 2), .password = "apple"}});
  // buildZip gives nothing when its libzip cannot write AES, so the test is skipped, not failed.
  if (bytes.empty()) GTEST_SKIP() << "this libzip writes no encrypted members";
  const zip::Listing listing = zip::listMembers(bytes);
  ASSERT_TRUE(listing.ok()) << listing.fault->words;
  ASSERT_EQ(listing.members.size(), 2u);
  EXPECT_FALSE(listing.members[0].encrypted);
  EXPECT_TRUE(listing.members[1].encrypted);
  // The plain member beside the encrypted one still reads.
  EXPECT_TRUE(zip::readMember(bytes, 0, kLimit).ok());
  const zip::MemberRead read = zip::readMember(bytes, 1, kLimit);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.fault->kind, Fault::Kind::Encrypted);
}

}  // namespace
}  // namespace brackwater::testing
