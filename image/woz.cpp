#include "image/woz.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "compress/crc32.h"
#include "image/message_text.h"
#include "image/nibble_track.h"

namespace brackwater {
namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::uint8_t kHighBitCheck[4] = {0xFF, 0x0A, 0x0D, 0x0A};
// INFO is 60 bytes, but a reader needs only the fields its version has:
// through the creator (version 1), the largest track (2), the largest flux
// track (3). Some writers stop there.
constexpr std::size_t infoBytesNeeded(std::uint8_t version) {
  return version <= 1 ? 37 : version == 2 ? 46 : 50;
}
constexpr std::size_t kMapEntries = 160;  // quarter tracks 0-39.75
constexpr std::uint8_t kNothingRecorded = 0xFF;
constexpr std::size_t kWoz1RecordBytes = 6656;
constexpr std::size_t kWoz1BitBytes = 6646;
constexpr std::size_t kWoz1BitCountAt = 6648;
constexpr std::size_t kWoz2EntryBytes = 8;
constexpr std::uint32_t kWoz2FirstBlock = 3;
constexpr std::size_t kBlockBytes = 512;

std::uint32_t word32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<std::uint32_t>(at[3])
                                                                            << 24;
}
std::uint16_t word16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::string hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

struct Chunk {
  std::size_t data = 0;  // offset of the chunk's data
  std::size_t size = 0;  // as much of it as the file holds
  bool found = false;
  bool cut = false;  // the file ends before the chunk does
};

// "tracks 3, 4 and 30" for a note.
std::string trackList(const std::vector<int>& tracks) {
  std::string text = tracks.size() == 1 ? "track " : "tracks ";
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (i > 0) text += i + 1 == tracks.size() ? " and " : ", ";
    text += std::to_string(tracks[i]);
  }
  return text;
}

WozReading refuse(std::string_view fileName, std::string_view reason) {
  WozReading reading;
  reading.refusal = joined({"The WOZ file ", quoted(fileName), " ", reason});
  return reading;
}

// 64 bits of a track's stored bytes from bit `position - origin` on, the
// first in the top bit, read with no check: for positions at least
// kReadAhead bits before the end of the bytes.
constexpr std::uint64_t kReadAhead = 72;

struct StoredBits {
  const std::uint8_t* bytes;
  std::uint64_t origin = 0;

