// WOZ files: the latch that turns bits into disk bytes, sectors split over
// the end of a bit stream, and the header and chunks that decide whether
// the file is read at all.

#include "image/woz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/container.h"
#include "tests/container_encoders.h"
#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using ByteVector = std::vector<std::uint8_t>;
using testing::EncodingOptions;
using testing::WozVersion;

// The latch one bit at a time, as the controller works.
ByteVector latchBitByBit(const ByteVector& bits, std::uint32_t bitCount) {
  // The reference latch: each disk byte is pushed to `out` the moment it completes.
  ByteVector out;
  unsigned latch = 0;
  auto feed = [&](std::uint32_t count) {
    for (std::uint32_t bit = 0; bit < count; ++bit) {
      // Bits are taken most significant first within each stored byte, as latchTrack reads them.
      latch = latch << 1 | ((bits[bit / 8] >> (7 - bit % 8)) & 1);
      // Bit 7 set means eight bits have arrived since the first one bit; zeros fed into an empty
      // latch leave it 0, so they vanish.
      if (latch & 0x80) {
        out.push_back(static_cast<std::uint8_t>(latch));
        latch = 0;
      }
    }
  };
  // The second call starts again at bit 0 with the latch as the first call left it, so a byte
  // begun near the end finishes in the wrap, as in latchTrack.
  feed(bitCount);
  feed(std::min(bitCount, kWozWrapBits));
  return out;
}

TEST(WozLatch, WholeBytesAtATimeMatchTheLatchBitByBit) {
  // A fixed seed keeps every run of the test the same.
  unsigned state = 7;
  // Counts just under, at and over a byte (7, 8, 9) and around kWozWrapBits (5999, 6001), so the
  // wrap covers either the whole track or only part of it, plus whole-track lengths.
  for (std::uint32_t bitCount : {1u, 7u, 8u, 9u, 100u, 5999u, 6001u, 50649u, 51200u}) {
    ByteVector bits((bitCount + 7) / 8);
    for (std::uint8_t& byte : bits) {
      // A linear congruential step; the top four bits are zero about one time in sixteen, and then
      // the byte is zero.
      state = state * 1103515245u + 12345u;
      // Runs of zeros now and then, as in gaps and unrecorded areas.
      byte = (state >> 28) == 0 ? 0 : static_cast<std::uint8_t>(state >> 16);
    }
    ByteVector latched(latchedTrackCapacity(bitCount));
    const std::size_t length = latchTrack(bits.data(), bitCount, latched.data());
    const ByteVector expected = latchBitByBit(bits, bitCount);
    ASSERT_EQ(length, expected.size()) << bitCount << " bits";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), latched.begin())) << bitCount << " bits";
    // The zero padding that latchTrack writes after the disk bytes must cover at least 464 bytes.
    EXPECT_TRUE(std::all_of(latched.begin() + static_cast<long>(length),
                            latched.begin() + static_cast<long>(length + 464),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// A stream like a recorded track: runs of disk bytes (a one at the top of
// each) of every length, at every bit offset, between gaps of self-sync
// bytes and stray zero bits; cut to `bitCount`.
ByteVector fieldLikeBits(std::uint32_t bitCount, unsigned& state) {
  ByteVector bits((bitCount + 7) / 8, 0);
  std::uint32_t at = 0;
  // Values from 0 to below - 1, taken from bit 16 up of the stepped state.
  auto random = [&state](unsigned below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  };
  auto put = [&](unsigned value, unsigned width) {
    // Writes `width` bits of `value`, most significant first, and drops any at or past bitCount,
    // so the last run may be cut mid-byte.
    for (unsigned bit = width; bit-- > 0 && at < bitCount; ++at) {
      if ((value >> bit) & 1) bits[at / 8] |= static_cast<std::uint8_t>(0x80 >> (at % 8));
    }
  };
  while (at < bitCount) {
    // Zero to three stray zero bits push everything after them off the byte grid.
    put(0, random(4));
    // Gaps of either kind of self-sync byte, short and long.
    const unsigned syncWidth = random(4) == 0 ? 9 : 10;
    // 0xFF shifted left by one or two gives FF followed by that many zero bits, e.g. 0x3FC for a
    // 10-bit sync; half the gaps are 0 to 5 long, fewer than the six a step that latchUntil takes,
    // and the rest are 0 to 39.
    for (unsigned sync = random(2) ? random(6) : random(40); sync > 0; --sync) put(0xFFu << (syncWidth - 8), syncWidth);
    // Fields of 1 to 90 bytes, each with its top bit set, long enough to reach the 8- and 32-byte
    // steps.
    for (unsigned run = 1 + random(90); run > 0; --run) put(0x80 | random(128), 8);
  }
  return bits;
}

TEST(WozLatch, RunsOfDiskBytesAtEveryOffsetMatchTheLatchBitByBit) {
  unsigned state = 11;
  // 300 bits is shorter than kWozWrapBits, so the wrap repeats the whole track; 6300 and longer
  // wrap only 6,000 bits.
  for (std::uint32_t bitCount : {300u, 5999u, 6001u, 6300u, 50649u, 51200u, 53000u}) {
    // `state` carries over, so the four rounds draw four different streams.
    for (int round = 0; round < 4; ++round) {
      const ByteVector bits = fieldLikeBits(bitCount, state);
      ByteVector latched(latchedTrackCapacity(bitCount));
      const std::size_t length = latchTrack(bits.data(), bitCount, latched.data());
      const ByteVector expected = latchBitByBit(bits, bitCount);
      ASSERT_EQ(length, expected.size()) << bitCount << " bits";
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), latched.begin())) << bitCount << " bits";
    }
  }
}

