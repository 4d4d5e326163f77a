/*
 * Builds DOS 3.3 and DOS 3.2 disk images byte by byte for tests. A DiskBuilder starts from a
 * zeroed image holding a VTOC and an empty catalog chain on track 17. Low-level writers then place
 * VTOC fields, catalog sectors, entries, track/sector lists and raw sectors, while addFile and
 * addSparseFile allocate sectors in DOS order, write a file's data and lists, and take the first
 * unused catalog slot. All writers share two sector bitsets: claimed_ keeps a sector from ever
 * being allocated again, and inUse_ decides what the VTOC bitmap shows as used. deleteFile clears
 * only inUse_, so a deleted file's sectors show as free but keep their bytes.
 */
#include "tests/disk_builder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

namespace brackwater::testing {

namespace {

// VTOC bytes.
constexpr std::size_t kVtocCatalogTrack = 0x01;
constexpr std::size_t kVtocCatalogSector = 0x02;
constexpr std::size_t kVtocDosRelease = 0x03;
constexpr std::size_t kVtocVolume = 0x06;
// setVtoc always writes kPairsPerList here; VtocFields has no field for it.
constexpr std::size_t kVtocPairsPerList = 0x27;
// These two bytes are rewritten from lastAllocated_ by every writeBitmap call.
constexpr std::size_t kVtocLastTrack = 0x30;
constexpr std::size_t kVtocDirection = 0x31;
constexpr std::size_t kVtocTracksPerDisk = 0x34;
constexpr std::size_t kVtocSectorsPerTrack = 0x35;
constexpr std::size_t kVtocBytesPerSector = 0x36;

// Entry bytes.
constexpr std::size_t kEntryListTrack = 0;
constexpr std::size_t kEntryListSector = 1;
constexpr std::size_t kEntryType = 2;
constexpr std::size_t kEntryName = 3;
// A deleted entry keeps its list track in the last name byte, overwriting the thirtieth character.
constexpr std::size_t kEntryDeletedTrack = kEntryName + kNameLength - 1;  // byte 32
constexpr std::size_t kEntrySectorCount = 33;
constexpr std::uint8_t kDeletedMark = 0xFF;

// Track/sector list bytes.
constexpr std::size_t kListSectorOffset = 5;

// 0xA0 pads every name to its full length; 0x8D is what textContents writes for '\n'.
constexpr std::uint8_t kAppleBlank = 0xA0;
constexpr std::uint8_t kAppleReturn = 0x8D;

// Little-endian, low byte first: 0x2000 is stored as 00 20.
void putWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void appendWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Every sector-level writer calls this before touching image_, so an off-disk reference throws
// instead of writing out of range.
void requireOnDisk(SectorRef at, const char* what) {
  if (!isOnDisk(at)) {
    throw std::invalid_argument(std::string(what) + ": sector " + std::to_string(at.track) + "/" +
                                std::to_string(at.sector) + " is off the disk");
  }
}

std::array<std::uint8_t, kEntrySize> encodeEntry(const EntryFields& entry) {
  std::array<std::uint8_t, kEntrySize> bytes{};
  // The list link is written first so that the deleted branch below can move it.
  bytes[kEntryListTrack] = entry.firstList.track;
  bytes[kEntryListSector] = entry.firstList.sector;
  // The locked flag is ORed into the type byte, so a type that already carries kLockedBit stays
  // locked.
  bytes[kEntryType] = static_cast<std::uint8_t>(entry.type | (entry.locked ? kLockedBit : 0));
  // A rawName is copied as given, with no padding or high-bit conversion.
  const auto name = entry.rawName ? *entry.rawName : DiskBuilder::appleName(entry.name);
  std::copy(name.begin(), name.end(), bytes.begin() + kEntryName);
  putWord(&bytes[kEntrySectorCount], entry.sectorCount);
  // This runs after the name copy so that the saved track overwrites byte 32 of the name. With a
  // rawName, that byte stays as the caller gave it.
  if (entry.deleted) {
    if (!entry.rawName) bytes[kEntryDeletedTrack] = entry.firstList.track;
    bytes[kEntryListTrack] = kDeletedMark;
  }
  return bytes;
}

// The order DOS hands out tracks to files: away from the catalog track,
// outward first, then inward, never into the DOS image on tracks 0 to 2.
std::vector<std::uint8_t> allocationTracks() {
  // Tracks from 18 upward, then 16 down to 3. Track 17 is never listed, and neither is 0 to 2.
  std::vector<std::uint8_t> tracks;
  for (int track = 18; track < kTracksPerDisk; ++track) tracks.push_back(static_cast<std::uint8_t>(track));
  for (int track = 16; track >= 3; --track) tracks.push_back(static_cast<std::uint8_t>(track));
  return tracks;
}

// writeBitmap uses this to keep the DOS tracks and the catalog track marked used, whatever inUse_
// says.
bool isReservedTrack(int track) { return track <= 2 || track == 17; }

}  // namespace

DiskBuilder::DiskBuilder(int sectorsPerTrack) : image_(kDiskImageSize, 0), sectorsPerTrack_(sectorsPerTrack) {
  if (sectorsPerTrack != 16 && sectorsPerTrack != 13) throw std::invalid_argument("16 or 13 sectors per track");
  // The VTOC is claimed before any catalog sector so that allocate can never hand it out.
  claim(kVtocSector);
  const std::uint8_t lastSector = static_cast<std::uint8_t>(sectorsPerTrack - 1);
  // The loop counts down from the last sector to 1, and each sector links to the one below it.
  // Sector 1 gets a none link, so a 16-sector disk has 15 catalog sectors of 7 entries, 105 in
  // all. The uint8 counter stops at 0 without wrapping.
  for (std::uint8_t sector = lastSector; sector >= 1; --sector) {
    const SectorRef next = sector > 1 ? SectorRef{17, static_cast<std::uint8_t>(sector - 1)} : SectorRef{};
    writeCatalogSector({17, sector}, next, {});
  }
  VtocFields fields;
  // A 13-sector disk overrides the first catalog link with 17/12, since its sector 15 does not
  // exist.
  if (sectorsPerTrack == 13) {  // DOS 3.2
    fields.firstCatalog = {17, lastSector};
    fields.dosRelease = 2;
    fields.sectorsPerTrack = 13;
  }
  setVtoc(fields);
}

std::vector<std::uint8_t> DiskBuilder::volumeBytes() const {
  // A 13-sector volume is still built in the 16-sector layout. This copies only the first 13 × 256
  // bytes of each track, so the result is 13/16 of the image.
  if (sectorsPerTrack_ == kSectorsPerTrack) return image_;
  std::vector<std::uint8_t> volume;
  volume.reserve(static_cast<std::size_t>(kTracksPerDisk * sectorsPerTrack_) * kSectorSize);
  for (int track = 0; track < kTracksPerDisk; ++track) {
    auto first = image_.begin() + static_cast<std::ptrdiff_t>(sectorOffset({static_cast<std::uint8_t>(track), 0}));
    volume.insert(volume.end(), first, first + static_cast<std::ptrdiff_t>(sectorsPerTrack_ * kSectorSize));
  }
  return volume;
}

// ---- Low level

void DiskBuilder::setVtoc(const VtocFields& fields) {
  // Claiming again keeps the VTOC out of allocation even if it was freed. writeBitmap then
  // restores the bitmap and the allocation bytes from the builder's state.
  claim(kVtocSector);
  std::uint8_t* vtoc = &image_[sectorOffset(kVtocSector)];
  vtoc[kVtocCatalogTrack] = fields.firstCatalog.track;
  vtoc[kVtocCatalogSector] = fields.firstCatalog.sector;
  vtoc[kVtocDosRelease] = fields.dosRelease;
  vtoc[kVtocVolume] = fields.volumeNumber;
  vtoc[kVtocPairsPerList] = static_cast<std::uint8_t>(kPairsPerList);
  vtoc[kVtocTracksPerDisk] = fields.tracksPerDisk;
  vtoc[kVtocSectorsPerTrack] = fields.sectorsPerTrack;
  putWord(&vtoc[kVtocBytesPerSector], fields.bytesPerSector);
  writeBitmap();
}

void DiskBuilder::writeCatalogSector(SectorRef at, SectorRef next,
                                     const std::vector<std::optional<EntryFields>>& entries) {
  requireOnDisk(at, "catalog sector");
  // Slot i lies at kFirstEntryOffset + kEntrySize × i. Empty optionals and slots past the vector's
  // end stay zero, which placeEntry reads as unused.
  if (entries.size() > static_cast<std::size_t>(kEntriesPerCatalogSector)) {
    throw std::invalid_argument("a catalog sector holds at most 7 entries");
  }
  std::array<std::uint8_t, kSectorSize> bytes{};
  bytes[1] = next.track;
  bytes[2] = next.sector;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i]) continue;
    const auto entry = encodeEntry(*entries[i]);
    std::copy(entry.begin(), entry.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kFirstEntryOffset + kEntrySize * i));
  }
  writeSector(at, bytes);
}

