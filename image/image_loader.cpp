#include "image/image_loader.h"

namespace brackwater {
namespace {

bool fail(const ImageLoad& load, LoadFailure failure, std::int64_t size = 0) {
  load.events.loadFailed(failure, size, {});
  return false;
}

}  // namespace

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity) {
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Opening);
  load.slots.imageStream = load.files.openForReading(load.imageName.c_str());
  InputFile* stream = load.slots.imageStream.get();
  if (stream == nullptr) return fail(load, LoadFailure::CannotOpen);
  if (!stream->seekToEnd()) return fail(load, LoadFailure::CannotSeekToEnd);
  std::optional<std::int64_t> size = stream->tell();
  if (!size) return fail(load, LoadFailure::CannotFindSize);
  if (!stream->seekToStart()) return fail(load, LoadFailure::CannotSeekToStart);
  if (*size != static_cast<std::int64_t>(kDiskImageSize)) return fail(load, LoadFailure::WrongSize, *size);
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
  image.reset(kDos33Geometry);
  if (stream->read(image.bytes(), kDiskImageSize) != kDiskImageSize) return fail(load, LoadFailure::CannotRead);
  imageIdentity = stream->identity();
  load.slots.imageStream.reset();
  return true;
}

}  // namespace brackwater
