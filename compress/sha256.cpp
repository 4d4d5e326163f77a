/*
 * Computes SHA-256 digests incrementally: update gathers input into 64-byte blocks in pending_,
 * hands whole blocks to a block function, and finish pads the tail and reads the digest out of
 * state_. The constructor picks the block function once, through chosenBlocks. It is either the
 * portable rounds or, on x86-64 when Engine::Fastest is asked for and cpuid reports the
 * extensions, the SHA-instruction rounds. Both take eight state words and any number of
 * consecutive blocks, and leave the state in the same A-to-H layout, so update and finish never
 * depend on which one runs. finish ends with restart, so the object can hash another message at
 * once.
 */
#include "compress/sha256.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace brackwater {
namespace {

// Copied into state_ by restart at the start of every message.
constexpr std::array<std::uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// alignas(16) lets the SHA-instruction path fetch four constants at a time with an aligned
// _mm_load_si128; the portable rounds index it one word at a time.
alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// ---- Portable rounds

inline std::uint32_t rotateRight(std::uint32_t value, int bits) {
  // bits is always between 2 and 25 at the call sites, so neither shift reaches 32, which would be
  // undefined.
  return (value >> bits) | (value << (32 - bits));
}

// Message words are read big-endian whatever the host's byte order: bytes 0x01 0x02 0x03 0x04 give
// 0x01020304.
inline std::uint32_t bigEndianWord(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// One round; the eight working variables are passed rotated rather than
// moved, so a round writes only d and h.
inline void round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t wordPlusConstant) {
  // h first becomes T1: Sigma1(e), Ch(e,f,g) written as g ^ (e & (f ^ g)), and the word plus
  // constant. Adding it to d makes the next round's e.
  h += (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) + (g ^ (e & (f ^ g))) + wordPlusConstant;
  d += h;
  // Adding Sigma0(a) and Maj(a,b,c) makes this h the next round's a, because the caller rotates
  // the argument order.
  h += (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) + ((a & b) | (c & (a | b)));
}

// The schedule word of round `index` (16 or more), kept in a window of 16.
inline std::uint32_t nextWord(std::uint32_t* w, int index) {
  // W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. Slot index & 15 still holds
  // W[t-16], so adding in place replaces it. For index 16, slot 0 holds W[0], slot 1 gives
  // before15, slot 9 gives W[9] and slot 14 gives before2.
  const std::uint32_t before15 = w[(index - 15) & 15], before2 = w[(index - 2) & 15];
  w[index & 15] += (rotateRight(before15, 7) ^ rotateRight(before15, 18) ^ (before15 >> 3)) +
                   w[(index - 7) & 15] +
                   (rotateRight(before2, 17) ^ rotateRight(before2, 19) ^ (before2 >> 10));
  return w[index & 15];
}

// Sixteen rounds from `first`; the first sixteen take the block's words as
// they are, the others extend the schedule.
template <bool kExtend>
inline void sixteenRounds(std::uint32_t* v, std::uint32_t* w, int first) {
  // With kExtend false, word(i) is the block's own word; otherwise it is schedule word first+i,
  // computed just before its round uses it.
  auto word = [&](int index) {
    return (kExtend ? nextWord(w, first + index) : w[index]) + kRoundConstants[first + index];
  };
  std::uint32_t &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4], &f = v[5], &g = v[6], &h = v[7];
  // Each call shifts the names by one place, so after sixteen calls every variable is back in its
  // own slot and v needs no moving between groups.
  round(a, b, c, d, e, f, g, h, word(0));
  round(h, a, b, c, d, e, f, g, word(1));
  round(g, h, a, b, c, d, e, f, word(2));
  round(f, g, h, a, b, c, d, e, word(3));
  round(e, f, g, h, a, b, c, d, word(4));
  round(d, e, f, g, h, a, b, c, word(5));
  round(c, d, e, f, g, h, a, b, word(6));
  round(b, c, d, e, f, g, h, a, word(7));
  round(a, b, c, d, e, f, g, h, word(8));
  round(h, a, b, c, d, e, f, g, word(9));
  round(g, h, a, b, c, d, e, f, word(10));
  round(f, g, h, a, b, c, d, e, word(11));
  round(e, f, g, h, a, b, c, d, word(12));
  round(d, e, f, g, h, a, b, c, word(13));
  round(c, d, e, f, g, h, a, b, word(14));
  round(b, c, d, e, f, g, h, a, word(15));
}

