/*
 * Builds NuFX archives byte by byte so tests can read them back and can also feed in faulty
 * headers. A caller describes records and their threads as layouts; buildArchive serialises the
 * master header, calls buildRecord for each record, and buildRecord compresses each thread through
 * compressThread. The LZW/1 and LZW/2 encoders cut data into 4,096-byte chunks, run-length encode
 * each one when that makes it shorter, and LZW-code it when that saves room. Optional fields in
 * the layouts override computed counts, lengths and CRCs, and flags corrupt a signature or CRC
 * after it has been computed. Wrappers place a finished archive inside a Binary II file or a
 * self-extracting image.
 */
#include "tests/nufx_builder.h"
#include "tests/squeeze_builder.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "compress/crc16.h"
#include "tests/unix_compress_encoder.h"

namespace brackwater::testing::nufx {
namespace {

constexpr std::size_t kChunk = 4096;
// The run encoding marks each run with this byte, and the LZW headers repeat it after the volume
// byte.
constexpr std::uint8_t kEscape = 0xDB;
constexpr unsigned kClear = 0x100;
constexpr unsigned kFirst = 0x101;
// LZW/2 writes a clear code and restarts its table when the next free entry reaches this value.
// kTableEnd caps the table at 4,096 entries.
constexpr unsigned kClearAt = 0xFFD;
constexpr unsigned kTableEnd = 0x1000;

void put16(Bytes& out, std::size_t at, unsigned value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void push16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Runs of four or more (up to 256) and every escape byte become escape,
// byte, count - 1. Nothing when that would not be shorter than a chunk.
std::optional<Bytes> runLengthEncode(const Bytes& chunk) {
  // Example: "AAAAAB" becomes kEscape, 'A', 4, 'B'. A lone kEscape byte becomes kEscape, kEscape,
  // 0. Capping runs at 256 keeps count - 1 within one byte.
  Bytes out;
  for (std::size_t i = 0; i < chunk.size();) {
    std::size_t run = 1;
    while (i + run < chunk.size() && run < 256 && chunk[i + run] == chunk[i]) ++run;
    if (run >= 4 || chunk[i] == kEscape) {
      out.push_back(kEscape);
      out.push_back(chunk[i]);
      out.push_back(static_cast<std::uint8_t>(run - 1));
      i += run;
    } else {
      out.push_back(chunk[i++]);
    }
  }
  // The check is against the full chunk size because the encoder is always given a padded
  // 4,096-byte chunk.
  if (out.size() >= kChunk) return std::nullopt;
  return out;
}

unsigned widthFor(unsigned nextEntry) {
  // The width follows the next free entry: up to 0x1FF codes are 9 bits wide, and at 0x200 they
  // widen to 10.
  if (nextEntry < 0x200) return 9;
  if (nextEntry < 0x400) return 10;
  if (nextEntry < 0x800) return 11;
  return 12;
}

class BitWriter {
 public:
  // Codes are packed from the least significant bit upward. For example, writing 0x101 at 9 bits
  // emits byte 0x01 and keeps one bit set for the next code.
  void write(unsigned code, unsigned width) {
    buffer_ |= static_cast<std::uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      bits_ -= 8;
    }
  }
  Bytes finish() {
    // The last partial byte is padded with zero bits. The writer is then reset, and its bytes are
    // moved out.
    if (bits_ > 0) bytes_.push_back(static_cast<std::uint8_t>(buffer_));
    bits_ = 0;
    buffer_ = 0;
    return std::move(bytes_);
  }

 private:
  Bytes bytes_;
  std::uint64_t buffer_ = 0;
  unsigned bits_ = 0;
};

// The compressor's table and, for LZW/2, what it carries between chunks.
class LzwEncoder {
 public:
  explicit LzwEncoder(bool clearCodes) : clearCodes_(clearCodes) {}

  void startFresh() {
    table_.clear();
    next_ = kFirst;
    pending_.reset();
  }

