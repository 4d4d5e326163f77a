#pragma once

// Builds NuFX (ShrinkIt) archives from named fields, for the tests, with
// LZW/1 and LZW/2 compressors of its own (deflate and bzip2 through zlib
// and libbz2): a master header, records of any version with name threads
// or header names, data and resource forks, disk images and comments, and
// the .bxy and .sea wrappers. The damage knobs break exactly one thing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brackwater::testing::nufx {

using Bytes = std::vector<std::uint8_t>;

// What a compressor did, so a test can tell its fixture reaches a case.
struct LzwStats {
  int chunks = 0;
  int lzwChunks = 0;     // chunks stored with LZW
  int runChunks = 0;     // chunks that used the run-length pass
  int clearCodes = 0;    // LZW/2 clear codes written
};

Bytes compressLzw1(const Bytes& data, LzwStats* stats = nullptr, std::uint8_t volume = 0xFE);
Bytes compressLzw2(const Bytes& data, LzwStats* stats = nullptr, std::uint8_t volume = 0xFE);
// One 4,096-byte chunk after ShrinkIt's run-length pass (escape 0xDB).
Bytes runLengthEncoded(const Bytes& chunk);
// An LZW/2 thread from codes chosen by hand, every code 9 bits wide: one
// LZW chunk per entry, each giving its length after the run-length pass.
struct HandChunk {
  std::size_t afterRuns = 0;
  std::vector<unsigned> codes;
};
Bytes lzw2FromCodes(const std::vector<HandChunk>& chunks);
Bytes compressZlib(const Bytes& data);
Bytes compressBzip2(const Bytes& data);
// Compresses with the thread format (0 stored, 2 LZW/1, 3 LZW/2, 4 and 5 UNIX compress with
// 12- and 16-bit codes, 6 deflate, 7 bzip2).
Bytes compressThread(std::uint16_t format, const Bytes& data);

using DateBytes = std::array<std::uint8_t, 8>;
// second 0, then minute, hour, year - 1900, day - 1, month - 1.
DateBytes nufxDate(int year, int month, int day, int hour, int minute);

struct ThreadLayout {
  std::uint16_t threadClass = 2;
  std::uint16_t format = 0;
  std::uint16_t kind = 0;
  Bytes data;                                 // expanded
  std::optional<Bytes> stored;                // the thread's bytes as written, instead of compressing `data`
  std::optional<std::uint32_t> threadEof;     // instead of data's length
  std::optional<std::uint32_t> compressedEof; // instead of the stored length
  std::optional<std::uint16_t> crc;           // instead of the right one
  std::uint32_t reserve = 0;                  // room past the data (name threads, comments)
};

ThreadLayout nameThread(const std::string& name, std::uint32_t room = 32);
ThreadLayout dataThread(const Bytes& data, std::uint16_t format = 0);
ThreadLayout resourceThread(const Bytes& data, std::uint16_t format = 0);
ThreadLayout diskThread(const Bytes& image, std::uint16_t format = 0, bool zeroThreadEof = true);
ThreadLayout commentThread(const std::string& text, std::uint32_t room = 200);

struct RecordLayout {
  std::uint16_t version = 3;
  std::uint16_t fileSystem = 1;
  char separator = ':';
  std::uint32_t access = 0xE3;
  std::uint32_t fileType = 0x06;
  std::uint32_t auxType = 0;
  std::uint16_t storageType = 1;
  DateBytes created{};
  DateBytes modified{};
  DateBytes archived{};
  std::string headerName;  // the name in the header (version 0 writers)
  std::vector<ThreadLayout> threads;
  Bytes optionList;        // version 1 and later
  std::optional<std::uint16_t> optionListSize;  // instead of the list's length
  std::optional<std::uint16_t> attributeCount;  // instead of the right one (the name length moves with it)
  std::optional<std::uint32_t> threadCount;     // instead of threads.size()
  bool breakHeaderCrc = false;
  bool breakSignature = false;
};

RecordLayout fileRecord(const std::string& name, const Bytes& data, std::uint16_t format = 0);
RecordLayout diskRecord(const std::string& name, const Bytes& image, std::uint16_t format, std::uint32_t blocks,
                        std::uint16_t blockSize);

struct ArchiveLayout {
  std::uint16_t masterVersion = 2;
  std::vector<RecordLayout> records;
  std::optional<std::uint32_t> statedRecords;
  DateBytes created{};
  DateBytes modified{};
  bool breakMasterCrc = false;
};

ArchiveLayout archiveOf(std::vector<RecordLayout> records);
Bytes buildArchive(const ArchiveLayout& layout);

// An archive behind a Binary II header (.bxy), padded to 128 bytes.
Bytes wrapBinaryII(const Bytes& archive, std::uint8_t filesToFollow = 0);
// An archive behind a stand-in for GS/ShrinkIt's extractor (.sea).
Bytes wrapSelfExtracting(const Bytes& archive);

// Bytes that compress well but fill an LZW table many times over: `size`
// bytes drawn from a `symbols`-letter alphabet by a fixed generator.
Bytes varied(std::size_t size, unsigned symbols, std::uint32_t seed = 1);

}  // namespace brackwater::testing::nufx
