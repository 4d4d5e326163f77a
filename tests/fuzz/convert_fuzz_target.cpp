// The libFuzzer entry point for the readable exports' converters: the first
// byte picks a converter (BASIC listings, HIRES, Print Shop, text, PackBytes,
// the three super hi-res files, double hi-res), the rest is the file's
// bytes. Each conversion is checked against what it promises; a broken
// promise aborts.

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "convert/applesoft_listing.h"
#include "convert/dhr_picture.h"
#include "convert/hires_picture.h"
#include "convert/host_text.h"
#include "convert/indexed_picture.h"
#include "convert/integer_listing.h"
#include "convert/png_encoder.h"
#include "convert/packbytes.h"
#include "convert/printshop_picture.h"
#include "convert/shr_picture.h"

namespace brackwater::fuzzing {
namespace {

using Bytes = std::span<const std::uint8_t>;

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// A listing is text lines of printable ASCII and control pictures
// (E2 90 80-9F, E2 90 A1), every line ending in a line feed, one per
// program line, within `perByte` bytes for each program byte; the text
// already in the string stays.
void checkListing(Bytes program, ListingResult (*append)(std::span<const std::uint8_t>, std::string&),
                  std::size_t perByte) {
  const std::string before = "kept\n";
  std::string out = before;
  const ListingResult result = append(program, out);
  require(out.compare(0, before.size(), before) == 0, "listing keeps what the string held");
  const std::string_view text = std::string_view(out).substr(before.size());
  require(text.size() <= perByte * program.size(), "listing bounded by its program");
  require(result.stopOffset <= program.size(), "listing stops inside the program");
  require(text.empty() || text.back() == '\n', "listing ends with a line feed");
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n') {
      ++lines;
    } else if (byte >= 0x80) {
      require(byte == 0xE2 && i + 2 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x90,
              "only control pictures beyond ASCII");
      const auto last = static_cast<std::uint8_t>(text[i + 2]);
      require((last >= 0x80 && last <= 0x9F) || last == 0xA1, "only control pictures beyond ASCII");
      i += 2;
    } else {
      require(byte >= 0x20 && byte < 0x7F, "no raw control codes in a listing");
    }
  }
  require(lines == result.lineCount, "one text line per program line");
  require(result.lineCount > 0 || result.lastLineNumber == 0, "no last line number without lines");
}

// The picture's indices lie inside its palette, and libpng reads the PNG
// back with the palette colour of every pixel.
void checkPicture(const IndexedPicture& picture, int width, int height) {
  require(picture.width() == width && picture.height() == height, "picture size");
  const auto palette = picture.palette();
  std::vector<std::uint8_t> file;
  require(encodePng(picture, file), "encoding succeeds");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  require(png_image_begin_read_from_memory(&image, file.data(), file.size()) != 0, "PNG readable");
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  if (!read) png_image_free(&image);
  require(read, "PNG decodes");
  require(image.width == static_cast<png_uint_32>(width) && image.height == static_cast<png_uint_32>(height),
          "PNG size");
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, at += 3) {
      const std::uint8_t index = picture.pixel(x, y);
      require(index < palette.size(), "index inside the palette");
      require(rgb[at] == palette[index].red && rgb[at + 1] == palette[index].green &&
                  rgb[at + 2] == palette[index].blue,
              "PNG pixel has the palette colour");
    }
  }
}

// Host text is the input a byte for a byte, 7-bit with line feeds for
// returns; random-access text leaves out exactly the input's zero bytes.
void checkText(Bytes in, bool randomAccess) {
  auto convert = randomAccess ? convertRandomAccessText : convertSequentialText;
  std::vector<std::uint8_t> out(in.size());
  const std::size_t written = convert(in, out);
  std::size_t kept = 0;
  for (const std::uint8_t byte : in) {
    if (randomAccess && byte == 0x00) continue;
    require(kept < written, "every kept byte written");
    const auto expected = static_cast<std::uint8_t>((byte & 0x7F) == 0x0D ? 0x0A : byte & 0x7F);
    require(out[kept] == expected, "host text is 7-bit with line feeds for returns");
    ++kept;
  }
  require(kept == written, "nothing written beyond the kept bytes");
  std::vector<std::uint8_t> inPlace(in.begin(), in.end());
  require(convert(inPlace, inPlace) == written, "in place writes as much");
  require(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written), inPlace.begin()),
          "in place gives the same text");
}

