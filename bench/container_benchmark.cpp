// Reading volumes out of their containers: one track decoded from NIB disk
// bytes and from WOZ bit streams (16- and 13-sector), and opening sector
// dumps in ProDOS order and in 2IMG, which must cost little more than the
// copy of the file the run makes anyway. The disk is the full catalog, its
// containers written by the test encoders.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/bench_disks.h"
#include "image/container.h"
#include "tests/container_encoders.h"

namespace brackwater::bench {
namespace {

using ByteVector = std::vector<std::uint8_t>;

const ByteVector& fullCatalogImage() {
  static const ByteVector image = fullCatalogDisk().bytes();
  return image;
}

// A DOS 3.2 volume of patterned sectors.
const ByteVector& thirteenSectorImage() {
  static const ByteVector image = [] {
    ByteVector bytes(35 * 13 * 256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    return bytes;
  }();
  return image;
}

Container openedOrEmpty(ByteVector file, const char* name, benchmark::State& state) {
  ContainerOpening opening = openContainer(std::move(file), name);
  if (!opening.container) {
    state.SkipWithError("the container did not open");
    return std::move(*openContainer(ByteVector(143360, 0), "empty.dsk").container);
  }
  return std::move(*opening.container);
}

// Decodes the tracks in turn, one per iteration, as a run asks for them.
void decodeTracks(benchmark::State& state, const Container& container) {
  const Geometry geometry = container.geometry();
  std::array<std::uint8_t, 16 * 256> track{};
  std::array<SectorStatus, 16> statuses{};
  int next = 0;
  int unread = 0;
  for (auto _ : state) {
    container.decodeTrack(next, track.data(), statuses.data());
    benchmark::DoNotOptimize(track.data());
    for (int sector = 0; sector < geometry.sectorsPerTrack; ++sector)
      unread += statuses[sector] != SectorStatus::Read;
    next = next + 1 == geometry.tracks ? 0 : next + 1;
  }
  if (unread != 0) state.SkipWithError("a sector was not read");
  state.SetItemsProcessed(state.iterations());
}

void BM_NibDecodeTrack(benchmark::State& state) {
  decodeTracks(state, openedOrEmpty(testing::nibImage(fullCatalogImage()), "full.nib", state));
}
BENCHMARK(BM_NibDecodeTrack);

void BM_WozDecodeTrack(benchmark::State& state) {
  decodeTracks(state, openedOrEmpty(testing::wozImage(fullCatalogImage(), testing::WozVersion::Two),
                                    "full.woz", state));
}
BENCHMARK(BM_WozDecodeTrack);

void BM_WozThirteenSectorDecodeTrack(benchmark::State& state) {
  decodeTracks(state, openedOrEmpty(testing::wozImage(thirteenSectorImage(), testing::WozVersion::Two),
                                    "d13.woz", state));
}
BENCHMARK(BM_WozThirteenSectorDecodeTrack);

// Opening a file the run has just read, then every track into the image:
// only that is timed, not the copy that stands for the read.
void openAndDecode(benchmark::State& state, const ByteVector& file, const char* name) {
  std::array<std::uint8_t, 40 * 16 * 256> image{};
  std::array<SectorStatus, 40 * 16> statuses{};
  for (auto _ : state) {
    ByteVector bytes = file;
    const auto start = std::chrono::steady_clock::now();
    ContainerOpening opening = openContainer(std::move(bytes), name);
    if (opening.container) {
      const Geometry geometry = opening.container->geometry();
      for (int track = 0; track < geometry.tracks; ++track) {
        const std::size_t first = static_cast<std::size_t>(track * geometry.sectorsPerTrack);
        opening.container->decodeTrack(track, image.data() + first * 256, statuses.data() + first);
      }
    }
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(image.data());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BM_OpenProdosOrder(benchmark::State& state) {
  static const ByteVector file = testing::prodosOrderImage(fullCatalogImage());
  openAndDecode(state, file, "full.po");
}
BENCHMARK(BM_OpenProdosOrder)->UseManualTime();

void BM_OpenTwoImg(benchmark::State& state) {
  static const ByteVector file =
      testing::twoImgImage(fullCatalogImage(), testing::TwoImgPayload::ProdosOrder);
  openAndDecode(state, file, "full.2mg");
}
BENCHMARK(BM_OpenTwoImg)->UseManualTime();

// Opening only: the WOZ header, its chunks, the CRC32 of the whole file and
// the one track that tells 13 sectors from 16.
void BM_OpenWoz(benchmark::State& state) {
  static const ByteVector file = testing::wozImage(fullCatalogImage(), testing::WozVersion::Two);
  for (auto _ : state) {
    ByteVector bytes = file;
    const auto start = std::chrono::steady_clock::now();
    ContainerOpening opening = openContainer(std::move(bytes), "full.woz");
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(opening.container.has_value());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_OpenWoz)->UseManualTime();

}  // namespace
}  // namespace brackwater::bench
