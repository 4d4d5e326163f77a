// Opening every container the encoders write and decoding all its tracks
// must give back the DOS-order image byte for byte, every sector read; the
// damage each option makes must show as the right status or note; and the
// headers that cannot be trusted are refused with a line naming the field.

#include "image/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "image/disk_image.h"
#include "tests/container_encoders.h"
#include "tests/disk_builder.h"

namespace brackwater::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Decodes every track of the container into one DOS-order image.
struct Decoded {
  // The tracks laid end to end in DOS order: sector s of track t starts at byte (t *
  // sectorsPerTrack + s) * 256.
  ByteVector image;
  // One status per sector, in the same order as the image's sectors.
  std::vector<SectorStatus> statuses;
};
// Prefills the image with 0xEE and every status with Read, then lets decodeTrack overwrite each
// track's slice; a byte decodeTrack leaves unwritten stays 0xEE, which differs from the zeros it
// writes for an unreadable sector.
Decoded decodeAll(const Container& container) {
  const Geometry geometry = container.geometry();
  Decoded decoded{
      ByteVector(static_cast<std::size_t>(geometry.sectorCount()) * 256, 0xEE),
      std::vector<SectorStatus>(static_cast<std::size_t>(geometry.sectorCount()), SectorStatus::Read)};
  for (int track = 0; track < geometry.tracks; ++track) {
    // Index of the track's first sector: track 17 of a 16-sector disk gives 17 * 16 = 272, so its
    // bytes start at 272 * 256 = 69,632.
    const std::size_t first = static_cast<std::size_t>(track * geometry.sectorsPerTrack);
    // The count of sectors read with odd epilogues is dropped; only bytes and statuses are
    // checked.
    container.decodeTrack(track, decoded.image.data() + first * 256, decoded.statuses.data() + first);
  }
  return decoded;
}

Container opened(ByteVector file, std::string_view name) {
  ContainerOpening opening = openContainer(std::move(file), name);
  if (opening.outcome != ContainerOpening::Outcome::Opened) {
    ADD_FAILURE() << name << " was not opened: " << opening.refusal;
    // A 143,360-byte file opens as a sector dump by its length alone, and "EMPTY.DSK" does not end
    // in ".po", so this opens in DOS order.
    return std::move(*openContainer(ByteVector(143360, 0), "EMPTY.DSK").container);
  }
  return std::move(*opening.container);
}

