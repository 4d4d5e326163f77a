// Finding sectors in a track's disk bytes: around the end of the ring, the
// data prologue's window, and which copy of a sector counts.

#include "image/nibble_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "image/sector_order.h"
#include "tests/container_encoders.h"

namespace brackwater {
namespace {

using ByteVector = std::vector<std::uint8_t>;
using testing::EncodingOptions;

ByteVector patternTrack(int sectors, unsigned seed) {
  ByteVector track(static_cast<std::size_t>(sectors) * 256);
  for (std::size_t i = 0; i < track.size(); ++i) track[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 256);
  return track;
}

struct Scan {
  ByteVector data = ByteVector(16 * 256, 0xEE);
  std::array<SectorStatus, 16> statuses{};
};

Scan scanRing(const ByteVector& ring, int track, SectorFormat format) {
  Scan scan;
  decodeNibbleTrack({ring.data(), ring.size(), true}, track, format, scan.data.data(), scan.statuses.data());
  return scan;
}

TEST(NibbleTrack, SectorsAreWholeWhereverTheRingIsCut) {
  for (SectorFormat format : {SectorFormat::Sixteen, SectorFormat::Thirteen}) {
    const int sectors = sectorsPerTrack(format);
    const ByteVector dosTrack = patternTrack(sectors, 5);
    // Steps of 1/37 of the ring cut through every part of some sector:
    // prologues, address fields, the gaps and the data.
    for (int start = 0; start < 1000; start += 27) {
      const ByteVector ring =
          testing::trackDiskBytes(dosTrack, 9, sectors, EncodingOptions{.startPerMille = start}, 6384);
      const Scan scan = scanRing(ring, 9, format);
      for (int sector = 0; sector < sectors; ++sector) {
        EXPECT_EQ(scan.statuses[static_cast<std::size_t>(sector)], SectorStatus::Read)
            << "sector " << sector << " start " << start << " of " << sectors;
      }
      EXPECT_TRUE(std::equal(dosTrack.begin(), dosTrack.end(), scan.data.begin())) << "start " << start;
    }
  }
}

// Appends bytes one by one (g++ 12 warns falsely about inserting ranges at
// the end of a vector whose size it knows).
void append(ByteVector& ring, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) ring.push_back(byte);
}
void appendSyncs(ByteVector& ring, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) ring.push_back(0xFF);
}

// One 16-sector sector by hand: an address field, `gap` sync bytes, then
// the data field (or not).
void appendSector(ByteVector& ring, int track, int physical, std::size_t gap, const ByteVector* data,
                  std::uint8_t checksumOffset = 0) {
  auto fourAndFour = [&ring](int value) {
    ring.push_back(static_cast<std::uint8_t>((value >> 1) | 0xAA));
    ring.push_back(static_cast<std::uint8_t>(value | 0xAA));
  };
  append(ring, {0xD5, 0xAA, 0x96});
  fourAndFour(254);
  fourAndFour(track);
  fourAndFour(physical);
  fourAndFour((254 ^ track ^ physical) + checksumOffset);
  append(ring, {0xDE, 0xAA, 0xEB});
  appendSyncs(ring, gap);
  if (data != nullptr) {
    append(ring, {0xD5, 0xAA, 0xAD});
    for (std::uint8_t byte : testing::sixAndTwoField(*data)) ring.push_back(byte);
    append(ring, {0xDE, 0xAA, 0xEB});
  }
  appendSyncs(ring, 20);
}

std::size_t dosIndex(int physical) { return kDosSectorOfPhysicalSector[static_cast<std::size_t>(physical)]; }

TEST(NibbleTrack, DataPrologueMustBeginWithin31BytesOfTheAddressEpilogue) {
  const ByteVector sector(256, 0x5A);
  // The EB and the gap come between the epilogue's AA and the D5.
  ByteVector ring(40, 0xFF);
  appendSector(ring, 3, 1, 29, &sector);  // D5 is the 31st byte after AA
  appendSector(ring, 3, 2, 30, &sector);  // the 32nd
  const Scan scan = scanRing(ring, 3, SectorFormat::Sixteen);
  EXPECT_EQ(scan.statuses[dosIndex(1)], SectorStatus::Read);
  EXPECT_EQ(scan.statuses[dosIndex(2)], SectorStatus::NoDataField);
  EXPECT_EQ(scan.statuses[dosIndex(3)], SectorStatus::NoAddressField);
}

