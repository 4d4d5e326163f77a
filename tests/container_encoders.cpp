/*
 * Encodes a DOS-order disk image into test containers: the two sector orders, 2IMG, NIB byte
 * tracks, WOZ 1 and 2 bit-stream tracks, and gzip. Both NIB and WOZ tracks come from trackSectors,
 * which lays out address and data fields as Cells using the 6-and-2 or 5-and-3 tables, applying
 * any sector damage as it goes. ringDiskBytes then fills the leading gap with plain FF, while
 * trackBits expands cells into bit cells and fills with self-sync bits. Both then rotate the ring
 * to the startPerMille point. Container writers build headers with little-endian put16/put32 and
 * the chunk helpers, and apply cutTo last, after every length and CRC is set.
 */
#include "tests/container_encoders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brackwater::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::size_t kSectorBytes = 256;
constexpr std::uint8_t kSyncByte = 0xFF;

// Derived here from the rules that make a disk byte rather than copied from
// the reader's tables, so that a slip in either shows.
//  6-and-2: top bit set, at most one pair of adjacent zero bits, and a pair
//  of adjacent one bits somewhere below the top bit.
//  5-and-3: top bit set, no adjacent zero bits, and neither AA nor D5.
std::array<std::uint8_t, 64> deriveSixAndTwo() {
  // Entries fill in ascending byte order, so entry i is the i-th qualifying byte and the encoders
  // index it with a 6-bit value.
  std::array<std::uint8_t, 64> table{};
  std::size_t count = 0;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    int zeroPairs = 0;
    bool onePair = false;
    // Each step looks at bits bit and bit+1; the windows overlap, so three zeros in a row count as
    // two zero pairs and are rejected. The one-pair test stops at bit 5, keeping the pair in bits
    // 6 and 7 out.
    for (int bit = 0; bit < 7; ++bit) {
      const unsigned pair = (byte >> bit) & 3;
      if (pair == 0) ++zeroPairs;
      if (pair == 3 && bit < 6) onePair = true;
    }
    if (zeroPairs > 1 || !onePair) continue;
    // Both count checks turn a wrong rule into a logic_error rather than a short or overrun table.
    if (count == table.size()) throw std::logic_error("more than 64 6-and-2 disk bytes");
    table[count++] = static_cast<std::uint8_t>(byte);
  }
  if (count != table.size()) throw std::logic_error("fewer than 64 6-and-2 disk bytes");
  return table;
}

std::array<std::uint8_t, 32> deriveFiveAndThree() {
  std::array<std::uint8_t, 32> table{};
  std::size_t count = 0;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    bool zeroPair = false;
    // The same overlapping windows over bits 0 to 7; any zero pair rejects the byte.
    for (int bit = 0; bit < 7; ++bit) zeroPair = zeroPair || ((byte >> bit) & 3) == 0;
    if (zeroPair || byte == 0xAA || byte == 0xD5) continue;
    if (count == table.size()) throw std::logic_error("more than 32 5-and-3 disk bytes");
    table[count++] = static_cast<std::uint8_t>(byte);
  }
  if (count != table.size()) throw std::logic_error("fewer than 32 5-and-3 disk bytes");
  return table;
}

const std::array<std::uint8_t, 64>& sixAndTwoBytes() {
  // Built on first call; later calls return the same table.
  static const std::array<std::uint8_t, 64> table = deriveSixAndTwo();
  return table;
}
const std::array<std::uint8_t, 32>& fiveAndThreeBytes() {
  static const std::array<std::uint8_t, 32> table = deriveFiveAndThree();
  return table;
}