  std::uint64_t operator()(std::uint64_t position) const {
    const std::uint64_t at = position - origin;
    const std::uint8_t* first = bytes + at / 8;
    const unsigned shift = static_cast<unsigned>(at % 8);
    std::uint64_t word;
    std::memcpy(&word, first, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word << shift | (std::uint64_t{first[8]} << shift) >> 8;
  }

  // The four windows at `position`, +64, +128 and +192, read as four
  // single ones would: inside a field the bit offset stays the same from
  // one window to the next, so all four shift by the one count.
  void four(std::uint64_t position, std::uint64_t (&windows)[4]) const {
    const std::uint64_t at = position - origin;
    const std::uint8_t* first = bytes + at / 8;
    const unsigned shift = static_cast<unsigned>(at % 8);
    const auto shifted = [first, shift](int index) {
      std::uint64_t word;
      std::memcpy(&word, first + 8 * index, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      return word << shift | (std::uint64_t{first[8 * index + 8]} << shift) >> 8;
    };
    windows[0] = shifted(0);
    windows[1] = shifted(1);
    windows[2] = shifted(2);
    windows[3] = shifted(3);
  }
};

// A track's bits as the latch hears them: once around from bit 0, then on
// from bit 0 again for min(bitCount, kWozWrapBits) bits.
class BitRing {
 public:
  BitRing(const std::uint8_t* bits, std::uint32_t bitCount)
      : bits_(bits), bytes_((std::size_t{bitCount} + 7) / 8), bitCount_(bitCount) {}

  std::uint64_t length() const { return std::uint64_t{bitCount_} + std::min(bitCount_, kWozWrapBits); }

  // The 64 bits from `position` on, the first in the top bit; those past
  // length() are anything.
  std::uint64_t window(std::uint64_t position) const {
    if (position >= bitCount_) return stored(position - bitCount_);
    const std::uint64_t beforeEnd = bitCount_ - position;
    const std::uint64_t bits = stored(position);
    if (beforeEnd >= 64) return bits;
    return (bits & ~(~std::uint64_t{0} >> beforeEnd)) | stored(0) >> beforeEnd;
  }

 private:
  // The stored bits from `at` on; zeros past the last byte.
  std::uint64_t stored(std::uint64_t at) const {
    const std::size_t first = static_cast<std::size_t>(at / 8);
    if (first + 9 <= bytes_) return StoredBits{bits_}(at);
    std::uint8_t near[9] = {};
    for (std::size_t byte = first; byte < first + 9 && byte < bytes_; ++byte)
      near[byte - first] = bits_[byte];
    return StoredBits{near}(at % 8);
  }

  const std::uint8_t* bits_;
  std::size_t bytes_;
  std::uint32_t bitCount_;
};

// Every disk byte starts with a one bit, so inside a field eight disk bytes
// fill 64 bits with a one at the top of each byte.
constexpr std::uint64_t kByteTops = 0x8080808080808080;

// Runs of self-sync bytes from the top bit down: FF and two zero bits each
// (16-sector tracks), or FF and one (13-sector tracks).
constexpr std::uint64_t syncRun(unsigned cells) {
  std::uint64_t run = 0;
  for (unsigned bit = 0; bit < 64; ++bit) run = run << 1 | (bit % cells < 8 ? 1u : 0u);
  return run;
}
constexpr std::uint64_t kTenBitSyncs = syncRun(10);
constexpr std::uint64_t kNineBitSyncs = syncRun(9);
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// Runs the latch from `position` (where it is empty) until `stop`, or
// until no whole disk byte is left before `length`. The latch shifts bits in
// until its top bit is set, then hands the byte over and starts again
// empty; zeros arriving while it is empty vanish. So from an empty latch the
// next disk byte is the eight bits from the next one bit on, and the bytes
// after it follow straight on while each starts with a one. A window of 64
// bits gives at once a run of such bytes (eight inside an address or data
// field) or of self-sync bytes (a gap). Each step stores eight bytes and
// keeps as many as it found, so `out` needs seven bytes of room past the
// last disk byte.
//
// Far from the end of the stream (`nearEnd` false: at least 72 bits past
// `stop`), every bit of the window is in the stream.
template <bool nearEnd, typename Window>
std::uint8_t* latchUntil(Window window, std::uint64_t stop, std::uint64_t length, std::uint64_t& position,
                         std::uint8_t* out) {
  // Local copies: the stores of disk bytes may alias anything else.
  std::uint64_t at = position;
  while (at < stop && (!nearEnd || at + 8 <= length)) {
    std::uint64_t bits = window(at);
    // Inside a field every cell is a whole disk byte: while the window
    // holds eight that start with a one, and all its bits are in the
    // stream, they go out as they are.
    while ((bits & kByteTops) == kByteTops && (!nearEnd || at + 64 <= length)) {
      const std::uint64_t bytes = std::endian::native == std::endian::little ? __builtin_bswap64(bits) : bits;
      std::memcpy(out, &bytes, 8);
      out += 8;
      at += 64;
      if (at >= stop) break;
      if constexpr (std::is_same_v<Window, StoredBits>) {
        // Straight from the stored bytes, 32 disk bytes a step while all
        // 32 start with a one: what four single steps would hand over.
        // All four words are stored, but only the whole disk bytes are
        // kept (the latch's output has room: it is at most at / 8 bytes
        // long, and `at` is 256 bits short of `stop` here). The first
        // window that is not all disk bytes goes on to the byte-by-byte
        // steps below as the single step would have found it.
        bool ended = false;
        while (at + 256 <= stop && (!nearEnd || at + 256 <= length)) {
          std::uint64_t windows[4];
          window.four(at, windows);
          // Stored in memory order; kByteTops reads the same either way.
          std::uint64_t stored[4];
          for (int k = 0; k < 4; ++k) {
            const std::uint64_t word = windows[k];
            stored[k] = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
            std::memcpy(out + 8 * k, &stored[k], 8);
          }
          if ((stored[0] & stored[1] & stored[2] & stored[3] & kByteTops) == kByteTops) {
            out += 32;
            at += 256;
            continue;
          }
          int whole = 0;
          while ((windows[whole] & kByteTops) == kByteTops) ++whole;
          out += 8 * whole;
          at += 64 * static_cast<std::uint64_t>(whole);
          bits = windows[whole];
          ended = true;
          break;
        }
        if (ended) break;
        if (at >= stop) break;
      }
      bits = window(at);
    }
    if (at >= stop || (nearEnd && at + 8 > length)) break;
    // A gap of 16-sector self-sync bytes, six a step while the window
    // holds six: what the steps below make of such a window.
    if (bits >> 4 == kTenBitSyncs >> 4 && (!nearEnd || at + 64 <= length)) {
      do {
        std::memcpy(out, &kAllOnes, 8);
        out += 6;
        at += 60;
        if (at >= stop) break;
        bits = window(at);
      } while (bits >> 4 == kTenBitSyncs >> 4 && (!nearEnd || at + 64 <= length));
      continue;
    }
    if (bits == 0) {
      at += 64;
      continue;
    }
    const unsigned zeros = static_cast<unsigned>(std::countl_zero(bits));
    if (zeros > 56) {
      at += zeros;
      continue;
    }
    bits <<= zeros;
    at += zeros;
    // The bits known from here: the rest of the window, within the stream.
    // (A one bit found past the end of the stream starts nothing.)
    if (nearEnd && at + 8 > length) break;
    const std::uint64_t known = nearEnd ? std::min<std::uint64_t>(64 - zeros, length - at) : 64 - zeros;
    const std::uint64_t zeroTops = ~bits & kByteTops;
    const std::uint64_t run = std::min<std::uint64_t>(std::countl_zero(zeroTops) / 8, known / 8);
    if (run == 1) {
      // One byte, then zeros: most likely a gap of self-sync bytes.
      const std::uint64_t tenBitSyncs =
          std::min<std::uint64_t>(std::countl_zero(bits ^ kTenBitSyncs), known) / 10;
      const std::uint64_t nineBitSyncs =
          std::min<std::uint64_t>(std::countl_zero(bits ^ kNineBitSyncs), known) / 9;
      const std::uint64_t syncs = std::max(tenBitSyncs, nineBitSyncs);
      if (syncs > 1) {
        std::memcpy(out, &kAllOnes, 8);
        out += syncs;
        at += tenBitSyncs >= nineBitSyncs ? syncs * 10 : syncs * 9;
        continue;
      }
    }
    const std::uint64_t bytes = std::endian::native == std::endian::little ? __builtin_bswap64(bits) : bits;
    std::memcpy(out, &bytes, 8);
    out += run;
    at += run * 8;
  }
  position = std::min(at, length);
  return out;
}

}  // namespace

bool hasWozSignature(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "WOZ", 3) != 0) return false;
  if (bytes[3] == '1' || bytes[3] == '2') return true;
  return bytes.size() >= 8 && std::memcmp(bytes.data() + 4, kHighBitCheck, 4) == 0;
}

