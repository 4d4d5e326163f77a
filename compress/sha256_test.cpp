// SHA-256 against the published vectors, fed whole and in uneven pieces,
// through both block functions; and against the system's sha256sum over the
// lengths where the padding changes shape.

#include "compress/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Piece sizes follow piece * 7 % 131 + 1 from firstPiece, so pieces often cross block boundaries
// and update's pending path runs. From 64 the sizes go 64, 56, 131, 1, 8.
std::string digestInPieces(const Bytes& message, Sha256::Engine engine, std::size_t firstPiece) {
  Sha256 hash(engine);
  std::size_t at = 0, piece = firstPiece;
  while (at < message.size()) {
    const std::size_t length = std::min(piece, message.size() - at);
    hash.update({message.data() + at, length});
    at += length;
    piece = piece * 7 % 131 + 1;  // 1 to 131 bytes, never the same run of sizes
  }
  return sha256Hex(hash.finish());
}

// One update call, so whole blocks go straight to the block function.
std::string digestWhole(const Bytes& message, Sha256::Engine engine) {
  Sha256 hash(engine);
  hash.update(message);
  return sha256Hex(hash.finish());
}

TEST(Sha256, PublishedVectorsWholeAndInPiecesByEitherEngine) {
  struct Vector {
    Bytes message;
    const char* digest;
  };
  const Vector vectors[] = {
      {bytesOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {bytesOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {bytesOf("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // On a processor without the SHA instructions both passes use the portable rounds.
  for (Sha256::Engine engine : {Sha256::Engine::Fastest, Sha256::Engine::Portable}) {
    for (const Vector& vector : vectors) {
      const auto label = ::testing::Message() << vector.message.size() << " bytes, engine "
                                              << static_cast<int>(engine);
      EXPECT_EQ(digestWhole(vector.message, engine), vector.digest) << label;
      // 1 and 3 make a pending block fill over many updates; 63, 64 and 65 put the first boundary
      // just before, on and after a block's end.
      for (std::size_t firstPiece : {1, 3, 63, 64, 65})
        EXPECT_EQ(digestInPieces(vector.message, engine, firstPiece), vector.digest) << label << ", pieces from "
                                                                                      << firstPiece;
    }
  }
}

TEST(Sha256, FinishStartsANewMessage) {
  // The first message is longer than a block, so finish must clear both state and pending bytes
  // for the second digest to be right.
  Sha256 hash;
  hash.update(bytesOf("some earlier message that is longer than one block of sixty-four bytes"));
  (void)hash.finish();
  hash.update(bytesOf("abc"));
  EXPECT_EQ(sha256Hex(hash.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Every length up to three blocks (the 0x80 byte and the length landing in
// the same block or the next) and a few large ones, against sha256sum, and
// the two engines against each other.
TEST(Sha256, AgreesWithSha256sumAtEveryPaddingShape) {
  // A linear congruential generator with a fixed seed makes the same 70,000 bytes on every run;
  // each byte is bits 16 to 23 of the state.
  Bytes data(70000);
  unsigned state = 12345;
  for (std::uint8_t& byte : data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 192; ++length) lengths.push_back(length);
  for (std::size_t length : {1000, 4095, 4096, 65536, 70000}) lengths.push_back(length);
  for (std::size_t length : lengths) {
    const Bytes message(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    // This comparison comes before the sha256sum check, so it still runs when that tool is absent.
    EXPECT_EQ(digestWhole(message, Sha256::Engine::Fastest), digestWhole(message, Sha256::Engine::Portable))
        << length << " bytes";
  }
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "sha256sum is not installed";
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "sha256-cross-check";
  std::filesystem::create_directories(folder);
  // Each length is written to a file named by that length, and sha256sum runs once over all of
  // them from inside the folder, so each output line names its length.
  std::string command = "cd '";
  command += folder.string();
  command += "' && sha256sum";
  for (std::size_t length : lengths) {
    std::ofstream(folder / std::to_string(length), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(length));
    command += ' ';
    command += std::to_string(length);
  }
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  std::size_t checked = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text = line;  // "<64 hex>  <length>\n"
    // Each line is 64 hex digits, two spaces, then the file name, so the length starts at offset
    // 66.
    const std::size_t length = std::stoul(text.substr(66));
    const Bytes message(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    // Checked in pieces starting at 5 bytes, through the fastest engine.
    EXPECT_EQ(digestInPieces(message, Sha256::Engine::Fastest, 5), text.substr(0, 64)) << length << " bytes";
    ++checked;
  }
  EXPECT_EQ(pclose(pipe), 0);
  // Every file must have produced a line; a missing line shows up here rather than inside the
  // loop.
  EXPECT_EQ(checked, lengths.size());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brackwater
