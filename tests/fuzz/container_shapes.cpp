/*
 * Turns fuzz bytes into a disk image container for the readers to parse. The first byte picks the
 * kind: the raw rest, a gzip of another shape, or a built container (twoImg, a NIB-sized fill,
 * nibTracks, WOZ1 or WOZ2, or a flat sector image). For built kinds, shapeOf splits the rest into
 * eight parameter bytes, up to fifteen 4-byte patches and a payload. filled repeats the payload
 * into a 35-track image, trackCells and dataField encode each track as disk-byte cells, and
 * nibTracks or trackBits lay those cells out as bytes or bits. Patches then overwrite single
 * bytes, and for WOZ a flag recomputes the CRC afterwards.
 */
#include "tests/fuzz/container_shapes.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace brackwater::fuzzing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::size_t kSectorBytes = 256;
constexpr std::size_t kParameterBytes = 8;
constexpr std::size_t kPatchBytes = 4;  // a 24-bit offset and a value

// Parameter bytes.
constexpr std::size_t kFlags = 0, kPatchCount = 1, kTurn = 2, kBitCountChange = 3, kMapPlace = 4,
                      kMapValue = 5, kEntryPlace = 6, kEntryChange = 7;
// Flags.
constexpr std::uint8_t kThirteenSector = 0x01, kVariant = 0x02, kCrcAfterPatches = 0x04,
                       kSequentialOrder = 0x08, kOddBitCount = 0x10, kOddEpilogues = 0x20,
                       kShortInfo = 0x40, kOneTrk = 0x80;

// Parameters missing from a short input stay zero, so every flag reads as off; patches and payload
// are views into the fuzz bytes and must not outlive them.
struct Shape {
  std::array<std::uint8_t, kParameterBytes> parameters{};
  std::span<const std::uint8_t> patches;
  std::span<const std::uint8_t> payload;

  bool flag(std::uint8_t bit) const { return (parameters[kFlags] & bit) != 0; }
};

Shape shapeOf(std::span<const std::uint8_t> bytes) {
  Shape shape;
  const std::size_t parameters = std::min(bytes.size(), kParameterBytes);
  std::copy_n(bytes.begin(), parameters, shape.parameters.begin());
  bytes = bytes.subspan(parameters);
  // The patch count is parameters[1] % 16, so at most 15 patches (60 bytes): 0x13 asks for 3
  // patches, 12 bytes. Fewer bytes are taken if the input runs out, and applyPatches ignores a
  // trailing partial patch.
  const std::size_t patches = std::min(bytes.size(), kPatchBytes * (shape.parameters[kPatchCount] % 16));
  shape.patches = bytes.first(patches);
  shape.payload = bytes.subspan(patches);
  return shape;
}

void applyPatches(ByteVector& bytes, std::span<const std::uint8_t> patches) {
  // An empty result is skipped, because the modulo below would divide by zero.
  if (bytes.empty()) return;
  for (std::size_t at = 0; at + kPatchBytes <= patches.size(); at += kPatchBytes) {
    // The 24-bit little-endian offset wraps inside the result, so every patch lands somewhere:
    // offset bytes E8 03 00 on a 1,000-byte result give 1000 % 1000 = 0.
    const std::size_t offset =
        static_cast<std::size_t>(patches[at] | patches[at + 1] << 8 | patches[at + 2] << 16) % bytes.size();
    bytes[offset] = patches[at + 3];
  }
}

// The payload repeated, or cut, to `length` bytes; zeros when it is empty.
ByteVector filled(std::span<const std::uint8_t> payload, std::size_t length) {
  ByteVector bytes(length, 0);
  if (!payload.empty()) {
    // Payload {1, 2, 3} filled to 5 bytes gives 1, 2, 3, 1, 2.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = payload[i % payload.size()];
  }
  return bytes;
}

