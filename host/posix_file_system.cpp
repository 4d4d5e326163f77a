#include <dirent.h>
#include "host/posix_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace brackwater {
namespace {

void closeDescriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { closeDescriptor(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  bool seekToEnd() override { return ::lseek(fd_, 0, SEEK_END) >= 0; }
  std::optional<std::int64_t> tell() override {
    off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) return std::nullopt;
    return static_cast<std::int64_t>(position);
  }
  bool seekToStart() override { return ::lseek(fd_, 0, SEEK_SET) == 0; }
  std::size_t read(std::uint8_t* into, std::size_t size) override {
    std::size_t total = 0;
    while (total < size) {
      ssize_t got = ::read(fd_, into + total, size - total);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      total += static_cast<std::size_t>(got);
    }
    return total;
  }
  // One system call for all the pieces when the kernel delivers them whole.
  std::size_t readPieces(std::span<const Piece> pieces) override {
    constexpr std::size_t kMostPieces = 16;
    if (pieces.size() > kMostPieces) return InputFile::readPieces(pieces);
    iovec vectors[kMostPieces];
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      vectors[i] = {pieces[i].into, pieces[i].size};
      wanted += pieces[i].size;
    }
    ssize_t got;
    do {
      got = ::readv(fd_, vectors, static_cast<int>(pieces.size()));
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(wanted)) return wanted;
    // A short read: go on piece by piece from where it stopped.
    std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0;
    for (const Piece& piece : pieces) {
      if (done >= piece.size) {
        done -= piece.size;
        continue;
      }
      std::size_t more = read(piece.into + done, piece.size - done);
      if (more != piece.size - done) return 0;
      done = 0;
    }
    return wanted;
  }
  std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
    std::size_t total = 0;
    while (total < size) {
      ssize_t got = ::pread(fd_, into + total, size - total, static_cast<off_t>(offset + total));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      total += static_cast<std::size_t>(got);
    }
    return total;
  }
  std::optional<FileIdentity> identity() const override {
    struct stat status;
    if (::fstat(fd_, &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
  }

 private:
  int fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    flushBuffer();
    closeDescriptor(fd_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  // At most two output files are open at once (the two members of the
  // Printshop library pair), and one file is opened after another for every
  // entry: a small pool of objects keeps that free of allocation.
  static void* operator new(std::size_t size);
  static void operator delete(void* block) noexcept;

  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    if (failed_) return 0;
    std::size_t taken = 0;
    while (taken < size) {
      if (used_ == kBufferSize && !flushBuffer()) return taken;
      std::size_t room = kBufferSize - used_;
      std::size_t count = size - taken < room ? size - taken : room;
      std::memcpy(buffer_ + used_, data + taken, count);
      used_ += count;
      taken += count;
    }
    return taken;
  }

  bool finish() override {
    bool stored = flushBuffer();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) stored = false;
    return stored;
  }

 private:
  bool flushBuffer() {
    std::size_t done = 0;
    while (!failed_ && done < used_) {
      ssize_t written = ::write(fd_, buffer_ + done, used_ - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<std::size_t>(written);
    }
    used_ = 0;
    return !failed_;
  }

  static constexpr std::size_t kBufferSize = 32768;
  int fd_;
  bool failed_ = false;
  std::size_t used_ = 0;
  std::uint8_t buffer_[kBufferSize];
};

constexpr int kPoolSize = 2;
alignas(PosixOutputFile) unsigned char outputFilePool[kPoolSize][sizeof(PosixOutputFile)];
bool outputFilePoolUsed[kPoolSize];

void* PosixOutputFile::operator new(std::size_t size) {
  for (int i = 0; i < kPoolSize; ++i) {
    if (!outputFilePoolUsed[i] && size <= sizeof(PosixOutputFile)) {
      outputFilePoolUsed[i] = true;
      return outputFilePool[i];
    }
  }
  return ::operator new(size);
}

void PosixOutputFile::operator delete(void* block) noexcept {
  for (int i = 0; i < kPoolSize; ++i) {
    if (block == outputFilePool[i]) {
      outputFilePoolUsed[i] = false;
      return;
    }
  }
  ::operator delete(block);
}

// Opens without blocking (a FIFO would otherwise wait for its other end) and
// returns the descriptor in blocking mode again.
int openWithoutWaiting(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // only the status flags count here
  return fd;
}

bool isRegularFile(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// The temporaries that exist at this moment, for the signal handler: a
// fixed table of paths it can read without allocating or locking. A slot's
// path is written before the slot is marked in use and the mark cleared only
// after the file is renamed or removed, so the handler never misses one; an
// unlink of a name already gone does no harm.
constexpr int kTemporarySlots = 4;
char temporaryPaths[kTemporarySlots][PATH_MAX];
volatile sig_atomic_t temporaryInUse[kTemporarySlots];

int rememberTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryInUse[i] != 0) continue;
    std::memcpy(temporaryPaths[i], path.c_str(), path.size() + 1);
    temporaryInUse[i] = 1;
    return i;
  }
  return -1;
}