  // Codes for one chunk's bytes; nothing when the table would overflow.
  std::optional<Bytes> encode(const Bytes& in, LzwStats& stats) {
    BitWriter writer;
    std::size_t i = 0;
    // Requires a non-empty input, which planChunk's padded chunks always provide.
    unsigned current = in[0];
    if (pending_) {
      // The decoder makes the entry the last chunk left pending with this
      // chunk's first code: the previous string and this chunk's first byte.
      if (!add(*pending_, in[0])) return std::nullopt;
      if (clearCodes_ && next_ == kClearAt) {
        writer.write(kClear, widthFor(next_));
        ++stats.clearCodes;
        startFresh();
      }
    }
    for (i = 1; i < in.size(); ++i) {
      const std::uint32_t key = current << 8 | in[i];
      const auto found = table_.find(key);
      if (found != table_.end()) {
        current = found->second;
        continue;
      }
      // Each code is written at the width of the next free entry before that entry is added, so a
      // decoder that widens after adding would have to follow the same order.
      writer.write(current, widthFor(next_));
      // When the table would pass 4,096 entries the whole chunk fails, and compressWith then
      // stores it uncompressed.
      if (!add(current, in[i])) return std::nullopt;
      if (clearCodes_ && next_ == kClearAt) {
        writer.write(kClear, widthFor(next_));
        ++stats.clearCodes;
        startFresh();
      }
      current = in[i];
    }
    writer.write(current, widthFor(next_));
    // The final code of the chunk is kept, so the next chunk's first entry can be formed from it.
    pending_ = current;
    return writer.finish();
  }

 private:
  bool add(unsigned prefix, std::uint8_t byte) {
    if (next_ >= kTableEnd) return false;
    table_[prefix << 8 | byte] = next_++;
    return true;
  }

  bool clearCodes_;
  std::unordered_map<std::uint32_t, unsigned> table_;
  unsigned next_ = kFirst;
  std::optional<unsigned> pending_;
};

struct ChunkPlan {
  Bytes chunk;        // 4,096 bytes, the last one padded with zeros
  Bytes afterRuns;    // what LZW sees
};

ChunkPlan planChunk(const Bytes& data, std::size_t start, LzwStats& stats) {
  ChunkPlan plan;
  plan.chunk.assign(kChunk, 0);
  // Example: with 5,000 bytes, the second chunk takes 904 bytes and is filled out with 3,192
  // zeros.
  const std::size_t take = std::min(kChunk, data.size() - start);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(start), take, plan.chunk.begin());
  const std::optional<Bytes> runs = runLengthEncode(plan.chunk);
  if (runs) ++stats.runChunks;
  plan.afterRuns = runs ? *runs : plan.chunk;
  ++stats.chunks;
  return plan;
}

Bytes compressWith(bool second, const Bytes& data, LzwStats* stats, std::uint8_t volume) {
  LzwStats local;
  LzwStats& counts = stats != nullptr ? *stats : local;
  Bytes out;
  if (second) {
    // LZW/2 starts with the volume byte and kEscape. LZW/1 puts two bytes in front of these, which
    // are filled with the CRC once every chunk has been seen.
    out = {volume, kEscape};
  } else {
    out = {0, 0, volume, kEscape};
  }
  LzwEncoder encoder(second);
  std::uint16_t crc = 0;
  for (std::size_t start = 0; start < data.size(); start += kChunk) {
    const ChunkPlan plan = planChunk(data, start, counts);
    // The CRC covers the padded chunks before run encoding and chains from chunk to chunk,
    // starting from 0.
    crc = crc16Xmodem(plan.chunk, crc);
    // LZW/1 starts every chunk with an empty table. LZW/2 carries its table and pending entry from
    // one chunk to the next.
    if (!second) encoder.startFresh();
    std::optional<Bytes> codes = encoder.encode(plan.afterRuns, counts);
    const std::size_t header = second ? 4 : 3;
    // LZW is used only when it beats storing the run output. For example, in LZW/2 with 100 code
    // bytes and 200 bytes after runs, 104 < 202, so LZW is used.
    const bool useLzw = codes && codes->size() + header < plan.afterRuns.size() + (second ? 2 : 3);
    if (useLzw) ++counts.lzwChunks;
    if (second) {
      // In LZW/2 the high bit of the length word marks an LZW chunk, and the code length plus 4
      // follows it. LZW/1 writes a flag byte instead.
      push16(out, static_cast<unsigned>(plan.afterRuns.size()) | (useLzw ? 0x8000u : 0));
      if (useLzw) push16(out, static_cast<unsigned>(codes->size() + 4));
    } else {
      push16(out, static_cast<unsigned>(plan.afterRuns.size()));
      out.push_back(useLzw ? 1 : 0);
    }
    if (useLzw) {
      out.insert(out.end(), codes->begin(), codes->end());
    } else {
      out.insert(out.end(), plan.afterRuns.begin(), plan.afterRuns.end());
      // After a stored chunk the next chunk begins with an empty table and no pending entry.
      encoder.startFresh();
    }
  }
  // With empty data the loop never runs, so LZW/1 output is just the header with a CRC of 0.
  if (!second) put16(out, 0, crc);
  return out;
}

}  // namespace

