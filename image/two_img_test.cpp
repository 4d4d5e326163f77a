// The 2IMG header against the file it heads: what is refused (with the
// field named), what is only noted, and what the flags say.

#include "image/two_img.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using ByteVector = std::vector<std::uint8_t>;
using testing::TwoImgPayload;

// Writes the low four bytes of `value` little-endian, low byte first, at `at`; the file must
// already hold at + 4 bytes, since indexing does not grow it.
void put32(ByteVector& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The two-byte form: only the low 16 bits of `value` are kept.
void put16(ByteVector& file, std::size_t at, std::uint32_t value) {
  file[at] = static_cast<std::uint8_t>(value);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Header fields.
constexpr std::size_t kHeaderLength = 0x08, kVersion = 0x0A, kFormat = 0x0C, kFlags = 0x10, kBlocks = 0x14,
                      kDataOffset = 0x18, kDataLength = 0x1C, kCommentLength = 0x24, kCreatorOffset = 0x28,
                      kCreatorLength = 0x2C;

// One case: the sample disk encoded as `payload`, edited by `change`, and the exact refusal line
// or notes expected back.
struct HeaderRow {
  const char* label;
  TwoImgPayload payload;
  std::function<void(ByteVector&)> change;
  std::string refusal;             // empty: accepted
  std::vector<std::string> notes;  // when accepted
};

TEST(TwoImgHeader, FieldsAreCheckedAgainstTheFile) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  const std::string prefix = "The 2IMG header of \"d.2mg\" ";
  // Worked figures behind the expected lines: a block count of 279 is 279 x 512 = 142,848 bytes
  // against 280 x 512 = 143,360, and an offset of 100 plus the 232,960 nibble bytes reaches
  // 233,060, three bytes past the file's 233,057.
  const std::vector<HeaderRow> rows = {
      {"as written", TwoImgPayload::ProdosOrder, [](ByteVector&) {}, "", {}},
      {"header length 40",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) { put16(f, kHeaderLength, 40); },
       prefix + "gives a header length of 40 bytes, shorter than any 2IMG header (52 or 64).",
       {}},
      {"format 3",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) { put32(f, kFormat, 3); },
       prefix + "gives image format 3; only 0 (DOS order), 1 (ProDOS order) and 2 (nibbles) exist.",
       {}},
      {"data inside the header",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) { put32(f, kDataOffset, 60); },
       prefix + "gives a data offset of 60, inside its 64-byte header.",
       {}},
      {"data past the end",
       TwoImgPayload::Nibbles,
       [](ByteVector& f) { put32(f, kDataOffset, 100); },
       prefix + "says its data runs to byte 233060, past the end of the file (233057 bytes).",
       {}},
      {"block count against data length",
       TwoImgPayload::ProdosOrder,
       [](ByteVector& f) { put32(f, kBlocks, 279); },
       prefix + "gives a block count of 279 (142,848 bytes) but a data length of 143,360 bytes.",
       {}},
      {"800 KB disk",
       TwoImgPayload::ProdosOrder,
       [](ByteVector& f) {
         // Block count and data length agree (1,600 x 512 = 819,200) and the file is grown to hold
         // them, so the disk's size is the only thing left to refuse.
         put32(f, kBlocks, 1600);
         put32(f, kDataLength, 1600 * 512);
         f.resize(64 + 1600 * 512);
       },
       prefix + "describes an 800 KB disk (1,600 blocks), not a 5.25-inch DOS disk.",
       {}},
      {"13-sector sectors",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) { put32(f, kDataLength, 116480); },
       prefix + "gives a data length of 116,480 bytes, a 13-sector disk, which 2IMG keeps only as nibbles "
                "(format 2).",
       {}},
      {"nibbles of a sector dump's length",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) { put32(f, kFormat, 2); },
       prefix + "gives a data length of 143,360 bytes; a 5.25-inch disk in nibbles is 232,960 bytes.",
       {}},
      {"old 52-byte header, version 2",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) {
         // A 52-byte header length while the data still sits at 64: accepted with a note, and the
         // check after the loop confirms that the data offset, not the header length, places the
         // data.
         put16(f, kHeaderLength, 52);
         put16(f, kVersion, 2);
       },
       "",
       {"The 2IMG header gives header length 52 and version 2 (usually 64 and 1); its data offset is used."}},
      {"data length left 0",
       TwoImgPayload::ProdosOrder,
       [](ByteVector& f) { put32(f, kDataLength, 0); },
       "",
       {"The 2IMG header gives a data length of 0; its block count (280) sets it."}},
      {"comment past the end, creator data over the sectors",
       TwoImgPayload::DosOrder,
       [](ByteVector& f) {
         // The comment follows the data at 64 + 143,360 = 143,424, so 1,000 bytes of it run past
         // the file, while creator data at 1,000 lies inside the data bytes 64 to 143,424.
         put32(f, kCommentLength, 1000);
         put32(f, kCreatorOffset, 1000);
         put32(f, kCreatorLength, 10);
       },
       "",
       {"The 2IMG header places its comment at bytes 143424 to 144424, past the end of the file; it is "
        "ignored.",
        "The 2IMG header places its creator data at bytes 1000 to 1010, over the disk's data; it is "
        "ignored."}},
  };
  for (const HeaderRow& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row starts from a freshly encoded file, so one row's edits never reach the next.
    ByteVector file = testing::twoImgImage(image, row.payload);
    row.change(file);
    const TwoImgReading reading = readTwoImgHeader(file, "d.2mg");
    // Refusal and acceptance must agree: an accepted reading must carry an empty refusal line.
    EXPECT_EQ(reading.accepted, row.refusal.empty());
    EXPECT_EQ(reading.refusal, row.refusal);
    if (reading.accepted) {
      EXPECT_EQ(reading.notes, row.notes);
      // Every accepted row keeps the encoder's 64-byte data offset, the 52-byte-header row
      // included.
      EXPECT_EQ(reading.header.dataOffset, 64u);
      // The cast relies on each payload enumerator having the numeric value of the matching
      // format.
      EXPECT_EQ(reading.header.format, static_cast<TwoImgFormat>(row.payload));
    }
  }
}

TEST(TwoImgHeader, FlagsGiveTheVolumeAndTheLock) {
  ByteVector file = testing::twoImgImage(testing::buildSampleDisk().bytes(), TwoImgPayload::DosOrder);
  // The top bit for the lock, 0x100 for the volume flag, and volume 17 in the low byte.
  put32(file, kFlags, 0x80000000u | 0x100 | 17);
  TwoImgReading reading = readTwoImgHeader(file, "d.2mg");
  EXPECT_EQ(reading.header.volume, 17);
  EXPECT_TRUE(reading.header.locked);
  put32(file, kFlags, 17);  // no volume flag: the number is not one
  reading = readTwoImgHeader(file, "d.2mg");
  // Without the volume flag, 254 is reported even though the low byte still holds 17, and the
  // cleared top bit leaves the disk unlocked.
  EXPECT_EQ(reading.header.volume, 254);
  EXPECT_FALSE(reading.header.locked);
}

}  // namespace
}  // namespace brackwater