// Pseudo-random bytes, with every byte value present, so that each data
// encoding meets all its values.
ByteVector patternBytes(std::size_t length, unsigned seed) {
  // The first 256 of every 512 bytes count 0 to 255, so each byte value appears once in each such
  // stretch; the other 256 come from a linear congruential generator.
  ByteVector bytes(length);
  // The seed is multiplied before use so that neighbouring seeds start the generator from
  // far-apart states.
  unsigned state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    // Example: i = 513 gives i % 512 = 1, so byte 1; i = 300 falls in the second half and takes
    // bits 16 to 23 of the generator state.
    bytes[i] = i % 512 < 256 ? static_cast<std::uint8_t>(i) : static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

// Sixty binary files whose lengths cycle through 40, 340, 640 and on to 1,840 bytes every seven
// files, each with its own seed, so the catalog spans several sectors and files of many sizes
// share the volume.
ByteVector manyFilesDisk() {
  DiskBuilder disk;
  for (int file = 0; file < 60; ++file) {
    disk.addFile("FILE " + std::to_string(file), kTypeBinary,
                 patternBytes(static_cast<std::size_t>(40 + 300 * (file % 7)), static_cast<unsigned>(file)));
  }
  return disk.bytes();
}

// A DOS 3.2 volume: 13 sectors a track, catalog from 17/12, with files of
// every byte value and of all ones.
ByteVector thirteenSectorDisk() {
  // A 13-sector builder; its volumeBytes is the image the 13-sector cases encode and compare
  // against.
  DiskBuilder disk(13);
  disk.addFile("HELLO", kTypeInteger, DiskBuilder::basicContents(patternBytes(700, 1)));
  disk.addFile("ALL ONES", kTypeBinary, ByteVector(3 * 256, 0xFF));
  // 40 sectors' worth (10,240 bytes) of pattern, so the file runs over many tracks.
  disk.addFile("PATTERNS", kTypeText, patternBytes(40 * 256, 2));
  return disk.volumeBytes();
}

// One container encoding per row: how to turn a DOS-order image into the file, the name to open it
// under, and what the opened container must report.
struct ContainerCase {
  const char* label;
  const char* fileName;
  std::function<ByteVector(const ByteVector&)> encode;
  ContainerKind kind;
  // Expected containerName() and orderName(), compared as exact strings.
  std::string_view name;
  std::string_view order;
};

// Built once and shared by the round-trip and on-demand tests. The names exercise recognition too:
// "disk.Po" checks the ".po" rule ignores case, "DISK.PO.GZ" checks ".gz" is left off before that
// rule, and the 50,649-bit WOZ row checks a track length other than the encoder's default.
const std::vector<ContainerCase>& sixteenSectorCases() {
  static const std::vector<ContainerCase> cases = {
      {"DOS-order dump", "DISK.DSK", [](const ByteVector& d) { return d; }, ContainerKind::DosOrderDump,
       "DOS-order dump", "DOS order"},
      {"ProDOS-order dump", "disk.Po", [](const ByteVector& d) { return prodosOrderImage(d); },
       ContainerKind::ProdosOrderDump, "ProDOS-order dump", "ProDOS order"},
      {"2IMG DOS order", "disk.2mg",
       [](const ByteVector& d) { return twoImgImage(d, TwoImgPayload::DosOrder); }, ContainerKind::TwoImg,
       "2IMG", "DOS order"},
      {"2IMG ProDOS order", "disk.2mg",
       [](const ByteVector& d) { return twoImgImage(d, TwoImgPayload::ProdosOrder); }, ContainerKind::TwoImg,
       "2IMG", "ProDOS order"},
      {"2IMG nibbles", "disk.2mg", [](const ByteVector& d) { return twoImgImage(d, TwoImgPayload::Nibbles); },
       ContainerKind::TwoImg, "2IMG", "nibbles (6-and-2)"},
      {"NIB", "disk.nib", [](const ByteVector& d) { return nibImage(d); }, ContainerKind::Nib, "NIB",
       "nibbles (6-and-2)"},
      {"NIB 6384", "disk.nb2", [](const ByteVector& d) { return nibImage(d, NibVariant::Short); },
       ContainerKind::Nib, "NIB", "nibbles (6-and-2)"},
      {"WOZ 1", "disk.woz", [](const ByteVector& d) { return wozImage(d, WozVersion::One); },
       ContainerKind::Woz1, "WOZ 1", "bit stream (6-and-2)"},
      {"WOZ 2", "disk.woz", [](const ByteVector& d) { return wozImage(d, WozVersion::Two); },
       ContainerKind::Woz2, "WOZ 2", "bit stream (6-and-2)"},
      {"WOZ 2, 50,649-bit tracks", "disk.woz",
       [](const ByteVector& d) { return wozImage(d, WozVersion::Two, {.wozTrackBits = 50649}); },
       ContainerKind::Woz2, "WOZ 2", "bit stream (6-and-2)"},
      {"gzipped ProDOS order", "DISK.PO.GZ", [](const ByteVector& d) { return gzipped(prodosOrderImage(d)); },
       ContainerKind::ProdosOrderDump, "ProDOS-order dump (gzip)", "ProDOS order"},
      {"gzipped WOZ 2", "disk.woz.gz",
       [](const ByteVector& d) { return gzipped(wozImage(d, WozVersion::Two)); }, ContainerKind::Woz2,
       "WOZ 2 (gzip)", "bit stream (6-and-2)"},
  };
  return cases;
}

// The 13-sector encodings; the plain dump is known by its length, and the short NIB row with
// thirteenSectorInitOrder off lays sectors 0 to 12 out in turn instead of the encoder's default
// order.
const std::vector<ContainerCase>& thirteenSectorCases() {
  static const std::vector<ContainerCase> cases = {
      {"13-sector dump", "disk.d13", [](const ByteVector& d) { return d; }, ContainerKind::Dos32Dump,
       "13-sector dump", "DOS order"},
      {"2IMG nibbles", "disk.2mg", [](const ByteVector& d) { return twoImgImage(d, TwoImgPayload::Nibbles); },
       ContainerKind::TwoImg, "2IMG", "nibbles (5-and-3)"},
      {"NIB", "disk.nib", [](const ByteVector& d) { return nibImage(d); }, ContainerKind::Nib, "NIB",
       "nibbles (5-and-3)"},
      {"NIB 6384, sectors 0 to 12 in turn", "disk.nb2",
       [](const ByteVector& d) { return nibImage(d, NibVariant::Short, {.thirteenSectorInitOrder = false}); },
       ContainerKind::Nib, "NIB", "nibbles (5-and-3)"},
      {"WOZ 1", "disk.woz", [](const ByteVector& d) { return wozImage(d, WozVersion::One); },
       ContainerKind::Woz1, "WOZ 1", "bit stream (5-and-3)"},
      {"WOZ 2, 49,882-bit tracks", "disk.woz",
       [](const ByteVector& d) { return wozImage(d, WozVersion::Two, {.wozTrackBits = 49882}); },
       ContainerKind::Woz2, "WOZ 2", "bit stream (5-and-3)"},
      {"gzipped 13-sector dump", "disk.d13.gz", [](const ByteVector& d) { return gzipped(d); },
       ContainerKind::Dos32Dump, "13-sector dump (gzip)", "DOS order"},
  };
  return cases;
}

// A case passes only if kind, names, geometry all match, the container raises no note, every
// sector decodes as Read and the decoded image equals the original byte for byte.
void expectRoundTrip(const ByteVector& image, const ContainerCase& row, Geometry geometry) {
  SCOPED_TRACE(row.label);
  const Container container = opened(row.encode(image), row.fileName);
  EXPECT_EQ(container.kind(), row.kind);
  EXPECT_EQ(container.containerName(), row.name);
  EXPECT_EQ(container.orderName(), row.order);
  EXPECT_EQ(container.geometry(), geometry);
  // googletest evaluates the streamed message only when the expectation fails, so front() runs
  // only when at least one note exists.
  EXPECT_TRUE(container.notes().empty()) << container.notes().front();
  const Decoded decoded = decodeAll(container);
  // For a 35 x 16 geometry this must be 560.
  EXPECT_EQ(std::count(decoded.statuses.begin(), decoded.statuses.end(), SectorStatus::Read),
            geometry.sectorCount());
  // Comparing inside EXPECT_TRUE reports a mismatch with the short message instead of printing
  // both whole images.
  EXPECT_TRUE(decoded.image == image) << "the decoded image differs";
}

// Every sixteen-sector case runs over two different volumes, so a decode that happens to work for
// one layout of data still has to work for the other.
TEST(ContainerRoundTrip, SixteenSectorDisksComeBackWhole) {
  const std::vector<std::pair<const char*, ByteVector>> disks = {{"sample disk", buildSampleDisk().bytes()},
                                                                 {"sixty files", manyFilesDisk()}};
  for (const auto& [label, image] : disks) {
    SCOPED_TRACE(label);
    for (const ContainerCase& row : sixteenSectorCases()) expectRoundTrip(image, row, {35, 16});
  }
}

// All seven 13-sector cases must come back as a 35 x 13 volume.
TEST(ContainerRoundTrip, ThirteenSectorDisksComeBackWhole) {
  const ByteVector image = thirteenSectorDisk();
  for (const ContainerCase& row : thirteenSectorCases()) expectRoundTrip(image, row, {35, 13});
}

// 40 * 16 * 256 = 163,840 bytes, the one length read as a 40-track dump; it opens as a DOS-order
// dump with a 40 x 16 geometry.
TEST(ContainerRoundTrip, FortyTrackDumpIsDosOrder) {
  const ByteVector image = patternBytes(40 * 16 * 256, 40);
  expectRoundTrip(image,
                  {"40-track dump", "disk.dsk", [](const ByteVector& d) { return d; },
                   ContainerKind::DosOrderDump, "DOS-order dump", "DOS order"},
                  {40, 16});
}

// The expectation comes from the order name alone, so the 2IMG holding nibbles must decode on
// demand while the 2IMGs holding sectors must not.
TEST(ContainerRoundTrip, OnlyNibbleAndBitStreamContainersDecodeOnDemand) {
  const ByteVector image = buildSampleDisk().bytes();
  for (const ContainerCase& row : sixteenSectorCases()) {
    const Container container = opened(row.encode(image), row.fileName);
    const bool tracks = row.order.starts_with("nibbles") || row.order.starts_with("bit stream");
    EXPECT_EQ(container.decodesOnDemand(), tracks) << row.label;
  }
}

// Damage made by the encoders, one kind per row, on a WOZ 2 and a NIB of
// the sample disk (and of the 13-sector disk for its own never-written
// sectors): the damaged sector alone is unreadable, with the right reason,
// and stays zero.
struct DamageRow {
  // Names the row in the trace.
  const char* label;
  // What the encoder does to track 17, sector 3.
  SectorDamage damage;
  // The status that sector must get; Read means the damage is tolerated and its bytes kept.
  SectorStatus status;
};

// Each damage kind goes onto track 17, sector 3 of four files: a WOZ 2 and a standard NIB of the
// sample disk, and a WOZ 2 and a short NIB of the 13-sector disk.
TEST(ContainerDamage, EachFaultGivesItsOwnStatusAndSparesTheRest) {
  const std::vector<DamageRow> rows = {
      {"data checksum", SectorDamage::BadDataChecksum, SectorStatus::DataChecksum},
      {"address field dropped", SectorDamage::NoAddressField, SectorStatus::NoAddressField},
      {"data field dropped", SectorDamage::NoDataField, SectorStatus::NoDataField},
      {"address names track 18", SectorDamage::AddressNamesOtherTrack, SectorStatus::AddressNamesOtherTrack},
      {"invalid disk byte", SectorDamage::BadDiskByte, SectorStatus::BadDiskByte},
      // Checksum good, epilogue FF FF FF: read as some disks need.
      {"data epilogue", SectorDamage::NoDataEpilogue, SectorStatus::Read},
  };
  const ByteVector sixteen = buildSampleDisk().bytes();
  const ByteVector thirteen = thirteenSectorDisk();
  for (const DamageRow& row : rows) {
    SCOPED_TRACE(row.label);
    const EncodingOptions options{.damagedSectors = {{17, 3, row.damage}}};
    const std::vector<std::pair<const char*, ByteVector>> files = {
        {"disk.woz", wozImage(sixteen, WozVersion::Two, options)},
        {"disk.nib", nibImage(sixteen, NibVariant::Standard, options)},
        {"d13.woz", wozImage(thirteen, WozVersion::Two, options)},
        {"d13.nib", nibImage(thirteen, NibVariant::Short, options)},
    };
    for (const auto& [name, file] : files) {
      SCOPED_TRACE(name);
      // File names beginning "d13" hold the 13-sector volume; this picks the matching image and
      // sectors per track.
      const bool isThirteen = std::string_view(name).starts_with("d13");
      const ByteVector& image = isThirteen ? thirteen : sixteen;
      const Decoded decoded = decodeAll(opened(file, name));
      // Index of the damaged sector: 17 * 16 + 3 = 275 on the sixteen-sector disk, 17 * 13 + 3 =
      // 224 on the thirteen-sector one.
      const std::size_t damaged = 17 * (isThirteen ? 13 : 16) + 3;
      ByteVector expected = image;
      // Only the data epilogue row expects Read, so its image is compared untouched.
      const bool lost = row.status != SectorStatus::Read;
      // An unreadable sector is expected as 256 zeros, as decodeTrack writes them.
      if (lost) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(damaged * 256), 256, 0);
      EXPECT_EQ(decoded.statuses[damaged], row.status);
      EXPECT_EQ(std::count(decoded.statuses.begin(), decoded.statuses.end(), SectorStatus::Read),
                static_cast<std::ptrdiff_t>(decoded.statuses.size()) - (lost ? 1 : 0));
      EXPECT_TRUE(decoded.image == expected);
    }
  }
}

