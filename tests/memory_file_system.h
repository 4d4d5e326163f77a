#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace brackwater {

// A file system held in memory, for tests and the fuzzer: files are byte
// vectors by path, and a path with a '/' needs its directory to exist.
// Faults of the host can be set up: files that cannot be opened, files that
// open once and then no more, a size limit past which bytes are refused, a
// disk that fills up, files whose final flush fails. As on the host, a path whose last part is
// "." or ".." names a directory and cannot be opened as a file.
class MemoryFileSystem final : public FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;

  void addFile(const std::string& path, Bytes bytes) { files_[path] = std::move(bytes); }
  void addDirectory(const std::string& path) { directories_.insert(path); }
  bool exists(const std::string& path) const { return files_.count(path) != 0; }
  const Bytes& file(const std::string& path) const { return files_.at(path); }
  const std::map<std::string, Bytes>& files() const { return files_; }
  // Two paths that name one file, as a hard link does.
  void linkFile(const std::string& path, const std::string& target) { links_[path] = target; }

  void refuseOpening(const std::string& path) { unopenable_.insert(path); }
  // The first open of the path for writing succeeds, every later one is
  // refused: a file that can be written but not reopened.
  void refuseReopening(const std::string& path) { openingsLeft_[path] = 1; }
  // Every file stores at most this many bytes; later bytes are refused.
  void limitFileSize(std::uint64_t bytes) { sizeLimit_ = bytes; }
  // All files together take at most this many more bytes, as on a disk that
  // fills up; later bytes are refused. Removing a file makes no room.
  void limitDiskRoom(std::uint64_t bytes) { diskRoom_ = bytes; }
  // Bytes are stored only when the file is finished, and then fail to be.
  void failFinishing(const std::string& path) { failingFinish_.insert(path); }

  std::unique_ptr<InputFile> openForReading(const char* path) override;
  std::unique_ptr<OutputFile> openForWriting(const char* path, WriteMode mode) override;
  void removeFile(const char* path) override;
  std::optional<FileIdentity> identify(const char* path) override;
  std::optional<std::uint64_t> fileSize(const char* path) override;
  bool truncateFile(const char* path, std::uint64_t size) override;
  bool makeFolder(const char* path) override;
  std::unique_ptr<OutputFile> createBeside(const char* finalPath, std::string& temporaryPath) override;
  bool moveOver(const char* temporaryPath, const char* finalPath) override;
  bool isFolder(const char* path) override { return directories_.count(resolve(path)) != 0; }
  bool listFolder(const char* path, std::vector<FolderEntry>& entries) override;
  std::string_view lastError() const override { return lastError_; }

 private:
  // Why a file at `resolved` cannot be opened for writing, or nothing.
  std::optional<std::string_view> refusalFor(const std::string& path, const std::string& resolved) const;
  std::string resolve(const std::string& path) const;
  bool directoryExists(const std::string& path) const;
  FileIdentity identityOf(const std::string& resolved) const;

  std::map<std::string, Bytes> files_;
  std::set<std::string> directories_;
  std::map<std::string, std::string> links_;
  std::set<std::string> unopenable_;
  std::set<std::string> failingFinish_;
  std::map<std::string, int> openingsLeft_;
  std::optional<std::uint64_t> sizeLimit_;
  std::optional<std::uint64_t> diskRoom_;
  std::string_view lastError_;
  int temporaries_ = 0;
};

}  // namespace brackwater