// Little-endian, keeping only the low 16 bits of value.
void put16(ByteVector& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(ByteVector& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// ---- Tracks, written as a drive writes them.

struct DiskByteTables {
  // Indexed by a 6-bit value (0-63) and a 5-bit value (0-31) respectively.
  std::array<std::uint8_t, 64> sixAndTwo{};
  std::array<std::uint8_t, 32> fiveAndThree{};
};

// The disk bytes by their rules: 6-and-2 has at most one pair of adjacent
// zero bits and a pair of adjacent ones below the top bit; 5-and-3 has no
// adjacent zero bits and is neither AA nor D5.
const DiskByteTables& tables() {
  // Built once, on first use. The scan runs upward from 0x80, so entry i is the i-th byte that
  // qualifies, and the count checks stop each table at its size. For 0x96 the seven adjacent-bit
  // pairs hold one 00 pair (bits 6 and 5) and a 11 pair at bits 2 and 1, so it qualifies for
  // 6-and-2 but not for 5-and-3.
  static const DiskByteTables built = [] {
    DiskByteTables t;
    std::size_t six = 0, five = 0;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      int zeroPairs = 0;
      bool onePair = false;
      for (int bit = 0; bit < 7; ++bit) {
        const unsigned pair = (byte >> bit) & 3;
        zeroPairs += pair == 0;
        onePair = onePair || (pair == 3 && bit < 6);
      }
      if (zeroPairs <= 1 && onePair && six < 64) t.sixAndTwo[six++] = static_cast<std::uint8_t>(byte);
      if (zeroPairs == 0 && byte != 0xAA && byte != 0xD5 && five < 32) {
        t.fiveAndThree[five++] = static_cast<std::uint8_t>(byte);
      }
    }
    return t;
  }();
  return built;
}

// A disk byte and the bit cells it takes: 8, or 9 or 10 for a sync byte.
struct Cell {
  // Only the first 8 of bits carry value; trackBits writes any extra cells as zeros, so a 10-bit
  // 0xFF sync is eight ones and then two zeros.
  std::uint8_t value;
  std::uint8_t bits;
};

// For 16 sectors, 86 auxiliary values each pack the low two bits, swapped, of bytes k, k + 86 and
// k + 172, followed by 256 values of top six bits: 342 in all. Otherwise 154 low values in reverse
// order are followed by 256 top five-bit values: 410, the size of values.
void dataField(std::vector<Cell>& cells, const std::uint8_t* sector, bool sixteen) {
  std::uint8_t values[410];
  std::size_t count = 0;
  if (sixteen) {
    // Swaps the two low bits: 01 becomes 10, and 00 and 11 stay as they are.
    auto swapped = [](int pair) { return ((pair & 1) << 1) | ((pair >> 1) & 1); };
    for (int k = 0; k < 86; ++k) {
      int auxiliary = swapped(sector[k] & 3) | swapped(sector[k + 86] & 3) << 2;
      // Only k below 84 has a third byte, since 84 + 172 = 256.
      if (k + 172 < 256) auxiliary |= swapped(sector[k + 172] & 3) << 4;
      values[count++] = static_cast<std::uint8_t>(auxiliary);
    }
    for (int i = 0; i < 256; ++i) values[count++] = static_cast<std::uint8_t>(sector[i] >> 2);
  } else {
    std::uint8_t low[154], top[256];
    // 51 groups of five bytes cover bytes 0 to 254; byte 255 gets its own entries below.
    for (int group = 0; group < 51; ++group) {
      const int entry = 50 - group;
      const std::uint8_t* bytes = sector + 5 * group;
      for (int j = 0; j < 5; ++j) top[entry + 51 * j] = static_cast<std::uint8_t>(bytes[j] >> 3);
      for (int j = 0; j < 3; ++j) {
        low[entry + 51 * j] = static_cast<std::uint8_t>(
            (bytes[j] & 7) << 2 | ((bytes[3] >> (2 - j)) & 1) << 1 | ((bytes[4] >> (2 - j)) & 1));
      }
    }
    top[255] = static_cast<std::uint8_t>(sector[255] >> 3);
    low[153] = static_cast<std::uint8_t>(sector[255] & 7);
    for (int index = 153; index >= 0; --index) values[count++] = low[index];
    for (std::uint8_t value : top) values[count++] = value;
  }
  const std::uint8_t* table = sixteen ? tables().sixAndTwo.data() : tables().fiveAndThree.data();
  std::uint8_t previous = 0;
  // Each value is written XORed with the one before it, and a last checksum byte carries the final
  // value: values 5, 7 give table[5], then table[5 ^ 7] = table[2], then table[7].
  for (std::size_t i = 0; i < count; ++i) {
    cells.push_back({table[values[i] ^ previous], 8});
    previous = values[i];
  }
  cells.push_back({table[previous], 8});
}

constexpr std::uint8_t kPhysicalOfDosSector[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
constexpr std::uint8_t kThirteenSectorInitOrder[13] = {0, 10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3};

// The cells of one track: its sectors, each with its gaps after it.
std::vector<Cell> trackCells(const ByteVector& image, int track, const Shape& shape) {
  const bool sixteen = !shape.flag(kThirteenSector);
  const int sectors = sixteen ? 16 : 13;
  const std::uint8_t syncBits = sixteen ? 10 : 9;
  std::vector<Cell> cells;
  cells.reserve(7000);
  auto bytes = [&cells](std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t value : values) cells.push_back({value, 8});
  };
  auto syncs = [&](int count) {
    for (int i = 0; i < count; ++i) cells.push_back({0xFF, syncBits});
  };
  auto fourAndFour = [&](int value) {
    // Splits a value across two bytes with 0xAA ORed in: volume 254 becomes FF, FE.
    bytes({static_cast<std::uint8_t>((value >> 1) | 0xAA), static_cast<std::uint8_t>(value | 0xAA)});
  };
  for (int position = 0; position < sectors; ++position) {
    // Unless kSequentialOrder is set, 13-sector tracks write their sectors in
    // kThirteenSectorInitOrder order.
    const int number =
        sixteen || shape.flag(kSequentialOrder) ? position : kThirteenSectorInitOrder[position];
    int sector = number;
    // On 16-sector tracks, number goes into the address field, and the image sector whose data
    // follows is number's index in kPhysicalOfDosSector.
    if (sixteen) {
      sector = static_cast<int>(
          std::find(std::begin(kPhysicalOfDosSector), std::end(kPhysicalOfDosSector), number) -
          std::begin(kPhysicalOfDosSector));
    }
    const int volume = 254;
    bytes({0xD5, 0xAA, static_cast<std::uint8_t>(sixteen ? 0x96 : 0xB5)});
    fourAndFour(volume);
    fourAndFour(track);
    fourAndFour(number);
    // The address checksum is an XOR: volume 254, track 3 and sector 5 give 254 ^ 3 ^ 5 = 248.
    fourAndFour(volume ^ track ^ number);
    // Epilogues as some disks write them, which are read leniently.
    if (!shape.flag(kOddEpilogues)) {
      bytes({0xDE, 0xAA, 0xEB});
    } else if (position % 2 == 0) {
      bytes({0xDE, 0xA9, 0xEB});
    } else {
      bytes({0xAA, 0xDE});
    }
    syncs(sixteen ? 6 : 14);
    bytes({0xD5, 0xAA, 0xAD});
    // Track 2, sector 3 of 16 starts at (32 + 3) * 256 = 8960; the image must hold 35 * sectors *
    // 256 bytes, which dosImage provides.
    dataField(cells, image.data() + (static_cast<std::size_t>(track * sectors + sector)) * kSectorBytes,
              sixteen);
    if (shape.flag(kOddEpilogues) && position % 3 == 0) {
      bytes({0xFF, 0xFF, 0xEB});
    } else {
      bytes({0xDE, 0xAA, 0xEB});
    }
    syncs(sixteen ? 16 : 14);
  }
  return cells;
}

ByteVector dosImage(const Shape& shape) {
  // 16 * 35 * 256 = 143,360 bytes, or 116,480 for 13 sectors.
  return filled(shape.payload, (shape.flag(kThirteenSector) ? 13 : 16) * 35 * kSectorBytes);
}

// One NIB buffer per track, each a whole revolution started somewhere.
ByteVector nibTracks(const Shape& shape, std::size_t trackBytes) {
  const ByteVector image = dosImage(shape);
  ByteVector file;
  file.reserve(35 * trackBytes);
  for (int track = 0; track < 35; ++track) {
    const std::vector<Cell> cells = trackCells(image, track, shape);
    // Cells shorter than trackBytes are padded in front with 0xFF bytes; longer ones are cut,
    // since only trackBytes bytes are copied below. Sync bit counts are lost here, so each sync is
    // a plain 0xFF.
    ByteVector ring(trackBytes > cells.size() ? trackBytes - cells.size() : 0, 0xFF);
    for (const Cell& cell : cells) ring.push_back(cell.value);
    const std::size_t start =
        (static_cast<std::size_t>(shape.parameters[kTurn]) * 97 + track * 389u) % ring.size();
    for (std::size_t i = 0; i < trackBytes; ++i) file.push_back(ring[(start + i) % ring.size()]);
  }
  return file;
}

// A track's bits, packed most significant first, and their count.
struct TrackBits {
  ByteVector bytes;
  std::uint32_t count = 0;
};

TrackBits trackBits(const ByteVector& image, int track, const Shape& shape) {
  const std::vector<Cell> cells = trackCells(image, track, shape);
  std::uint32_t content = 0;
  for (const Cell& cell : cells) content += cell.bits;
  // Around 51,200 bits, give or take a few thousand, never fewer than the
  // sectors take; odd counts test the wrap inside a byte.
  const int change = static_cast<std::int8_t>(shape.parameters[kBitCountChange]) * 16;
  std::uint32_t count = static_cast<std::uint32_t>(std::max<int>(static_cast<int>(content), 51200 + change));
  // Adds 1 to 7 bits, so the count is often not a multiple of 8 and the last byte is partly
  // filled.
  if (shape.flag(kOddBitCount)) count += 1 + track % 7;
  TrackBits bits{ByteVector((count + 7) / 8, 0), count};
  const std::uint32_t start =
      (shape.parameters[kTurn] * 409u + static_cast<std::uint32_t>(track) * 7919u) % count;
  // Writing starts at count - start, so reading from bit 0 enters the ring start bits in; a start
  // of 0 gives 0.
  std::uint32_t at = (count - start) % count;  // where the ring's first cell lands
  auto put = [&](bool one) {
    // Bits pack most significant first: bit 13 sets 0x80 >> 5 = 0x04 in byte 1.
    if (one) bits.bytes[at / 8] |= static_cast<std::uint8_t>(0x80 >> (at % 8));
    if (++at == count) at = 0;
  };
  // The gap that fills the ring before the first sector: syncs, then zeros.
  const std::uint32_t syncBits = cells.empty() ? 10 : (shape.flag(kThirteenSector) ? 9 : 10);
  // The spare count - content bits become whole syncs, and a shorter last piece is all zeros: a
  // gap of 25 with 10-bit syncs gives two syncs and then 5 zero bits.
  for (std::uint32_t gap = count - content; gap > 0;) {
    const std::uint32_t bitsHere = std::min(gap, syncBits);
    for (std::uint32_t bit = 0; bit < bitsHere; ++bit) put(bitsHere == syncBits && bit < 8);
    gap -= bitsHere;
  }
  for (const Cell& cell : cells) {
    for (int bit = 0; bit < cell.bits; ++bit) put(bit < 8 && ((cell.value >> (7 - bit)) & 1));
  }
  return bits;
}

// Appends a chunk with a 4-byte id, a little-endian size and a zero-filled body, and returns the
// body's offset; callers keep offsets, not pointers, since a resize may move the data.
std::size_t beginChunk(ByteVector& file, const char* id, std::size_t size) {
  const std::size_t at = file.size();
  file.resize(at + 8 + size, 0);
  std::memcpy(file.data() + at, id, 4);
  put32(file, at + 4, static_cast<std::uint32_t>(size));
  return at + 8;
}

void setCrc(ByteVector& file) {
  // The zlib CRC-32 of everything after byte 12, stored at byte 8; it must run after every chunk
  // is written.
  put32(file, 8,
        static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), file.data() + 12, file.size() - 12)));
}

