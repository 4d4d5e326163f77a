#include "convert/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <thread>

namespace brackwater {
namespace {

// zlib level 2, by measurement on HIRES pictures: 8% smaller than level 1 for
// under 1% more instructions; level 3 costs 16% more for 6% less, and level 6
// takes several times as long for a quarter less.
constexpr int kCompressionLevel = 2;

// Rows of at least this many bytes (filter bytes counted) are compressed in
// two halves at once, one on a second thread: a super hi-res or double
// hi-res picture, where compressing half the rows costs far more than
// starting a thread. Smaller pictures go through libpng's own compression.
constexpr std::size_t kTwoHalvesFrom = 30000;
constexpr std::size_t kDeflateWindow = 32768;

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

// One half of the image data as raw deflate at the encoder's level; the
// second half starts from the first's last 32 KB as its dictionary, and only
// it ends the stream. Fails only when zlib cannot have its memory.
struct HalfStream {
  std::vector<std::uint8_t> bytes;
  uLong adler = 1;
  bool ok = false;

  void compress(const std::uint8_t* data, std::size_t length, const std::uint8_t* dictionary,
                std::size_t dictionaryLength, bool last) noexcept {
    adler = adler32_z(1, data, length);
    z_stream stream{};
    if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    bool sound = dictionaryLength == 0 ||
                 deflateSetDictionary(&stream, dictionary, static_cast<uInt>(dictionaryLength)) == Z_OK;
    try {
      // Room for the worst case, plus the empty stored block a sync flush ends with.
      bytes.resize(deflateBound(&stream, static_cast<uLong>(length)) + 16);
    } catch (...) {
      sound = false;
    }
    if (sound) {
      stream.next_in = const_cast<Bytef*>(data);
      stream.avail_in = static_cast<uInt>(length);
      stream.next_out = bytes.data();
      stream.avail_out = static_cast<uInt>(bytes.size());
      const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
      sound = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
      bytes.resize(stream.total_out);
    }
    deflateEnd(&stream);
    ok = sound;
  }
};

// The zlib stream of a picture's rows (each behind filter type 0): a zlib
// header, the two halves' deflate data one after the other, and the Adler-32
// of the whole. Both halves at once when a second thread can be had.
bool compressInHalves(const IndexedPicture& picture, std::vector<std::uint8_t>& stream) {
  const std::size_t rowBytes = picture.rowBytes() + 1;
  const int height = picture.height();
  std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * rowBytes;
    out[0] = 0;
    std::copy_n(picture.row(y), rowBytes - 1, out + 1);
  }
  const std::size_t firstLength = rowBytes * static_cast<std::size_t>(height / 2);
  const std::size_t secondLength = rows.size() - firstLength;
  const std::size_t dictionaryLength = std::min(firstLength, kDeflateWindow);
  HalfStream first;
  HalfStream second;
  auto compressSecond = [&] {
    second.compress(rows.data() + firstLength, secondLength, rows.data() + firstLength - dictionaryLength,
                    dictionaryLength, true);
  };
  std::thread helper;
  try {
    helper = std::thread(compressSecond);
  } catch (...) {
    // No second thread: both halves here, one after the other.
  }
  first.compress(rows.data(), firstLength, nullptr, 0, false);
  if (helper.joinable()) {
    helper.join();
  } else {
    compressSecond();
  }
  if (!first.ok || !second.ok) return false;
  // CMF: deflate with a 32 KB window; FLG: the "fast" level, check bits.
  stream = {0x78, 0x5E};
  stream.insert(stream.end(), first.bytes.begin(), first.bytes.end());
  stream.insert(stream.end(), second.bytes.begin(), second.bytes.end());
  const uLong adler = adler32_combine(first.adler, second.adler, static_cast<z_off_t>(secondLength));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return true;
}

bool wantsTwoHalves(const IndexedPicture& picture) {
  static const bool severalCores = std::thread::hardware_concurrency() > 1;
  return severalCores && picture.height() >= 2 && !isBlackThenWhite(picture) &&
         (picture.rowBytes() + 1) * static_cast<std::size_t>(picture.height()) >= kTwoHalvesFrom;
}

// The header chunks through libpng, then the image data compressed already
// as one IDAT chunk, then IEND.
void writeCompressedPicture(png_structp png, png_infop info, const IndexedPicture& picture,
                            const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& out) {
  png_set_write_fn(png, &out, writeToVector, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
               static_cast<png_uint_32>(picture.height()), picture.bitDepth(), PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[IndexedPicture::kMaxPaletteSize];
  const auto palette = picture.palette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i].red = palette[i].red;
    colours[i].green = palette[i].green;
    colours[i].blue = palette[i].blue;
  }
  png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
  png_write_info(png, info);
  static constexpr png_byte kImageData[] = {'I', 'D', 'A', 'T', 0};
  static constexpr png_byte kImageEnd[] = {'I', 'E', 'N', 'D', 0};
  png_write_chunk(png, kImageData, stream.data(), stream.size());
  png_write_chunk(png, kImageEnd, nullptr, 0);
}

}  // namespace

bool encodePng(const IndexedPicture& picture, std::vector<std::uint8_t>& out) {
  out.clear();
  if (picture.width() <= 0 || picture.height() <= 0) return false;
  // Compressed before libpng is asked for anything, so that no jump out of
  // it can skip the second thread.
  std::vector<std::uint8_t> stream;
  const bool inHalves = wantsTwoHalves(picture);
  try {
    if (inHalves && !compressInHalves(picture, stream)) return false;
  } catch (...) {
    return false;
  }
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
  if (inHalves) {
    writeCompressedPicture(png, info, picture, stream, out);
  } else {
    writePicture(png, info, picture, out);
  }
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace brackwater
