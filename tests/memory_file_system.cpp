/*
 * Implements MemoryFileSystem over three shared maps: file bytes by path, a set of directories,
 * and links from one path to another. Every call first maps its path through resolve, but the
 * fault sets (refused opens, failing finishes, openings left) are looked up by the path exactly as
 * given. Input and output files hold references into the files_ map rather than copies. Writers
 * share the file system's diskRoom_ counter and the file-size limit. lastError_ only ever points
 * at string literals, so the view it holds stays valid.
 */
#include "tests/memory_file_system.h"

#include <algorithm>
#include <functional>

namespace brackwater {
namespace {

// Reads the stored bytes in place: a disk image is the largest file there
// is, and nothing removes a file while it is open for reading.
class MemoryInputFile final : public InputFile {
 public:
  // bytes_ refers to the vector in the file system's map, so a later write through another open of
  // the same path shows up in later reads.
  MemoryInputFile(const std::vector<std::uint8_t>& bytes, FileIdentity identity)
      : bytes_(bytes), identity_(identity) {}

  bool seekToEnd() override {
    position_ = bytes_.size();
    return true;
  }
  std::optional<std::int64_t> tell() override { return static_cast<std::int64_t>(position_); }
  bool seekToStart() override {
    position_ = 0;
    return true;
  }
  std::size_t read(std::uint8_t* into, std::size_t size) override {
    // Clamps position_ first so that a position past the end yields zero: with 10 bytes, position
    // 8 and a request for 5, count is 2.
    std::size_t count = std::min(size, bytes_.size() - std::min(position_, bytes_.size()));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, into);
    position_ += count;
    return count;
  }
  std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
    // readAt leaves position_ unchanged, so it can be mixed with sequential reads.
    if (offset >= bytes_.size()) return 0;
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, into);
    return count;
  }
  std::optional<FileIdentity> identity() const override { return identity_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
  FileIdentity identity_;
};

class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(std::vector<std::uint8_t>& target, std::optional<std::uint64_t> sizeLimit,
                   std::optional<std::uint64_t>& diskRoom, bool failFinish)
      : target_(target), sizeLimit_(sizeLimit), diskRoom_(diskRoom), failFinish_(failFinish) {}

  // The accepted size is the least of the request, the room left under the size limit, and the
  // shared disk room, and the disk room shrinks by that amount. For example, with a limit of 10, 8
  // bytes stored and 5 offered, 2 are taken. A file set to fail its finish reports every byte as
  // taken but keeps them in pending_, which never reaches target_, and finish then returns false.
  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    std::size_t room = size;
    std::uint64_t stored = target_.size() + pending_.size();
    // stored counts the pending bytes too, so the size limit also applies to files that fail their
    // finish.
    if (sizeLimit_) room = stored >= *sizeLimit_ ? 0 : std::min<std::uint64_t>(size, *sizeLimit_ - stored);
    if (diskRoom_) {
      room = static_cast<std::size_t>(std::min<std::uint64_t>(room, *diskRoom_));
      *diskRoom_ -= room;
    }
    if (failFinish_) {
      pending_.insert(pending_.end(), data, data + size);
      return size;
    }
    target_.insert(target_.end(), data, data + room);
    return room;
  }
  bool finish() override { return !failFinish_; }

 private:
  std::vector<std::uint8_t>& target_;
  std::optional<std::uint64_t> sizeLimit_;
  std::optional<std::uint64_t>& diskRoom_;  // shared by every file of the file system
  bool failFinish_;
  std::vector<std::uint8_t> pending_;  // bytes that never reach the file
};

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "." and ".." are the directory itself and its parent, never files.
bool namesDirectoryItself(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  return last == "." || last == "..";
}

}  // namespace

std::string MemoryFileSystem::resolve(const std::string& path) const {
  auto link = links_.find(path);
  return link == links_.end() ? path : link->second;
}

bool MemoryFileSystem::directoryExists(const std::string& path) const {
  return path.empty() || directories_.count(path) != 0;
}

bool MemoryFileSystem::listFolder(const char* path, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::string folder = resolve(path);
  if (!directoryExists(folder)) {
    lastError_ = "No such file or directory";
    return false;
  }
  std::string prefix = folder.empty() ? std::string() : folder + "/";
  // A direct child is longer than the prefix and has no further slash after it: in folder "a",
  // "a/b" is listed and "a/b/c" is not. Files come first, then folders, each in sorted map or set
  // order.
  auto direct = [&](const std::string& name) {
    return name.size() > prefix.size() && name.starts_with(prefix) && name.find('/', prefix.size()) == std::string::npos;
  };
  for (const auto& [name, bytes] : files_) {
    if (direct(name)) entries.push_back(FolderEntry{name.substr(prefix.size()), false});
  }
  for (const std::string& name : directories_) {
    if (direct(name)) entries.push_back(FolderEntry{name.substr(prefix.size()), true});
  }
  return true;
}