WozReading readWoz(std::span<const std::uint8_t> file, std::string_view fileName) {
  if (file.size() < kHeaderBytes) {
    return refuse(fileName, joined({"is cut short: it has ", std::to_string(file.size()),
                                    " bytes, fewer than its header's 12."}));
  }
  if (std::memcmp(file.data() + 4, kHighBitCheck, 4) != 0) {
    return refuse(fileName,
                  "has bytes 4-7 of its header changed (they must be FF 0A 0D 0A), as a text-mode "
                  "transfer does; it is not read.");
  }
  if (file[3] != '1' && file[3] != '2') {
    const bool printable = file[3] >= 0x20 && file[3] < 0x7F;
    const std::string version = printable ? quoted(std::string(1, static_cast<char>(file[3])))
                                          : joined({"byte ", std::to_string(file[3])});
    return refuse(fileName, joined({"is of version ", version, "; only WOZ 1 and WOZ 2 are read."}));
  }
  WozReading reading;
  reading.version = file[3] - '0';

  const std::uint32_t storedCrc = word32(file.data() + 8);
  if (storedCrc != 0) {
    const std::uint32_t crc = crc32Of(file.subspan(kHeaderBytes));
    if (crc != storedCrc) {
      reading.notes.push_back(joined({"The WOZ file's CRC32 is ", hex32(storedCrc), ", its data gives ",
                                      hex32(crc), "; reading it anyway."}));
    }
  }

  Chunk info, map, tracks, flux;
  std::string cutChunk;  // the note for a chunk that runs past the end, if no track's bits say it better
  std::size_t at = kHeaderBytes;
  while (file.size() - at >= kChunkHeaderBytes) {
    const std::uint8_t* header = file.data() + at;
    const std::size_t data = at + kChunkHeaderBytes;
    std::size_t size = word32(header + 4);
    const bool cut = size > file.size() - data;
    if (cut) {
      const std::string id(reinterpret_cast<const char*>(header), 4);
      const bool known =
          id == "INFO" || id == "TMAP" || id == "TRKS" || id == "META" || id == "WRIT" || id == "FLUX";
      cutChunk =
          joined({"The WOZ file is cut short: its ", known ? id : "last", " chunk should hold ",
                  std::to_string(size), " bytes, ", std::to_string(file.size() - data), " are there."});
      size = file.size() - data;
    }
    Chunk* chunk = std::memcmp(header, "INFO", 4) == 0   ? &info
                   : std::memcmp(header, "TMAP", 4) == 0 ? &map
                   : std::memcmp(header, "TRKS", 4) == 0 ? &tracks
                   : std::memcmp(header, "FLUX", 4) == 0 ? &flux
                                                         : nullptr;
    if (chunk != nullptr && !chunk->found) *chunk = {data, size, true, cut};
    at = data + size;
  }
  for (const auto& [chunk, id] : {std::pair{&info, "INFO"}, {&map, "TMAP"}, {&tracks, "TRKS"}}) {
    if (!chunk->found) return refuse(fileName, joined({"has no ", id, " chunk, which every WOZ file has."}));
  }

  const std::uint8_t* infoData = file.data() + info.data;
  if (info.size > 0 && infoData[0] == 0) return refuse(fileName, "gives INFO version 0, which no WOZ file has.");
  if (const std::size_t needed = infoBytesNeeded(info.size > 0 ? infoData[0] : 1); info.size < needed) {
    return refuse(fileName, joined({"has an INFO chunk of ", std::to_string(info.size), " bytes, fewer than the ",
                                    std::to_string(needed), " its version needs."}));
  }
  if (infoData[1] == 2)
    return refuse(fileName, "holds a 3.5-inch disk (INFO disk type 2); only 5.25-inch disks are read.");
  if (infoData[1] != 1) {
    return refuse(fileName, joined({"gives INFO disk type ", std::to_string(infoData[1]),
                                    "; only 1 (5.25-inch) and 2 (3.5-inch) exist."}));
  }
  if (infoData[0] >= 2) reading.bootSectorFormat = infoData[38];

  std::vector<int> pastTheEnd, invalid, tooLong;
  for (int track = 0; track < kWozVolumeTracks; ++track) {
    WozTrack& place = reading.tracks[static_cast<std::size_t>(track)];
    const std::size_t quarter = static_cast<std::size_t>(track) * 4;
    const std::uint8_t entry = quarter < map.size ? file[map.data + quarter] : kNothingRecorded;
    if (entry == kNothingRecorded) {
      const bool asFlux = flux.found && quarter < flux.size && file[flux.data + quarter] != kNothingRecorded;
      place.status = asFlux ? SectorStatus::StoredAsFlux : SectorStatus::TrackMissing;
      continue;
    }
    std::uint64_t start = 0, bitCount = 0, room = 0;
    if (reading.version == 1) {
      const std::uint64_t record = std::uint64_t{entry} * kWoz1RecordBytes;
      if (record + kWoz1RecordBytes > tracks.size) {
        (tracks.cut ? pastTheEnd : invalid).push_back(track);
        continue;
      }
      start = tracks.data + record;
      bitCount = word16(file.data() + start + kWoz1BitCountAt);
      room = kWoz1BitBytes;
    } else {
      const std::uint64_t entryAt = std::uint64_t{entry} * kWoz2EntryBytes;
      if (entry >= kMapEntries || entryAt + kWoz2EntryBytes > tracks.size) {
        (entry < kMapEntries && tracks.cut ? pastTheEnd : invalid).push_back(track);
        continue;
      }
      const std::uint8_t* trk = file.data() + tracks.data + entryAt;
      const std::uint16_t firstBlock = word16(trk);
      if (firstBlock < kWoz2FirstBlock) {
        invalid.push_back(track);
        continue;
      }
      start = std::uint64_t{firstBlock} * kBlockBytes;
      room = std::uint64_t{word16(trk + 2)} * kBlockBytes;
      bitCount = word32(trk + 4);
    }
    const std::uint64_t bytes = (bitCount + 7) / 8;
    if (bitCount > kWozMostTrackBits && bytes <= room) {
      tooLong.push_back(track);
      continue;
    }
    if (bitCount == 0 || bytes > room) {
      invalid.push_back(track);
      continue;
    }
    if (start + bytes > file.size()) {
      (tracks.cut ? pastTheEnd : invalid).push_back(track);
      continue;
    }
    place = {SectorStatus::Read, static_cast<std::size_t>(start), static_cast<std::uint32_t>(bitCount)};
  }
  if (!invalid.empty()) {
    reading.notes.push_back(joined({"The WOZ file's TRKS chunk describes ", trackList(invalid),
                                    " impossibly (no bits, more bits than room, or outside the chunk); ",
                                    invalid.size() == 1 ? "its" : "their", " sectors are unreadable."}));
  }
  if (!tooLong.empty()) {
    reading.notes.push_back(joined({"The WOZ file's TRKS chunk gives ", trackList(tooLong),
                                    " more bits than a 5.25-inch track holds (over four revolutions' worth, ",
                                    withThousands(kWozMostTrackBits), " bits); ",
                                    tooLong.size() == 1 ? "its" : "their", " sectors are unreadable."}));
  }
  if (!pastTheEnd.empty()) {
    reading.notes.push_back(joined({"The WOZ file is cut short: the bits of ", trackList(pastTheEnd),
                                    " lie past its end (", std::to_string(file.size()), " bytes); ",
                                    pastTheEnd.size() == 1 ? "its" : "their", " sectors are unreadable."}));
  } else if (!cutChunk.empty()) {
    reading.notes.push_back(cutChunk);
  }
  reading.accepted = true;
  return reading;
}