TEST(NibbleTrack, AnAddressFieldBeforeAnyDataFieldMeansNoData) {
  const ByteVector sector(256, 0x11);
  ByteVector ring(40, 0xFF);
  append(ring, {0xD5, 0xAA, 0x96});  // cut short by the next address field
  appendSector(ring, 3, 4, 2, nullptr);
  appendSector(ring, 3, 5, 5, &sector);
  const Scan scan = scanRing(ring, 3, SectorFormat::Sixteen);
  EXPECT_EQ(scan.statuses[dosIndex(4)], SectorStatus::NoDataField);
  EXPECT_EQ(scan.statuses[dosIndex(5)], SectorStatus::Read);
}

TEST(NibbleTrack, AddressFieldFailingItsChecksumSaysNothing) {
  const ByteVector sector(256, 0x22);
  ByteVector ring(40, 0xFF);
  appendSector(ring, 3, 6, 5, &sector, 1);
  const Scan scan = scanRing(ring, 3, SectorFormat::Sixteen);
  EXPECT_EQ(scan.statuses[dosIndex(6)], SectorStatus::NoAddressField);
  EXPECT_TRUE(std::all_of(scan.data.begin(), scan.data.end(), [](std::uint8_t b) { return b == 0; }));
}

// A copy of a sector whose data checksum fails.
ByteVector withBadChecksum(int physical, const ByteVector& data) {
  ByteVector copy;
  appendSector(copy, 3, physical, 5, &data);
  std::uint8_t& checksum = copy[14 + 5 + 3 + 342];
  checksum = checksum == 0xFF ? 0xFE : 0xFF;
  return copy;
}

TEST(NibbleTrack, FirstGoodCopyCountsAndFailuresKeepTheMostSpecificReason) {
  const ByteVector first(256, 0x33), second(256, 0x44), third(256, 0x55);
  ByteVector ring(40, 0xFF);
  // Sector 7: a copy failing its data checksum, then two good ones.
  const ByteVector broken = withBadChecksum(7, first);
  for (std::uint8_t byte : broken) ring.push_back(byte);
  appendSector(ring, 3, 7, 5, &second);
  appendSector(ring, 3, 7, 5, &third);
  // Sector 8: a copy without data, one with a bad checksum, one without data.
  appendSector(ring, 3, 8, 5, nullptr);
  const ByteVector checksum = withBadChecksum(8, first);
  for (std::uint8_t byte : checksum) ring.push_back(byte);
  appendSector(ring, 3, 8, 5, nullptr);
  const Scan scan = scanRing(ring, 3, SectorFormat::Sixteen);
  const auto sectorStart = [&scan](int physical) {
    return scan.data.begin() + 256 * static_cast<long>(dosIndex(physical));
  };
  EXPECT_EQ(scan.statuses[dosIndex(7)], SectorStatus::Read);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), sectorStart(7)));
  EXPECT_EQ(scan.statuses[dosIndex(8)], SectorStatus::DataChecksum);
  EXPECT_TRUE(std::all_of(sectorStart(8), sectorStart(8) + 256, [](std::uint8_t b) { return b == 0; }));
}

// Epilogues other than DE AA, as some disks have: a sector is read from a
// copy whose prologues and checksums are good, and counted.
TEST(NibbleTrack, OddEpiloguesAreReadWhenPrologueAndChecksumsHold) {
  struct Row {
    const char* label;
    ByteVector addressEpilogue, dataEpilogue;
  };
  const Row rows[] = {
      {"address DE A9 EB", {0xDE, 0xA9, 0xEB}, {0xDE, 0xAA, 0xEB}},
      {"data FF FF EB", {0xDE, 0xAA, 0xEB}, {0xFF, 0xFF, 0xEB}},
      {"both AA DE", {0xAA, 0xDE}, {0xAA, 0xDE}},
      {"address EB only", {0xEB}, {0xDE, 0xAA, 0xEB}},
  };
  for (SectorFormat format : {SectorFormat::Sixteen, SectorFormat::Thirteen}) {
    const int sectors = sectorsPerTrack(format);
    const ByteVector dosTrack = patternTrack(sectors, 9);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (sectors == 16 ? " 16" : " 13"));
      const EncodingOptions options{.startPerMille = 700, .addressEpilogue = row.addressEpilogue,
                                    .dataEpilogue = row.dataEpilogue};
      const ByteVector ring = testing::trackDiskBytes(dosTrack, 4, sectors, options, 6384);
      Scan scan;
      const int lenient = decodeNibbleTrack({ring.data(), ring.size(), true}, 4, format, scan.data.data(),
                                            scan.statuses.data());
      EXPECT_EQ(lenient, sectors);
      for (int sector = 0; sector < sectors; ++sector)
        EXPECT_EQ(scan.statuses[static_cast<std::size_t>(sector)], SectorStatus::Read) << sector;
      EXPECT_TRUE(std::equal(dosTrack.begin(), dosTrack.end(), scan.data.begin()));
    }
  }
}