// DOS 3.3's interleave: the physical sector holding each DOS sector.
constexpr std::uint8_t kPhysicalOfDosSector[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
// Inverts kPhysicalOfDosSector by linear search; a physical number outside 0 to 15 throws.
int dosSectorOfPhysical(int physical) {
  for (int sector = 0; sector < 16; ++sector) {
    if (kPhysicalOfDosSector[sector] == physical) return sector;
  }
  throw std::logic_error("no DOS sector for a physical sector");
}
// The order in which DOS 3.2 INIT writes the address fields round a track:
// sector S sits 4S mod 13 places after sector 0.
constexpr std::uint8_t kThirteenSectorInitOrder[13] = {0, 10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3};

// A disk byte as it passes the head: its value and the bit cells it takes
// (8, or 9 or 10 for a self-sync byte).
struct Cell {
  std::uint8_t value;
  // trackBits emits this many bit cells, those past 8 as zeros; ringDiskBytes keeps only value.
  std::uint8_t bits;
};

// Collects a track's cells in the order the head meets them; every sync gets the width given at
// construction, every other byte 8 bits.
class TrackLayout {
 public:
  explicit TrackLayout(int syncBits) : syncBits_(static_cast<std::uint8_t>(syncBits)) {}
  void syncs(int count) {
    for (int i = 0; i < count; ++i) cells_.push_back({kSyncByte, syncBits_});
  }
  void bytes(std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t value : values) cells_.push_back({value, 8});
  }
  void bytes(std::span<const std::uint8_t> values) {
    for (std::uint8_t value : values) cells_.push_back({value, 8});
  }
  void fourAndFour(std::uint8_t value) {
    // 4-and-4: the first byte carries the odd bits and the second the even bits, each with the
    // other bits forced on by 0xAA. For 254 (0xFE) that gives FF FE.
    bytes({static_cast<std::uint8_t>((value >> 1) | 0xAA), static_cast<std::uint8_t>(value | 0xAA)});
  }
  std::vector<Cell>& cells() { return cells_; }
  std::uint8_t syncBits() const { return syncBits_; }

 private:
  std::uint8_t syncBits_;
  std::vector<Cell> cells_;
};

// Only the first entry naming this track and DOS sector counts; later duplicates are ignored, and
// no entry gives nullopt.
std::optional<SectorDamage> damageOf(const EncodingOptions& options, int track, int sector) {
  for (const DamagedSector& damaged : options.damagedSectors) {
    if (damaged.track == track && damaged.sector == sector) return damaged.damage;
  }
  return std::nullopt;
}

bool isLeftOut(const EncodingOptions& options, int track) {
  return std::find(options.tracksLeftOut.begin(), options.tracksLeftOut.end(), track) !=
         options.tracksLeftOut.end();
}

// The sectors of a track, without the gap that starts it.
TrackLayout trackSectors(std::span<const std::uint8_t> dosTrack, int track, int sectorsPerTrack,
                         const EncodingOptions& options) {
  // For 16 sectors the loop walks physical positions, writes the physical number in the address
  // field, and reads data and damage by the DOS sector it maps to; for 13 sectors one number
  // serves all three.
  const bool sixteen = sectorsPerTrack == 16;
  TrackLayout layout(sixteen ? 10 : 9);
  for (int position = 0; position < sectorsPerTrack; ++position) {
    const int number = sixteen                           ? position
                       : options.thirteenSectorInitOrder ? kThirteenSectorInitOrder[position]
                                                         : position;
    const int sector = sixteen ? dosSectorOfPhysical(number) : number;
    const std::optional<SectorDamage> damage = damageOf(options, track, sector);
    // A nullopt damage compares unequal to every enumerator, so undamaged sectors get both fields.
    if (damage != SectorDamage::NoAddressField) {
      const auto trackInField =
          static_cast<std::uint8_t>(damage == SectorDamage::AddressNamesOtherTrack ? track + 1 : track);
      layout.bytes({0xD5, 0xAA, static_cast<std::uint8_t>(sixteen ? 0x96 : 0xB5)});
      layout.fourAndFour(options.volume);
      layout.fourAndFour(trackInField);
      layout.fourAndFour(static_cast<std::uint8_t>(number));
      // XOR of volume, track and sector, built from trackInField so a field naming the next track
      // still checks. Volume 254, track 1, sector 3 gives 0xFE ^ 1 ^ 3 = 0xFC.
      layout.fourAndFour(static_cast<std::uint8_t>(options.volume ^ trackInField ^ number));
      layout.bytes(options.addressEpilogue);
    }
    // DOS 3.3 writes a short gap before the data field; DOS 3.2 a longer
    // one, its D5 the 16th disk byte after the address epilogue's AA.
    layout.syncs(sixteen ? 6 : 14);
    // The gap above is written even without an address field, and the one below even without a
    // data field, so later sectors keep their spacing.
    if (damage != SectorDamage::NoDataField) {
      const std::span<const std::uint8_t> data =
          dosTrack.subspan(static_cast<std::size_t>(sector) * kSectorBytes, kSectorBytes);
      ByteVector field = sixteen ? sixAndTwoField(data) : fiveAndThreeField(data);
      // Flipping between FF and FE always changes the checksum byte, whatever it was.
      if (damage == SectorDamage::BadDataChecksum) field.back() = field.back() == 0xFF ? 0xFE : 0xFF;
      // 0xA4 has two pairs of adjacent zero bits, so neither derived table holds it; index 100
      // lies inside both field lengths.
      if (damage == SectorDamage::BadDiskByte) field[100] = 0xA4;
      layout.bytes({0xD5, 0xAA, 0xAD});
      layout.bytes(field);
      if (damage == SectorDamage::NoDataEpilogue) {
        layout.bytes({0xFF, 0xFF, 0xFF});
      } else {
        layout.bytes(options.dataEpilogue);
      }
    }
    layout.syncs(sixteen ? 16 : 14);
  }
  return layout;
}