// This writes a single entry in place, leaving the other six slots and the links as they are. The
// sector is claimed, but the bitmap is not rewritten and fileSectors_ gets no record, so
// deleteFile will free nothing for this entry.
void DiskBuilder::writeEntry(SectorRef catalogSector, int index, const EntryFields& entry) {
  requireOnDisk(catalogSector, "catalog sector");
  if (index < 0 || index >= kEntriesPerCatalogSector) throw std::invalid_argument("entry index must be 0 to 6");
  claim(catalogSector);
  // The handle exists only to compute entryOffset for this slot.
  const FileHandle where{catalogSector, index, {}, {}, 0};
  const auto bytes = encodeEntry(entry);
  std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(where.entryOffset()));
}

void DiskBuilder::writeTrackSectorList(SectorRef at, SectorRef next, std::uint16_t sectorOffset,
                                       const std::vector<SectorRef>& pairs) {
  requireOnDisk(at, "track/sector list");
  if (pairs.size() > static_cast<std::size_t>(kPairsPerList)) {
    throw std::invalid_argument("a track/sector list holds at most 122 pairs");
  }
  std::array<std::uint8_t, kSectorSize> bytes{};
  bytes[1] = next.track;
  bytes[2] = next.sector;
  // Byte 5 holds the file sector number of this list's first pair. For example, the second list of
  // a file gets 122 there.
  putWord(&bytes[kListSectorOffset], sectorOffset);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    bytes[kFirstPairOffset + 2 * k] = pairs[k].track;
    bytes[kFirstPairOffset + 2 * k + 1] = pairs[k].sector;
  }
  writeSector(at, bytes);
}

