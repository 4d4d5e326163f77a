#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace brackwater {

// Number formats used by the messages and the listing line.
struct Decimal {  // signed decimal, as many digits as needed
  std::int64_t value;
};
struct ZeroPadded {  // decimal, zero-padded to at least `width` digits
  std::uint32_t value;
  int width;
};
struct Hex {  // upper-case hexadecimal, no leading zeros
  std::uint32_t value;
};
struct TrackHex {  // a track number: two upper-case hexadecimal digits
  std::uint8_t value;
};
struct BlockHex {  // a block number: four upper-case hexadecimal digits at least
  std::uint32_t value;
};

// A text of at most Capacity characters in a fixed buffer, built by appending.
// It never allocates; whatever would pass the capacity is dropped, so callers
// size it for the longest text they build.
template <std::size_t Capacity>
class BoundedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  BoundedText() { chars_[0] = '\0'; }
  explicit BoundedText(std::string_view text) { *this << text; }

  std::string_view view() const { return {chars_, size_}; }
  const char* c_str() const { return chars_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    size_ = 0;
    chars_[0] = '\0';
  }

  BoundedText& operator<<(std::string_view text) {
    std::size_t room = Capacity - size_;
    std::size_t count = text.size() < room ? text.size() : room;
    if (count > 0) std::memcpy(chars_ + size_, text.data(), count);
    size_ += count;
    chars_[size_] = '\0';
    return *this;
  }
  BoundedText& operator<<(char c) {
    if (size_ < Capacity) {
      chars_[size_++] = c;
      chars_[size_] = '\0';
    }
    return *this;
  }
  BoundedText& operator<<(Decimal number) {
    std::uint64_t magnitude = number.value < 0 ? 0 - static_cast<std::uint64_t>(number.value)
                                               : static_cast<std::uint64_t>(number.value);
    if (number.value < 0) *this << '-';
    return appendDigits(magnitude, 10, 1);
  }
  BoundedText& operator<<(ZeroPadded number) { return appendDigits(number.value, 10, number.width); }
  BoundedText& operator<<(Hex number) { return appendDigits(number.value, 16, 1); }
  BoundedText& operator<<(TrackHex number) { return appendDigits(number.value, 16, 2); }
  BoundedText& operator<<(BlockHex number) { return appendDigits(number.value, 16, 4); }

 private:
  BoundedText& appendDigits(std::uint64_t value, unsigned base, int minDigits) {
    char digits[24];
    std::size_t first = sizeof digits;
    do {
      digits[--first] = "0123456789ABCDEF"[value % base];
      value /= base;
    } while (value != 0);
    std::size_t wanted = minDigits < 1 ? 1 : minDigits > 20 ? 20 : static_cast<std::size_t>(minDigits);
    for (std::size_t written = sizeof digits - first; written < wanted; ++written) digits[--first] = '0';
    return *this << std::string_view(digits + first, sizeof digits - first);
  }

  char chars_[Capacity + 1];
  std::size_t size_ = 0;
};

// Long enough for every message the program prints: the longest names in
// them are an output name of some 830 characters or an image name of 255.
using Message = BoundedText<2048>;

}  // namespace brackwater
