/*
 * Builds zip archives in memory with libzip for the tests, one member at a time: a stored or
 * deflated file, a directory, or a file encrypted with AES-128. It also has helpers to find the
 * central directory in the result and patch 32-bit values, so tests can damage an archive after it
 * is built.
 */
#include "tests/zip_builder.h"

#include <zip.h>

#include <memory>

namespace brackwater::testing {
namespace {

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

bool add(zip_t* archive, const ZipMember& member) {
  if (member.directory) return zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
  // The last argument, 0, leaves the member's bytes owned by the caller. They must stay alive
  // until zip_close reads them.
  zip_source_t* data = zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
  if (data == nullptr) return false;
  const zip_int64_t index =
      zip_file_add(archive, member.name.c_str(), data, member.cp437Name ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive did not take the source when the add failed, so it is freed here.
    zip_source_free(data);
    return false;
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // The level 0 asks libzip for its default.
  if (zip_set_file_compression(archive, at, member.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0) return false;
  return member.password.empty() || zip_file_set_encryption(archive, at, ZIP_EM_AES_128, member.password.c_str()) == 0;
}

}  // namespace

std::vector<std::uint8_t> buildZip(const std::vector<ZipMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!buffer) return {};
  // The archive frees its source when closed; keep ours to read it back.
  zip_source_keep(buffer.get());
  zip_error_init(&error);
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(buffer.get());  // the reference kept above
    return {};
  }
  for (const ZipMember& member : members) {
    // The archive is discarded and the buffer freed by their deleters, one reference each.
    if (!add(archive.get(), member)) return {};
  }
  if (zip_close(archive.get()) != 0) return {};
  // A successful zip_close has already freed the archive, so the pointer must not reach
  // zip_discard.
  static_cast<void>(archive.release());

  std::vector<std::uint8_t> bytes;
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) return {};
  // The whole buffer is read in one call, and a short read counts as failure.
  bytes.resize(stat.size);
  const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), bytes.size());
  zip_source_close(buffer.get());
  if (got < 0 || static_cast<std::size_t>(got) != bytes.size()) return {};
  return bytes;
}

std::size_t centralDirectoryOffset(const std::vector<std::uint8_t>& zip) {
  // Finds the first "PK\1\2" signature from the start. It returns 0 when none is found.
  for (std::size_t at = 0; at + 4 <= zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2) return at;
  }
  return 0;
}

void putLittle32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // at() throws std::out_of_range when the four bytes run past the end.
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace brackwater::testing