void portableBlocks(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
  // Reads count consecutive 64-byte blocks; the caller must supply that many.
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = bigEndianWord(blocks + 4 * i);
    std::uint32_t v[8];
    // v works on a copy so the state can be added back at the end of the block.
    std::memcpy(v, state, sizeof v);
    sixteenRounds<false>(v, w, 0);
    sixteenRounds<true>(v, w, 16);
    sixteenRounds<true>(v, w, 32);
    sixteenRounds<true>(v, w, 48);
    for (int i = 0; i < 8; ++i) state[i] += v[i];
  }
}

// ---- The x86 SHA extensions
#if defined(__x86_64__)
#define BRACKWATER_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// The state is held as two registers, ABEF and CDGH (highest word first), as
// sha256rnds2 takes it. Each group of four rounds adds its constants to four
// schedule words; sha256msg1 and sha256msg2 extend the schedule four words
// at a time, kept in four registers used in turn.
template <int kGroup>
BRACKWATER_SHA_TARGET inline void fourRounds(__m128i& abef, __m128i& cdgh, __m128i (&words)[4],
                                             const std::uint8_t* block, __m128i byteSwap) {
  // words is a ring of four schedule groups: group k uses slot k % 4. Groups 0 to 3 load the
  // block's own words; later groups use what earlier msg1 and msg2 steps left in their slot.
  __m128i& current = words[kGroup % 4];
  if constexpr (kGroup < 4)
    current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * kGroup)),
                               byteSwap);
  __m128i sums = _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants) + kGroup));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sums);
  // Finishes the words of group k+1. alignr takes W[t-7] from the end of the previous group and
  // the start of this one, and msg2 adds sigma1 of the current group. Only groups 4 to 15 need it,
  // so it runs from group 3 to group 14.
  if constexpr (kGroup >= 3 && kGroup <= 14) {
    __m128i& next = words[(kGroup + 1) % 4];
    next = _mm_add_epi32(next, _mm_alignr_epi8(current, words[(kGroup + 3) % 4], 4));
    next = _mm_sha256msg2_epu32(next, current);
  }
  // Each sha256rnds2 does two rounds with the low two sums. The shuffle brings the high two down
  // for the second call, so one group makes four rounds.
  sums = _mm_shuffle_epi32(sums, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, sums);
  // msg1 adds sigma0 of the following words to the slot of group k-1, which becomes the start of
  // group k+3. Group 1 starts group 4, and group 12 starts group 15, the last.
  if constexpr (kGroup >= 1 && kGroup <= 12) {
    __m128i& previous = words[(kGroup + 3) % 4];
    previous = _mm_sha256msg1_epu32(previous, current);
  }
}

// Expands the sixteen group numbers into sixteen inlined calls, so every slot index and if
// constexpr branch is fixed at compile time.
template <int... kGroups>
BRACKWATER_SHA_TARGET inline void sixtyFourRounds(__m128i& abef, __m128i& cdgh, const std::uint8_t* block,
                                                  __m128i byteSwap, std::integer_sequence<int, kGroups...>) {
  // Left uninitialised: groups 0 to 3 write every slot before any step reads it.
  __m128i words[4];
  (fourRounds<kGroups>(abef, cdgh, words, block, byteSwap), ...);
}