void DiskBuilder::writeSector(SectorRef at, std::span<const std::uint8_t> bytes) {
  requireOnDisk(at, "sector");
  if (bytes.size() > kSectorSize) throw std::invalid_argument("a sector holds at most 256 bytes");
  claim(at);
  const auto start = image_.begin() + static_cast<std::ptrdiff_t>(sectorOffset(at));
  // The whole sector is zeroed first, so a 10-byte write leaves 246 zeros after the data. Nothing
  // written here updates the VTOC bitmap until a later writeBitmap call.
  std::fill(start, start + static_cast<std::ptrdiff_t>(kSectorSize), std::uint8_t{0});
  std::copy(bytes.begin(), bytes.end(), start);
}

// Raw damage: the byte is changed with no claim and no bitmap update.
void DiskBuilder::setByte(std::size_t offset, std::uint8_t value) {
  if (offset >= image_.size()) throw std::invalid_argument("offset past the end of the image");
  image_[offset] = value;
}

// The span points into image_ and stays valid only while image_ is not resized. Writes through it
// claim nothing.
std::span<std::uint8_t> DiskBuilder::sector(SectorRef at) {
  requireOnDisk(at, "sector");
  return {image_.data() + sectorOffset(at), kSectorSize};
}

std::unique_ptr<DiskImage> DiskBuilder::diskImage() const {
  // The full image is copied as a DOS 3.3-geometry disk, whatever sectorsPerTrack_ is.
  auto disk = std::make_unique<DiskImage>(kDos33Geometry);
  std::memcpy(disk->bytes(), image_.data(), kDiskImageSize);
  return disk;
}

