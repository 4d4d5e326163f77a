#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brackwater {

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// A picture of palette indices, kept with its rows packed the way PNG stores
// them: the smallest bit depth of 1, 2, 4 or 8 that holds every palette entry,
// pixels high bits first, each row starting on a byte. The converters write
// rows straight in this form and the encoder hands them on untouched.
//
// An object can be reused for picture after picture: its storage only grows.
class IndexedPicture {
 public:
  static constexpr std::size_t kMaxPaletteSize = 256;

  // Sizes the picture, takes its palette (1 to 256 entries; more are dropped,
  // none counts as one black entry) and sets every pixel to index 0.
  void reset(int width, int height, std::span<const RgbColour> palette) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    paletteSize_ = palette.size() < kMaxPaletteSize ? palette.size() : kMaxPaletteSize;
    for (std::size_t i = 0; i < paletteSize_; ++i) palette_[i] = palette[i];
    if (paletteSize_ == 0) palette_[paletteSize_++] = RgbColour{};
    bitDepth_ = 1;
    while ((std::size_t{1} << bitDepth_) < paletteSize_) bitDepth_ *= 2;
    rowBytes_ = (static_cast<std::size_t>(width_) * static_cast<std::size_t>(bitDepth_) + 7) / 8;
    pixels_.assign(rowBytes_ * static_cast<std::size_t>(height_), 0);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  int bitDepth() const { return bitDepth_; }
  std::span<const RgbColour> palette() const { return {palette_.data(), paletteSize_}; }
  // Changes one entry of the palette; an index past it changes nothing.
  void setPaletteEntry(std::size_t index, RgbColour colour) {
    if (index < paletteSize_) palette_[index] = colour;
  }
  std::size_t rowBytes() const { return rowBytes_; }

  // Row y's packed bytes, y in 0 to height - 1. Bits past the last pixel of a
  // row stay 0.
  std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * rowBytes_; }
  const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * rowBytes_; }

  // The palette index of one pixel; x and y must lie inside the picture.
  std::uint8_t pixel(int x, int y) const {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitDepth_);
    const unsigned shift = 8 - static_cast<unsigned>(bitDepth_) - static_cast<unsigned>(bit % 8);
    return static_cast<std::uint8_t>((row(y)[bit / 8] >> shift) & ((1u << bitDepth_) - 1));
  }
  void setPixel(int x, int y, std::uint8_t index) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitDepth_);
    const unsigned shift = 8 - static_cast<unsigned>(bitDepth_) - static_cast<unsigned>(bit % 8);
    const unsigned mask = ((1u << bitDepth_) - 1) << shift;
    std::uint8_t& byte = row(y)[bit / 8];
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((static_cast<unsigned>(index) << shift) & mask));
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int bitDepth_ = 1;
  std::size_t rowBytes_ = 0;
  std::size_t paletteSize_ = 0;
  std::array<RgbColour, kMaxPaletteSize> palette_{};
  std::vector<std::uint8_t> pixels_;
};

}  // namespace brackwater
