// The readable exports' converters: a HIRES picture and a Print Shop graphic
// to PNG, and BASIC listings, on made-up but typical content.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/applesoft_listing.h"
#include "convert/hires_picture.h"
#include "convert/indexed_picture.h"
#include "convert/integer_listing.h"
#include "convert/png_encoder.h"
#include "convert/printshop_picture.h"

namespace brackwater::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A scene as HIRES pictures usually are: large areas of one colour (solid
// bands of alternating pixels), a white disc and outlines, black elsewhere.
Bytes typicalHiresScreen() {
  Bytes screen(kHiresScreenBytes, 0x00);
  auto plot = [&](int x, int y, bool palette) {
    // Seven pixels share a byte, bit x % 7 for pixel x, and the high bit picks the palette; since
    // bits are only ORed in, one palette plot marks every pixel of its byte with that palette.
    std::uint8_t& byte = screen[hiresRowOffset(y) + static_cast<std::size_t>(x / 7)];
    byte = static_cast<std::uint8_t>(byte | 1 << (x % 7) | (palette ? 0x80 : 0));
  };
  for (int y = 0; y < kHiresHeight; ++y) {
    for (int x = 0; x < kHiresWidth; ++x) {
      const double sunX = x - 210.0;
      const double sunY = y - 40.0;
      // A disc of radius 24 about (210, 40): (230, 40) gives 400 < 576 and is inside.
      const bool sun = sunX * sunX + sunY * sunY < 24.0 * 24.0;
      const bool sky = y < 110;
      const bool house = x >= 40 && x < 120 && y >= 80 && y < 150;
      // A triangle widening by 4/3 per row from its apex at row 50: at row 79, |x - 80| < 38, just
      // inside the house's columns 40 to 119.
      const bool roof = y >= 50 && y < 80 && std::abs(x - 80) < (y - 50) * 4 / 3;
      const bool ground = y >= 150;
      // The sine moves the hill's top between rows 118 and 142.
      const bool hill = y >= 110 && y < 150 && std::sin(x / 20.0) * 12 + 130 < y;
      // Outlines and the disc are tested first, so they win over every fill below.
      if (sun || (house && (x == 40 || x == 119 || y == 80 || y == 149))) {
        plot(x, y, false);
      } else if (roof) {
        if (x % 2 == 1) plot(x, y, true);  // orange
      } else if (house) {
        if ((x / 10 + y / 10) % 2 == 0 && x % 2 == 0) plot(x, y, false);  // violet checks
      } else if (ground || hill) {
        if (x % 2 == 1) plot(x, y, false);  // green
      } else if (sky && y < 60) {
        if (x % 2 == 0) plot(x, y, true);  // blue
      } else if (sky) {
        // Shading: an ordered dither growing denser towards the horizon.
        const int threshold = ((x * 7 + y * 13) ^ (x * y)) % 50;
        if (threshold < y - 60 && x % 2 == 0) plot(x, y, true);
      }
    }
  }
  return screen;
}

Bytes typicalPrintShopGraphic() {
  Bytes graphic(kPrintShopPictureBytes, 0x00);
  for (int y = 0; y < kPrintShopHeight; ++y) {
    for (int x = 0; x < kPrintShopWidth; ++x) {
      const double dx = (x - 44) / 40.0;
      const double dy = (y - 26) / 24.0;
      const double r = dx * dx + dy * dy;
      if ((r < 1.0 && r > 0.8) || (r < 0.3 && (x + y) % 3 == 0)) {
        // Eleven bytes per row, leftmost pixel in bit 7: x = 10 sets 0x20 in byte 1 of its row;
        // the ring lies between 0.8 and 1 of an ellipse of half-widths 40 and 24 about (44, 26).
        graphic[static_cast<std::size_t>(11 * y + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return graphic;
}

// The worst case: random bytes, which no compression shrinks.
Bytes randomHiresScreen() {
  Bytes screen(kHiresScreenBytes);
  // A fixed seed gives the same bytes on every run, so results compare between runs.
  std::uint32_t state = 12345;
  for (auto& byte : screen) {
    state = state * 1103515245u + 12345u;
    // Only bits 23 to 30 of the state are kept.
    byte = static_cast<std::uint8_t>(state >> 23);
  }
  return screen;
}

// Argument: 0 the typical scene, 1 random bytes.
void BM_HiresToPng(benchmark::State& state) {
  // Built before the loop, so only rendering and encoding are timed.
  const Bytes screen = state.range(0) == 0 ? typicalHiresScreen() : randomHiresScreen();
  IndexedPicture picture;
  Bytes png;
  for (auto _ : state) {
    renderHiresPicture(screen, picture);
    benchmark::DoNotOptimize(encodePng(picture, png));
  }
  // The size from the last iteration, the same in each since the input does not change.
  state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_HiresToPng)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HiresRender(benchmark::State& state) {
  const Bytes screen = typicalHiresScreen();
  IndexedPicture picture;
  for (auto _ : state) {
    renderHiresPicture(screen, picture);
    benchmark::DoNotOptimize(picture.row(0));
    // Without these the render, whose result is otherwise unused, could be dropped from the loop.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HiresRender)->Unit(benchmark::kMicrosecond);

void BM_PrintShopToPng(benchmark::State& state) {
  const Bytes graphic = typicalPrintShopGraphic();
  IndexedPicture picture;
  Bytes png;
  for (auto _ : state) {
    renderPrintShopPicture(graphic, picture);
    benchmark::DoNotOptimize(encodePng(picture, png));
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_PrintShopToPng)->Unit(benchmark::kMicrosecond);

// About 10 KB of Applesoft: statements, strings and REMs as programs have them.
Bytes typicalApplesoftProgram() {
  // Bytes with the high bit set are tokens; the rest are plain characters.
  const std::vector<Bytes> bodies = {
      {0xBA, '"', 'T', 'H', 'E', ' ', 'S', 'C', 'O', 'R', 'E', ' ', 'I', 'S', ' ', '"', ';', 'S', 'C'},
      {0xAD, 'X', 0xCF, '1', '0', 0xC4, 0xAB, '2', '0', '0'},
      {0xB2, ' ', 'M', 'O', 'V', 'E', ' ', 'T', 'H', 'E', ' ', 'P', 'L', 'A', 'Y', 'E', 'R'},
      {0x81, 'I', 0xD0, '1', 0xC1, '4', '0', ':', 0x93, 'I', ',', '1', '0', ':', 0x82, 'I'},
      {'A', '$', 0xD0, 0xE8, '(', 'B', '$', ',', '3', ')', 0xC8, 0xE7, '(', '1', '3', ')'},
  };
  Bytes program;
  std::uint16_t number = 10;
  while (program.size() < 10000) {
    const Bytes& body = bodies[number / 10 % bodies.size()];
    // The link to the next line, for a program loaded at 0x0801: the 4-byte header, the body and
    // its zero; the first line, with 19 body bytes, links to 0x0819.
    const auto next = static_cast<std::uint16_t>(0x0801 + program.size() + 4 + body.size() + 1);
    for (const unsigned word : {unsigned{next}, unsigned{number}}) {
      program.push_back(static_cast<std::uint8_t>(word & 0xFF));
      program.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    program.insert(program.end(), body.begin(), body.end());
    program.push_back(0x00);
    number = static_cast<std::uint16_t>(number + 10);
  }
  // A zero link ends the program.
  program.push_back(0x00);
  program.push_back(0x00);
  return program;
}

void BM_ApplesoftListing(benchmark::State& state) {
  const Bytes program = typicalApplesoftProgram();
  std::string out;
  for (auto _ : state) {
    // Cleared so each iteration times one whole listing from empty.
    out.clear();
    benchmark::DoNotOptimize(appendApplesoftListing(program, out));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program.size()));
  state.counters["text_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ApplesoftListing)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brackwater::bench