TEST(WozLatch, AOneBitJustPastTheSecondTimeRoundStartsNothing) {
  // Zeros but for the last bit: the first time round it starts the one disk
  // byte, completed by the zeros the second time round, which stops one
  // bit short of it.
  const std::uint32_t bitCount = kWozWrapBits + 2;
  ByteVector bits((bitCount + 7) / 8, 0);
  bits[(bitCount - 1) / 8] = static_cast<std::uint8_t>(0x80 >> ((bitCount - 1) % 8));
  ByteVector latched(latchedTrackCapacity(bitCount));
  const std::size_t length = latchTrack(bits.data(), bitCount, latched.data());
  // The first pass ends with the latch at 1; seven of the wrap's zeros lift it to 0x80, and the
  // wrap stops at bit 5,999, never reaching the one bit at 6,001 again.
  ASSERT_EQ(length, 1u);
  EXPECT_EQ(latched[0], 0x80);
}

// Decodes every track of the container into one sector-ordered image, 256 bytes a sector, with
// each sector's status at the same index.
ByteVector decodeAll(const Container& container, std::vector<SectorStatus>& statuses) {
  const Geometry geometry = container.geometry();
  ByteVector image(static_cast<std::size_t>(geometry.sectorCount()) * 256);
  // Statuses start as Read; each track's slice begins at track x sectorsPerTrack.
  statuses.assign(static_cast<std::size_t>(geometry.sectorCount()), SectorStatus::Read);
  for (int track = 0; track < geometry.tracks; ++track) {
    const std::size_t first = static_cast<std::size_t>(track * geometry.sectorsPerTrack);
    container.decodeTrack(track, image.data() + first * 256, statuses.data() + first);
  }
  return image;
}

