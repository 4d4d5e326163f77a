#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brackwater {

// What makes two paths the same file: links and different spellings of one
// path share it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file open for reading, as the disk image is read: find its size by
// seeking to the end, go back, read it whole.
class InputFile {
 public:
  virtual ~InputFile() = default;  // closes the file; errors are not looked at
  virtual bool seekToEnd() = 0;
  virtual std::optional<std::int64_t> tell() = 0;
  virtual bool seekToStart() = 0;
  // Reads up to `size` bytes; returns how many arrived.
  virtual std::size_t read(std::uint8_t* into, std::size_t size) = 0;
  // Reads the next bytes into several places, each filled in turn; returns
  // how many arrived in all.
  struct Piece {
    std::uint8_t* into;
    std::size_t size;
  };
  virtual std::size_t readPieces(std::span<const Piece> pieces) {
    std::size_t total = 0;
    for (const Piece& piece : pieces) {
      std::size_t got = read(piece.into, piece.size);
      total += got;
      if (got != piece.size) break;
    }
    return total;
  }
  // Reads `size` bytes from byte `offset` of the file, wherever the stream
  // stands, and leaves it there; returns how many arrived. A file that
  // cannot be read this way gives none.
  virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    (void)offset, (void)into, (void)size;
    return 0;
  }
  virtual std::optional<FileIdentity> identity() const = 0;
};

// A buffered file open for writing.
class OutputFile {
 public:
  virtual ~OutputFile() = default;  // closes the file; errors are not looked at
  // Takes bytes into the stream; returns how many it took. Fewer than `size`
  // means the bytes could not be stored.
  virtual std::size_t write(const std::uint8_t* data, std::size_t size) = 0;
  // Flushes and closes; false when any byte taken so far could not be stored.
  virtual bool finish() = 0;
};

enum class WriteMode {
  Replace,  // created if missing, emptied if present
  Append,   // created if missing, existing bytes left alone
};

// One entry of a folder: a regular file or a folder.
struct FolderEntry {
  std::string name;
  bool folder = false;
};

// The host's file system, as far as the program uses it. Paths are
// NUL-terminated texts.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file; anything else (a directory, a FIFO, a device) is
  // refused, so the image read can neither fail strangely nor block.
  virtual std::unique_ptr<InputFile> openForReading(const char* path) = 0;
  virtual std::unique_ptr<OutputFile> openForWriting(const char* path, WriteMode mode) = 0;
  // Deletes a file; whether that worked is not reported.
  virtual void removeFile(const char* path) = 0;
  // The identity of an existing file, following links; nothing if missing.
  virtual std::optional<FileIdentity> identify(const char* path) = 0;
  // Size of an existing file, or nothing.
  virtual std::optional<std::uint64_t> fileSize(const char* path) = 0;
  // Cuts an existing file back to `size` bytes.
  virtual bool truncateFile(const char* path, std::uint64_t size) = 0;
  // Makes the folder `path` unless it exists; its parent must exist. False
  // when there is no folder at `path` afterwards.
  virtual bool makeFolder(const char* path) = 0;

  // A new, empty file in the folder of `finalPath`, under a name of its own
  // (handed back in `temporaryPath`), to hold an output until it is whole.
  // Refused, like opening, when `finalPath` could not be written: its folder
  // is missing or closed, its name too long, or it names a folder.
  virtual std::unique_ptr<OutputFile> createBeside(const char* finalPath, std::string& temporaryPath) = 0;
  // Gives the finished file its final name, replacing whatever had it.
  virtual bool moveOver(const char* temporaryPath, const char* finalPath) = 0;
  // Whether `path` names a folder (following links).
  virtual bool isFolder(const char* path) {
    (void)path;
    return false;
  }
  // The regular files and folders in the folder `path`, in no particular
  // order; a link to a folder is left out, so that no walk goes round in a
  // loop. False when the folder cannot be read.
  virtual bool listFolder(const char* path, std::vector<FolderEntry>& entries) {
    (void)path, (void)entries;
    return false;
  }

  // Why the last refused call was refused, in the host's words; empty when
  // the host gave no reason.
  virtual std::string_view lastError() const = 0;
};

}  // namespace brackwater