ByteVector woz(const Shape& shape, bool two) {
  const ByteVector image = dosImage(shape);
  std::vector<TrackBits> tracks;
  for (int track = 0; track < 35; ++track) tracks.push_back(trackBits(image, track, shape));

  ByteVector file(12, 0);
  std::memcpy(file.data(), two ? "WOZ2\xFF\x0A\x0D\x0A" : "WOZ1\xFF\x0A\x0D\x0A", 8);
  // An INFO chunk that stops after its version's last field.
  const std::size_t info = beginChunk(file, "INFO", shape.flag(kShortInfo) ? (two ? 46 : 37) : 60);
  file[info] = two ? 2 : 1;
  file[info + 1] = 1;
  if (two) {
    file[info + 37] = 1;
    file[info + 38] = shape.flag(kThirteenSector) ? 2 : 1;
    file[info + 39] = 32;
  }
  const std::size_t map = beginChunk(file, "TMAP", 160);
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(map), 160, 0xFF);
  for (int track = 0; track < 35; ++track) {
    // Track t claims quarters 4t - 1 to 4t + 1: track 5 takes 19, 20 and 21, and track 0 only 0
    // and 1. Unclaimed quarters stay 0xFF.
    for (int quarter = std::max(0, 4 * track - 1); quarter <= 4 * track + 1; ++quarter) {
      // Or every track pointing at one TRK, which is latched once.
      file[map + static_cast<std::size_t>(quarter)] = shape.flag(kOneTrk) ? 0 : static_cast<std::uint8_t>(track);
    }
  }
  // A nonzero kMapPlace overwrites one entry, wrapped into the 160-entry map, with kMapValue.
  if (shape.parameters[kMapPlace] != 0)
    file[map + shape.parameters[kMapPlace] % 160] = shape.parameters[kMapValue];

  if (two) {
    std::size_t blocks = 0;
    for (const TrackBits& bits : tracks) blocks += (bits.bytes.size() + 511) / 512;
    const std::size_t entries = beginChunk(file, "TRKS", 1280 + blocks * 512);
    // With the full 60-byte INFO, the 12-byte header, INFO (68), TMAP (168), the TRKS header (8)
    // and 160 entries of 8 (1280) end at 1536 = 3 * 512, so data blocks start at block 3.
    std::size_t block = 3;
    for (std::size_t track = 0; track < tracks.size(); ++track) {
      // A track of 51,200 bits is 6,400 bytes, which needs 13 blocks.
      const std::size_t count = (tracks[track].bytes.size() + 511) / 512;
      put16(file, entries + 8 * track, static_cast<std::uint32_t>(block));
      put16(file, entries + 8 * track + 2, static_cast<std::uint32_t>(count));
      put32(file, entries + 8 * track + 4, tracks[track].count);
      std::copy(tracks[track].bytes.begin(), tracks[track].bytes.end(),
                file.begin() + static_cast<std::ptrdiff_t>(block * 512));
      block += count;
    }
    // A TRK entry moved or resized: blocks, block count or bit count.
    if (shape.parameters[kEntryChange] != 0) {
      const std::size_t entry = entries + 8 * (shape.parameters[kEntryPlace] % 36);
      // The top two bits of kEntryChange pick the field at 0, 2, 4 or 6 and the low six bits give
      // the value: 0x85 writes 5 at offset 4, the low half of the bit count. Entry 35 is one of
      // the unused entries.
      const std::size_t field = (shape.parameters[kEntryChange] >> 6) * 2;
      put16(file, entry + std::min<std::size_t>(field, 6), shape.parameters[kEntryChange] & 0x3F);
    }
  } else {
    const std::size_t records = beginChunk(file, "TRKS", tracks.size() * 6656);
    for (std::size_t track = 0; track < tracks.size(); ++track) {
      const std::size_t record = records + 6656 * track;
      // Version 1 records hold at most 6,646 bytes of bits, so the stored bit count is capped at
      // 6,646 * 8 = 53,168.
      const std::size_t bytes = std::min<std::size_t>(tracks[track].bytes.size(), 6646);
      std::copy_n(tracks[track].bytes.begin(), bytes, file.begin() + static_cast<std::ptrdiff_t>(record));
      put16(file, record + 6646, static_cast<std::uint32_t>(bytes));
      put16(file, record + 6648, std::min<std::uint32_t>(tracks[track].count, 6646 * 8));
      put16(file, record + 6650, 0xFFFF);
    }
    if (shape.parameters[kEntryChange] != 0) {
      const std::size_t record = records + 6656 * (shape.parameters[kEntryPlace] % 35);
      // Puts kEntryChange into the high byte of the bit count: 0x12 gives 0x1200 = 4,608 bits.
      put16(file, record + 6648, static_cast<std::uint32_t>(shape.parameters[kEntryChange]) << 8);
    }
  }
  setCrc(file);
  return file;
}