// A sector asked for alone, in any order, is decoded from its own copies
// exactly as the whole track decodes it: the same bytes, the same reason,
// whichever of its neighbours are damaged or already decoded.
TEST(ContainerDamage, SectorsDecodedOneAtATimeMatchTheirTrack) {
  // Six damaged sectors on one track, all below 13 so they fit the 13-sector disk too; sectors
  // between them stay whole.
  const std::vector<DamagedSector> damage = {
      {17, 1, SectorDamage::BadDataChecksum},        {17, 2, SectorDamage::NoAddressField},
      {17, 4, SectorDamage::NoDataField},            {17, 5, SectorDamage::AddressNamesOtherTrack},
      {17, 7, SectorDamage::BadDiskByte},            {17, 9, SectorDamage::NoDataEpilogue},
  };
  const ByteVector sixteen = buildSampleDisk().bytes();
  const ByteVector thirteen = thirteenSectorDisk();
  // The second pass writes every address field with the epilogue DE A9 EB, so each sector is
  // reached only by reading past odd address epilogues.
  for (bool oddEpilogues : {false, true}) {
    EncodingOptions options{.damagedSectors = damage};
    if (oddEpilogues) options.addressEpilogue = {0xDE, 0xA9, 0xEB};
    const std::vector<std::pair<const char*, ByteVector>> files = {
        {"disk.woz", wozImage(sixteen, WozVersion::Two, options)},
        {"disk.nib", nibImage(sixteen, NibVariant::Standard, options)},
        {"d13.woz", wozImage(thirteen, WozVersion::One, options)},
        {"d13.nib", nibImage(thirteen, NibVariant::Short, options)},
    };
    for (const auto& [name, file] : files) {
      SCOPED_TRACE(std::string(name) + (oddEpilogues ? " odd address epilogues" : ""));
      // Two separate openings: the per-sector container starts with no track scanned, so nothing
      // it decodes comes from work the whole-track decode did.
      const Decoded whole = decodeAll(opened(file, name));
      const Container alone = opened(file, name);
      const int sectors = alone.geometry().sectorsPerTrack;
      // The damaged track and the first and last tracks.
      for (int track : {17, 0, 34}) {
        for (int step = 0; step < sectors; ++step) {
          // Step 5 is coprime with 16 and 13, so this visits every sector once in a scrambled
          // order: 3, 8, 13, 2, 7 and so on for 16 sectors, 3, 8, 0, 5, 10 and so on for 13.
          const int sector = (step * 5 + 3) % sectors;
          const std::size_t index = static_cast<std::size_t>(track * sectors + sector);
          std::array<std::uint8_t, 256> bytes;
          // 0xEE marks any byte decodeSector fails to write, since an unreadable sector must come
          // back as zeros.
          bytes.fill(0xEE);
          // Starts as Read so a damaged sector passes only if decodeSector writes its status.
          SectorStatus status = SectorStatus::Read;
          alone.decodeSector(track, sector, bytes.data(), status);
          EXPECT_EQ(status, whole.statuses[index]) << "track " << track << " sector " << sector;
          EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), whole.image.begin() + static_cast<std::ptrdiff_t>(index * 256)))
              << "track " << track << " sector " << sector;
        }
      }
    }
  }
}

