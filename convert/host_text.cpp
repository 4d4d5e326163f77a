#include "convert/host_text.h"

namespace brackwater {
namespace {

inline std::uint8_t hostCharacter(std::uint8_t byte) {
  const auto code = static_cast<std::uint8_t>(byte & 0x7F);
  return code == 0x0D ? std::uint8_t{0x0A} : code;
}

}  // namespace

std::size_t convertSequentialText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t count = in.size() < out.size() ? in.size() : out.size();
  const std::uint8_t* from = in.data();
  std::uint8_t* to = out.data();
  for (std::size_t i = 0; i < count; ++i) to[i] = hostCharacter(from[i]);
  return count;
}

std::size_t convertRandomAccessText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t count = in.size() < out.size() ? in.size() : out.size();
  const std::uint8_t* from = in.data();
  std::uint8_t* to = out.data();
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = from[i];
    // Written in any case and kept only for a non-zero byte: no branch to
    // mispredict on the padding. In place, `written` never passes `i`.
    to[written] = hostCharacter(byte);
    written += byte != 0 ? 1 : 0;
  }
  return written;
}

}  // namespace brackwater