// ---- High level

FileHandle DiskBuilder::addFile(const std::string& name, std::uint8_t type, std::span<const std::uint8_t> contents,
                                bool locked) {
  std::map<int, std::vector<std::uint8_t>> sectors;
  // The contents are cut into 256-byte pieces keyed by file sector number, and the last piece may
  // be short. Empty contents give an empty map, so the file gets one list and no data sectors,
  // with a sectorCount of 1.
  for (std::size_t start = 0; start < contents.size(); start += kSectorSize) {
    const std::size_t length = std::min(kSectorSize, contents.size() - start);
    sectors[static_cast<int>(start / kSectorSize)].assign(contents.begin() + static_cast<std::ptrdiff_t>(start),
                                                          contents.begin() + static_cast<std::ptrdiff_t>(start + length));
  }
  return addSparseFile(name, type, sectors, locked);
}

FileHandle DiskBuilder::addSparseFile(const std::string& name, std::uint8_t type,
                                      const std::map<int, std::vector<std::uint8_t>>& sectors, bool locked) {
  // The result is discarded; the call only validates the name.
  appleName(name);  // rejects a name too long before anything is allocated
  FileHandle file;
  // DOS makes the first list when it creates the file, then each further one
  // when a write first reaches past the lists it has: list, data..., list, data...
  file.listSectors.push_back(allocate());
  for (const auto& [position, data] : sectors) {
    if (position < 0) throw std::invalid_argument("file sector positions start at 0");
    if (data.size() > kSectorSize) throw std::invalid_argument("a file sector holds at most 256 bytes");
    // A data sector at position p needs list p / kPairsPerList. At position 122, a second list is
    // allocated before the data sector, which mirrors the order DOS uses.
    while (file.listSectors.size() <= static_cast<std::size_t>(position / kPairsPerList)) {
      file.listSectors.push_back(allocate());
    }
    const SectorRef at = allocate();
    writeSector(at, data);
    // std::map iterates in ascending order, so this resize only grows the vector. Any skipped
    // positions are left as default SectorRefs, which are holes.
    file.dataSectors.resize(static_cast<std::size_t>(position) + 1);
    file.dataSectors[static_cast<std::size_t>(position)] = at;
  }

  for (std::size_t k = 0; k < file.listSectors.size(); ++k) {
    const SectorRef next = k + 1 < file.listSectors.size() ? file.listSectors[k + 1] : SectorRef{};
    const std::size_t first = k * kPairsPerList;
    // std::max keeps end from falling below first. For an empty file, end is min(122, max(0, 0)),
    // which is 0.
    const std::size_t end = std::min(first + kPairsPerList, std::max(first, file.dataSectors.size()));
    const std::vector<SectorRef> pairs(file.dataSectors.begin() + static_cast<std::ptrdiff_t>(first),
                                       file.dataSectors.begin() + static_cast<std::ptrdiff_t>(end));
    writeTrackSectorList(file.listSectors[k], next, static_cast<std::uint16_t>(first), pairs);
  }
  // Holes are not counted. SCORES has 1 list and 2 data sectors, so its count is 3.
  file.sectorCount = static_cast<std::uint16_t>(file.listSectors.size() + sectors.size());
  return placeEntry(name, type, locked, std::move(file));
}