ByteVector twoImg(const Shape& shape) {
  // Format 0 keeps the payload in DOS order, format 1 reorders it (below) and format 2 uses NIB
  // tracks of 6,656 bytes.
  const unsigned format = shape.parameters[kTurn] % 3;
  ByteVector data = format == 2 ? nibTracks(shape, 6656) : filled(shape.payload, 143360);
  if (format == 1) {
    // The disk in ProDOS order, so that it reads back as the payload: DOS
    // sector S sits at position 15 - S of its track, but for 0 and 15.
    const ByteVector dos = data;
    for (std::size_t track = 0; track < 35; ++track) {
      for (std::size_t sector = 0; sector < 16; ++sector) {
        // Sector 3 goes to position 12; sectors 0 and 15 stay where they are.
        const std::size_t position = sector == 0 || sector == 15 ? sector : 15 - sector;
        std::copy_n(dos.begin() + static_cast<std::ptrdiff_t>((track * 16 + sector) * kSectorBytes),
                    kSectorBytes,
                    data.begin() + static_cast<std::ptrdiff_t>((track * 16 + position) * kSectorBytes));
      }
    }
  }
  ByteVector file(64, 0);
  std::memcpy(file.data(), "2IMGFUZZ", 8);
  // The variant writes 52 here while the data still start at 64, as the value at 0x18 and the copy
  // below both have it.
  put16(file, 0x08, shape.flag(kVariant) ? 52 : 64);
  put16(file, 0x0A, 1);
  put32(file, 0x0C, format);
  put32(file, 0x10, 0x100u | shape.parameters[kMapValue]);
  // 280 * 512 = 143,360, the data length of format 1; the other formats write 0.
  put32(file, 0x14, format == 1 ? 280 : 0);
  put32(file, 0x18, 64);
  put32(file, 0x1C, static_cast<std::uint32_t>(data.size()));
  file.resize(64 + data.size());
  std::copy(data.begin(), data.end(), file.begin() + 64);
  return file;
}