FileIdentity MemoryFileSystem::identityOf(const std::string& resolved) const {
  // The identity depends only on the resolved path, so two linked paths report the same file.
  return FileIdentity{1, std::hash<std::string>{}(resolved)};
}

std::unique_ptr<InputFile> MemoryFileSystem::openForReading(const char* path) {
  std::string resolved = resolve(path);
  auto found = files_.find(resolved);
  // The refusal is keyed by the unresolved path, so a link to a refused path still opens.
  if (found == files_.end() || unopenable_.count(path) != 0) return nullptr;
  return std::make_unique<MemoryInputFile>(found->second, identityOf(resolved));
}

std::optional<std::string_view> MemoryFileSystem::refusalFor(const std::string& path,
                                                             const std::string& resolved) const {
  if (unopenable_.count(path) != 0) return "Permission denied";
  // The checks run in a fixed order, so a path that is refused by name reports "Permission denied"
  // even when it also names a directory.
  if (directories_.count(resolved) != 0 || namesDirectoryItself(resolved)) return "Is a directory";
  if (!directoryExists(parentOf(resolved))) return "No such file or directory";
  if (files_.count(parentOf(resolved)) != 0) return "Not a directory";
  if (auto left = openingsLeft_.find(path); left != openingsLeft_.end() && left->second == 0) {
    return "Permission denied";
  }
  return std::nullopt;
}

std::unique_ptr<OutputFile> MemoryFileSystem::openForWriting(const char* path, WriteMode mode) {
  std::string resolved = resolve(path);
  if (std::optional<std::string_view> refusal = refusalFor(path, resolved)) {
    lastError_ = *refusal;
    return nullptr;
  }
  // The count is decremented only after the refusal check has passed, so a path set up by
  // refuseReopening opens once and is refused at zero.
  if (auto left = openingsLeft_.find(path); left != openingsLeft_.end()) --left->second;
  // operator[] creates an empty file when none exists, and Append keeps any existing bytes.
  Bytes& target = files_[resolved];
  if (mode == WriteMode::Replace) target.clear();
  return std::make_unique<MemoryOutputFile>(target, sizeLimit_, diskRoom_, failingFinish_.count(path) != 0);
}

std::unique_ptr<OutputFile> MemoryFileSystem::createBeside(const char* finalPath, std::string& temporaryPath) {
  std::string resolved = resolve(finalPath);
  if (std::optional<std::string_view> refusal = refusalFor(finalPath, resolved)) {
    lastError_ = *refusal;
    return nullptr;
  }
  if (auto left = openingsLeft_.find(finalPath); left != openingsLeft_.end()) --left->second;
  std::string folder = parentOf(resolved);
  // The counter makes each temporary name unique within this file system. It is placed in the
  // folder of the resolved final path.
  temporaryPath = (folder.empty() ? "" : folder + "/") + ".brackwater-" + std::to_string(++temporaries_);
  Bytes& target = files_[temporaryPath];
  target.clear();
  // The failing-finish set is keyed by the final path, not by the temporary one.
  return std::make_unique<MemoryOutputFile>(target, sizeLimit_, diskRoom_, failingFinish_.count(finalPath) != 0);
}

bool MemoryFileSystem::moveOver(const char* temporaryPath, const char* finalPath) {
  auto found = files_.find(temporaryPath);
  if (found == files_.end()) {
    lastError_ = "No such file or directory";
    return false;
  }
  Bytes bytes = std::move(found->second);
  files_.erase(found);
  // The temporary path is used as given, but the final path is resolved, and any existing file
  // there is overwritten.
  files_[resolve(finalPath)] = std::move(bytes);
  return true;
}

void MemoryFileSystem::removeFile(const char* path) { files_.erase(resolve(path)); }

std::optional<FileIdentity> MemoryFileSystem::identify(const char* path) {
  std::string resolved = resolve(path);
  if (files_.count(resolved) == 0) return std::nullopt;
  return identityOf(resolved);
}

std::optional<std::uint64_t> MemoryFileSystem::fileSize(const char* path) {
  auto found = files_.find(resolve(path));
  if (found == files_.end()) return std::nullopt;
  return found->second.size();
}

bool MemoryFileSystem::truncateFile(const char* path, std::uint64_t size) {
  auto found = files_.find(resolve(path));
  if (found == files_.end()) return false;
  // Only shrinks: a size at or above the current length leaves the bytes unchanged and still
  // returns true.
  if (size < found->second.size()) found->second.resize(size);
  return true;
}

bool MemoryFileSystem::makeFolder(const char* path) {
  std::string resolved = resolve(path);
  // An existing folder counts as success, and the empty path (the root) always exists, so the
  // parent of "a/b" must already exist before "a/b" can be made.
  if (directoryExists(resolved)) return true;
  if (files_.count(resolved) != 0) {
    lastError_ = "Not a directory";
    return false;
  }
  if (!directoryExists(parentOf(resolved))) {
    lastError_ = "No such file or directory";
    return false;
  }
  directories_.insert(resolved);
  return true;
}

}  // namespace brackwater
