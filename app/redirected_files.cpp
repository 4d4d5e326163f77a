/*
 * Presents the host's files to a command with two detours: the path "-" reads a byte vector from
 * standard input held in memory, and in the ToConsole and Hashed modes writes go nowhere on disk.
 * In those modes, the first output file after startAgain goes to the console or into a SHA-256
 * hasher, and every later one is dropped. A hashed file's digest waits in pendingHash_ until
 * moveOver promotes it to hash_, which takeHash hands out and clears.
 */
#include "app/redirected_files.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "compress/sha256.h"

namespace brackwater {
namespace {

// The image read from standard input, held in memory.
class BytesInput final : public InputFile {
 public:
  explicit BytesInput(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool seekToEnd() override {
    at_ = bytes_.size();
    return true;
  }
  std::optional<std::int64_t> tell() override { return static_cast<std::int64_t>(at_); }
  bool seekToStart() override {
    at_ = 0;
    return true;
  }
  // The count is bounded by what is left: with 100 bytes held and at_ at 90, a 64-byte read copies
  // 10, leaves at_ at 100, and the next read returns 0.
  std::size_t read(std::uint8_t* into, std::size_t size) override {
    std::size_t count = std::min(size, bytes_.size() - at_);
    if (count > 0) std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }
  // Reads at an absolute offset and leaves at_ where it was.
  std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(into, bytes_.data() + offset, count);
    return count;
  }
  std::optional<FileIdentity> identity() const override { return std::nullopt; }

 private:
  // Only a reference: the vector given to setStandardInput must outlive this reader.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// Everything after the first file: taken and dropped.
class DroppedOutput final : public OutputFile {
 public:
  // Reports every byte as written, so writers of later files see no failure.
  std::size_t write(const std::uint8_t*, std::size_t size) override { return size; }
  bool finish() override { return true; }
};

class ConsoleOutput final : public OutputFile {
 public:
  explicit ConsoleOutput(Console& console) : console_(console) {}
  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    console_.write(std::string_view(reinterpret_cast<const char*>(data), size));
    return size;
  }
  bool finish() override { return true; }

 private:
  Console& console_;
};

class HashedOutput final : public OutputFile {
 public:
  explicit HashedOutput(std::string& hash) : hash_(hash) {}
  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    hasher_.update(std::span<const std::uint8_t>(data, size));
    return size;
  }
  // The hex digest lands in the referenced string, which is RedirectedFiles' pendingHash_.
  bool finish() override {
    hash_ = sha256Hex(hasher_.finish());
    return true;
  }

 private:
  std::string& hash_;
  Sha256 hasher_;
};

}  // namespace

void RedirectedFiles::redirectOutputs(Outputs outputs, Console* console, std::string imagePath) {
  outputs_ = outputs;
  console_ = console;
  imagePath_ = std::move(imagePath);
  // A new mode starts with no file taken and no hash kept.
  startAgain();
}

std::string RedirectedFiles::takeHash() {
  std::string hash = std::move(hash_);
  startAgain();
  return hash;
}

// firstTaken_ marks the first output since startAgain. pendingHash_ is cleared so no digest of an
// earlier file lingers into this one.
std::unique_ptr<OutputFile> RedirectedFiles::redirected() {
  if (firstTaken_) return std::make_unique<DroppedOutput>();
  firstTaken_ = true;
  pendingHash_.clear();
  if (outputs_ == Outputs::ToConsole) return std::make_unique<ConsoleOutput>(*console_);
  return std::make_unique<HashedOutput>(pendingHash_);
}

std::unique_ptr<InputFile> RedirectedFiles::openForReading(const char* path) {
  if (standardInput_ != nullptr && std::strcmp(path, "-") == 0) return std::make_unique<BytesInput>(*standardInput_);
  return host_.openForReading(path);
}

std::unique_ptr<OutputFile> RedirectedFiles::openForWriting(const char* path, WriteMode mode) {
  if (outputs_ != Outputs::Files) return redirected();
  return host_.openForWriting(path, mode);
}

void RedirectedFiles::removeFile(const char* path) {
  if (outputs_ != Outputs::Files) {
    // A file removed in these modes drops its pending digest, so it never reaches hash_.
    pendingHash_.clear();
    return;
  }
  host_.removeFile(path);
}

std::optional<FileIdentity> RedirectedFiles::identify(const char* path) {
  if (standardInput_ != nullptr && std::strcmp(path, "-") == 0) return std::nullopt;
  // In redirected modes only the image's own path is asked of the host; any other path has no
  // identity.
  if (outputs_ != Outputs::Files && imagePath_ != path) return std::nullopt;
  return host_.identify(path);
}

std::optional<std::uint64_t> RedirectedFiles::fileSize(const char* path) {
  if (outputs_ != Outputs::Files) return std::nullopt;
  return host_.fileSize(path);
}

bool RedirectedFiles::truncateFile(const char* path, std::uint64_t size) {
  // Nothing is on disk to truncate, so success is reported without touching the host.
  if (outputs_ != Outputs::Files) return true;
  return host_.truncateFile(path, size);
}

bool RedirectedFiles::makeFolder(const char* path) {
  if (outputs_ != Outputs::Files) return true;
  return host_.makeFolder(path);
}

std::unique_ptr<OutputFile> RedirectedFiles::createBeside(const char* finalPath, std::string& temporaryPath) {
  if (outputs_ != Outputs::Files) {
    // The temporary name is the final one, so moveOver is called with matching paths although
    // nothing was created.
    temporaryPath = finalPath;
    return redirected();
  }
  return host_.createBeside(finalPath, temporaryPath);
}

bool RedirectedFiles::moveOver(const char* temporaryPath, const char* finalPath) {
  if (outputs_ != Outputs::Files) {
    // Only here does a finished digest become what takeHash returns; an empty pending digest
    // leaves an earlier one in place.
    if (!pendingHash_.empty()) hash_ = std::move(pendingHash_);
    pendingHash_.clear();
    return true;
  }
  return host_.moveOver(temporaryPath, finalPath);
}

std::string_view RedirectedFiles::lastError() const { return host_.lastError(); }

}  // namespace brackwater
