#include "convert/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>

namespace brackwater {
namespace {

// zlib level 2, by measurement on HIRES pictures: 8% smaller than level 1 for
// under 1% more instructions; level 3 costs 16% more for 6% less, and level 6
// takes several times as long for a quarter less.
constexpr int kCompressionLevel = 2;

bool appendBytes(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length) noexcept {
  try {
    out.insert(out.end(), data, data + length);
    return true;
  } catch (...) {
    return false;
  }
}

void writeToVector(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  if (!appendBytes(*out, data, length)) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// libpng's own handlers print to stderr; failures are reported by the return
// value instead, and warnings on pictures this program made are of no use.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

bool isBlackThenWhite(const IndexedPicture& picture) {
  const auto palette = picture.palette();
  return picture.bitDepth() == 1 && palette.size() == 2 && palette[0] == RgbColour{0, 0, 0} &&
         palette[1] == RgbColour{0xFF, 0xFF, 0xFF};
}

// Everything libpng may jump out of. Holds nothing that needs destroying, so
// the jump skips no destructor.
void writePicture(png_structp png, png_infop info, const IndexedPicture& picture,
                  std::vector<std::uint8_t>& out) {
  png_set_write_fn(png, &out, writeToVector, flushNothing);
  png_set_compression_level(png, kCompressionLevel);
  // Filters seldom help palette pictures and cost a pass over every row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // The converters only make indices inside the palette; libpng's check of
  // every pixel would cost more than the compression.
  png_set_check_for_invalid_index(png, 0);

  const bool greyscale = isBlackThenWhite(picture);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
               static_cast<png_uint_32>(picture.height()), picture.bitDepth(),
               greyscale ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!greyscale) {
    png_color colours[IndexedPicture::kMaxPaletteSize];
    const auto palette = picture.palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
      colours[i].red = palette[i].red;
      colours[i].green = palette[i].green;
      colours[i].blue = palette[i].blue;
    }
    png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
  }
  png_write_info(png, info);
  for (int y = 0; y < picture.height(); ++y) png_write_row(png, picture.row(y));
  png_write_end(png, nullptr);
}

}  // namespace

bool encodePng(const IndexedPicture& picture, std::vector<std::uint8_t>& out) {
  out.clear();
  if (picture.width() <= 0 || picture.height() <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  writePicture(png, info, picture, out);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace brackwater
