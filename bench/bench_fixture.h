#pragma once

// What the micro-benchmarks share: the measurement disks loaded as the
// program holds a disk, their live catalog entries, and a file system whose
// output files keep nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "bench/bench_disks.h"
#include "host/console.h"
#include "report/text_renderer.h"
#include "host/file_system.h"
#include "fs/dos/catalog_entry.h"
#include "fs/dos/catalog_walk.h"
#include "image/disk_image.h"

namespace brackwater::bench {

// A disk in memory and its live entries in catalog order.
struct LoadedDisk {
  std::unique_ptr<DiskImage> image;
  std::vector<CatalogEntry> files;  // read in place in `image`
};

inline LoadedDisk loadDisk(const DiskBuilder& builder) {
  LoadedDisk disk{builder.diskImage(), {}};
  DiscardingConsole console;
  TextRenderer events(console);
  walkCatalog(*disk.image, events, [&disk](const CatalogEntry& entry) {
    if (entry.kind() == CatalogEntry::Kind::Live) disk.files.push_back(entry);
    return true;
  });
  return disk;
}

// Built once for the whole benchmark binary.
inline const LoadedDisk& fullCatalog() {
  static const LoadedDisk disk = loadDisk(fullCatalogDisk());
  return disk;
}
inline const LoadedDisk& bigFile() {
  static const LoadedDisk disk = loadDisk(bigFileDisk());
  return disk;
}
inline const LoadedDisk& longText() {
  static const LoadedDisk disk = loadDisk(longTextDisk());
  return disk;
}

// Copies every byte into a fixed buffer, as a buffered stream does before it
// hands the bytes to the host, and keeps none: the cost of the write loop
// without the host's file system behind it.
class DiscardingOutputFile final : public OutputFile {
 public:
  explicit DiscardingOutputFile(std::uint64_t& taken) : taken_(taken) {}
  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    for (std::size_t done = 0; done < size;) {
      if (used_ == kBufferSize) used_ = 0;
      std::size_t count = std::min(size - done, kBufferSize - used_);
      std::memcpy(buffer_ + used_, data + done, count);
      used_ += count;
      done += count;
    }
    taken_ += size;
    return size;
  }
  bool finish() override { return true; }

 private:
  static constexpr std::size_t kBufferSize = 32768;
  std::uint64_t& taken_;
  std::size_t used_ = 0;
  std::uint8_t buffer_[kBufferSize];
};

class DiscardingFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openForReading(const char*) override { return nullptr; }
  std::unique_ptr<OutputFile> openForWriting(const char*, WriteMode) override {
    return std::make_unique<DiscardingOutputFile>(taken_);
  }
  void removeFile(const char*) override {}
  std::optional<FileIdentity> identify(const char*) override { return std::nullopt; }
  std::optional<std::uint64_t> fileSize(const char*) override { return std::nullopt; }
  bool truncateFile(const char*, std::uint64_t) override { return true; }
  bool makeFolder(const char*) override { return true; }
  std::unique_ptr<OutputFile> createBeside(const char*, std::string& temporaryPath) override {
    temporaryPath = "temporary";
    return std::make_unique<DiscardingOutputFile>(taken_);
  }
  bool moveOver(const char*, const char*) override { return true; }
  std::string_view lastError() const override { return {}; }

  // Bytes taken by every output file so far.
  std::uint64_t taken() const { return taken_; }

 private:
  std::uint64_t taken_ = 0;
};

}  // namespace brackwater::bench