// The catalog chain is read fresh from the VTOC, so a changed first-catalog link moves where
// entries go.
FileHandle DiskBuilder::placeEntry(const std::string& name, std::uint8_t type, bool locked, FileHandle file) {
  bool placed = false;
  for (const SectorRef catalogSector : catalogChain()) {
    for (int index = 0; index < kEntriesPerCatalogSector && !placed; ++index) {
      file.catalogSector = catalogSector;
      file.entryIndex = index;
      // Only a list-track byte of 0 marks a free slot. Deleted entries hold 0xFF there and are
      // never reused.
      if (image_[file.entryOffset() + kEntryListTrack] != 0) continue;
      writeEntry(catalogSector, index,
                 EntryFields{.firstList = file.listSectors.front(),
                             .locked = locked,
                             .type = type,
                             .name = name,
                             .sectorCount = file.sectorCount});
      placed = true;
    }
    if (placed) break;
  }
  if (!placed) throw std::runtime_error("the catalog is full");

  // fileSectors_ is keyed by the entry's byte offset in the image and holds the list and data
  // sectors, without holes. This record is what deleteFile frees.
  std::vector<SectorRef>& owned = fileSectors_[file.entryOffset()];
  owned = file.listSectors;
  for (const SectorRef data : file.dataSectors) {
    if (!data.isNone()) owned.push_back(data);
  }
  writeBitmap();
  return file;
}

// Only the first live entry whose padded name matches is deleted. Slots that are unused (0) or
// already deleted (0xFF) are skipped.
void DiskBuilder::deleteFile(const std::string& name) {
  const auto wanted = appleName(name);
  for (const SectorRef catalogSector : catalogChain()) {
    for (int index = 0; index < kEntriesPerCatalogSector; ++index) {
      const FileHandle where{catalogSector, index, {}, {}, 0};
      std::uint8_t* entry = &image_[where.entryOffset()];
      if (entry[kEntryListTrack] == 0 || entry[kEntryListTrack] == kDeletedMark) continue;
      if (!std::equal(wanted.begin(), wanted.end(), entry + kEntryName)) continue;
      entry[kEntryDeletedTrack] = entry[kEntryListTrack];
      entry[kEntryListTrack] = kDeletedMark;
      if (const auto owned = fileSectors_.find(where.entryOffset()); owned != fileSectors_.end()) {
        // Only inUse_ is cleared, so the sectors read as free in the bitmap. claimed_ still blocks
        // allocate from reusing them, which keeps their bytes on the disk.
        for (const SectorRef at : owned->second) inUse_.reset(static_cast<std::size_t>(sectorIndex(at)));
        fileSectors_.erase(owned);
      }
      writeBitmap();
      return;
    }
  }
  throw std::runtime_error("no file named " + name + " in the catalog");
}

// ---- Content builders

std::vector<std::uint8_t> DiskBuilder::textContents(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size());
  for (const char c : text) {
    // '\n' becomes 0x8D, and every other character gets its high bit set, so 'A' (0x41) becomes
    // 0xC1.
    bytes.push_back(c == '\n' ? kAppleReturn : static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) | 0x80));
  }
  return bytes;
}

std::vector<std::uint8_t> DiskBuilder::binaryContents(std::uint16_t address, std::span<const std::uint8_t> data) {
  // A 4-byte header holds the load address, then the length. For CHIME this gives 00 03 09 00,
  // followed by the 9 code bytes.
  std::vector<std::uint8_t> bytes(4 + data.size());
  putWord(&bytes[0], address);
  putWord(&bytes[2], static_cast<std::uint16_t>(data.size()));
  std::copy(data.begin(), data.end(), bytes.begin() + 4);
  return bytes;
}

