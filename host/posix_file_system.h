#pragma once

#include "host/file_system.h"

namespace brackwater {

// On SIGINT, SIGTERM and SIGHUP, removes the temporary files still being
// written (outputs not yet whole, the library pair being built), then lets
// the signal end the process as it would have without this handler.
void removeTemporariesOnInterrupt();

// The file system of the host, through POSIX calls. Output goes through a
// fixed buffer per open file.
class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openForReading(const char* path) override;
  std::unique_ptr<OutputFile> openForWriting(const char* path, WriteMode mode) override;
  void removeFile(const char* path) override;
  std::optional<FileIdentity> identify(const char* path) override;
  std::optional<std::uint64_t> fileSize(const char* path) override;
  bool truncateFile(const char* path, std::uint64_t size) override;
  bool makeFolder(const char* path) override;
  std::unique_ptr<OutputFile> createBeside(const char* finalPath, std::string& temporaryPath) override;
  bool moveOver(const char* temporaryPath, const char* finalPath) override;
  bool isFolder(const char* path) override;
  bool listFolder(const char* path, std::vector<FolderEntry>& entries) override;
  std::string_view lastError() const override;

 private:
  bool fail();  // keeps errno as the reason; always false
  int lastError_ = 0;
  unsigned temporaries_ = 0;
};

}  // namespace brackwater