TrackBytes WozLatchedTracks::bytesOf(const std::uint8_t* file, const WozTrack& place) {
  for (const Latched& latched : latched_) {
    if (latched.bitsOffset == place.bitsOffset && latched.bitCount == place.bitCount)
      return {latched.bytes.get(), latched.length, false};
  }
  Latched latched{place.bitsOffset, place.bitCount,
                  std::make_unique_for_overwrite<std::uint8_t[]>(latchedTrackCapacity(place.bitCount)), 0};
  latched.length = latchTrack(file + place.bitsOffset, place.bitCount, latched.bytes.get());
  latched_.push_back(std::move(latched));
  return {latched_.back().bytes.get(), latched_.back().length, false};
}

std::size_t latchedTrackCapacity(std::uint32_t bitCount) {
  const std::uint64_t bits = std::uint64_t{bitCount} + std::min(bitCount, kWozWrapBits);
  return static_cast<std::size_t>(bits / 8) + kSectorSpan;
}

std::size_t latchTrack(const std::uint8_t* bits, std::uint32_t bitCount, std::uint8_t* out) {
  const BitRing ring(bits, bitCount);
  const std::uint64_t length = ring.length();
  std::uint8_t* const start = out;
  std::uint64_t position = 0;
  // Most of the way the 64 bits come straight from the stored bytes; across
  // the end of the track and near it, through the ring. Every part reads
  // the same bits, so the disk bytes do not depend on where one stops.
  const std::uint64_t straight = std::uint64_t{bitCount} >= kReadAhead ? bitCount - kReadAhead : 0;
  out = latchUntil<false>(StoredBits{bits}, straight, length, position, out);
  const std::uint64_t seam = std::min<std::uint64_t>(std::uint64_t{bitCount} + kReadAhead, length);
  out = latchUntil<true>([&ring](std::uint64_t at) { return ring.window(at); }, seam, length, position, out);
  if (length - bitCount + kReadAhead <= bitCount) {
    out = latchUntil<true>(StoredBits{bits, bitCount}, length, length, position, out);
  } else {
    out = latchUntil<true>([&ring](std::uint64_t at) { return ring.window(at); }, length, length, position,
                           out);
  }
  std::memset(out, 0, kSectorSpan);
  return static_cast<std::size_t>(out - start);
}

}  // namespace brackwater