Bytes compressLzw1(const Bytes& data, LzwStats* stats, std::uint8_t volume) {
  return compressWith(false, data, stats, volume);
}

Bytes compressLzw2(const Bytes& data, LzwStats* stats, std::uint8_t volume) {
  return compressWith(true, data, stats, volume);
}

Bytes runLengthEncoded(const Bytes& chunk) {
  const std::optional<Bytes> runs = runLengthEncode(chunk);
  if (!runs) throw std::invalid_argument("the chunk does not shrink by runs");
  return *runs;
}

// Writes hand-made LZW/2 chunks with volume byte 0xFE. Every code is 9 bits wide whatever its
// value, and each chunk is marked as LZW, so tests can supply code streams the encoder would never
// produce.
Bytes lzw2FromCodes(const std::vector<HandChunk>& chunks) {
  Bytes out = {0xFE, kEscape};
  for (const HandChunk& chunk : chunks) {
    BitWriter writer;
    for (const unsigned code : chunk.codes) writer.write(code, 9);
    const Bytes codes = writer.finish();
    push16(out, static_cast<unsigned>(chunk.afterRuns) | 0x8000u);
    push16(out, static_cast<unsigned>(codes.size() + 4));
    out.insert(out.end(), codes.begin(), codes.end());
  }
  return out;
}

Bytes compressZlib(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) {
    throw std::runtime_error("zlib failed");
  }
  out.resize(size);
  return out;
}

Bytes compressBzip2(const Bytes& data) {
  // The output is sized at the input plus 1% plus 700 bytes. The input is copied because the
  // library takes a non-const buffer. The arguments are block size 9, no verbose output, and the
  // default work factor.
  unsigned size = static_cast<unsigned>(data.size() + data.size() / 100 + 700);
  Bytes out(size);
  Bytes in = data;
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, reinterpret_cast<char*>(in.data()),
                               static_cast<unsigned>(in.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("libbz2 failed");
  }
  out.resize(size);
  return out;
}

// Format numbers 4 and 5 both use Unix compress, capped at 12-bit and 16-bit codes respectively.
// Any number above 7 throws.
Bytes compressThread(std::uint16_t format, const Bytes& data) {
  switch (format) {
    case 0: return data;
    case 1: return testing::squeezeStream(data);
    case 2: return compressLzw1(data);
    case 3: return compressLzw2(data);
    case 4: return compressUnix(data, {.widest = 12});
    case 5: return compressUnix(data, {.widest = 16});
    case 6: return compressZlib(data);
    case 7: return compressBzip2(data);
    default: throw std::invalid_argument("the builder cannot compress this format");
  }
}

DateBytes nufxDate(int year, int month, int day, int hour, int minute) {
  // Example: 15 March 1990 at 10:30 gives {0, 30, 10, 90, 14, 2, 0, 0}; seconds and the last two
  // bytes stay 0.
  return {0,
          static_cast<std::uint8_t>(minute),
          static_cast<std::uint8_t>(hour),
          static_cast<std::uint8_t>(year - 1900),
          static_cast<std::uint8_t>(day - 1),
          static_cast<std::uint8_t>(month - 1),
          0,
          0};
}

ThreadLayout nameThread(const std::string& name, std::uint32_t room) {
  ThreadLayout thread;
  thread.threadClass = 3;
  thread.data.assign(name.begin(), name.end());
  // The reserve pads the stored name out to room bytes. For example, "A.TXT" with room 32 gets a
  // reserve of 27; a room no larger than the name gets none.
  thread.reserve = room > name.size() ? room - static_cast<std::uint32_t>(name.size()) : 0;
  return thread;
}

ThreadLayout dataThread(const Bytes& data, std::uint16_t format) {
  ThreadLayout thread;
  thread.format = format;
  thread.data = data;
  return thread;
}

ThreadLayout resourceThread(const Bytes& data, std::uint16_t format) {
  ThreadLayout thread = dataThread(data, format);
  thread.kind = 2;
  return thread;
}