// The image asks its source for a sector only when that sector is wanted,
// and only once; the counts that need every sector ask for the rest.
TEST(ContainerDamage, TheImageDecodesASectorOnlyWhenAskedAndOnce) {
  // A track source that records each sector asked for as track * 16 + sector, fills it with its
  // sector number, marks sector 7 of every track a checksum failure and reports sector 9 as read
  // past odd epilogues.
  struct CountingSource final : TrackSource {
    mutable std::vector<int> asked;
    bool decodeSector(int track, int sector, std::uint8_t* into, SectorStatus& status) const override {
      asked.push_back(track * 16 + sector);
      std::fill_n(into, 256, static_cast<std::uint8_t>(sector));
      status = sector == 7 ? SectorStatus::DataChecksum : SectorStatus::Read;
      return sector == 9;  // read past odd epilogues
    }
  };
  CountingSource source;
  DiskImage image;
  image.reset(kDos33Geometry);
  image.attachTrackSource(&source);
  const SectorLookup found = image.lookup({17, 3});
  ASSERT_EQ(found.access, SectorAccess::Found);
  // The first byte equals the sector number, so the image holds what the source gave.
  EXPECT_EQ((*found.sector)[0], 3);
  EXPECT_EQ(image.lookup({17, 7}).status, SectorStatus::DataChecksum);
  // Asking again for 17/3, and for 17/7's status, must not reach the source: it has still been
  // asked exactly twice.
  image.lookup({17, 3});
  EXPECT_EQ(image.statusOf({17, 7}), SectorStatus::DataChecksum);
  EXPECT_EQ(source.asked, (std::vector<int>{17 * 16 + 3, 17 * 16 + 7}));
  // Counting unreadable sectors forces every sector to be decoded: sector 7 on each of 35 tracks
  // gives 35, and sector 9 on each gives the 35 lenient ones.
  EXPECT_EQ(image.unreadableSectorCount(), 35);
  EXPECT_EQ(image.lenientSectorCount(), 35);
  // 560 asks for 560 sectors: each asked once, the two already decoded not asked again.
  EXPECT_EQ(source.asked.size(), 560u);
}

