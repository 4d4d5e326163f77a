// make_nufx_seeds DIR: writes seeds for the NuFX fuzz target made by the
// test builder: archives of files in every thread format, a disk, the
// wrappers, damaged archives, and bare LZW/1, LZW/2, zlib and bzip2 streams.

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/nufx_builder.h"

namespace {

using namespace brackwater::testing::nufx;

// Kind 0 is the archive body alone. Other kinds put length / 16 as two little-endian bytes first:
// 9,008 gives 563 (0x33, 0x02) and 60,000 gives 3,750 (0xA6, 0x0E). Lengths are rounded down to a
// multiple of 16, and 16 × 65,536 or more wraps.
bool write(const std::string& path, std::uint8_t kind, const Bytes& body, std::size_t length = 0) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(kind));
  if (kind != 0) {
    out.put(static_cast<char>((length / 16) & 0xFF));
    out.put(static_cast<char>((length / 16) >> 8));
  }
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_nufx_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Bytes text = varied(9000, 7);
  const Bytes runs(5000, 0xDB);
  ArchiveLayout files;
  // Builds five records, named dir:file0 through dir:file7 after the listed formats. Each has the
  // builder's threads plus a resource thread of 0xDB runs, storage type 5 and one fixed creation
  // date.
  for (const std::uint16_t format : {0, 2, 3, 6, 7}) {
    RecordLayout record = fileRecord("dir:file" + std::to_string(format), text, format);
    record.threads.push_back(resourceThread(runs, format));
    record.storageType = 5;
    record.created = nufxDate(1993, 7, 1, 17, 45);
    files.records.push_back(record);
  }
  // This record has an empty name in its threads. Its first thread is removed, its version is 0
  // and its name sits in the header.
  RecordLayout old = fileRecord("", text, 2);
  old.threads.erase(old.threads.begin());
  old.version = 0;
  old.headerName = "OLD.NAME";
  files.records.push_back(old);
  const Bytes archive = buildArchive(files);
  bool ok = write(dir + "/files.shk", 0, archive);
  ok = write(dir + "/files.bxy", 0, wrapBinaryII(archive)) && ok;
  ok = write(dir + "/files.sea", 0, wrapSelfExtracting(buildArchive(archiveOf({fileRecord("A", text, 3)})))) && ok;
  // The disk record holds 143,360 bytes of 0xE5, which is 280 × 512.
  ok = write(dir + "/disk.sdk", 0, buildArchive(archiveOf({diskRecord("DISK", Bytes(143360, 0xE5), 2, 280, 512)}))) && ok;
  RecordLayout broken = fileRecord("broken", text, 3);
  // One thread's CRC is wrong, the master CRC is broken, and 4 records are stated while only 2 are
  // built.
  broken.threads[1].crc = 1;
  ArchiveLayout damaged = archiveOf({broken, fileRecord("next", text, 2)});
  damaged.breakMasterCrc = true;
  damaged.statedRecords = 4;
  ok = write(dir + "/damaged.shk", 0, buildArchive(damaged)) && ok;
  ok = write(dir + "/lzw1", 1, compressLzw1(text), 9008) && ok;
  ok = write(dir + "/lzw2", 2, compressLzw2(varied(60000, 12)), 60000) && ok;
  ok = write(dir + "/zlib", 3, compressZlib(text), 9008) && ok;
  ok = write(dir + "/bzip2", 4, compressBzip2(text), 9008) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_nufx_seeds: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