TEST(WozTracks, SectorsSplitOverTheEndOfTheBitStreamAreWhole) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  // A track length that is no whole number of bytes, cut at points that
  // fall in every part of a sector on one track or another.
  for (int start : {0, 91, 333, 500, 777, 999}) {
    // 50,651 bits is 6,331 bytes and 3 bits, so the end of the stream falls mid-byte.
    ContainerOpening opening =
        openContainer(testing::wozImage(image, WozVersion::Two,
                                        EncodingOptions{.startPerMille = start, .wozTrackBits = 50651}),
                      "split.woz");
    ASSERT_TRUE(opening.container.has_value());
    std::vector<SectorStatus> statuses;
    EXPECT_TRUE(decodeAll(*opening.container, statuses) == image) << "start " << start;
    // 35 tracks x 16 sectors: every sector is read, the split ones included.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), SectorStatus::Read), 560) << "start " << start;
  }
}

// The fixed places of a WOZ file from the encoder.
constexpr std::size_t kInfoChunk = 12, kInfo = 20, kMapChunk = 80, kMap = 88, kTracksChunk = 248,
                      kTracks = 256;

// The same little-endian writers as in the 2IMG test: the file must already hold the bytes
// written.
void put32(ByteVector& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put16(ByteVector& file, std::size_t at, std::uint32_t value) {
  file[at] = static_cast<std::uint8_t>(value);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An edit that must make openContainer refuse the file with exactly `refusal`.
struct HeaderRow {
  const char* label;
  WozVersion version;
  std::function<void(ByteVector&)> change;
  std::string refusal;  // when refused
};

TEST(WozHeader, FilesThatCannotBeTrustedAreRefusedNamingTheField) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  // In the chunk-size row, TMAP's size grows from 160 to 170, so the walk jumps to 88 + 170 = 258
  // instead of 248, past the TRKS chunk header, and never sees TRKS.
  const std::vector<HeaderRow> rows = {
      {"text-mode transfer", WozVersion::Two, [](ByteVector& f) { f[5] = 0x0D; },
       "The WOZ file \"x.woz\" has bytes 4-7 of its header changed (they must be FF 0A 0D 0A), as a "
       "text-mode "
       "transfer does; it is not read."},
      {"unknown version", WozVersion::Two, [](ByteVector& f) { f[3] = '3'; },
       "The WOZ file \"x.woz\" is of version \"3\"; only WOZ 1 and WOZ 2 are read."},
      {"no INFO", WozVersion::One, [](ByteVector& f) { std::memcpy(f.data() + kInfoChunk, "INFX", 4); },
       "The WOZ file \"x.woz\" has no INFO chunk, which every WOZ file has."},
      {"no TMAP", WozVersion::Two, [](ByteVector& f) { std::memcpy(f.data() + kMapChunk, "TMAQ", 4); },
       "The WOZ file \"x.woz\" has no TMAP chunk, which every WOZ file has."},
      {"no TRKS", WozVersion::One, [](ByteVector& f) { std::memcpy(f.data() + kTracksChunk, "trks", 4); },
       "The WOZ file \"x.woz\" has no TRKS chunk, which every WOZ file has."},
      {"chunk size off course", WozVersion::Two, [](ByteVector& f) { put32(f, kMapChunk + 4, 170); },
       "The WOZ file \"x.woz\" has no TRKS chunk, which every WOZ file has."},
      {"3.5-inch disk", WozVersion::Two, [](ByteVector& f) { f[kInfo + 1] = 2; },
       "The WOZ file \"x.woz\" holds a 3.5-inch disk (INFO disk type 2); only 5.25-inch disks are read."},
      {"unknown disk type", WozVersion::One, [](ByteVector& f) { f[kInfo + 1] = 9; },
       "The WOZ file \"x.woz\" gives INFO disk type 9; only 1 (5.25-inch) and 2 (3.5-inch) exist."},
      {"INFO version 0", WozVersion::Two, [](ByteVector& f) { f[kInfo] = 0; },
       "The WOZ file \"x.woz\" gives INFO version 0, which no WOZ file has."},
      {"short INFO", WozVersion::Two,
       [](ByteVector& f) {
         // INFO declares 40 bytes; a 20-byte filler chunk keeps TMAP in its place.
         put32(f, kInfoChunk + 4, 40);
         // INFO data now ends at 20 + 40 = 60; a FILL chunk header there, with 12 bytes of data,
         // ends at 60 + 8 + 12 = 80, where TMAP's header still sits.
         std::memcpy(f.data() + kInfo + 40, "FILL", 4);
         put32(f, kInfo + 44, 12);
       },
       "The WOZ file \"x.woz\" has an INFO chunk of 40 bytes, fewer than the 46 its version needs."},
      {"header cut", WozVersion::Two, [](ByteVector& f) { f.resize(10); },
       "The WOZ file \"x.woz\" is cut short: it has 10 bytes, fewer than its header's 12."},
  };
  for (const HeaderRow& row : rows) {
    ByteVector file = testing::wozImage(image, row.version);
    row.change(file);
    // Each row's line must come back verbatim as the opening's refusal.
    const ContainerOpening opening = openContainer(std::move(file), "x.woz");
    EXPECT_EQ(opening.outcome, ContainerOpening::Outcome::Refused) << row.label;
    EXPECT_EQ(opening.refusal, row.refusal) << row.label;
  }
}

// Damage inside the chunks that leaves the other tracks readable: the file
// opens, with a note, and only the named tracks are lost.
struct TrackRow {
  const char* label;
  WozVersion version;
  std::function<void(ByteVector&)> change;
  // The tracks whose sectors must all get `status`; every other sector must read back as in the
  // image, and `note` is the single note expected, or none when it is empty.
  std::vector<int> lostTracks;
  SectorStatus status;
  std::string note;
};

TEST(WozHeader, DamagedTrackEntriesLoseOnlyTheirTracks) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  // kTracks + 8 x n is TRK n's first-block field and + 4 its bit count; a first block of 2 lies
  // below block 3, where TRK data can start.
  const std::vector<TrackRow> rows = {
      {"TRK entry before block 3",
       WozVersion::Two,
       [](ByteVector& f) { put16(f, kTracks + 8 * 4, 2); },
       {4},
       SectorStatus::TrackMissing,
       "The WOZ file's TRKS chunk describes track 4 impossibly (no bits, more bits than room, or outside the "
       "chunk); its sectors are unreadable."},
      {"more bits than blocks",
       WozVersion::Two,
       [](ByteVector& f) {
         // 53,249 bits need 6,657 bytes, one more than 13 blocks of 512; it is under 200,000 bits,
         // so it counts as impossible rather than too long.
         put32(f, kTracks + 8 * 5 + 4, 13 * 4096 + 1);
         // A bit count of 0 is impossible too, so both tracks share one note.
         put32(f, kTracks + 8 * 6 + 4, 0);
       },
       {5, 6},
       SectorStatus::TrackMissing,
       "The WOZ file's TRKS chunk describes tracks 5 and 6 impossibly (no bits, more bits than room, or "
       "outside "
       "the chunk); their sectors are unreadable."},
      {"WOZ 1 record past the chunk",
       WozVersion::One,
       [](ByteVector& f) { f[kMap + 4 * 7] = 40; },
       {7},
       SectorStatus::TrackMissing,
       "The WOZ file's TRKS chunk describes track 7 impossibly (no bits, more bits than room, or outside the "
       "chunk); its sectors are unreadable."},
      {"WOZ 1 bit count too large",
       WozVersion::One,
       [](ByteVector& f) { put16(f, kTracks + 6656 * 8 + 6648, 60000); },
       {8},
       SectorStatus::TrackMissing,
       "The WOZ file's TRKS chunk describes track 8 impossibly (no bits, more bits than room, or outside the "
       "chunk); its sectors are unreadable."},
      {"flux-only track",
       WozVersion::Two,
       [](ByteVector& f) {
         // TMAP quarters 35 to 37 are cleared, so track 9's whole-track entry at quarter 36 reads
         // 0xFF, nothing recorded.
         for (std::size_t quarter = 35; quarter <= 37; ++quarter) f[kMap + quarter] = 0xFF;
         // A FLUX chunk (WOZ 2.1) naming TRK 9 for track 9.
         ByteVector flux = {'F', 'L', 'U', 'X', 160, 0, 0, 0};
         // All 160 FLUX entries say nothing recorded except quarter 36, so only track 9 becomes
         // StoredAsFlux, which draws no note.
         flux.resize(8 + 160, 0xFF);
         flux[8 + 36] = 9;
         // Appended after the last chunk, where the chunk walk reaches it and takes it as the FLUX
         // chunk.
         f.insert(f.end(), flux.begin(), flux.end());
       },
       {9},
       SectorStatus::StoredAsFlux,
       ""},
  };
  for (const TrackRow& row : rows) {
    SCOPED_TRACE(row.label);
    ByteVector file = testing::wozImage(image, row.version);
    row.change(file);
    // The edits would make the stored CRC32 disagree and add a note of their own; a stored 0 skips
    // the check.
    put32(file, 8, 0);  // no CRC32, so that only the damage is noted
    ContainerOpening opening = openContainer(std::move(file), "x.woz");
    ASSERT_TRUE(opening.container.has_value()) << opening.refusal;
    const auto notes = opening.container->notes();
    if (row.note.empty()) {
      EXPECT_TRUE(notes.empty());
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0], row.note);
    }
    std::vector<SectorStatus> statuses;
    const ByteVector decoded = decodeAll(*opening.container, statuses);
    for (int track = 0; track < 35; ++track) {
      const bool lost =
          std::find(row.lostTracks.begin(), row.lostTracks.end(), track) != row.lostTracks.end();
      for (int sector = 0; sector < 16; ++sector) {
        const std::size_t index = static_cast<std::size_t>(track * 16 + sector);
        // Sectors of lost tracks must carry the row's status; the rest must be Read and match the
        // image byte for byte.
        EXPECT_EQ(statuses[index], lost ? row.status : SectorStatus::Read) << "track " << track;
        if (!lost) {
          const auto at = static_cast<long>(index * 256);
          EXPECT_TRUE(std::equal(image.begin() + at, image.begin() + at + 256, decoded.begin() + at));
        }
      }
    }
  }
}