// PackBytes into an output of the size the first two bytes give: within
// both buffers (the guard bytes around the output stay), and a stream that
// neither overran nor was cut short filled its output exactly.
void checkUnpack(Bytes in) {
  if (in.size() < 2) return;
  const std::size_t room = in[0] | static_cast<std::size_t>(in[1] & 0x7F) << 8;
  const Bytes packed = in.subspan(2);
  constexpr std::uint8_t kGuard = 0xA5;
  std::vector<std::uint8_t> out(room + 2, kGuard);
  const UnpackResult result = unpackBytes(packed, std::span<std::uint8_t>(out).subspan(1, room));
  require(out.front() == kGuard && out.back() == kGuard, "unpacking stays inside its output");
  require(result.consumed <= packed.size() && result.produced <= room, "unpacking counts inside its buffers");
  require(result.cutShort || result.produced == room, "a stream not cut short fills its output");
  require(!result.complete() || result.consumed == packed.size(), "a whole stream is read to its end");
}

// A super hi-res picture of any bytes in one form: its size follows the
// rules, and the PNG shows every pixel's palette colour.
void checkSuperHires(Bytes file, ShrForm form) {
  IndexedPicture picture;
  const PictureDamage damage = renderSuperHiresPicture(file, form, picture);
  require(!describePictureDamage(damage).empty(), "damage described");
  const std::size_t entries = picture.palette().size();
  require(entries >= 16 && entries <= 256 && (entries % 16 == 0 || (entries % 16 == 1 && entries < 256)),
          "16 entries for each table a line uses, and black after them only when they lack it");
  if (form != ShrForm::Preferred) {
    require(picture.height() == kShrLines && (picture.width() == 320 || picture.width() == 640),
            "a screen is 320 or 640 by 200");
    require((damage == PictureDamage::ShortScreen) == (form == ShrForm::Screen && file.size() < kShrScreenBytes),
            "only a short screen file is short");
  }
  require(picture.height() <= kApfMaxLines && picture.width() <= 4 * kApfMaxLineBytes, "picture within bounds");
  checkPicture(picture, picture.width(), picture.height());
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brackwater;
  using namespace brackwater::fuzzing;
  if (size == 0) return 0;
  const Bytes bytes(data + 1, size - 1);
  IndexedPicture picture;
  switch (data[0] % 11) {
    case 0:
      checkListing(bytes, appendApplesoftListing, 22);
      break;
    case 1:
      checkListing(bytes, appendIntegerListing, 9);
      break;
    case 2:
      renderHiresPicture(bytes, picture);
      checkPicture(picture, kHiresWidth, kHiresHeight);
      break;
    case 3:
      renderPrintShopPicture(bytes, picture);
      checkPicture(picture, kPrintShopWidth, kPrintShopHeight);
      break;
    case 4:
    case 5:
      checkText(bytes, data[0] % 11 == 5);
      break;
    case 6:
      checkUnpack(bytes);
      break;
    case 7:
      checkSuperHires(bytes, ShrForm::Screen);
      break;
    case 8:
      checkSuperHires(bytes, ShrForm::Packed);
      break;
    case 9:
      checkSuperHires(bytes, ShrForm::Preferred);
      break;
    default:
      renderDoubleHiresPicture(bytes, picture);
      checkPicture(picture, kDhrWidth, kDhrHeight);
      break;
  }
  return 0;
}
