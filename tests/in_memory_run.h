#pragma once

// Helpers for the tests that run the whole program and check what it printed
// and wrote: runBrackwater runs it in this process, through runProgram with a
// CapturingConsole; listing and pattern serve the runs of the real binary too.
//
//   MemoryFileSystem files;
//   files.addFile("GAMES.DSK", disk.bytes());
//   RunResult result = runBrackwater(files, {"DISKIMAGE=GAMES.DSK", "DUMPFILES"});
//   EXPECT_EQ(result.output, listing(" B 004", "APPLE", ",A$5000,L$240"));
//
// Everything is defined here, inline, so any test file can include it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_driver.h"
#include "host/console.h"
#include "tests/capturing_console.h"
#include "host/file_system.h"
#include "tests/memory_file_system.h"

namespace brackwater::testing {

// What one run of the program printed, and its exit status.
struct RunResult {
  int status;
  std::string output;
};

// Runs the program with `options` (its own name is put in front of them),
// reaching files through `files`.
inline RunResult runBrackwater(FileSystem& files, const std::vector<std::string>& options) {
  std::vector<const char*> arguments{"brackwater"};
  for (const std::string& option : options) arguments.push_back(option.c_str());
  CapturingConsole console;
  int status = runProgram(static_cast<int>(arguments.size()), arguments.data(), console, files);
  return {status, console.text()};
}

// A run on one image file `name` with an empty folder out/ beside it: what
// it printed, and every file it wrote under out/, by the path below it.
struct ImageRun {
  RunResult result;
  std::map<std::string, std::vector<std::uint8_t>> written;
};

inline ImageRun runOnImage(const std::string& name, const std::vector<std::uint8_t>& image,
                           std::vector<std::string> options = {}) {
  MemoryFileSystem files;
  files.addFile(name, image);
  files.addDirectory("out");
  options.insert(options.begin(), "DISKIMAGE=" + name);
  ImageRun run{runBrackwater(files, options), {}};
  for (const auto& [path, bytes] : files.files()) {
    if (path.starts_with("out/")) run.written[path.substr(4)] = bytes;
  }
  return run;
}

// One catalog listing line as the program prints it: the head (lock mark,
// type letters, sector count), the name padded to 30 characters, the suffix.
inline std::string listing(std::string_view head, std::string_view name, std::string_view suffix = "") {
  std::string line(head);
  line += ' ';
  line += name;
  line.resize(head.size() + 1 + 30, ' ');
  line += suffix;
  return line + "\n";
}

// `size` bytes that change from byte to byte and from seed to seed, so a byte
// lost, repeated or taken from the wrong place shows; none is zero, so text
// made of them has no early end. Byte i is
// 1 + (i * step + i / period + seed) % 250.
inline std::vector<std::uint8_t> pattern(std::size_t size, int seed, std::size_t step = 7,
                                         std::size_t period = 250) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(1 + (i * step + i / period + static_cast<std::size_t>(seed)) % 250);
  return bytes;
}

}  // namespace brackwater::testing
