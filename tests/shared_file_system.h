#pragma once

// A file system several threads read at once, one call at a time: for the
// commands that read several images at once in the tests and the fuzzer.
// It only reads; every write is refused.

#include <mutex>

#include "host/file_system.h"

namespace brackwater::testing {

class SharedFileSystem final : public FileSystem {
 public:
  SharedFileSystem(FileSystem& files, std::mutex& mutex) : files_(files), mutex_(mutex) {}
  std::unique_ptr<InputFile> openForReading(const char* path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.openForReading(path);
  }
  std::unique_ptr<OutputFile> openForWriting(const char*, WriteMode) override { return nullptr; }
  void removeFile(const char*) override {}
  std::optional<FileIdentity> identify(const char* path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.identify(path);
  }
  std::optional<std::uint64_t> fileSize(const char*) override { return std::nullopt; }
  bool truncateFile(const char*, std::uint64_t) override { return false; }
  bool makeFolder(const char*) override { return false; }
  std::unique_ptr<OutputFile> createBeside(const char*, std::string&) override { return nullptr; }
  bool moveOver(const char*, const char*) override { return false; }
  std::string_view lastError() const override { return {}; }

 private:
  FileSystem& files_;
  std::mutex& mutex_;
};

}  // namespace brackwater::testing