// Track 20 is absent from the WOZ track map in both versions: its 16 sectors are TrackMissing and
// the other 544 still read.
TEST(ContainerDamage, TrackLeftOutOfTheMapIsMissing) {
  const ByteVector image = buildSampleDisk().bytes();
  for (WozVersion version : {WozVersion::One, WozVersion::Two}) {
    const Decoded decoded = decodeAll(opened(wozImage(image, version, {.tracksLeftOut = {20}}), "disk.woz"));
    for (int sector = 0; sector < 16; ++sector) {
      EXPECT_EQ(decoded.statuses[static_cast<std::size_t>(20 * 16 + sector)], SectorStatus::TrackMissing);
    }
    EXPECT_EQ(std::count(decoded.statuses.begin(), decoded.statuses.end(), SectorStatus::Read), 560 - 16);
  }
}

// The CRC32 mismatch yields exactly one note, with fixed opening and closing wording, and every
// sector is still read and matches the image.
TEST(ContainerDamage, BrokenCrcIsANoteAndTheDataIsStillRead) {
  const ByteVector image = buildSampleDisk().bytes();
  for (WozVersion version : {WozVersion::One, WozVersion::Two}) {
    const Container container = opened(wozImage(image, version, {.brokenCrc = true}), "disk.woz");
    ASSERT_EQ(container.notes().size(), 1u);
    EXPECT_TRUE(container.notes()[0].starts_with("The WOZ file's CRC32 is ")) << container.notes()[0];
    EXPECT_TRUE(container.notes()[0].ends_with("; reading it anyway.")) << container.notes()[0];
    EXPECT_TRUE(decodeAll(container).image == image);
  }
}

