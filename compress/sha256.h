#pragma once

// SHA-256 (FIPS 180-4), fed in pieces of any length. On x86-64 processors
// with the SHA extensions the blocks go through those instructions, elsewhere
// through the portable rounds; both give the same digest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brackwater {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;
  // Which block function runs: the fastest the processor has, or the
  // portable one whatever the processor (for comparing the two).
  enum class Engine { Fastest, Portable };

  explicit Sha256(Engine engine = Engine::Fastest);

  void update(std::span<const std::uint8_t> bytes);
  // The digest of every byte given since the start; the object then starts
  // a new message.
  Digest finish();

  // Whether Engine::Fastest uses the processor's SHA instructions here.
  static bool usesShaInstructions();

  using BlockFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

 private:
  void restart();

  std::array<std::uint32_t, 8> state_{};
  std::array<std::uint8_t, 64> pending_{};  // the bytes of a block not yet full
  std::size_t pendingLength_ = 0;
  std::uint64_t totalLength_ = 0;           // bytes, all pieces
  BlockFunction blocks_;
};

// The digest in lower-case hexadecimal, 64 digits.
std::string sha256Hex(const Sha256::Digest& digest);

}  // namespace brackwater