std::vector<std::uint8_t> DiskBuilder::basicContents(std::span<const std::uint8_t> program) {
  // A 2-byte length header comes before the program bytes.
  std::vector<std::uint8_t> bytes(2 + program.size());
  putWord(&bytes[0], static_cast<std::uint16_t>(program.size()));
  std::copy(program.begin(), program.end(), bytes.begin() + 2);
  return bytes;
}

std::array<std::uint8_t, kNameLength> DiskBuilder::appleName(std::string_view name) {
  if (name.size() > kNameLength) throw std::invalid_argument("a file name has at most 30 characters");
  std::array<std::uint8_t, kNameLength> bytes;
  // The name is padded with 0xA0 so that a comparison with std::equal covers all 30 bytes.
  bytes.fill(kAppleBlank);
  for (std::size_t i = 0; i < name.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(name[i]) | 0x80);
  }
  return bytes;
}

// ---- Bookkeeping

SectorRef DiskBuilder::allocate() {
  // Tracks are searched in allocationTracks order, and each track from its highest sector down. On
  // a fresh 16-sector disk, the first allocation is track 18, sector 15. lastAllocated_ feeds the
  // VTOC's allocation bytes.
  static const std::vector<std::uint8_t> tracks = allocationTracks();
  for (const std::uint8_t track : tracks) {
    for (int sector = sectorsPerTrack_ - 1; sector >= 0; --sector) {
      const SectorRef at{track, static_cast<std::uint8_t>(sector)};
      if (claimed_.test(static_cast<std::size_t>(sectorIndex(at)))) continue;
      claim(at);
      lastAllocated_ = at;
      return at;
    }
  }
  throw std::runtime_error("the disk is full");
}

void DiskBuilder::claim(SectorRef at) {
  // Both bits are set together. Only deleteFile ever clears an inUse_ bit, and nothing clears a
  // claimed_ bit.
  claimed_.set(static_cast<std::size_t>(sectorIndex(at)));
  inUse_.set(static_cast<std::size_t>(sectorIndex(at)));
}