// (3 + 13 * 30) * 512 = 201,216 bytes, the size the note quotes; tracks 30 to 34 lie past it.
TEST(ContainerDamage, WozCutInsideItsTracksLosesOnlyTheTracksPastTheEnd) {
  const ByteVector image = buildSampleDisk().bytes();
  // WOZ 2 tracks are 13 blocks from block 3: cutting at block 3 + 13 * 30
  // keeps tracks 0-29 whole.
  const Container container =
      opened(wozImage(image, WozVersion::Two, {.cutTo = (3 + 13 * 30) * 512}), "cut.woz");
  // The CRC32, taken over the whole file, disagrees too.
  ASSERT_EQ(container.notes().size(), 2u);
  // Cutting the file also breaks its CRC32, so that note comes first.
  EXPECT_TRUE(container.notes()[0].starts_with("The WOZ file's CRC32 is "));
  EXPECT_EQ(
      container.notes()[1],
      "The WOZ file is cut short: the bits of tracks 30, 31, 32, 33 and 34 lie past its end (201216 bytes); "
      "their sectors are unreadable.");
  const Decoded decoded = decodeAll(container);
  // Tracks 0 to 29 read whole: 480 sectors, and the first 30 * 4,096 bytes match.
  EXPECT_EQ(std::count(decoded.statuses.begin(), decoded.statuses.end(), SectorStatus::Read), 30 * 16);
  // Index 480 is track 30, sector 0, the first sector past the cut.
  EXPECT_EQ(decoded.statuses[30 * 16], SectorStatus::TrackMissing);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 30 * 4096, decoded.image.begin()));
}

// Files cut short, and headers that do not fit their files: refused, or
// (for sizes only a whole file has) not recognised at all.
struct RefusalRow {
  // Names the row in the trace.
  const char* label;
  const char* fileName;
  // Builds the file when the row is run, from the sample image captured by reference.
  std::function<ByteVector()> file;
  // The exact refusal line expected from openContainer.
  std::string refusal;  // empty: not recognised
};