int startPerMille(const EncodingOptions& options, int track) {
  // Unset, the start moves with the track: track 0 gives 131, track 1 gives 408, track 4 gives
  // 239.
  return options.startPerMille ? *options.startPerMille : (track * 277 + 131) % 1000;
}

ByteVector ringDiskBytes(std::span<const std::uint8_t> dosTrack, int track, int sectorsPerTrack,
                         const EncodingOptions& options, std::size_t ringBytes) {
  TrackLayout layout = trackSectors(dosTrack, track, sectorsPerTrack, options);
  // Cells rather than bits are counted: a NIB stores each byte once, so sync widths play no part
  // here.
  if (layout.cells().size() > ringBytes) throw std::invalid_argument("the sectors do not fit a NIB track");
  // The leading gap is plain FF, ringBytes minus the cells; 6,000 cells in a 6,656-byte ring leave
  // 656.
  ByteVector ring(ringBytes - layout.cells().size(), kSyncByte);
  for (const Cell& cell : layout.cells()) ring.push_back(cell.value);
  return ring;
}

std::span<const std::uint8_t> trackOf(std::span<const std::uint8_t> dosImage, Geometry geometry, int track) {
  const std::size_t bytes = static_cast<std::size_t>(geometry.sectorsPerTrack) * kSectorBytes;
  // A track is sectorsPerTrack × 256 contiguous bytes of the DOS-order image.
  return dosImage.subspan(static_cast<std::size_t>(track) * bytes, bytes);
}

