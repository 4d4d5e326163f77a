#pragma once

#include <cstdint>

namespace brackwater {

// The one way to read a file's bytes, whatever its file system: the file
// in pieces of chunkSize() bytes (a DOS sector, a ProDOS block), piece p
// holding bytes chunkSize() * p onwards. A piece the file does not store (a
// hole of a sparse file, or past its last piece) reads as zeros. Reading a
// piece that cannot be had (off the volume, unreadable) reports the fault
// through the volume's events and gives nothing.
class FileReader {
 public:
  // No piece is larger than this.
  static constexpr int kLargestChunk = 512;
  virtual int chunkSize() const = 0;
  // Pieces the file spans: one past its last stored piece.
  virtual int chunkCount() const = 0;
  // Whether the file stores no piece p below chunkCount(): a hole.
  virtual bool isHole(int piece) const = 0;
  // Whether any piece below chunkCount() is a hole.
  virtual bool hasHoles() const = 0;
  // The piece's chunkSize() bytes, or null after the fault was reported.
  virtual const std::uint8_t* chunk(int piece) = 0;

 protected:
  ~FileReader() = default;
};

}  // namespace brackwater
