#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/file_system.h"

namespace brackwater {

// Exit statuses of the commands.
enum CommandStatus : int {
  kCommandSucceeded = 0,
  kCommandFailed = 1,      // an image or a file failed; the rest was done
  kCommandUsage = 2,       // the command line is wrong
  kCheckUnreadable = 2,    // check: an image could not be read
};

// Whether `word`, as the first argument, starts a command.
bool isCommandWord(std::string_view word);

// A command line of nothing but existing files (no KEYWORD=): the keyword
// interface finds no image name in it, and the commands list them.
bool namesOnlyFiles(std::span<const char* const> arguments, FileSystem& files);

// What a command needs of the host.
struct CommandHost {
  Console& output;  // listings and data
  Console& errors;  // errors and warnings
  FileSystem& files;
  // A file system of its own for each image read at the same time; when
  // empty, images are read one after another.
  std::function<std::unique_ptr<FileSystem>()> makeFiles;
  int cores = 1;
  // Reads standard input whole into `bytes`; false when it could not.
  std::function<bool(std::vector<std::uint8_t>& bytes, std::string& reason)> readStandardInput;
};

// Runs the command whose word is `arguments[0]`; returns the exit status.
int runCommand(std::span<const char* const> arguments, CommandHost& host);

// The commands, for `--help`.
extern const std::string_view kCommandsText;

}  // namespace brackwater