void forgetTemporary(const char* path) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryInUse[i] != 0 && std::strcmp(temporaryPaths[i], path) == 0) temporaryInUse[i] = 0;
  }
}

extern "C" void removeTemporariesAndEnd(int signalNumber) {
  int savedErrno = errno;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryInUse[i] != 0) ::unlink(temporaryPaths[i]);
  }
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
  errno = savedErrno;
}

}  // namespace

void removeTemporariesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signalNumber);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // A signal ignored when the program started (as nohup leaves SIGHUP)
    // stays ignored.
    if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signalNumber, &action, nullptr);
  }
}

std::unique_ptr<InputFile> PosixFileSystem::openForReading(const char* path) {
  int fd = openWithoutWaiting(path, O_RDONLY);
  if (fd < 0) {
    fail();
    return nullptr;
  }
  if (!isRegularFile(fd)) {
    struct stat status;
    lastError_ = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) ? EISDIR : 0;
    closeDescriptor(fd);
    return nullptr;
  }
  lastError_ = 0;
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> PosixFileSystem::openForWriting(const char* path, WriteMode mode) {
  int flags = O_WRONLY | O_CREAT | (mode == WriteMode::Replace ? O_TRUNC : O_APPEND);
  int fd = openWithoutWaiting(path, flags);
  if (fd < 0) {
    fail();
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new PosixOutputFile(fd));
}

void PosixFileSystem::removeFile(const char* path) {
  ::unlink(path);
  forgetTemporary(path);
}

std::optional<FileIdentity> PosixFileSystem::identify(const char* path) {
  struct stat status;
  if (::stat(path, &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<std::uint64_t> PosixFileSystem::fileSize(const char* path) {
  struct stat status;
  if (::stat(path, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool PosixFileSystem::truncateFile(const char* path, std::uint64_t size) {
  return ::truncate(path, static_cast<off_t>(size)) == 0;
}

bool PosixFileSystem::fail() {
  lastError_ = errno;
  return false;
}

std::unique_ptr<OutputFile> PosixFileSystem::createBeside(const char* finalPath, std::string& temporaryPath) {
  // The final name must be one a file can take: a folder there, a name too
  // long or a folder missing on the way are refused before anything is made.
  struct stat status;
  if (::stat(finalPath, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      fail();
      return nullptr;
    }
  } else if (errno != ENOENT) {
    fail();
    return nullptr;
  }
  std::string_view path(finalPath);
  std::size_t slash = path.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath.assign(folder);
    temporaryPath += ".brackwater-";
    temporaryPath += std::to_string(::getpid());
    temporaryPath += '-';
    temporaryPath += std::to_string(temporaries_++);
    // Known to the signal handler before it exists: the name holds this
    // process's id, so no other process's file can have it.
    int slot = rememberTemporary(temporaryPath);
    int fd;
    do {
      fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return std::unique_ptr<OutputFile>(new PosixOutputFile(fd));
    int openError = errno;
    if (slot >= 0) temporaryInUse[slot] = 0;
    errno = openError;
    if (errno != EEXIST) break;
  }
  fail();
  return nullptr;
}

bool PosixFileSystem::moveOver(const char* temporaryPath, const char* finalPath) {
  if (::rename(temporaryPath, finalPath) != 0) return fail();
  forgetTemporary(temporaryPath);
  return true;
}

bool PosixFileSystem::makeFolder(const char* path) {
  if (::mkdir(path, 0777) == 0) return true;
  int reason = errno;
  struct stat status;
  if (reason == EEXIST && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode)) return true;
  lastError_ = reason == EEXIST ? ENOTDIR : reason;
  return false;
}

bool PosixFileSystem::isFolder(const char* path) {
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool PosixFileSystem::listFolder(const char* path, std::vector<FolderEntry>& entries) {
  entries.clear();
  int fd = openWithoutWaiting(path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return fail();
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    fail();
    closeDescriptor(fd);
    return false;
  }
  struct FolderCloser {
    DIR* folder;
    ~FolderCloser() { ::closedir(folder); }
  } closer{folder};
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status;
    if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(status.st_mode)) {
      // A link to a file is read; a link to a folder is not followed.
      if (::fstatat(::dirfd(folder), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    }
    if (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) {
      entries.push_back(FolderEntry{std::string(name), S_ISDIR(status.st_mode)});
    }
  }
  if (errno != 0) return fail();
  return true;
}

std::string_view PosixFileSystem::lastError() const {
  return lastError_ == 0 ? std::string_view() : std::string_view(std::strerror(lastError_));
}

}  // namespace brackwater
