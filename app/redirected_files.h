#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/file_system.h"

namespace brackwater {

// The host's files as a command sees them: "-" is the image read from
// standard input, and a command that writes no files (cat, ls --hash) takes
// the first file a run writes into standard output or a SHA-256 instead.
class RedirectedFiles final : public FileSystem {
 public:
  explicit RedirectedFiles(FileSystem& host) : host_(host) {}

  // The bytes "-" reads; they must outlive the run.
  void setStandardInput(const std::vector<std::uint8_t>* bytes) { standardInput_ = bytes; }

  enum class Outputs : std::uint8_t { Files, ToConsole, Hashed };
  // Where outputs go; `imagePath` is the one path still asked of the host
  // for its identity.
  void redirectOutputs(Outputs outputs, Console* console, std::string imagePath);

  // Hashed: the SHA-256 of the first file whole since the last call, in
  // hexadecimal; empty when none was. Either way the next file is first.
  std::string takeHash();
  // ToConsole and Hashed: the next file written is the first again.
  void startAgain() {
    firstTaken_ = false;
    hash_.clear();
  }

  std::unique_ptr<InputFile> openForReading(const char* path) override;
  std::unique_ptr<OutputFile> openForWriting(const char* path, WriteMode mode) override;
  void removeFile(const char* path) override;
  std::optional<FileIdentity> identify(const char* path) override;
  std::optional<std::uint64_t> fileSize(const char* path) override;
  bool truncateFile(const char* path, std::uint64_t size) override;
  bool makeFolder(const char* path) override;
  std::unique_ptr<OutputFile> createBeside(const char* finalPath, std::string& temporaryPath) override;
  bool moveOver(const char* temporaryPath, const char* finalPath) override;
  bool isFolder(const char* path) override { return host_.isFolder(path); }
  bool listFolder(const char* path, std::vector<FolderEntry>& entries) override {
    return host_.listFolder(path, entries);
  }
  std::string_view lastError() const override;

 private:
  std::unique_ptr<OutputFile> redirected();

  FileSystem& host_;
  const std::vector<std::uint8_t>* standardInput_ = nullptr;
  Outputs outputs_ = Outputs::Files;
  Console* console_ = nullptr;
  std::string imagePath_;
  bool firstTaken_ = false;
  std::string hash_;
  std::string pendingHash_;
};

}  // namespace brackwater