// A copy with the standard epilogues wins over an earlier odd one; an odd
// copy that fails its checksum changes nothing.
TEST(NibbleTrack, StandardCopiesComeFirstAndFailingOddOnesSayNothing) {
  const ByteVector odd(256, 0x66), standard(256, 0x77), alone(256, 0x88);
  auto oddCopy = [](int physical, const ByteVector& data, bool oddAddress, int checksumOffset) {
    ByteVector copy;
    appendSector(copy, 3, physical, 5, &data, static_cast<std::uint8_t>(checksumOffset));
    if (oddAddress) copy[12] = 0xA9;                            // DE A9 EB
    if (!oddAddress) copy[14 + 5 + 3 + 343 + 1] = 0xAB;         // DE AB EB
    return copy;
  };
  ByteVector ring(40, 0xFF);
  auto add = [&ring](const ByteVector& bytes) { ring.insert(ring.end(), bytes.begin(), bytes.end()); };
  add(oddCopy(1, odd, true, 0));  // sector 1: odd copy, then a standard one
  appendSector(ring, 3, 1, 5, &standard);
  add(oddCopy(2, alone, false, 0));  // sector 2: an odd data epilogue only
  add(oddCopy(3, alone, true, 1));   // sector 3: odd, and its address checksum fails
  ByteVector badData = oddCopy(4, alone, true, 0);  // sector 4: odd, and its data checksum fails
  badData[14 + 5 + 3 + 342] ^= 0x01;
  add(badData);
  const Scan scan = scanRing(ring, 3, SectorFormat::Sixteen);
  const auto sectorStart = [&scan](int physical) {
    return scan.data.begin() + 256 * static_cast<long>(dosIndex(physical));
  };
  EXPECT_EQ(scan.statuses[dosIndex(1)], SectorStatus::Read);
  EXPECT_TRUE(std::equal(standard.begin(), standard.end(), sectorStart(1)));
  EXPECT_EQ(scan.statuses[dosIndex(2)], SectorStatus::Read);
  EXPECT_TRUE(std::equal(alone.begin(), alone.end(), sectorStart(2)));
  EXPECT_EQ(scan.statuses[dosIndex(3)], SectorStatus::NoAddressField);
  EXPECT_EQ(scan.statuses[dosIndex(4)], SectorStatus::NoAddressField);
  EXPECT_TRUE(std::all_of(sectorStart(4), sectorStart(4) + 256, [](std::uint8_t b) { return b == 0; }));
  Scan again;
  EXPECT_EQ(decodeNibbleTrack({ring.data(), ring.size(), true}, 3, SectorFormat::Sixteen, again.data.data(),
                              again.statuses.data()),
            1);
}

TEST(NibbleTrack, ProloguesDecideTheFormatAndATieStaysSixteenSector) {
  const ByteVector bytes = {0xD5, 0xAA, 0xB5, 0xFF, 0xD5, 0xAA, 0x96, 0xD5, 0xAA, 0xB5, 0xD5, 0xAA};
  const AddressPrologueCount count = countAddressPrologues(bytes.data(), bytes.size());
  EXPECT_EQ(count.thirteenSector, 2u);
  EXPECT_EQ(count.sixteenSector, 1u);
  EXPECT_EQ(count.format(), SectorFormat::Thirteen);
  EXPECT_EQ(AddressPrologueCount{}.format(), SectorFormat::Sixteen);
  EXPECT_EQ((AddressPrologueCount{3, 3}.format()), SectorFormat::Sixteen);
}

}  // namespace
}  // namespace brackwater