ThreadLayout diskThread(const Bytes& image, std::uint16_t format, bool zeroThreadEof) {
  ThreadLayout thread = dataThread(image, format);
  thread.kind = 1;
  // Setting an explicit 0 replaces the default thread EOF, which is the data's size.
  if (zeroThreadEof) thread.threadEof = 0;
  return thread;
}

ThreadLayout commentThread(const std::string& text, std::uint32_t room) {
  // Built from nameThread so the comment keeps the same reserve room.
  ThreadLayout thread = nameThread(text, room);
  thread.threadClass = 0;
  thread.kind = 1;
  return thread;
}

RecordLayout fileRecord(const std::string& name, const Bytes& data, std::uint16_t format) {
  RecordLayout record;
  record.threads = {nameThread(name), dataThread(data, format)};
  return record;
}

RecordLayout diskRecord(const std::string& name, const Bytes& image, std::uint16_t format, std::uint32_t blocks,
                        std::uint16_t blockSize) {
  RecordLayout record;
  record.fileType = 0;
  // For a disk record, auxType holds the block count and storageType holds the block size.
  record.auxType = blocks;
  record.storageType = blockSize;
  record.threads = {nameThread(name), diskThread(image, format)};
  return record;
}

namespace {

Bytes buildRecord(const RecordLayout& layout) {
  // The fixed fields, then the option list (version 1 on), then the name length.
  Bytes header(0x38, 0);
  header[0] = 0x4E;
  header[1] = 0xF5;
  header[2] = 0x46;
  header[3] = 0xD8;
  put16(header, 0x08, layout.version);
  put32(header, 0x0A, layout.threadCount.value_or(static_cast<std::uint32_t>(layout.threads.size())));
  put16(header, 0x0E, layout.fileSystem);
  put16(header, 0x10, static_cast<std::uint8_t>(layout.separator));
  put32(header, 0x12, layout.access);
  put32(header, 0x16, layout.fileType);
  put32(header, 0x1A, layout.auxType);
  put16(header, 0x1E, layout.storageType);
  std::copy(layout.created.begin(), layout.created.end(), header.begin() + 0x20);
  std::copy(layout.modified.begin(), layout.modified.end(), header.begin() + 0x28);
  std::copy(layout.archived.begin(), layout.archived.end(), header.begin() + 0x30);
  if (layout.version >= 1) {
    push16(header, layout.optionListSize.value_or(static_cast<std::uint16_t>(layout.optionList.size())));
    header.insert(header.end(), layout.optionList.begin(), layout.optionList.end());
  }
  // By default the attribute count ends just after the name-length word, so with version 0 it is
  // 0x3A and the name length sits at 0x38. A smaller override cuts the header there and writes the
  // name length over the fixed fields. A larger override fills the gap with zeros. Below 2, no
  // name length is written.
  const std::size_t attributeCount = layout.attributeCount.value_or(static_cast<std::uint16_t>(header.size() + 2));
  header.resize(std::max(attributeCount, header.size() + 2) , 0);
  if (attributeCount >= 2) put16(header, attributeCount - 2, static_cast<unsigned>(layout.headerName.size()));
  put16(header, 0x06, static_cast<unsigned>(attributeCount));
  header.resize(attributeCount);
  header.insert(header.end(), layout.headerName.begin(), layout.headerName.end());

  Bytes data;
  for (const ThreadLayout& thread : layout.threads) {
    Bytes stored = thread.stored ? *thread.stored : compressThread(thread.format, thread.data);
    // Reserve bytes are zeros after the stored data, and they count toward the default compressed
    // EOF but not the thread EOF.
    stored.resize(stored.size() + thread.reserve, 0);
    Bytes threadHeader(16, 0);
    put16(threadHeader, 0, thread.threadClass);
    put16(threadHeader, 2, thread.format);
    put16(threadHeader, 4, thread.kind);
    const bool checked = thread.threadClass == 2 && layout.version == 3;
    // By default only data threads (class 2) in version-3 records get a CRC: CRC-16/XMODEM over
    // the uncompressed data, seeded 0xFFFF.
    put16(threadHeader, 6, thread.crc.value_or(checked ? crc16Xmodem(thread.data, 0xFFFF) : 0));
    put32(threadHeader, 8, thread.threadEof.value_or(static_cast<std::uint32_t>(thread.data.size())));
    put32(threadHeader, 12, thread.compressedEof.value_or(static_cast<std::uint32_t>(stored.size())));
    header.insert(header.end(), threadHeader.begin(), threadHeader.end());
    data.insert(data.end(), stored.begin(), stored.end());
  }
  // The CRC covers the header from offset 6 through the last thread header, before the thread data
  // is appended. It is computed last so that it includes every field written above it.
  std::uint16_t crc = crc16Xmodem(std::span<const std::uint8_t>(header).subspan(6), 0);
  if (layout.breakHeaderCrc) crc ^= 0x5A5A;
  put16(header, 0x04, crc);
  // Zeroing a signature byte after the CRC leaves the CRC as it was, so only the signature fails.
  if (layout.breakSignature) header[3] = 0x00;
  header.insert(header.end(), data.begin(), data.end());
  return header;
}

}  // namespace

