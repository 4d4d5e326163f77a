/*
 * Loads a disk image file by opening it into the image slot, measuring it by seeking to the end
 * and back, and reading it whole into the image. Any size but 143,360 bytes is refused. Every
 * failure writes one message quoting the image name and returns false, leaving the stream in its
 * slot; only success records the file's identity and closes the stream.
 */
#include "volume/image_loader.h"

#include "common/bounded_text.h"

namespace brackwater {
namespace {

// Writes before, the image name, then after (by default a closing quote and a full stop), and
// always returns false so a caller can return it directly.
bool fail(const ImageLoad& load, std::string_view before, std::string_view after = "\".\n") {
  Message message;
  message << before << load.imageName << after;
  load.console.write(message.view());
  return false;
}

}  // namespace

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity) {
  if (load.verbose) load.console.write("Opening disk image file...\n");
  load.slots.imageStream = load.files.openForReading(load.imageName.c_str());
  InputFile* stream = load.slots.imageStream.get();
  if (stream == nullptr) return fail(load, "Unable to open \"");
  if (!stream->seekToEnd()) return fail(load, "Unable to seek to end of file \"");
  std::optional<std::int64_t> size = stream->tell();
  if (!size) return fail(load, "Unable to find size of file \"");
  if (!stream->seekToStart()) return fail(load, "Unable to seek to beginning of file \"");
  // The size is checked before reading, so a file of the wrong length never partly fills the
  // image.
  if (*size != static_cast<std::int64_t>(kDiskImageSize)) {
    Message after;
    after << "\" isn't a disk image, its size is " << Decimal{*size} << ", not "
          << Decimal{static_cast<std::int64_t>(kDiskImageSize)} << ".\n";
    return fail(load, "File \"", after.view());
  }
  if (load.verbose) load.console.write("Reading disk image file into memory...\n");
  if (stream->read(image.bytes(), kDiskImageSize) != kDiskImageSize) {
    return fail(load, "Unable to read the whole disk image into memory from \"");
  }
  imageIdentity = stream->identity();
  load.slots.imageStream.reset();
  return true;
}

}  // namespace brackwater
