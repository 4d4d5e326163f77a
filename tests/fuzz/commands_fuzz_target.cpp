// The libFuzzer entry point for the commands: byte 0 picks the command and
// its options, bytes 1 and 2 are left alone (so the whole-run target's seeds
// serve here too), the rest is the image, read as a file or from standard
// input. Checks what the commands promise; a broken promise aborts.
//
// Byte 0: bits 0-2 the command (ls, ls -l, ls --json --hash, cat, get,
// extract, check, info), bit 3 --deleted, bit 4 --export, bit 5 --types,
// bit 6 the image from standard input, bit 7 a second copy of the image and
// two jobs at once.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_driver.h"
#include "tests/capturing_console.h"
#include "tests/json_checker.h"
#include "tests/memory_file_system.h"
#include "tests/shared_file_system.h"

namespace brackwater::fuzzing {
namespace {

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void runCommandOnInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::uint8_t pick = data[0];
  const std::vector<std::uint8_t> image(data + 3, data + size);
  const bool fromInput = (pick & 0x40) != 0;
  const bool twice = (pick & 0x80) != 0;
  const std::string name = fromInput ? "-" : "IMG.DSK";

  std::vector<std::string> arguments;
  const int command = pick & 0x07;
  bool json = false;
  switch (command) {
    case 0: arguments = {"ls"}; break;
    case 1: arguments = {"ls", "-l"}; break;
    case 2: arguments = {"ls", "--json", "--hash"}; json = true; break;
    case 3: arguments = {"cat"}; break;
    case 4: arguments = {"get", "-o", "out"}; break;
    case 5: arguments = {"extract", "-o", "out"}; break;
    case 6: arguments = {"check"}; break;
    default: arguments = {"info"}; break;
  }
  const bool lists = command <= 2;
  if ((pick & 0x08) != 0 && (lists || command == 5)) arguments.push_back("--deleted");
  if ((pick & 0x10) != 0 && command >= 3 && command <= 5) arguments.push_back("--export");
  if ((pick & 0x20) != 0 && (command == 4 || command == 5)) arguments.push_back("--types");
  arguments.push_back(name);
  if (twice && command != 3 && command != 4) arguments.push_back("COPY.DSK");
  if (command == 3) arguments.push_back("HELLO");
  if (command == 4) arguments.push_back("*");
  if (twice && (lists || command >= 6)) arguments.insert(arguments.begin() + 1, {"-j", "2"});

  MemoryFileSystem files;
  if (!fromInput) files.addFile("IMG.DSK", image);
  files.addFile("COPY.DSK", image);
  std::mutex mutex;
  CommandExtras extras;
  extras.cores = 1;
  extras.makeFiles = [&]() -> std::unique_ptr<FileSystem> {
    return std::make_unique<testing::SharedFileSystem>(files, mutex);
  };
  extras.readStandardInput = [&image](std::vector<std::uint8_t>& bytes, std::string&) {
    bytes = image;
    return true;
  };
  std::vector<const char*> argv{"brackwater"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  CapturingConsole output;
  CapturingConsole errors;
  const int status = runProgram(static_cast<int>(argv.size()), argv.data(), output, files, &errors, &extras);

  require(status >= 0 && status <= 2, "a command ends with status 0, 1 or 2");
  for (std::string_view line : linesOf(errors.text())) {
    require(line.starts_with("brackwater: "), "every message on standard error names the program");
  }
  if (json) {
    for (std::string_view line : linesOf(output.text())) {
      std::string document(line);
      document += '\n';
      require(testing::isOneLineJsonDocument(document), "every line of --json is one JSON document");
    }
  } else if (lists && !output.text().empty()) {
    require(output.text().starts_with(fromInput ? "(standard input): " : "IMG.DSK: ") ||
                output.text().starts_with("COPY.DSK: "),
            "a listing starts with its image's heading");
  }
  if (command == 4 || command == 5) {
    for (const auto& [path, bytes] : files.files()) {
      require(path == "IMG.DSK" || path == "COPY.DSK" || path.starts_with("out/"),
              "files are written only into the output folder");
    }
  }
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brackwater::fuzzing::runCommandOnInput(data, size);
  return 0;
}