ArchiveLayout archiveOf(std::vector<RecordLayout> records) {
  ArchiveLayout layout;
  layout.records = std::move(records);
  return layout;
}

Bytes buildArchive(const ArchiveLayout& layout) {
  Bytes out(48, 0);
  const std::uint8_t signature[] = {0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5};
  std::copy(std::begin(signature), std::end(signature), out.begin());
  put32(out, 0x08, layout.statedRecords.value_or(static_cast<std::uint32_t>(layout.records.size())));
  std::copy(layout.created.begin(), layout.created.end(), out.begin() + 0x0C);
  std::copy(layout.modified.begin(), layout.modified.end(), out.begin() + 0x14);
  put16(out, 0x1C, layout.masterVersion);
  for (const RecordLayout& record : layout.records) {
    const Bytes bytes = buildRecord(record);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // The total length is written once all records are appended, so it covers the whole archive. The
  // CRC over bytes 8 to 47 is computed after that so that it includes the length.
  put32(out, 0x26, static_cast<std::uint32_t>(out.size()));
  std::uint16_t crc = crc16Xmodem(std::span<const std::uint8_t>(out).subspan(8, 40), 0);
  if (layout.breakMasterCrc) crc ^= 0xA5A5;
  put16(out, 0x06, crc);
  return out;
}

Bytes wrapBinaryII(const Bytes& archive, std::uint8_t filesToFollow) {
  // The size is rounded up to whole 128-byte blocks. For example, a 300-byte archive gives (128 +
  // 300 + 127) / 128 * 128 = 512: a 128-byte header, the archive, and 84 bytes of zeros.
  Bytes out((128 + archive.size() + 127) / 128 * 128, 0);
  out[0] = 0x0A;
  out[1] = 0x47;
  out[2] = 0x4C;
  out[3] = 0xE3;
  out[4] = 0xE0;
  put16(out, 5, 0x8002);
  out[7] = 1;
  out[18] = 0x02;
  // put32 also writes byte 0x17. The 24-bit mask keeps that byte zero, and the name length must be
  // written afterwards so it is not overwritten.
  put32(out, 0x14, static_cast<std::uint32_t>(archive.size()) & 0xFFFFFF);
  const std::string name = "ARCHIVE.BXY";
  out[0x17] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), out.begin() + 0x18);
  out[0x7E] = 1;
  out[0x7F] = filesToFollow;
  std::copy(archive.begin(), archive.end(), out.begin() + 128);
  return out;
}

Bytes wrapSelfExtracting(const Bytes& archive) {
  // The archive is copied at offset 12,005, with one zero byte after it. The lengths at three
  // fixed offsets come from the archive length, one of them with 68 added.
  Bytes out(12005 + archive.size() + 1, 0);
  out[0] = 0xA2;
  out[1] = 0x2E;
  out[2] = 0x00;
  const auto length = static_cast<std::uint32_t>(archive.size());
  put32(out, 0x2EA2, length + 68);
  put32(out, 0x2EAA, length);
  put32(out, 0x2EE1, length);
  std::copy(archive.begin(), archive.end(), out.begin() + 12005);
  return out;
}

Bytes varied(std::size_t size, unsigned symbols, std::uint32_t seed) {
  Bytes out(size);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : out) {
    // A linear congruential step, so the same seed always yields the same bytes. Each byte is
    // drawn from bits 16 and up of the state, giving letters from 'a' to 'a' + symbols - 1.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>('a' + (state >> 16) % symbols);
  }
  return out;
}

}  // namespace brackwater::testing::nufx