// Cut 2IMG and WOZ files, damaged or unreadable gzip, and a gzip inside a gzip are refused with
// their exact line; a NIB or dump one byte short of its length is just not recognised, since its
// length alone identifies it.
TEST(ContainerRecognition, DamagedFilesAreRefusedWithOneLineNamingTheField) {
  const ByteVector image = buildSampleDisk().bytes();
  const std::vector<RefusalRow> rows = {
      {"2IMG cut short", "X.2mg",
       [&] { return twoImgImage(image, TwoImgPayload::DosOrder, {.cutTo = 100000}); },
       "The 2IMG header of \"X.2mg\" says its data runs to byte 143424, past the end of the file (100000 "
       "bytes)."},
      {"WOZ cut before its TRKS chunk", "cut.woz",
       [&] { return wozImage(image, WozVersion::Two, {.cutTo = 250}); },
       "The WOZ file \"cut.woz\" has no TRKS chunk, which every WOZ file has."},
      {"NIB cut short", "X.nib", [&] { return nibImage(image, NibVariant::Standard, {.cutTo = 200000}); },
       ""},
      {"dump cut short", "X.dsk", [&] { return ByteVector(image.begin(), image.end() - 1); }, ""},
      {"gzip cut short", "X.dsk.gz",
       [&] {
         // Halving the compressed bytes ends the deflate data before the stream does.
         ByteVector compressed = gzipped(image);
         compressed.resize(compressed.size() / 2);
         return compressed;
       },
       "The gzip file \"X.dsk.gz\" is damaged: the compressed data end before the stream does."},
      {"gzip of something else", "X.gz", [] { return gzipped(ByteVector(1000, 1)); },
       "The gzip file \"X.gz\" inflates to 1,000 bytes, which is no disk image this program reads."},
      {"gzip of a gzip", "X.gz.gz", [&] { return gzipped(gzipped(image)); },
       "The gzip file \"X.gz.gz\" holds another gzip file, which is not unpacked."},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.label);
    // Called with no probe or archives, so only the built-in rules apply.
    const ContainerOpening opening = openContainer(row.file(), row.fileName);
    if (row.refusal.empty()) {
      EXPECT_EQ(opening.outcome, ContainerOpening::Outcome::NotRecognised);
    } else {
      EXPECT_EQ(opening.outcome, ContainerOpening::Outcome::Refused);
      EXPECT_EQ(opening.refusal, row.refusal);
    }
    // Neither refused nor unrecognised files give a container.
    EXPECT_FALSE(opening.container.has_value());
  }
}

// A sample disk whose first eight bytes carry the WOZ 2 signature still opens as a sector dump,
// since 143,360 bytes is decided by name; only names ending in ".po", in any case and after any
// directory, give ProDOS order, so "a.po.dsk" and "po" stay DOS order.
TEST(ContainerRecognition, AWholeDumpIsReadByItsNameWhateverItHolds) {
  // 143,360 bytes that begin like a WOZ file are still a sector dump.
  ByteVector image = buildSampleDisk().bytes();
  // Copies the eight signature characters, not the string's terminating zero.
  std::copy_n("WOZ2\xFF\x0A\x0D\x0A", 8, image.begin());
  for (const char* name : {"a.dsk", "a.do", "a.po.dsk", "po"}) {
    EXPECT_EQ(opened(image, name).kind(), ContainerKind::DosOrderDump) << name;
  }
  for (const char* name : {"a.po", "A.PO", "dir/b.pO"}) {
    EXPECT_EQ(opened(image, name).kind(), ContainerKind::ProdosOrderDump) << name;
  }
}

TEST(ContainerRecognition, NibbleDiskWithoutStandardSectorsOpensWithEverySectorMissing) {
  // 232,960 bytes of 0xFF open as a NIB of 35 x 16 by length alone; with no address field on any
  // track, all 560 sectors report NoAddressField and decode as zeros.
  const Container container = opened(ByteVector(232960, 0xFF), "blank.nib");
  EXPECT_EQ(container.geometry(), (Geometry{35, 16}));
  const Decoded decoded = decodeAll(container);
  EXPECT_EQ(std::count(decoded.statuses.begin(), decoded.statuses.end(), SectorStatus::NoAddressField), 560);
  EXPECT_TRUE(std::all_of(decoded.image.begin(), decoded.image.end(), [](std::uint8_t b) { return b == 0; }));
}

// Tracks -1 and 35 lie outside a 35-track dump: all 16 statuses become TrackMissing and all 4,096
// bytes are zeroed over the 0xEE fill.
TEST(ContainerRecognition, TrackOutsideTheGeometryIsMissing) {
  const Container container = opened(buildSampleDisk().bytes(), "a.dsk");
  ByteVector track(4096, 0xEE);
  std::vector<SectorStatus> statuses(16, SectorStatus::Read);
  for (int outside : {-1, 35}) {
    container.decodeTrack(outside, track.data(), statuses.data());
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), SectorStatus::TrackMissing), 16);
    EXPECT_EQ(std::count(track.begin(), track.end(), 0), 4096);
  }
}

}  // namespace
}  // namespace brackwater::testing