// INFO may stop after the last field its version has.
TEST(WozHeader, AnInfoChunkHoldingItsVersionsFieldsIsEnough) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  // 46 and 37 are the smallest INFO sizes for versions 2 and 1; one byte fewer is refused.
  const struct {
    WozVersion version;
    std::size_t infoBytes;
    bool opens;
  } rows[] = {{WozVersion::Two, 46, true}, {WozVersion::Two, 45, false}, {WozVersion::One, 37, true},
              {WozVersion::One, 36, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.infoBytes);
    ContainerOpening opening =
        openContainer(testing::wozImage(image, row.version, EncodingOptions{.wozInfoBytes = row.infoBytes}), "x.woz");
    ASSERT_EQ(opening.container.has_value(), row.opens) << opening.refusal;
    if (!row.opens) continue;
    // A short but sufficient INFO draws no note and loses no sector.
    EXPECT_TRUE(opening.container->notes().empty());
    std::vector<SectorStatus> statuses;
    EXPECT_TRUE(decodeAll(*opening.container, statuses) == image);
  }
}

// A TRK of more bits than a track can hold is refused unread, for every
// track that points at it.
TEST(WozTracks, ATrackOfImpossiblyManyBitsIsRefusedUnread) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  // Both sizes exceed kWozMostTrackBits; readWoz lists a track as too long only when its bytes fit
  // its stated room, and otherwise as impossible.
  for (std::uint32_t bits : {134'000'000u, kWozMostTrackBits + 1}) {
    ByteVector file = testing::wozImage(image, WozVersion::Two, EncodingOptions{.wozOneTrackOfBits = bits});
    put32(file, 8, 0);
    ContainerOpening opening = openContainer(std::move(file), "x.woz");
    ASSERT_TRUE(opening.container.has_value()) << opening.refusal;
    ASSERT_EQ(opening.container->notes().size(), 1u);
    // All 35 tracks point at the one oversized TRK, so the note names every track; only its first
    // 70 characters are compared here.
    EXPECT_EQ(opening.container->notes()[0].substr(0, 70),
              "The WOZ file's TRKS chunk gives tracks 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1");
    EXPECT_NE(opening.container->notes()[0].find(" and 34 more bits than a 5.25-inch track holds (over four "
                                                  "revolutions' worth, 200,000 bits); their sectors are "
                                                  "unreadable."),
              std::string::npos);
    std::vector<SectorStatus> statuses;
    decodeAll(*opening.container, statuses);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), SectorStatus::TrackMissing), 560);
    // The TRK is refused before any of its bits are read, so nothing went through the latch.
    EXPECT_EQ(opening.container->wozTracksLatched(), 0u);
  }
}

