// Checks the disk builder by decoding the bytes it produces by hand, straight
// from the DOS 3.3 layout, independently of the program's own volume reader.

#include "tests/disk_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace brackwater::testing {
namespace {

using Image = std::vector<std::uint8_t>;

// The image is in DOS logical order, 16 sectors of 256 bytes per track, so a sector starts at
// track × 4096 + sector × 256; for example, 17/0 starts at 69,632.
const std::uint8_t* sectorBytes(const Image& image, SectorRef ref) {
  return image.data() + ref.track * 4096 + ref.sector * 256;
}

// Bytes 1 and 2 of a VTOC, catalog sector or track/sector list hold the next track and sector in
// the chain. Byte 0 is not part of the link.
SectorRef linkAt(const std::uint8_t* bytes) { return {bytes[1], bytes[2]}; }

// Little-endian word: the bytes {0x7A, 0x01} give 0x017A = 378.
std::uint16_t wordAt(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// Entries start at byte 11 and are 35 bytes each, so entry 6 ends at 11 + 7 × 35 = 256 and seven
// entries fill the sector exactly.
const std::uint8_t* entryBytes(const Image& image, SectorRef catalogSector, int index) {
  return sectorBytes(image, catalogSector) + 11 + 35 * index;
}

// The name as a plain string: bit 7 stripped, trailing blanks dropped. A
// deleted entry's last name byte holds a track, so only 29 bytes count there.
std::string entryName(const std::uint8_t* entry, int length = 30) {
  // Name bytes are entry bytes 3 to 32. With length 29 the track stored in byte 32 of a deleted
  // entry is left out.
  std::string name;
  for (int i = 3; i < 3 + length; ++i) name.push_back(static_cast<char>(entry[i] & 0x7F));
  // For an all-blank name, find_last_not_of returns npos, and npos + 1 wraps to 0, so the result
  // is an empty string.
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A file's track/sector lists followed from its first one.
struct DecodedFile {
  // Chain order, matching the order of offsets.
  std::vector<SectorRef> lists;
  std::vector<std::uint16_t> offsets;  // each list's file sector offset
  std::vector<SectorRef> pairs;        // by file position, holes as (0, 0), up to the last data sector
  // Holes read as (0, 0) and are not counted, so for a sparse file this can be far smaller than
  // pairs.size().
  int dataSectorCount() const {
    return static_cast<int>(std::count_if(pairs.begin(), pairs.end(), [](SectorRef p) { return !p.isNone(); }));
  }
};

// Decodes by hand from the layout: link in bytes 1–2, file sector offset word at byte 5, and 122
// pairs from byte 12.
DecodedFile followLists(const Image& image, SectorRef first) {
  DecodedFile file;
  // The next link is read only after the body has checked that the current list is on the disk.
  for (SectorRef list = first; !list.isNone(); list = linkAt(sectorBytes(image, list))) {
    EXPECT_TRUE(testing::isOnDisk(list));
    // Stops on a sector off the disk or after 600 lists, so a chain that loops back on itself
    // cannot run forever.
    if (!testing::isOnDisk(list) || file.lists.size() > 600) break;
    const std::uint8_t* bytes = sectorBytes(image, list);
    file.lists.push_back(list);
    file.offsets.push_back(wordAt(bytes + 5));
    for (int k = 0; k < 122; ++k) {
      const SectorRef pair{bytes[12 + 2 * k], bytes[13 + 2 * k]};
      // Empty pairs never grow the vector, so pairs ends at the last data sector and trailing (0,
      // 0) pairs are dropped.
      if (pair.isNone()) continue;
      // The file position is the list's offset plus the slot: slot 56 of the list at offset 244 is
      // position 300.
      const std::size_t position = wordAt(bytes + 5) + static_cast<std::size_t>(k);
      // resize value-initialises the new elements, so positions skipped over become (0, 0) holes.
      if (file.pairs.size() <= position) file.pairs.resize(position + 1);
      file.pairs[position] = pair;
    }
  }
  return file;
}

// Every sector in the order DOS 3.3 hands them to files.
std::vector<SectorRef> dosAllocationOrder() {
  // Tracks 18 to 34, then 16 down to 3, give 31 tracks and 496 sectors. Tracks 0–2 and 17 are
  // never handed out.
  std::vector<int> tracks;
  for (int t = 18; t <= 34; ++t) tracks.push_back(t);
  for (int t = 16; t >= 3; --t) tracks.push_back(t);
  std::vector<SectorRef> order;
  for (const int t : tracks) {
    // Index 0 is 18/15, index 271 is 34/0 and index 272 is 16/15. The allocation test relies on
    // these numbers.
    for (int s = 15; s >= 0; --s) order.push_back({static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
  }
  return order;
}

// Bit set = free; the first bitmap byte of a track holds sectors 15..8.
bool isFreeInBitmap(const Image& image, SectorRef ref) {
  // The VTOC bitmap starts at 0x38 with 4 bytes per track. Byte 0 holds sectors 15..8 (bit 7 is
  // sector 15), and byte 1 holds sectors 7..0.
  const std::uint8_t* track = sectorBytes(image, {17, 0}) + 0x38 + 4 * ref.track;
  // For example, sector 14 is bit 6 of byte 0 and sector 3 is bit 3 of byte 1.
  return ref.sector >= 8 ? (track[0] >> (ref.sector - 8)) & 1 : (track[1] >> ref.sector) & 1;
}

// Contents whose every sector is distinguishable: the file sector position in
// the first two bytes, then a pattern.
std::vector<std::uint8_t> numberedContents(std::size_t sectors, std::size_t tail = 256) {
  std::vector<std::uint8_t> contents;
  for (std::size_t p = 0; p < sectors; ++p) {
    // Only the last sector is shortened to tail, so numberedContents(3, 88) gives 256 + 256 + 88 =
    // 600 bytes. With zero sectors it gives nothing.
    const std::size_t length = p + 1 == sectors ? tail : 256;
    for (std::size_t i = 0; i < length; ++i) {
      // The position is stored little-endian in bytes 0–1. The pattern stays in the range
      // 0x40..0xFE, never zero, so the builder's zero padding can be told apart from data.
      contents.push_back(i == 0 ? static_cast<std::uint8_t>(p & 0xFF)
                         : i == 1 ? static_cast<std::uint8_t>(p >> 8)
                                  : static_cast<std::uint8_t>(0x40 + (i * 7 + p) % 0xBF));
    }
  }
  return contents;
}

// The bytes a file's data sectors hold, in file order.
std::vector<std::uint8_t> dataOf(const Image& image, const DecodedFile& file) {
  std::vector<std::uint8_t> bytes;
  // Each pair contributes a full 256 bytes, padding included. A hole would read sector 0/0, so
  // this is used only on files without holes.
  for (const SectorRef pair : file.pairs) {
    const std::uint8_t* sector = sectorBytes(image, pair);
    bytes.insert(bytes.end(), sector, sector + 256);
  }
  return bytes;
}

TEST(DiskBuilderFreshDisk, HasTheVtocAnEmptyCatalogChainAndABitmap) {
  const DiskBuilder disk;
  const Image& image = disk.bytes();
  // 35 tracks × 16 sectors × 256 bytes = 143,360.
  ASSERT_EQ(image.size(), 143360u);

  const std::uint8_t* vtoc = sectorBytes(image, {17, 0});
  EXPECT_EQ(linkAt(vtoc), (SectorRef{17, 15}));
  // VTOC byte 0x03 is the DOS release, 0x06 the volume number, 0x27 the pairs per list (122),
  // 0x34/0x35 tracks and sectors, and 0x36–0x37 the bytes per sector as a little-endian word (256
  // gives 0x00, 0x01).
  EXPECT_EQ(vtoc[0x03], 3);
  EXPECT_EQ(vtoc[0x06], 254);
  EXPECT_EQ(vtoc[0x27], 122);
  EXPECT_EQ(vtoc[0x34], 35);
  EXPECT_EQ(vtoc[0x35], 16);
  EXPECT_EQ(vtoc[0x36], 0x00);
  EXPECT_EQ(vtoc[0x37], 0x01);

  std::vector<SectorRef> chain;
  // The chain walk is capped at 20 steps so a looping chain fails the test instead of hanging it.
  for (SectorRef at = linkAt(vtoc); !at.isNone() && chain.size() < 20; at = linkAt(sectorBytes(image, at))) {
    chain.push_back(at);
    const std::uint8_t* bytes = sectorBytes(image, at);
    // Bytes 0–2 hold the unused byte and the link; everything after them must be zero in an empty
    // catalog.
    EXPECT_TRUE(std::all_of(bytes + 3, bytes + 256, [](std::uint8_t b) { return b == 0; }))
        << "catalog sector 17/" << int{at.sector} << " is not empty";
  }
  std::vector<SectorRef> expected;
  // With an unsigned counter the loop ends when s drops to 0, giving the 15 sectors 17/15 down to
  // 17/1.
  for (std::uint8_t s = 15; s >= 1; --s) expected.push_back({17, s});
  EXPECT_EQ(chain, expected);

  for (int t = 0; t < 35; ++t) {
    // Tracks 0–2 and the catalog track 17 are shown fully used (0x00); every other track is fully
    // free (0xFF 0xFF). Bytes 2–3 are unused on a 16-sector disk.
    const bool reserved = t <= 2 || t == 17;
    const std::uint8_t* bits = vtoc + 0x38 + 4 * t;
    EXPECT_EQ(bits[0], reserved ? 0x00 : 0xFF) << "track " << t;
    EXPECT_EQ(bits[1], reserved ? 0x00 : 0xFF) << "track " << t;
    EXPECT_EQ(bits[2] | bits[3], 0) << "track " << t;
  }
}

TEST(DiskBuilderLowLevel, SetVtocWritesEachFieldAtItsOffset) {
  DiskBuilder disk;
  // 0x10 is a VTOC byte setVtoc has no field for; it must survive the call.
  disk.setByte(17 * 4096 + 0x10, 0x5A);  // a byte setVtoc does not name
  disk.setVtoc({.firstCatalog = {20, 7},
                .dosRelease = 2,
                .volumeNumber = 1,
                .tracksPerDisk = 40,
                .sectorsPerTrack = 13,
                .bytesPerSector = 0x1234});
  const std::uint8_t* vtoc = sectorBytes(disk.bytes(), {17, 0});
  EXPECT_EQ(linkAt(vtoc), (SectorRef{20, 7}));
  EXPECT_EQ(vtoc[0x03], 2);
  EXPECT_EQ(vtoc[0x06], 1);
  EXPECT_EQ(vtoc[0x34], 40);
  EXPECT_EQ(vtoc[0x35], 13);
  // 0x1234 stored little-endian becomes 0x34, 0x12.
  EXPECT_EQ(vtoc[0x36], 0x34);
  EXPECT_EQ(vtoc[0x37], 0x12);
  EXPECT_EQ(vtoc[0x10], 0x5A);
}

TEST(DiskBuilderLowLevel, CatalogSectorEncodesEveryEntryField) {
  DiskBuilder disk;
  std::array<std::uint8_t, 30> raw{};
  // The raw name mixes control, return and 0xFF bytes, which must be stored untouched because
  // rawName bypasses the bit-7 encoding.
  raw.fill(0xA0);
  raw[0] = 0x07;  // control-G
  raw[1] = 0x8D;
  raw[2] = 0xFF;
  raw[29] = 0xBA;
  disk.writeCatalogSector({17, 12}, {20, 3},
                          {EntryFields{.firstList = {18, 15}, .locked = true, .type = 0x04, .name = "HELLO",
                                       .sectorCount = 0x0102},
                           std::nullopt,
                           EntryFields{.firstList = {19, 3}, .type = 0x02, .name = "GONE", .sectorCount = 5,
                                       .deleted = true},
                           EntryFields{.firstList = {21, 9}, .type = 0x40, .sectorCount = 2, .rawName = raw}});
  const Image& image = disk.bytes();
  EXPECT_EQ(linkAt(sectorBytes(image, {17, 12})), (SectorRef{20, 3}));

  auto blankName = [](std::string_view start) {
    std::vector<std::uint8_t> name(30, 0xA0);
    for (std::size_t i = 0; i < start.size(); ++i) name[i] = static_cast<std::uint8_t>(start[i] | 0x80);
    return name;
  };
  auto entry = [&](int index) {
    const std::uint8_t* e = entryBytes(image, {17, 12}, index);
    return std::vector<std::uint8_t>(e, e + 35);
  };
  auto expectedEntry = [](std::vector<std::uint8_t> head, std::vector<std::uint8_t> name,
                          std::vector<std::uint8_t> count) {
    head.insert(head.end(), name.begin(), name.end());
    head.insert(head.end(), count.begin(), count.end());
    return head;
  };

  // Locked adds bit 7 to the type (0x04 becomes 0x84), and the count 0x0102 is stored as 0x02,
  // 0x01.
  EXPECT_EQ(entry(0), expectedEntry({18, 15, 0x84}, blankName("HELLO"), {0x02, 0x01}));
  EXPECT_EQ(entry(1), std::vector<std::uint8_t>(35, 0));
  auto gone = blankName("GONE");
  gone[29] = 19;  // the list's track, kept where the last name byte was
  // Deleted: byte 0 becomes 0xFF while the list's sector (3) stays in byte 1, and the track (19)
  // sits in byte 32.
  EXPECT_EQ(entry(2), expectedEntry({0xFF, 3, 0x02}, gone, {5, 0}));
  EXPECT_EQ(entry(3), expectedEntry({21, 9, 0x40}, std::vector<std::uint8_t>(raw.begin(), raw.end()), {2, 0}));
  for (int unused = 4; unused < 7; ++unused) EXPECT_EQ(entry(unused), std::vector<std::uint8_t>(35, 0));

  // Eight entries are more than a catalog sector's seven slots.
  EXPECT_THROW(disk.writeCatalogSector({17, 12}, {}, std::vector<std::optional<EntryFields>>(8)),
               std::invalid_argument);
}

TEST(DiskBuilderLowLevel, TrackSectorListLayoutAndTheSectorIsNotReallocated) {
  DiskBuilder disk;
  // 18/15 is the first sector a file would get; a list written there by hand
  // must push the next file along.
  disk.writeTrackSectorList({18, 15}, {20, 4}, 378, {{21, 1}, {22, 2}, {0, 0}, {23, 3}});
  const std::uint8_t* list = sectorBytes(disk.bytes(), {18, 15});
  EXPECT_EQ(linkAt(list), (SectorRef{20, 4}));
  EXPECT_EQ(list[5], 0x7A);
  EXPECT_EQ(list[6], 0x01);
  EXPECT_EQ(std::vector<std::uint8_t>(list + 12, list + 20), (std::vector<std::uint8_t>{21, 1, 22, 2, 0, 0, 23, 3}));
  EXPECT_TRUE(std::all_of(list + 20, list + 256, [](std::uint8_t b) { return b == 0; }));

  // Because 18/15 was written by hand, the file's list and data take the next two sectors in DOS
  // order, 18/14 and 18/13.
  const FileHandle file = disk.addFile("NEXT", 0x00, DiskBuilder::textContents("X"));
  EXPECT_FALSE(isFreeInBitmap(disk.bytes(), {18, 15}));
  EXPECT_EQ(file.listSectors, (std::vector<SectorRef>{{18, 14}}));
  EXPECT_EQ(file.dataSectors, (std::vector<SectorRef>{{18, 13}}));

  // 123 pairs are one more than a list can hold. Track 35 and sector 16 are just past the disk's
  // edges.
  EXPECT_THROW(disk.writeTrackSectorList({18, 10}, {}, 0, std::vector<SectorRef>(123, SectorRef{20, 1})),
               std::invalid_argument);
  EXPECT_THROW(disk.writeSector({35, 0}, {}), std::invalid_argument);
  EXPECT_THROW(disk.writeSector({3, 16}, {}), std::invalid_argument);
}

TEST(DiskBuilderAddFile, EntryListAndDataSectorsHoldTheFile) {
  DiskBuilder disk;
  const auto contents = numberedContents(3, 88);  // 600 bytes
  // Type 0x04 locked is stored as 0x84.
  const FileHandle file = disk.addFile("DATA FILE", 0x04, contents, /*locked=*/true);
  const FileHandle second = disk.addFile("SECOND", 0x00, DiskBuilder::textContents("HI\n"));
  const Image& image = disk.bytes();

  const std::uint8_t* entry = entryBytes(image, {17, 15}, 0);
  EXPECT_EQ(file.entryOffset(), static_cast<std::size_t>(entry - image.data()));
  EXPECT_EQ((SectorRef{entry[0], entry[1]}), (SectorRef{18, 15}));
  EXPECT_EQ(entry[2], 0x84);
  EXPECT_EQ(entryName(entry), "DATA FILE");
  // "DATA FILE" is 9 characters, so name byte 9 is the first blank pad, 0xA0.
  EXPECT_EQ(entry[3 + 9], 0xA0);
  EXPECT_EQ(wordAt(entry + 33), 4);  // three data sectors and the list

  const DecodedFile decoded = followLists(image, {18, 15});
  EXPECT_EQ(decoded.lists, (std::vector<SectorRef>{{18, 15}}));
  EXPECT_EQ(decoded.offsets, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(decoded.pairs, (std::vector<SectorRef>{{18, 14}, {18, 13}, {18, 12}}));
  EXPECT_EQ(file.listSectors, decoded.lists);
  EXPECT_EQ(file.dataSectors, decoded.pairs);
  EXPECT_EQ(file.sectorCount, 4);

  const auto stored = dataOf(image, decoded);
  EXPECT_TRUE(std::equal(contents.begin(), contents.end(), stored.begin()));
  // Three sectors hold 768 bytes, so bytes 600 to 767 are the zero padding of the last sector.
  EXPECT_TRUE(std::all_of(stored.begin() + 600, stored.end(), [](std::uint8_t b) { return b == 0; }));

  // The next file takes the next slot and the sectors right after.
  EXPECT_EQ(second.catalogSector, (SectorRef{17, 15}));
  EXPECT_EQ(second.entryIndex, 1);
  const std::uint8_t* secondEntry = entryBytes(image, {17, 15}, 1);
  EXPECT_EQ(entryName(secondEntry), "SECOND");
  EXPECT_EQ(secondEntry[2], 0x00);
  // Four sectors (18/15–18/12) went to the first file, so SECOND's list is 18/11 and its one data
  // sector 18/10.
  EXPECT_EQ(followLists(image, {secondEntry[0], secondEntry[1]}).pairs, (std::vector<SectorRef>{{18, 10}}));
  EXPECT_EQ((SectorRef{secondEntry[0], secondEntry[1]}), (SectorRef{18, 11}));
  const std::uint8_t* text = sectorBytes(image, {18, 10});
  // "HI\n" is C8 C9 8D, and the rest of the sector is zero.
  EXPECT_EQ(std::vector<std::uint8_t>(text, text + 4), (std::vector<std::uint8_t>{0xC8, 0xC9, 0x8D, 0x00}));
}

TEST(DiskBuilderAddFile, ChainsOneListPer122DataSectors) {
  struct Case {
    std::size_t dataSectors;
    std::vector<std::uint16_t> offsets;
  };
  const Case cases[] = {
      {0, {0}}, {1, {0}}, {122, {0}}, {123, {0, 122}}, {244, {0, 122}}, {245, {0, 122, 244}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("data sectors: " + std::to_string(c.dataSectors));
    DiskBuilder disk;
    const auto contents = numberedContents(c.dataSectors);
    const FileHandle file = disk.addFile("BIG", 0x04, contents);
    const std::uint8_t* entry = entryBytes(disk.bytes(), {17, 15}, 0);
    const DecodedFile decoded = followLists(disk.bytes(), {entry[0], entry[1]});
    EXPECT_EQ(decoded.offsets, c.offsets);
    EXPECT_EQ(decoded.pairs.size(), c.dataSectors);
    EXPECT_EQ(decoded.dataSectorCount(), static_cast<int>(c.dataSectors));
    // The entry counts lists too: 123 data sectors give 123 + 2 = 125.
    EXPECT_EQ(wordAt(entry + 33), c.dataSectors + c.offsets.size());
    EXPECT_EQ(file.listSectors, decoded.lists);
    EXPECT_TRUE(dataOf(disk.bytes(), decoded) == contents);
  }
}

TEST(DiskBuilderAddFile, AllocatesInDosOrderAcrossTracksAndLists) {
  DiskBuilder disk;
  const auto contents = numberedContents(300);
  disk.addFile("HUGE", 0x04, contents);
  const Image& image = disk.bytes();
  const std::uint8_t* entry = entryBytes(image, {17, 15}, 0);
  const DecodedFile decoded = followLists(image, {entry[0], entry[1]});

  // DOS takes a list, fills it with data sectors, then takes the next list:
  // list, 122 data, list, 122 data, list, 56 data. Track 34 runs out inside
  // the third list and allocation carries on at track 16.
  const std::vector<SectorRef> order = dosAllocationOrder();
  // Lists take order positions 0, 123 and 246, and each is followed by its data sectors: 122 + 122
  // + 56 = 300, with 303 sectors in all.
  std::vector<SectorRef> expectedLists{order[0], order[123], order[246]};
  std::vector<SectorRef> expectedData(order.begin() + 1, order.begin() + 123);
  expectedData.insert(expectedData.end(), order.begin() + 124, order.begin() + 246);
  expectedData.insert(expectedData.end(), order.begin() + 247, order.begin() + 303);
  EXPECT_EQ(decoded.lists, expectedLists);
  EXPECT_EQ(decoded.offsets, (std::vector<std::uint16_t>{0, 122, 244}));
  EXPECT_EQ(decoded.pairs, expectedData);
  // Position 268 is slot 24 of the third list, order index 247 + 24 = 271 = 34/0. Position 269 is
  // the next one, 272 = 16/15.
  EXPECT_EQ(decoded.pairs[268], (SectorRef{34, 0}));
  EXPECT_EQ(decoded.pairs[269], (SectorRef{16, 15}));
  EXPECT_EQ(wordAt(entry + 33), 303);
  EXPECT_TRUE(dataOf(image, decoded) == contents);
}

TEST(DiskBuilderAddFile, FillsCatalogSectorsInChainOrderAndSkipsDeletedSlots) {
  DiskBuilder disk;
  std::vector<FileHandle> files;
  // Each name is 'F' followed by one digit.
  for (int i = 0; i < 8; ++i) files.push_back(disk.addFile(std::string{'F', static_cast<char>('0' + i)}, 0x00, DiskBuilder::textContents("X")));
  EXPECT_EQ(files[6].catalogSector, (SectorRef{17, 15}));
  EXPECT_EQ(files[6].entryIndex, 6);
  // Seven entries fill 17/15, so the eighth goes into the next sector of the chain, 17/14.
  EXPECT_EQ(files[7].catalogSector, (SectorRef{17, 14}));
  EXPECT_EQ(files[7].entryIndex, 0);
  EXPECT_EQ(entryName(entryBytes(disk.bytes(), {17, 14}, 0)), "F7");

  disk.deleteFile("F2");
  const FileHandle after = disk.addFile("AFTER", 0x00, DiskBuilder::textContents("Y"));
  // The deleted slot 2 of 17/15 keeps byte 0 = 0xFF and is not reused, so AFTER takes the next
  // never-used slot, 17/14 entry 1.
  EXPECT_EQ(after.catalogSector, (SectorRef{17, 14}));
  EXPECT_EQ(after.entryIndex, 1);
  EXPECT_EQ(entryBytes(disk.bytes(), {17, 15}, 2)[0], 0xFF);
}

TEST(DiskBuilderDeleteFile, MarksTheEntryAsDosDoesAndFreesItsSectors) {
  DiskBuilder disk;
  // 15 data sectors plus one list take all 16 sectors of track 18, so SECOND starts on track 19.
  disk.addFile("FIRST", 0x04, numberedContents(15));  // list and data fill track 18
  const FileHandle second = disk.addFile("SECOND", 0x02, numberedContents(2), /*locked=*/true);
  ASSERT_EQ(second.listSectors, (std::vector<SectorRef>{{19, 15}}));
  const std::uint8_t* entry = entryBytes(disk.bytes(), {17, 15}, 1);
  const std::vector<std::uint8_t> before(entry, entry + 35);
  const std::vector<std::uint8_t> dataBefore(sectorBytes(disk.bytes(), {19, 14}), sectorBytes(disk.bytes(), {19, 14}) + 256);
  EXPECT_FALSE(isFreeInBitmap(disk.bytes(), {19, 14}));

  disk.deleteFile("SECOND");
  std::vector<std::uint8_t> expected = before;
  expected[0] = 0xFF;
  // Byte 32 gets the list's track only; the sector (15) stays in byte 1 under the new 0xFF in byte
  // 0.
  expected[32] = 19;  // the list's track, not its sector (15)
  EXPECT_EQ(std::vector<std::uint8_t>(entry, entry + 35), expected);
  EXPECT_EQ(std::vector<std::uint8_t>(sectorBytes(disk.bytes(), {19, 14}), sectorBytes(disk.bytes(), {19, 14}) + 256),
            dataBefore);
  for (const SectorRef freed : {SectorRef{19, 15}, SectorRef{19, 14}, SectorRef{19, 13}}) {
    EXPECT_TRUE(isFreeInBitmap(disk.bytes(), freed)) << int{freed.track} << "/" << int{freed.sector};
  }
  // FIRST's last data sector, 18/0, must stay used after another file is deleted.
  EXPECT_FALSE(isFreeInBitmap(disk.bytes(), {18, 0}));
  // Freed, but never handed out again, so the deleted file stays readable.
  EXPECT_EQ(disk.addFile("THIRD", 0x00, DiskBuilder::textContents("Z")).listSectors,
            (std::vector<SectorRef>{{19, 12}}));

  // Once deleted, SECOND has no live entry left to match, and NOBODY never had one.
  EXPECT_THROW(disk.deleteFile("SECOND"), std::runtime_error);
  EXPECT_THROW(disk.deleteFile("NOBODY"), std::runtime_error);
}

TEST(DiskBuilderSparseFile, WritesEveryListUpToTheLastRecordAndLeavesHoles) {
  {
    SCOPED_TRACE("a record only at position 300");
    DiskBuilder disk;
    const std::vector<std::uint8_t> record{0xD2, 0xC5, 0xC3, 0x8D};
    const FileHandle file = disk.addSparseFile("RANDOM", 0x00, {{300, record}});
    const std::uint8_t* entry = entryBytes(disk.bytes(), {17, 15}, 0);
    const DecodedFile decoded = followLists(disk.bytes(), {entry[0], entry[1]});
    // Position 300 lies in the list at offset 244, so lists at offsets 0 and 122 are written empty
    // before it.
    EXPECT_EQ(decoded.offsets, (std::vector<std::uint16_t>{0, 122, 244}));
    for (int k = 0; k < 2; ++k) {
      const std::uint8_t* list = sectorBytes(disk.bytes(), decoded.lists[static_cast<std::size_t>(k)]);
      EXPECT_TRUE(std::all_of(list + 12, list + 256, [](std::uint8_t b) { return b == 0; })) << "list " << k;
    }
    ASSERT_EQ(decoded.pairs.size(), 301u);
    EXPECT_EQ(decoded.dataSectorCount(), 1);
    const std::uint8_t* third = sectorBytes(disk.bytes(), decoded.lists[2]);
    // Slot 56 of the third list is 300 − 244.
    EXPECT_EQ((SectorRef{third[12 + 2 * 56], third[13 + 2 * 56]}), decoded.pairs[300]);
    const std::uint8_t* data = sectorBytes(disk.bytes(), decoded.pairs[300]);
    // The four record bytes are followed by zero padding.
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 5), (std::vector<std::uint8_t>{0xD2, 0xC5, 0xC3, 0x8D, 0x00}));
    // 3 lists + 1 data sector = 4.
    EXPECT_EQ(wordAt(entry + 33), 4);
    EXPECT_EQ(file.dataSectors.size(), 301u);
    EXPECT_EQ(file.dataSectors[300], decoded.pairs[300]);
    EXPECT_TRUE(file.dataSectors[299].isNone());
  }
  {
    SCOPED_TRACE("records at positions 0 and 5");
    DiskBuilder disk;
    disk.addSparseFile("GAPS", 0x00, {{0, {0xC1}}, {5, {0xC2}}});
    const std::uint8_t* entry = entryBytes(disk.bytes(), {17, 15}, 0);
    const DecodedFile decoded = followLists(disk.bytes(), {entry[0], entry[1]});
    EXPECT_EQ(decoded.lists.size(), 1u);
    ASSERT_EQ(decoded.pairs.size(), 6u);
    for (int hole = 1; hole <= 4; ++hole) EXPECT_TRUE(decoded.pairs[static_cast<std::size_t>(hole)].isNone());
    EXPECT_EQ(sectorBytes(disk.bytes(), decoded.pairs[0])[0], 0xC1);
    EXPECT_EQ(sectorBytes(disk.bytes(), decoded.pairs[5])[0], 0xC2);
    // One list and two data sectors = 3. The four holes count for nothing.
    EXPECT_EQ(wordAt(entry + 33), 3);
  }
}

TEST(DiskBuilderContents, EncodesAppleTextBinaryAndBasicFiles) {
  // Each character has bit 7 set ('H' 0x48 becomes 0xC8) and '\n' becomes 0x8D.
  EXPECT_EQ(DiskBuilder::textContents("Hi 1\nA"),
            (std::vector<std::uint8_t>{0xC8, 0xE9, 0xA0, 0xB1, 0x8D, 0xC1}));
  const std::vector<std::uint8_t> data{0xA9, 0x00, 0x60};
  EXPECT_EQ(DiskBuilder::binaryContents(0x0300, data),
            (std::vector<std::uint8_t>{0x00, 0x03, 0x03, 0x00, 0xA9, 0x00, 0x60}));
  EXPECT_EQ(DiskBuilder::basicContents(data), (std::vector<std::uint8_t>{0x03, 0x00, 0xA9, 0x00, 0x60}));
  // 31 characters exceed the 30-byte name field.
  EXPECT_THROW(DiskBuilder::appleName(std::string(31, 'A')), std::invalid_argument);
}

TEST(DiskBuilderSampleDisk, HoldsOneFileOfEachKindLaidOutConsistently) {
  const DiskBuilder disk = buildSampleDisk();
  const Image& image = disk.bytes();
  ASSERT_EQ(image.size(), 143360u);

  struct Seen {
    std::uint8_t type;
    DecodedFile file;
  };
  std::map<std::string, Seen> live;
  std::set<std::string> deleted;
  // Sector indices seen so far across all live files; a second insert of the same index means two
  // files share a sector.
  std::set<int> owner;
  for (SectorRef at = linkAt(sectorBytes(image, {17, 0})); !at.isNone(); at = linkAt(sectorBytes(image, at))) {
    ASSERT_TRUE(testing::isOnDisk(at));
    for (int i = 0; i < 7; ++i) {
      const std::uint8_t* entry = entryBytes(image, at, i);
      // Byte 0 of 0 marks a never-used slot and 0xFF a deleted one. A deleted name is read as 29
      // bytes because byte 32 holds the list's track.
      if (entry[0] == 0) continue;
      if (entry[0] == 0xFF) {
        deleted.insert(entryName(entry, 29));
        continue;
      }
      const std::string name = entryName(entry);
      SCOPED_TRACE(name);
      DecodedFile file = followLists(image, {entry[0], entry[1]});
      // The stored count must equal lists plus non-hole data sectors.
      EXPECT_EQ(wordAt(entry + 33), file.lists.size() + static_cast<std::size_t>(file.dataSectorCount()));
      std::vector<SectorRef> used = file.lists;
      for (const SectorRef pair : file.pairs) {
        if (!pair.isNone()) used.push_back(pair);
      }
      for (const SectorRef sector : used) {
        EXPECT_TRUE(testing::isOnDisk(sector));
        // Tracks 0–2 and track 17 must never hold file sectors.
        EXPECT_TRUE(sector.track >= 3 && sector.track != 17);
        EXPECT_TRUE(owner.insert(testing::sectorIndex(sector)).second) << "sector used twice";
      }
      live[name] = {entry[2], std::move(file)};
    }
  }

  ASSERT_EQ(live.count("HELLO"), 1u);
  // 0x82 is the locked bit 0x80 plus the Applesoft type 0x02.
  EXPECT_EQ(live["HELLO"].type, 0x82);  // locked Applesoft
  ASSERT_EQ(live.count("README"), 1u);
  EXPECT_EQ(live["README"].type, 0x00);
  EXPECT_GE(live["README"].file.dataSectorCount(), 2);
  ASSERT_EQ(live.count("CHIME"), 1u);
  EXPECT_EQ(live["CHIME"].type, 0x04);
  // A binary file's first word is its load address.
  EXPECT_EQ(wordAt(sectorBytes(image, live["CHIME"].file.pairs.at(0))), 0x0300);
  ASSERT_EQ(live.count("COUNTER"), 1u);
  EXPECT_EQ(live["COUNTER"].type, 0x01);
  ASSERT_EQ(live.count("SCORES"), 1u);
  // SCORES must have a hole at file position 1.
  EXPECT_TRUE(live["SCORES"].file.pairs.at(1).isNone());
  EXPECT_EQ(deleted, (std::set<std::string>{"OLD NOTES"}));

  // The Applesoft program's line links point at the next line, as loaded at $0801.
  const std::uint8_t* hello = sectorBytes(image, live["HELLO"].file.pairs.at(0));
  // An Applesoft file starts with the program length word, and the program itself follows from
  // byte 2.
  const std::uint16_t length = wordAt(hello);
  const std::uint8_t* program = hello + 2;
  std::size_t offset = 0;
  int lines = 0;
  // A zero link ends the program. The 100-line cap stops a bad chain from looping.
  while (wordAt(program + offset) != 0 && lines < 100) {
    // Each line starts with a link holding the next line's memory address, so subtracting the load
    // address 0x0801 gives its offset in the program.
    const std::size_t next = wordAt(program + offset) - 0x0801u;
    ASSERT_GT(next, offset);
    ASSERT_LE(next + 2, length);
    // The byte just before the next line is the terminating zero of the current one.
    EXPECT_EQ(program[next - 1], 0x00) << "line " << lines << " is not ended by a zero";
    offset = next;
    ++lines;
  }
  EXPECT_GE(lines, 2);
  // The closing zero link must be the program's last two bytes, so offset + 2 equals the stored
  // length.
  EXPECT_EQ(offset + 2, length);
}

}  // namespace
}  // namespace brackwater::testing
