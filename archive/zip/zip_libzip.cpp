// The zip reader proper: libzip opens the archive straight from the caller's
// bytes (a buffer source, read-only, every local header checked against the
// central directory) and expands members through its own CRC-checking
// streams. Every libzip handle lives in an owner that frees it.

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "archive/zip/zip.h"

namespace brackwater::zip {
namespace {

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;
using FileHandle = std::unique_ptr<zip_file_t, FileClose>;

// A zip_error_t on the stack, finished on every way out.
class Error {
 public:
  Error() { zip_error_init(&error_); }
  ~Error() { zip_error_fini(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  zip_error_t* get() { return &error_; }

 private:
  zip_error_t error_;
};

Fault::Kind kindOf(int code) {
  switch (code) {
    case ZIP_ER_NOZIP: return Fault::Kind::NotZip;
    case ZIP_ER_CRC: return Fault::Kind::CrcMismatch;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_MULTIDISK: return Fault::Kind::Unsupported;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: return Fault::Kind::Encrypted;
    default: return Fault::Kind::Damaged;
  }
}

Fault faultOf(zip_error_t* error) {
  const char* words = zip_error_strerror(error);
  return {kindOf(zip_error_code_zip(error)), words != nullptr ? words : "libzip gave no reason"};
}

struct Opened {
  ArchiveHandle archive;
  std::optional<Fault> fault;
};

Opened open(std::span<const std::uint8_t> bytes) {
  Error error;
  // libzip opens an empty source as a new archive of no members; an empty
  // file is no zip.
  if (bytes.empty()) {
    zip_error_set(error.get(), ZIP_ER_NOZIP, 0);
    return {nullptr, faultOf(error.get())};
  }
  // The source reads only the span; the archive takes it over once open.
  SourceHandle source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, error.get()));
  if (!source) return {nullptr, faultOf(error.get())};
  ArchiveHandle archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, error.get()));
  if (!archive) return {nullptr, faultOf(error.get())};
  static_cast<void>(source.release());
  return {std::move(archive), std::nullopt};
}

}  // namespace

bool readsZipFiles() { return true; }

Listing listMembers(std::span<const std::uint8_t> bytes) {
  Opened opened = open(bytes);
  if (opened.fault) return {.members = {}, .fault = opened.fault};
  zip_t* archive = opened.archive.get();
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  Listing listing;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr || zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
      return {.members = {}, .fault = faultOf(zip_get_error(archive))};
    }
    Member member;
    member.name = raw;
    // Read strictly, a name not marked UTF-8 is converted from code page
    // 437; a name that comes back the same is UTF-8 or plain ASCII.
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    member.utf8 = strict != nullptr && member.name == strict;
    if (stat.valid & ZIP_STAT_SIZE) member.size = stat.size;
    if (stat.valid & ZIP_STAT_COMP_SIZE) member.compressedSize = stat.comp_size;
    if (stat.valid & ZIP_STAT_COMP_METHOD) member.method = stat.comp_method;
    member.methodName = methodName(member.method);
    member.directory = !member.name.empty() && member.name.back() == '/';
    member.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    listing.members.push_back(std::move(member));
  }
  return listing;
}

MemberRead readMember(std::span<const std::uint8_t> bytes, std::size_t index, std::size_t limit) {
  Opened opened = open(bytes);
  if (opened.fault) return {.bytes = {}, .fault = opened.fault};
  zip_t* archive = opened.archive.get();
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || index >= static_cast<std::uint64_t>(count)) {
    return {.bytes = {}, .fault = Fault{Fault::Kind::NoSuchMember, "no member " + std::to_string(index) + " in the archive"}};
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return {.bytes = {}, .fault = faultOf(zip_get_error(archive))};
  const auto tooLarge = [limit] {
    return Fault{Fault::Kind::TooLarge, "the member is larger than " + std::to_string(limit) + " bytes"};
  };
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit) return {.bytes = {}, .fault = tooLarge()};
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
    return {.bytes = {}, .fault = Fault{Fault::Kind::Encrypted, "the member is encrypted"}};
  }
  FileHandle file(zip_fopen_index(archive, index, 0));
  if (!file) return {.bytes = {}, .fault = faultOf(zip_get_error(archive))};

  // Grown as the bytes come, never past limit + 1: the stated size is not
  // trusted to size anything.
  MemberRead read;
  std::array<std::uint8_t, 64 * 1024> chunk;
  for (;;) {
    const std::size_t room = limit - read.bytes.size();
    const std::size_t want = std::min(chunk.size(), room == SIZE_MAX ? room : room + 1);
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), want);
    if (got < 0) return {.bytes = {}, .fault = faultOf(zip_file_get_error(file.get()))};
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > room) return {.bytes = {}, .fault = tooLarge()};
    read.bytes.insert(read.bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  if ((stat.valid & ZIP_STAT_SIZE) && read.bytes.size() != stat.size) {
    return {.bytes = {}, .fault = Fault{Fault::Kind::Damaged, "the member holds " + std::to_string(read.bytes.size()) +
                                                                " bytes where the central directory says " +
                                                                std::to_string(stat.size)}};
  }
  return read;
}

}  // namespace brackwater::zip