ByteVector gzipped(const ByteVector& bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper; if setup fails, the input comes
  // back unchanged.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return bytes;
  // deflateBound plus a margin leaves room for a single Z_FINISH call to finish the whole stream;
  // anything short of Z_STREAM_END returns the input instead.
  ByteVector out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? out : bytes;
}

ByteVector shaped(std::span<const std::uint8_t> fuzzBytes, bool mayGzip) {
  if (fuzzBytes.empty()) return {};
  // Kinds 0 and 6 skip shapeOf: 0 hands the rest on as it is, and 6 wraps another shape in gzip.
  const std::uint8_t kind = fuzzBytes[0] % 8;
  const std::span<const std::uint8_t> rest = fuzzBytes.subspan(1);
  if (kind == 0) return ByteVector(rest.begin(), rest.end());
  if (kind == 6) {
    // One level only: a gzip inside a gzip is refused before any decoding.
    return mayGzip ? gzipped(shaped(rest, false)) : ByteVector(rest.begin(), rest.end());
  }
  const Shape shape = shapeOf(rest);
  ByteVector result;
  switch (kind) {
    case 1:
      result = twoImg(shape);
      break;
    case 2:
      // Payload filled to 35 tracks of 6,384 or 6,656 bytes, with no track structure.
      result = filled(shape.payload, shape.flag(kVariant) ? 35 * 6384 : 35 * 6656);
      break;
    case 3:
      result = nibTracks(shape, shape.flag(kVariant) ? 6384 : 6656);
      break;
    case 4:
      result = woz(shape, false);
      break;
    case 5:
      result = woz(shape, true);
      break;
    default: {
      // kTurn % 3 picks the size: 143,360 is 35 * 16 * 256 and 116,480 is 35 * 13 * 256.
      const std::size_t sizes[] = {143360, 116480, 163840};
      result = filled(shape.payload, sizes[shape.parameters[kTurn] % 3]);
      break;
    }
  }
  // Patches come after the build, so they can break the WOZ CRC and other internal fields.
  applyPatches(result, shape.patches);
  // Recomputing the CRC after patching lets patched WOZ files get past the CRC check to the fields
  // behind it.
  if ((kind == 4 || kind == 5) && shape.flag(kCrcAfterPatches)) setCrc(result);
  return result;
}

}  // namespace

// The only way in; it allows one level of gzip.
std::vector<std::uint8_t> containerShapedInput(std::span<const std::uint8_t> fuzzBytes) {
  return shaped(fuzzBytes, true);
}

}  // namespace brackwater::fuzzing
