#include "compress/crc32.h"

#include <zlib.h>

#include <array>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace brackwater {
namespace {

// zlib takes at most 4 GiB a call.
std::uint32_t crc32ByZlib(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes, length));
}

#if defined(__x86_64__)

// The CRC is the remainder of the message, first bit highest, times x^32
// modulo P. A 128-bit block B, loaded little-endian, keeps in bit j the
// coefficient of x^(127 - j), so its low half L and high half H give
// B = L x^64 + H. Moving B forward F bits is multiplying it by x^F, and
// modulo P that is L (x^(F+64) mod P) + H (x^F mod P): two carry-less
// products of a 64-bit half by a 32-bit constant, which stay in the same
// bit order when each constant c is x^(F+63) or x^(F-1) mod P, bit-reversed
// into the top half of a 64-bit word. Four blocks 512 bits apart are folded
// side by side, then into one, 128 bits at a time; the last 16 bytes and
// the tail go through the table.
constexpr std::uint64_t kPolynomial = 0x104C11DB7;  // x^32 + ... + 1, x^k in bit k

constexpr std::uint64_t powerModP(unsigned exponent) {
  std::uint64_t remainder = 1;
  for (unsigned step = 0; step < exponent; ++step) {
    remainder <<= 1;
    if (remainder & (std::uint64_t{1} << 32)) remainder ^= kPolynomial;
  }
  return remainder;
}

constexpr std::uint64_t foldConstant(unsigned exponent) {
  const std::uint64_t remainder = powerModP(exponent);
  std::uint64_t reversed = 0;
  for (unsigned bit = 0; bit < 32; ++bit) reversed |= ((remainder >> bit) & 1) << (63 - bit);
  return reversed;
}

constexpr std::uint64_t kFour128Low = foldConstant(512 + 63), kFour128High = foldConstant(512 - 1);
constexpr std::uint64_t kOne128Low = foldConstant(128 + 63), kOne128High = foldConstant(128 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i block, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00),
                       _mm_clmulepi64_si128(block, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) std::uint32_t crc32ByFolding(const std::uint8_t* bytes,
                                                                    std::size_t length) {
  auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i byFour =
      _mm_set_epi64x(static_cast<long long>(kFour128High), static_cast<long long>(kFour128Low));
  const __m128i byOne =
      _mm_set_epi64x(static_cast<long long>(kOne128High), static_cast<long long>(kOne128Low));
  // The register starts at all ones: the same as those ones XORed into the
  // first 32 bits of the message.
  __m128i first = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(-1));
  __m128i second = load(bytes + 16), third = load(bytes + 32), fourth = load(bytes + 48);
  const std::uint8_t* at = bytes + 64;
  const std::uint8_t* const end = bytes + length;
  for (; end - at >= 64; at += 64) {
    first = _mm_xor_si128(fold(first, byFour), load(at));
    second = _mm_xor_si128(fold(second, byFour), load(at + 16));
    third = _mm_xor_si128(fold(third, byFour), load(at + 32));
    fourth = _mm_xor_si128(fold(fourth, byFour), load(at + 48));
  }
  __m128i folded = _mm_xor_si128(fold(first, byOne), second);
  folded = _mm_xor_si128(fold(folded, byOne), third);
  folded = _mm_xor_si128(fold(folded, byOne), fourth);
  for (; end - at >= 16; at += 16) folded = _mm_xor_si128(fold(folded, byOne), load(at));
  alignas(16) std::uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), folded);
  // zlib's CRC of these bytes starting from a register of zero, the ones
  // already being in: its own complement on the way in and out undone.
  std::uint32_t crc = crc32ByZlib(0xFFFFFFFF, last, sizeof last) ^ 0xFFFFFFFF;
  crc = crc32ByZlib(crc ^ 0xFFFFFFFF, at, static_cast<std::size_t>(end - at));
  return crc;
}

bool canFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return supported;
}

#endif

}  // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
#if defined(__x86_64__)
  if (bytes.size() >= 64 && canFold()) return crc32ByFolding(bytes.data(), bytes.size());
#endif
  return crc32ByZlib(crc32ByZlib(0, nullptr, 0), bytes.data(), bytes.size());
}

}  // namespace brackwater