BRACKWATER_SHA_TARGET void shaInstructionBlocks(std::uint32_t* state, const std::uint8_t* blocks,
                                                std::size_t count) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);  // CDAB
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  // The shuffles pair the state words as ABEF and CDGH for sha256rnds2. The shuffles after the
  // loop undo this, so state keeps the portable A-to-H order.
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    // The copies are added back after the 64 rounds, as the portable path does with v.
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    sixtyFourRounds(abef, cdgh, blocks, byteSwap, std::make_integer_sequence<int, 16>{});
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool hasShaInstructions() {
  // A function-local static, so cpuid runs once, on the first call, with thread-safe
  // initialisation; every later call reads the cached answer.
  static const bool supported = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A processor that reports neither leaf 1 nor leaf 7 gets the portable rounds.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    // The target attribute enables SHA, SSE4.1 and SSSE3 together, so all three must be present.
    return ssse3 && sse41 && (ebx & (1u << 29));
  }();
  return supported;
}
#endif

Sha256::BlockFunction chosenBlocks(Sha256::Engine engine) {
#if defined(__x86_64__)
  // Engine::Portable, any processor other than x86-64, and x86-64 without the extensions all get
  // portableBlocks.
  if (engine == Sha256::Engine::Fastest && hasShaInstructions()) return shaInstructionBlocks;
#else
  (void)engine;
#endif
  return portableBlocks;
}

}  // namespace

// The block function stays fixed for the object's life; restart fills state_.
Sha256::Sha256(Engine engine) : blocks_(chosenBlocks(engine)) { restart(); }

bool Sha256::usesShaInstructions() {
#if defined(__x86_64__)
  return hasShaInstructions();
#else
  return false;
#endif
}

void Sha256::restart() {
  state_ = kInitialState;
  pendingLength_ = 0;
  totalLength_ = 0;
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  // Counts every byte, including those left pending, for the length that finish appends.
  totalLength_ += left;
  // A partial block left from earlier is filled first, and if this piece cannot fill it the bytes
  // are only stored. With 10 pending and 100 given, 54 complete the block, which is hashed, and
  // the other 46 become pending.
  if (pendingLength_ > 0) {
    const std::size_t taken = std::min(left, pending_.size() - pendingLength_);
    std::memcpy(pending_.data() + pendingLength_, at, taken);
    pendingLength_ += taken;
    at += taken;
    left -= taken;
    if (pendingLength_ < pending_.size()) return;
    blocks_(state_.data(), pending_.data(), 1);
    pendingLength_ = 0;
  }
  // Whole blocks go straight from the caller's bytes, not through pending_.
  if (left >= 64) {
    blocks_(state_.data(), at, left / 64);
    at += left / 64 * 64;
    left %= 64;
  }
  if (left > 0) std::memcpy(pending_.data(), at, left);
  // After every update pendingLength_ is below 64, which finish needs to write the 0x80 byte.
  pendingLength_ = left;
}

Sha256::Digest Sha256::finish() {
  // A one bit, zeros, and the length in bits in the last 8 bytes of a block.
  const std::uint64_t bits = totalLength_ * 8;
  pending_[pendingLength_++] = 0x80;
  // Past byte 56 there is no room for the 8-byte length, so the block is zero-filled and hashed,
  // and the padding goes on in a new block. With 55 bytes pending, the 0x80 makes 56 and one block
  // is enough; with 56 it makes 57 and two are hashed.
  if (pendingLength_ > 56) {
    std::memset(pending_.data() + pendingLength_, 0, 64 - pendingLength_);
    blocks_(state_.data(), pending_.data(), 1);
    pendingLength_ = 0;
  }
  std::memset(pending_.data() + pendingLength_, 0, 56 - pendingLength_);
  // Big-endian, so byte 56 gets the highest 8 bits of the bit count.
  for (int i = 0; i < 8; ++i) pending_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  blocks_(state_.data(), pending_.data(), 1);
  Digest digest;
  // Each state word is written big-endian, so digest bytes 0 to 3 come from state_[0].
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  // Clears state and pending bytes, so the next update begins a new message.
  restart();
  return digest;
}

std::string sha256Hex(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Each digest byte gives two digits, high nibble first: 0x3a becomes "3a".
  std::string hex(64, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace brackwater