// The track's bits, packed most significant first, `totalBits` long.
ByteVector trackBits(std::span<const std::uint8_t> dosTrack, int track, int sectorsPerTrack,
                     const EncodingOptions& options) {
  TrackLayout layout = trackSectors(dosTrack, track, sectorsPerTrack, options);
  std::vector<bool> ring;
  for (const Cell& cell : layout.cells()) {
    // Bits go most significant first; the cells past 8 in a self-sync byte come out as zeros.
    for (int bit = 0; bit < cell.bits; ++bit) ring.push_back(bit < 8 && ((cell.value >> (7 - bit)) & 1));
  }
  if (ring.size() > options.wozTrackBits) throw std::invalid_argument("the sectors do not fit the WOZ track");
  // The gap that starts the track fills what is left: whole syncs, then
  // zero bits, which vanish in the empty latch after a sync.
  const std::size_t room = options.wozTrackBits - ring.size();
  std::vector<bool> gap;
  // With 1,003 spare bits and 10-bit syncs this makes 100 syncs, and the resize below adds three
  // zero bits.
  for (std::size_t sync = 0; sync < room / layout.syncBits(); ++sync) {
    for (int bit = 0; bit < layout.syncBits(); ++bit) gap.push_back(bit < 8);
  }
  gap.resize(room, false);
  ring.insert(ring.begin(), gap.begin(), gap.end());

  // The rotation is applied while packing: output bit i is ring bit (start + i) mod size, and
  // unused low bits of the last byte stay zero. 51,200 bits pack into 6,400 bytes.
  const std::size_t start = ring.size() * static_cast<std::size_t>(startPerMille(options, track)) / 1000;
  ByteVector packed((ring.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (ring[(start + i) % ring.size()]) packed[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  return packed;
}

// Little-endian; only the low 16 bits of value are written.
void put16(ByteVector& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(ByteVector& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}
// Resize and copy: g++ 12 warns falsely about insert at the end here.
void append(ByteVector& bytes, std::span<const std::uint8_t> more) {
  if (more.empty()) return;
  const std::size_t at = bytes.size();
  bytes.resize(at + more.size());
  std::memcpy(bytes.data() + at, more.data(), more.size());
}
void append(ByteVector& bytes, std::string_view text) {
  append(bytes, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Starts a chunk; returns where its size goes.
std::size_t beginChunk(ByteVector& file, std::string_view id) {
  // Four-byte id, then a zero size placeholder for endChunk. End each chunk before the next
  // begins, since its size is everything written after the placeholder.
  append(file, id);
  file.resize(file.size() + 4);
  return file.size() - 4;
}
void endChunk(ByteVector& file, std::size_t sizeAt) {
  // The size excludes the id and the size field itself.
  put32(file, sizeAt, static_cast<std::uint32_t>(file.size() - sizeAt - 4));
}

void cut(ByteVector& bytes, const EncodingOptions& options) {
  // Only shrinks; a cutTo at or past the end leaves the bytes whole.
  if (options.cutTo && *options.cutTo < bytes.size()) bytes.resize(*options.cutTo);
}

}  // namespace

Geometry geometryOfImage(std::size_t imageBytes) {
  // Exact sizes only: 143,360, 116,480 or 163,840 bytes.
  if (imageBytes == 35 * 16 * kSectorBytes) return {35, 16};
  if (imageBytes == 35 * 13 * kSectorBytes) return {35, 13};
  if (imageBytes == 40 * 16 * kSectorBytes) return {40, 16};
  throw std::invalid_argument("an image of " + std::to_string(imageBytes) + " bytes is no DOS volume");
}

ByteVector sixAndTwoField(std::span<const std::uint8_t> sector) {
  // Swaps the two bits of a pair: 01 becomes 10 and 10 becomes 01.
  auto swapped = [](std::uint8_t pair) {
    return static_cast<std::uint8_t>(((pair & 1) << 1) | ((pair >> 1) & 1));
  };
  std::uint8_t values[342];
  // The first 86 values gather the low two bits of bytes k, k+86 and k+172; k+172 passes 255 for k
  // = 84 and 85, so those two values carry only two pairs.
  for (int k = 0; k < 86; ++k) {
    std::uint8_t auxiliary = swapped(sector[k] & 3);
    auxiliary |= static_cast<std::uint8_t>(swapped(sector[k + 86] & 3) << 2);
    if (k + 172 < 256) auxiliary |= static_cast<std::uint8_t>(swapped(sector[k + 172] & 3) << 4);
    values[k] = auxiliary;
  }
  // The next 256 values are each byte's top six bits; every value stays below 64, so each XOR
  // indexes inside the 64-entry table.
  for (int i = 0; i < 256; ++i) values[86 + i] = static_cast<std::uint8_t>(sector[i] >> 2);
  ByteVector field;
  std::uint8_t previous = 0;
  for (std::uint8_t value : values) {
    // Each disk byte encodes the XOR of a value with the one before, starting from 0.
    field.push_back(sixAndTwoBytes()[value ^ previous]);
    previous = value;
  }
  // The checksum is the last value itself, making 343 disk bytes.
  field.push_back(sixAndTwoBytes()[previous]);
  return field;
}

ByteVector fiveAndThreeField(std::span<const std::uint8_t> sector) {
  std::uint8_t top[256];
  std::uint8_t low[154];
  // Bytes 0 to 254 form 51 groups of five, stored back to front (group 0 at entry 50) across five
  // 51-entry runs of top bits and three of low bits.
  for (int group = 0; group < 51; ++group) {
    const int entry = 50 - group;
    const std::uint8_t* bytes = sector.data() + 5 * group;
    for (int j = 0; j < 5; ++j) top[entry + 51 * j] = static_cast<std::uint8_t>(bytes[j] >> 3);
    for (int j = 0; j < 3; ++j) {
      // Each of the first three bytes keeps its low three bits, shifted up, and gains bit 2-j of
      // bytes 3 and 4, spreading those two bytes' low bits over three values. Every value stays
      // below 32.
      low[entry + 51 * j] = static_cast<std::uint8_t>((bytes[j] & 7) << 2 | ((bytes[3] >> (2 - j)) & 1) << 1 |
                                                      ((bytes[4] >> (2 - j)) & 1));
    }
  }
  // Byte 255 fills the last slot of each array.
  top[255] = static_cast<std::uint8_t>(sector[255] >> 3);
  low[153] = static_cast<std::uint8_t>(sector[255] & 7);
  ByteVector field;
  std::uint8_t previous = 0;
  auto put = [&](std::uint8_t value) {
    field.push_back(fiveAndThreeBytes()[value ^ previous]);
    previous = value;
  };
  // Low values go from index 153 down, then top values upward: 410 values plus the checksum, 411
  // disk bytes.
  for (int index = 153; index >= 0; --index) put(low[index]);
  for (std::uint8_t value : top) put(value);
  field.push_back(fiveAndThreeBytes()[previous]);
  return field;
}

ByteVector trackDiskBytes(std::span<const std::uint8_t> dosTrack, int track, int sectorsPerTrack,
                          const EncodingOptions& options, std::size_t ringBytes) {
  const ByteVector ring = ringDiskBytes(dosTrack, track, sectorsPerTrack, options, ringBytes);
  ByteVector rotated(ring.size());
  // A 6,656-byte ring at 131 per mille starts at byte 871 (6,656 × 131 / 1000, rounded down).
  const std::size_t start = ring.size() * static_cast<std::size_t>(startPerMille(options, track)) / 1000;
  for (std::size_t i = 0; i < ring.size(); ++i) rotated[i] = ring[(start + i) % ring.size()];
  return rotated;
}

ByteVector prodosOrderImage(std::span<const std::uint8_t> dosImage) {
  if (dosImage.size() != 35 * 16 * kSectorBytes)
    throw std::invalid_argument("ProDOS order needs 35 x 16 sectors");
  // Position p of a ProDOS-order track holds physical sector 2p, or 2p - 15
  // from position 8 on.
  ByteVector prodos(dosImage.size());
  for (std::size_t track = 0; track < 35; ++track) {
    for (int position = 0; position < 16; ++position) {
      // Positions 0 to 7 take even physical sectors 0 to 14, positions 8 to 15 odd ones 1 to 15;
      // each is read from the source by its DOS sector.
      const int physical = position < 8 ? 2 * position : 2 * position - 15;
      const std::size_t from =
          track * 4096 + static_cast<std::size_t>(dosSectorOfPhysical(physical)) * kSectorBytes;
      std::memcpy(prodos.data() + track * 4096 + static_cast<std::size_t>(position) * kSectorBytes,
                  dosImage.data() + from, kSectorBytes);
    }
  }
  return prodos;
}

ByteVector nibImage(std::span<const std::uint8_t> dosImage, NibVariant variant,
                    const EncodingOptions& options) {
  const Geometry geometry = geometryOfImage(dosImage.size());
  // 35 × 13 images pass; only 40-track ones are refused here.
  if (geometry.tracks != 35) throw std::invalid_argument("a NIB file holds 35 tracks");
  const std::size_t bufferBytes = variant == NibVariant::Standard ? 6656 : 6384;
  ByteVector file;
  file.reserve(35 * bufferBytes);
  for (int track = 0; track < 35; ++track) {
    if (isLeftOut(options, track)) {
      // A left-out track is a buffer of zero bytes, keeping later tracks at their offsets.
      file.resize(file.size() + bufferBytes, 0);
      continue;
    }
    const ByteVector ring = trackDiskBytes(trackOf(dosImage, geometry, track), track,
                                           geometry.sectorsPerTrack, options, bufferBytes);
    file.insert(file.end(), ring.begin(), ring.end());
  }
  cut(file, options);
  return file;
}

ByteVector twoImgImage(std::span<const std::uint8_t> dosImage, TwoImgPayload payload,
                       const EncodingOptions& options) {
  // cutTo is dropped for the NIB payload, so the header lengths describe all the data and only the
  // finished file is cut.
  EncodingOptions whole = options;
  whole.cutTo.reset();
  ByteVector data;
  // Only the Nibbles payload goes through the track encoders; damage options leave the two sector
  // orders untouched.
  switch (payload) {
    case TwoImgPayload::DosOrder:
      data.assign(dosImage.begin(), dosImage.end());
      break;
    case TwoImgPayload::ProdosOrder:
      data = prodosOrderImage(dosImage);
      break;
    case TwoImgPayload::Nibbles:
      data = nibImage(dosImage, NibVariant::Standard, whole);
      break;
  }
  constexpr std::string_view kComment = "Written by the Brackwater tests.\r";
  ByteVector file(64, 0);
  std::memcpy(file.data(), "2IMGBWTR", 8);
  put16(file, 0x08, 64);
  put16(file, 0x0A, 1);
  put32(file, 0x0C, static_cast<std::uint32_t>(payload));
  // The volume sits in the low byte with bit 8 set.
  put32(file, 0x10, 0x100u | options.volume);
  put32(file, 0x14,
        payload == TwoImgPayload::ProdosOrder ? static_cast<std::uint32_t>(data.size() / 512) : 0);
  put32(file, 0x18, 64);
  put32(file, 0x1C, static_cast<std::uint32_t>(data.size()));
  // The comment follows straight after the data.
  put32(file, 0x20, static_cast<std::uint32_t>(64 + data.size()));
  put32(file, 0x24, static_cast<std::uint32_t>(kComment.size()));
  append(file, data);
  append(file, kComment);
  cut(file, options);
  return file;
}

ByteVector wozImage(std::span<const std::uint8_t> dosImage, WozVersion version,
                    const EncodingOptions& options) {
  const Geometry geometry = geometryOfImage(dosImage.size());
  const bool two = version == WozVersion::Two;
  std::vector<ByteVector> tracks;
  std::size_t largestBlocks = 0;
  for (int track = 0; track < geometry.tracks; ++track) {
    // Every track is encoded, left-out ones too; tracksLeftOut changes only TMAP.
    tracks.push_back(trackBits(trackOf(dosImage, geometry, track), track, geometry.sectorsPerTrack, options));
    // The biggest track in 512-byte blocks, written to INFO at offset 44.
    largestBlocks = std::max(largestBlocks, (tracks.back().size() + 511) / 512);
    if (!two && tracks.back().size() > 6646)
      throw std::invalid_argument("a WOZ 1 track holds at most 6,646 bytes");
  }

  ByteVector file(12, 0);  // the CRC32 goes in bytes 8-11, once the rest is there
  std::memcpy(file.data(), two ? "WOZ2\xFF\x0A\x0D\x0A" : "WOZ1\xFF\x0A\x0D\x0A", 8);

  std::size_t sizeAt = beginChunk(file, "INFO");
  const std::size_t info = file.size();
  file.resize(info + 60, 0);
  file[info] = two ? 2 : 1;  // INFO version
  file[info + 1] = 1;        // 5.25-inch
  std::string creator = "Brackwater tests";
  creator.resize(32, ' ');
  std::memcpy(file.data() + info + 5, creator.data(), 32);
  if (two) {
    file[info + 37] = 1;                                       // sides
    file[info + 38] = geometry.sectorsPerTrack == 13 ? 2 : 1;  // boot sector format
    file[info + 39] = 32;                                      // 4 us bit cells
    put16(file, info + 44, static_cast<std::uint32_t>(largestBlocks));
  }
  // Shrinking drops the trailing INFO fields; a size over 60 pads with zeros. endChunk records
  // whatever size results.
  file.resize(info + options.wozInfoBytes);
  endChunk(file, sizeAt);

  sizeAt = beginChunk(file, "TMAP");
  const std::size_t map = file.size();
  // 0xFF marks a quarter track with no recorded track.
  file.resize(map + 160, 0xFF);
  for (int track = 0; track < geometry.tracks; ++track) {
    if (isLeftOut(options, track)) continue;
    // The head hears a track from a quarter step either side too.
    for (int quarter = 4 * track - 1; quarter <= 4 * track + 1; ++quarter) {
      // Track 0 has no quarter -1; quarter 4t+2 between tracks stays 0xFF.
      if (quarter >= 0 && quarter < 160)
        file[map + static_cast<std::size_t>(quarter)] =
            options.wozOneTrackOfBits ? 0 : static_cast<std::uint8_t>(track);
    }
  }
  endChunk(file, sizeAt);

  sizeAt = beginChunk(file, "TRKS");
  if (two) {
    const std::size_t entries = file.size();
    // 160 eight-byte entries of start block, block count and bit count; entries past the last
    // track stay zero.
    file.resize(entries + 160 * 8, 0);
    for (std::size_t track = 0; track < tracks.size(); ++track) {
      file.resize((file.size() + 511) / 512 * 512, 0);  // a short INFO moves the entries off a block
      // Block numbers count from the start of the file.
      const std::size_t block = file.size() / 512;
      put16(file, entries + 8 * track, static_cast<std::uint32_t>(block));
      put16(file, entries + 8 * track + 2, static_cast<std::uint32_t>((tracks[track].size() + 511) / 512));
      put32(file, entries + 8 * track + 4, options.wozTrackBits);
      if (track == 0 && options.wozOneTrackOfBits) {
        // Room for all its bits, so that only their number is wrong.
        const std::uint32_t bits = *options.wozOneTrackOfBits;
        // The block count covers the claimed bits, capped at 16 bits; the data written is still
        // track 0's own.
        put16(file, entries + 2, std::min<std::uint32_t>((bits / 8 + 511) / 512, 0xFFFF));
        put32(file, entries + 4, bits);
      }
      append(file, tracks[track]);
      // Each track's data ends padded to a whole block.
      file.resize((file.size() + 511) / 512 * 512, 0);
    }
  } else {
    for (const ByteVector& bits : tracks) {
      const std::size_t record = file.size();
      // WOZ 1 keeps each track in a fixed 6,656-byte record: the bits, then at 6,646 the byte
      // count and at 6,648 the bit count.
      file.resize(record + 6656, 0);
      std::memcpy(file.data() + record, bits.data(), bits.size());
      put16(file, record + 6646, static_cast<std::uint32_t>(bits.size()));
      put16(file, record + 6648, options.wozTrackBits);
      put16(file, record + 6650, 0xFFFF);  // no splice point
    }
  }
  endChunk(file, sizeAt);

  if (two) {
    sizeAt = beginChunk(file, "META");
    append(file, "title\tBrackwater test disk\nrequires_machine\t2e|2e+\n");
    endChunk(file, sizeAt);
  }

  // The CRC covers every byte after the 12-byte header and is taken before cut, so a cut file
  // keeps the whole file's CRC.
  std::uint32_t crc =
      static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), file.data() + 12, file.size() - 12));
  // One flipped bit makes it disagree.
  if (options.brokenCrc) crc ^= 0x00010000;
  put32(file, 8, crc);
  cut(file, options);
  return file;
}

ByteVector gzipped(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  // 16 + MAX_WBITS asks zlib for a gzip wrapper rather than a zlib one.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start deflating");
  }
  // Sized by deflateBound plus slack, so one Z_FINISH call can finish the stream.
  ByteVector out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // Trims to what deflate wrote; deflateEnd runs before the check, so the stream is freed even
  // when it throws.
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not deflate");
  return out;
}

}  // namespace brackwater::testing