// Four bytes a track: the first holds sectors 15 to 8, the second 7 to 0
// (bit set = free), the other two are zero; on a 13-sector disk the sectors
// sit in the top 13 bits of the first two. Tracks 0 to 2 (the DOS image)
// and 17 (VTOC and catalog) are never free.
void DiskBuilder::writeBitmap() {
  std::uint8_t* vtoc = &image_[sectorOffset(kVtocSector)];
  vtoc[kVtocLastTrack] = lastAllocated_.track;
  // The direction byte is 0x01 when the last allocation was at or beyond track 17, otherwise 0xFF.
  vtoc[kVtocDirection] = lastAllocated_.track >= 17 ? 0x01 : 0xFF;
  for (int track = 0; track < kTracksPerDisk; ++track) {
    unsigned free = 0;
    for (int sector = 0; sector < sectorsPerTrack_; ++sector) {
      const SectorRef at{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      if (!isReservedTrack(track) && !inUse_.test(static_cast<std::size_t>(sectorIndex(at)))) {
        // The shift places a 13-sector track in the top bits: sector 12 goes to bit 15 and sector
        // 0 to bit 3. On 16 sectors, sector n goes to bit n.
        free |= 1u << (sector + kSectorsPerTrack - sectorsPerTrack_);
      }
    }
    std::uint8_t* bits = vtoc + kBitmapOffset + 4 * static_cast<std::size_t>(track);
    bits[0] = static_cast<std::uint8_t>(free >> 8);
    bits[1] = static_cast<std::uint8_t>(free & 0xFF);
    bits[2] = 0;
    bits[3] = 0;
  }
}

// The chain is followed through bytes 1 and 2 of each sector until a none link. An off-disk link
// or a repeated sector throws, so damage made with setByte can make later addFile and deleteFile
// calls fail.
std::vector<SectorRef> DiskBuilder::catalogChain() const {
  const std::uint8_t* vtoc = &image_[sectorOffset(kVtocSector)];
  SectorRef at{vtoc[kVtocCatalogTrack], vtoc[kVtocCatalogSector]};
  std::vector<SectorRef> chain;
  std::set<int> seen;
  while (!at.isNone()) {
    requireOnDisk(at, "catalog link");
    if (!seen.insert(sectorIndex(at)).second) throw std::runtime_error("the catalog chain loops");
    chain.push_back(at);
    const std::uint8_t* bytes = &image_[sectorOffset(at)];
    at = SectorRef{bytes[1], bytes[2]};
  }
  return chain;
}

// ---- The sample disk

namespace {

// Characters are copied as plain ASCII with no high bit, as Applesoft stores them inside a line.
void appendText(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// An Applesoft program as it sits in memory from $0801: each line is the
// address of the next line, the line number, its tokens and plain characters,
// and a zero; a zero link ends the program.
std::vector<std::uint8_t> applesoftProgram(const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& lines) {
  std::vector<std::uint8_t> program;
  std::uint16_t address = 0x0801;
  for (const auto& [number, body] : lines) {
    address = static_cast<std::uint16_t>(address + 2 + 2 + body.size() + 1);
    appendWord(program, address);
    appendWord(program, number);
    program.insert(program.end(), body.begin(), body.end());
    program.push_back(0x00);
  }
  // A final zero link ends the program.
  appendWord(program, 0x0000);
  return program;
}

// An Integer BASIC line: its length (counting itself), the line number, the
// tokens, and the end-of-line token 0x01.
void appendIntegerLine(std::vector<std::uint8_t>& program, std::uint16_t number, const std::vector<std::uint8_t>& tokens) {
  program.push_back(static_cast<std::uint8_t>(1 + 2 + tokens.size() + 1));
  appendWord(program, number);
  program.insert(program.end(), tokens.begin(), tokens.end());
  program.push_back(0x01);
}

// This is the same conversion as textContents, so a '\n' would also become 0x8D.
std::vector<std::uint8_t> highCharacters(std::string_view text) { return DiskBuilder::textContents(text); }

}  // namespace

// Files are added in this order, so each takes the next sectors in allocation order. OLD NOTES is
// deleted only at the end, so its entry keeps its slot and its sectors stay between README's and
// CHIME's.
DiskBuilder buildSampleDisk() {
  DiskBuilder disk;

  // Applesoft tokens used below.
  constexpr std::uint8_t kEnd = 0x80, kHome = 0x97, kPrint = 0xBA;
  std::vector<std::uint8_t> line10{kHome};
  std::vector<std::uint8_t> line20{kPrint};
  appendText(line20, "\"WELCOME TO BRACKWATER\"");
  std::vector<std::uint8_t> line30{kPrint};
  appendText(line30, ":");
  line30.push_back(kPrint);
  appendText(line30, "\"SEE THE README FILE\"");
  std::vector<std::uint8_t> line40{kEnd};
  const auto hello = applesoftProgram({{10, line10}, {20, line20}, {30, line30}, {40, line40}});
  // HELLO is the only locked file on this disk.
  disk.addFile("HELLO", kTypeApplesoft, DiskBuilder::basicContents(hello), /*locked=*/true);

  const auto readme = DiskBuilder::textContents(
      "BRACKWATER SAMPLE DISK\n"
      "======================\n"
      "\n"
      "THIS DISK WAS BUILT BY MAKE_SAMPLE_DISK TO SHOW WHAT\n"
      "BRACKWATER LISTS AND EXTRACTS. IT HOLDS ONE FILE OF\n"
      "EACH COMMON KIND:\n"
      "\n"
      "  HELLO    AN APPLESOFT BASIC GREETING PROGRAM, LOCKED\n"
      "  README   THIS TEXT, LONG ENOUGH TO FILL SEVERAL SECTORS\n"
      "  CHIME    A MACHINE LANGUAGE ROUTINE THAT LOADS AT $0300\n"
      "  COUNTER  AN INTEGER BASIC PROGRAM\n"
      "  SCORES   A RANDOM-ACCESS TEXT FILE WITH UNWRITTEN RECORDS\n"
      "\n"
      "A FILE NAMED OLD NOTES WAS SAVED AND THEN DELETED; ITS\n"
      "ENTRY STAYS IN THE CATALOG, MARKED AS DELETED, AND ITS\n"
      "SECTORS ARE STILL ON THE DISK.\n"
      "\n"
      "TEXT FILES END AT THE FIRST ZERO BYTE. EACH LINE ENDS WITH\n"
      "A RETURN CHARACTER, STORED AS $8D, AND EVERY CHARACTER\n"
      "HAS ITS HIGH BIT SET, AS THE APPLE II KEYBOARD GIVES IT.\n"
      "\n"
      "TO RUN THE GREETING PROGRAM ON AN APPLE II, BOOT A DOS 3.3\n"
      "SYSTEM DISK, PUT THIS DISK IN THE DRIVE AND TYPE RUN HELLO.\n"
      "TO HEAR THE CHIME, TYPE BRUN CHIME.\n"
      "\n"
      "END OF FILE.\n");
  disk.addFile("README", kTypeText, readme);

  disk.addFile("OLD NOTES", kTypeText, DiskBuilder::textContents("REMEMBER TO BACK UP THE DISK.\n"));

  // LDX #3 / JSR BELL / DEX / BNE back to the JSR / RTS
  const std::vector<std::uint8_t> chime{0xA2, 0x03, 0x20, 0x3A, 0xFF, 0xCA, 0xD0, 0xFA, 0x60};
  disk.addFile("CHIME", kTypeBinary, DiskBuilder::binaryContents(0x0300, chime));

  // 10 PRINT "COUNTING" / 20 END, tokenised: PRINT with a string, the string
  // between its quote tokens in high-bit characters, END.
  std::vector<std::uint8_t> integer;
  // Each tokenised Integer BASIC line is passed to appendIntegerLine, which adds the length byte,
  // line number and end token.
  std::vector<std::uint8_t> printLine{0x61, 0x28};
  const auto counting = highCharacters("COUNTING");
  printLine.insert(printLine.end(), counting.begin(), counting.end());
  printLine.push_back(0x29);
  appendIntegerLine(integer, 10, printLine);
  appendIntegerLine(integer, 20, {0x51});
  disk.addFile("COUNTER", kTypeInteger, DiskBuilder::basicContents(integer));

  // Records of 32 bytes; only records 0 to 2 and 25 were ever written, so
  // file sectors 1 and 2 were never allocated.
  constexpr std::size_t kRecordLength = 32;
  // Record slot n of a sector starts at byte n × 32.
  const auto record = [&](std::vector<std::uint8_t>& sector, std::size_t slot, std::string_view text) {
    const auto bytes = DiskBuilder::textContents(text);
    std::copy(bytes.begin(), bytes.end(), sector.begin() + static_cast<std::ptrdiff_t>(slot * kRecordLength));
  };
  std::vector<std::uint8_t> first(kSectorSize, 0);
  record(first, 0, "ALICE\n1200\n");
  record(first, 1, "BOB\n950\n");
  record(first, 2, "CAROL\n870\n");
  std::vector<std::uint8_t> fourth(kSectorSize, 0);
  // Sector 3 holds records 24 to 31, so record 25 is slot 25 − 3 × 256 / 32, which is 1.
  record(fourth, 25 - 3 * kSectorSize / kRecordLength, "ZED\n10\n");
  // Positions 1 and 2 are absent, so the single list holds none pairs there and only two data
  // sectors are allocated.
  disk.addSparseFile("SCORES", kTypeText, {{0, first}, {3, fourth}});

  // The file is deleted after CHIME, COUNTER and SCORES have been placed. Its sectors then show as
  // free in the bitmap but keep the note's bytes.
  disk.deleteFile("OLD NOTES");
  return disk;
}

}  // namespace brackwater::testing