// Every track pointing at one TRK: its bits go through the latch once, and
// each track finds there the sectors of track 0, which name another track.
TEST(WozTracks, ATrkSharedByEveryTrackIsLatchedOnce) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  ContainerOpening opening = openContainer(
      testing::wozImage(image, WozVersion::Two, EncodingOptions{.wozOneTrackOfBits = 51200}), "x.woz");
  ASSERT_TRUE(opening.container.has_value()) << opening.refusal;
  std::vector<SectorStatus> statuses;
  const ByteVector decoded = decodeAll(*opening.container, statuses);
  // All 35 tracks share one TRK's offset and bit count, so WozLatchedTracks finds it cached after
  // the first track.
  EXPECT_EQ(opening.container->wozTracksLatched(), 1u);
  // Track 0's 16 sectors, 4,096 bytes, decode as in the image; the other 34 tracks find track 0's
  // address fields.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 4096, decoded.begin()));
  EXPECT_EQ(std::count(statuses.begin() + 16, statuses.end(), SectorStatus::AddressNamesOtherTrack), 34 * 16);
}

TEST(WozHeader, BootFormatContradictingTheAddressFieldsIsNoted) {
  const ByteVector image = testing::buildSampleDisk().bytes();
  ByteVector file = testing::wozImage(image, WozVersion::Two);
  file[kInfo + 38] = 2;  // 13-sector, says INFO
  put32(file, 8, 0);
  ContainerOpening opening = openContainer(std::move(file), "x.woz");
  ASSERT_TRUE(opening.container.has_value());
  // The geometry follows the address fields, 35 tracks of 16 sectors, not INFO's boot format.
  EXPECT_EQ(opening.container->geometry(), (Geometry{35, 16}));
  ASSERT_EQ(opening.container->notes().size(), 1u);
  EXPECT_EQ(opening.container->notes()[0],
            "The WOZ file's INFO says it boots as a 13-sector disk, but its address fields are 16-sector "
            "ones; it is "
            "read as 16-sector.");
}

TEST(WozHeader, TrackSeventeenMissingStillFindsTheFormatElsewhere) {
  // 35 x 13 x 256 = 116,480 bytes, a 13-sector image; with track 17 left out of the WOZ file, the
  // 13-sector geometry must come from the other tracks.
  ByteVector image(35 * 13 * 256, 0x6B);
  ContainerOpening opening = openContainer(
      testing::wozImage(image, WozVersion::One, EncodingOptions{.tracksLeftOut = {17}}), "d13.woz");
  ASSERT_TRUE(opening.container.has_value());
  EXPECT_EQ(opening.container->geometry(), (Geometry{35, 13}));
}

}  // namespace
}  // namespace brackwater
