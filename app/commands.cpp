/*
 * Runs the command interface: the first argument picks a command from a table that also lists its
 * options and help. GNU-style options fill a CommandLine. The operands become a list of images,
 * expanding folders under -r and reading standard input at most once, and each image becomes a job
 * with its output folder. Each job is read by readOneImage, which sets RunSettings, renderers,
 * name matching and listing hooks for the command and calls readImage. readImages runs the jobs
 * one at a time or on worker threads. Printing stays in image order, and the exit status is the
 * largest any image returned.
 */
#include "app/commands.h"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/redirected_files.h"
#include "app/run_driver.h"
#include "app/usage_text.h"
#include "report/command_renderer.h"
#include "report/json_renderer.h"

namespace brackwater {

// The general help, printed by "help" without an operand and by "help --help".
const std::string_view kCommandsText =
    "Usage: brackwater COMMAND [OPTION]... IMAGE...\n"
    "Reads Apple II disk images and archives (DOS 3.3, DOS 3.2, ProDOS; dumps,\n"
    "2IMG, NIB, WOZ, gzip, ShrinkIt, Binary II, DiskCopy 4.2, zip).\n"
    "\n"
    "Commands:\n"
    "  ls [-l] [--json] [-r] [--deleted] [--hash] [-j N] IMAGE...\n"
    "                     list the files of each image\n"
    "  cat [--export] IMAGE NAME\n"
    "                     write one file's data to standard output\n"
    "  get [-o DIR] [--export] [--types] IMAGE NAME|PATTERN...\n"
    "                     copy the named files into DIR\n"
    "  extract [-o DIR] [--export] [--types] [--deleted] IMAGE...\n"
    "                     copy every file of each image into DIR\n"
    "  check [--json] [-r] [-j N] IMAGE...\n"
    "                     check each volume's health\n"
    "  info [--json] [-r] [-j N] IMAGE...\n"
    "                     describe each image and its volume\n"
    "  help [COMMAND]     show the help of a command\n"
    "\n"
    "IMAGE '-' reads the image from standard input. 'brackwater COMMAND --help'\n"
    "shows a command's options. Exit status: 0 success, 1 an image or file\n"
    "failed (the rest was done), 2 a usage error (check: 1 problems found, 2 an\n"
    "image could not be read).\n"
    "\n"
    "Without a command, the keyword interface below runs as it always has.\n"
    "\n";

namespace {

enum class Command : std::uint8_t { List, Cat, Get, Extract, Check, Info, Help };

// One row of the command table: findCommand looks up word, takes() searches options, and help is
// printed for --help.
struct CommandWord {
  std::string_view word;
  Command command;
  std::string_view options;  // the options it takes, each between blanks
  std::string_view help;
};

// Each options string starts and ends with a blank so takes() can look for " -j " without matching
// inside " --json "; help's lone blank means it takes none.
constexpr CommandWord kCommands[] = {
    {"ls", Command::List, " -l --json -r --deleted --hash -j ",
     "Usage: brackwater ls [OPTION]... IMAGE|FOLDER...\n"
     "List the files of each image: a heading with its file system, volume,\n"
     "container and free space, one line per file, and a count of files.\n"
     "\n"
     "  -l          show lock, type, aux type, length and date of each file\n"
     "  --json      one JSON document per image, one per line (JSON Lines)\n"
     "  -r          read every file in the folders named, recursively, in name order\n"
     "  --deleted   list deleted files too, and DOS entries after the catalog's end\n"
     "  --hash      add each file's SHA-256 (of its data as 'get' writes it)\n"
     "  -j N        read N images at once (default: the number of cores)\n"},
    {"cat", Command::Cat, " --export ",
     "Usage: brackwater cat [--export] IMAGE NAME\n"
     "Write the data of the file NAME to standard output, as the file system\n"
     "holds it (a DOS binary file without its address and length).\n"
     "\n"
     "  --export    its readable form: BASIC listed, text as host text, pictures as PNG\n"},
    {"get", Command::Get, " -o --export --types ",
     "Usage: brackwater get [OPTION]... IMAGE NAME|PATTERN...\n"
     "Copy the named files into a folder. Names match case-insensitively;\n"
     "patterns are the shell's (*, ?, [...]); ProDOS paths are written with '/'.\n"
     "\n"
     "  -o DIR      the folder to write into, made if missing (default: .)\n"
     "  --export    write readable forms: .bas listings, .txt text, .png pictures\n"
     "  --types     end each name in #ttaaaa: its ProDOS file type and aux type\n"},
    {"extract", Command::Extract, " -o --export --types --deleted ",
     "Usage: brackwater extract [OPTION]... IMAGE...\n"
     "Copy every file of each image into a folder; with several images, each\n"
     "goes into a folder of its own, named after the image, under DIR.\n"
     "\n"
     "  -o DIR      the folder to write into, made if missing (default: .)\n"
     "  --export    write readable forms: .bas listings, .txt text, .png pictures\n"
     "  --types     end each name in #ttaaaa: its ProDOS file type and aux type\n"
     "  --deleted   recover deleted files too, as NAME:deleted\n"},
    {"check", Command::Check, " --json -r -j ",
     "Usage: brackwater check [OPTION]... IMAGE|FOLDER...\n"
     "Check the health of each volume: its free map against what its files\n"
     "use, its chains and its directory. Exit status 0 when every volume is\n"
     "clean, 1 when problems were found, 2 when an image could not be read.\n"
     "\n"
     "  --json      one JSON document per image, one per line\n"
     "  -r          read every file in the folders named, recursively\n"
     "  -j N        read N images at once (default: the number of cores)\n"},
    {"info", Command::Info, " --json -r -j ",
     "Usage: brackwater info [OPTION]... IMAGE|FOLDER...\n"
     "Describe each image: container, sector order, geometry, file system,\n"
     "volume, counts of files, free space and unreadable sectors.\n"
     "\n"
     "  --json      one JSON document per image, one per line\n"
     "  -r          read every file in the folders named, recursively\n"
     "  -j N        read N images at once (default: the number of cores)\n"},
    {"help", Command::Help, " ", "Usage: brackwater help [COMMAND]\n"},
};

// A linear search by exact word; an unknown word gives nullptr.
const CommandWord* findCommand(std::string_view word) {
  for (const CommandWord& entry : kCommands) {
    if (entry.word == word) return &entry;
  }
  return nullptr;
}

// Filled by parseOptions; operands keep every argument not taken as an option, in order, with the
// image first for cat and get.
struct CommandLine {
  const CommandWord* command = nullptr;
  bool longListing = false;
  bool json = false;
  bool recursive = false;
  bool deleted = false;
  bool hash = false;
  bool exportForm = false;
  bool types = false;
  bool help = false;
  bool version = false;
  int jobs = 0;  // 0: as many as there are cores
  std::string outputFolder;
  std::vector<std::string> operands;
};

// Writes "brackwater WORD: text" and a line pointing at that command's --help.
void usageError(CommandHost& host, const CommandWord& command, std::string_view text) {
  std::string line = "brackwater ";
  line.append(command.word).append(": ").append(text).append("\nTry 'brackwater ");
  line.append(command.word).append(" --help'.\n");
  host.errors.write(line);
}

// Wraps the option in blanks, so "-j" is looked up as " -j "; the long forms --jobs and --output
// are mapped to -j and -o before this is called.
bool takes(const CommandWord& command, std::string_view option) {
  std::string spaced = " ";
  spaced.append(option).append(" ");
  return command.options.find(spaced) != std::string_view::npos;
}

// Accepts one to four ASCII digits worth at least 1, so 9999 is the most and the sum stays in
// range; "", "0", "12345" and "4x" give nullopt.
std::optional<int> jobCount(std::string_view text) {
  int value = 0;
  if (text.empty() || text.size() > 4) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

// GNU style: options anywhere before "--", short flags combined ("-lr"),
// values after a blank or joined ("-j4", "-oDIR", "--jobs=4", "--output=DIR").
bool parseOptions(std::span<const char* const> arguments, CommandHost& host, CommandLine& line) {
  const CommandWord& command = *line.command;
  bool optionsEnded = false;
  // Starts at 1: the first argument is the command word.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // "-" (standard input), single characters and words not starting with '-' are operands, as is
    // every argument after "--".
    if (optionsEnded || argument == "-" || argument.size() < 2 || argument[0] != '-') {
      line.operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // --help and --version are taken by every command, before its option table is consulted.
    if (argument == "--help" || argument == "-h") {
      line.help = true;
      continue;
    }
    if (argument == "--version") {
      line.version = true;
      continue;
    }
    // A value: from the rest of the argument or the next one.
    auto valueOf = [&](std::string_view option, std::string_view joined, std::string_view& value) {
      // valueOf captures i by reference, so taking the next argument as the value also moves the
      // loop past it; an option with nothing after it is a usage error.
      if (!joined.empty()) {
        value = joined;
        return true;
      }
      if (i + 1 >= arguments.size()) {
        std::string text = "option '";
        text.append(option).append("' needs a value");
        usageError(host, command, text);
        return false;
      }
      value = arguments[++i];
      return true;
    };
    if (argument.starts_with("--")) {
      std::string_view name = argument;
      std::string_view joined;
      std::size_t equals = argument.find('=');
      if (equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        joined = argument.substr(equals + 1);
      }
      // --jobs and --output are mapped to their short names so one table entry and one code path
      // serve both forms.
      std::string_view shortName = name == "--jobs" ? "-j" : name == "--output" ? "-o" : name;
      // Refuses options the command does not list, and an '=' on any long option other than --jobs
      // and --output, such as "--json=1".
      if (!takes(command, shortName) || (equals != std::string_view::npos && shortName == name)) {
        std::string text = "unknown option '";
        text.append(argument).append("'");
        usageError(host, command, text);
        return false;
      }
      if (shortName == "-j" || shortName == "-o") {
        std::string_view value;
        // An '=' with nothing after it, as in "--output=", leaves the value to come from the next
        // argument.
        if (equals != std::string_view::npos && joined.empty()) joined = " ";
        if (!valueOf(name, joined == " " ? std::string_view() : joined, value)) return false;
        if (shortName == "-o") {
          line.outputFolder = value;
        } else if (std::optional<int> jobs = jobCount(value)) {
          line.jobs = *jobs;
        } else {
          std::string text = "option '--jobs' needs a whole number from 1, not '";
          text.append(value).append("'");
          usageError(host, command, text);
          return false;
        }
        continue;
      }
      // Only options takes() accepted get here, so each flag is set only for commands that list
      // it.
      if (name == "--json") line.json = true;
      if (name == "--deleted") line.deleted = true;
      if (name == "--hash") line.hash = true;
      if (name == "--export") line.exportForm = true;
      if (name == "--types") line.types = true;
      continue;
    }
    // Each letter of "-lr" is checked and applied in turn. For -j or -o the rest of the argument
    // is the value ("-j4", "-oDIR"), or the next argument when nothing follows, and the break ends
    // the letters.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      char letter = argument[at];
      std::string option = {'-', letter};
      if (!takes(command, option)) {
        std::string text = "unknown option '";
        text.append(option).append("'");
        usageError(host, command, text);
        return false;
      }
      if (letter == 'l') line.longListing = true;
      if (letter == 'r') line.recursive = true;
      if (letter == 'j' || letter == 'o') {
        std::string_view value;
        if (!valueOf(option, argument.substr(at + 1), value)) return false;
        if (letter == 'o') {
          line.outputFolder = value;
        } else if (std::optional<int> jobs = jobCount(value)) {
          line.jobs = *jobs;
        } else {
          std::string text = "option '-j' needs a whole number from 1, not '";
          text.append(value).append("'");
          usageError(host, command, text);
          return false;
        }
        break;
      }
    }
  }
  return true;
}

// ---- The images a command reads.

// Every regular file below `folder`, each folder's entries in name order,
// a subfolder's files where its name falls.
void collectFolder(const std::string& folder, std::vector<std::string>& images, CommandHost& host, bool& failed,
                   int depth = 0) {
  std::vector<FolderEntry> entries;
  // Past 64 levels the recursion stops and is reported like an unreadable folder; either way
  // failed is set and the other operands are still read.
  if (depth > 64 || !host.files.listFolder(folder.c_str(), entries)) {
    std::string line = "brackwater: " + folder + ": the folder cannot be read";
    std::string_view reason = depth > 64 ? std::string_view("too many folders deep") : host.files.lastError();
    if (!reason.empty()) line.append(": ").append(reason);
    host.errors.write(line + "\n");
    failed = true;
    return;
  }
  // std::string comparison orders by bytes, so "B" sorts before "a".
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  std::string prefix = folder;
  // Adds one slash, so "disks" and "disks/" both give "disks/GAMES.DSK".
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  for (const FolderEntry& entry : entries) {
    if (entry.folder) {
      collectFolder(prefix + entry.name, images, host, failed, depth + 1);
    } else {
      images.push_back(prefix + entry.name);
    }
  }
}

// ---- One image.

// What a run over one image prints, held until its turn when images are
// read at once.
class HeldConsole final : public Console {
 public:
  // Collects every write; readImages prints text_ in the image's turn and then frees it.
  void write(std::string_view text) override { text_.append(text); }
  std::string text_;
};

// Images listed one after another are kept apart by a blank line, before
// each that prints anything but the first.
class SeparatedConsole final : public Console {
 public:
  // printedBefore is shared by all the images of one run; separate says whether this image wants a
  // blank line before it.
  SeparatedConsole(Console& output, bool separate, bool& printedBefore)
      : output_(output), separate_(separate), printedBefore_(printedBefore) {}
  // Empty writes are dropped so an image that prints nothing adds no blank line; separate_ clears
  // on the first write, so at most one blank line goes before an image.
  void write(std::string_view text) override {
    if (text.empty()) return;
    if (separate_ && printedBefore_) output_.write("\n");
    separate_ = false;
    printedBefore_ = true;
    output_.write(text);
  }
  void flush() override { output_.flush(); }

 private:
  Console& output_;
  bool separate_;
  bool& printedBefore_;
};

// Names of a volume's files as the commands match them.
struct NameMatcher {
  // patterns are the operands after the image; matched[i] records whether pattern i hit any file,
  // for the "no file matches" errors.
  std::vector<std::string> patterns;
  std::vector<bool> matched;

  static std::string nameOf(const FileEntry& facts) {
    // DOS files match by their shown name, others by their path; trailing blanks are dropped, so a
    // padded "HELLO   " matches "HELLO".
    std::string_view name = facts.form == CatalogForm::Dos ? facts.shownName.view() : facts.path.view();
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(name);
  }

  bool matches(const FileEntry& facts) {
    // Directories never match, so get and cat pick only files.
    if (facts.directory) return false;
    std::string name = nameOf(facts);
    std::string_view base = name;
    if (std::size_t slash = base.rfind('/'); slash != std::string_view::npos) base = base.substr(slash + 1);
    bool any = false;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      const std::string& pattern = patterns[i];
      // The whole name is tried first, as an exact case-insensitive name or as a shell pattern
      // whose wildcards do not cross '/'. A pattern without '/' then tries the last component, so
      // "*.SYSTEM" misses "SUB/BASIC.SYSTEM" whole but matches "BASIC.SYSTEM".
      bool hit = equalIgnoringCase(pattern, name) ||
                 ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PATHNAME) == 0;
      if (!hit && pattern.find('/') == std::string::npos) {
        std::string baseName(base);
        hit = equalIgnoringCase(pattern, baseName) ||
              ::fnmatch(pattern.c_str(), baseName.c_str(), FNM_CASEFOLD) == 0;
      }
      // Every pattern is tried, so one file can mark several patterns matched.
      if (hit) {
        matched[i] = true;
        any = true;
      }
    }
    return any;
  }

  // Only ASCII A to Z fold to lower case; every other byte must be equal.
  static bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
             return lower(x) == lower(y);
           });
  }
};

// Hands the hash of each file's data to the events before it is listed.
class HashingHook final : public ListingHook {
 public:
  HashingHook(RedirectedFiles& files, RunEvents& events) : files_(files), events_(events) {}
  void passedOver() override { files_.startAgain(); }
  // An empty hash means nothing was hashed for this entry, and then no event is sent.
  void beforeListed(const FileEntry&) override {
    std::string hash = files_.takeHash();
    if (!hash.empty()) events_.entryHashed(hash);
  }

 private:
  RedirectedFiles& files_;
  RunEvents& events_;
};

// Each file written is the first again (cat writes only the file's data,
// never its resource fork, which comes second).
class FirstFileHook final : public ListingHook {
 public:
  // Starting again before each file and after each one passed over means every chosen file is
  // written as the first.
  explicit FirstFileHook(RedirectedFiles& files) : files_(files) {}
  void passedOver() override { files_.startAgain(); }
  void beforeListed(const FileEntry&) override { files_.startAgain(); }

 private:
  RedirectedFiles& files_;
};

// An empty folder stays empty rather than becoming "/".
std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Makes `folder` and the folders above it; false, with the host's reason,
// when one cannot be made.
bool makeFolders(FileSystem& files, const std::string& folder, std::string& reason) {
  // Makes each prefix ending at a '/', so "out/a/b" makes "out", "out/a", "out/a/b". Empty
  // prefixes (from a leading '/'), "." and ".." are skipped, and the first failure stops with the
  // host's lastError as the reason.
  std::string path;
  for (std::size_t at = 0; at <= folder.size();) {
    std::size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    if (!path.empty() && path != "." && path != ".." && !files.makeFolder(path.c_str())) {
      reason = files.lastError();
      return false;
    }
    at = slash + 1;
  }
  return true;
}

// The folder an image's files go in when a command extracts several: the
// image's name without its folders and extension.
std::string folderForImage(const std::string& image) {
  // "disks/GAMES.DSK" gives "GAMES" and "-" gives "stdin". ".DSK" keeps its whole name because a
  // dot at position 0 is not cut. An empty, "." or ".." name becomes "image".
  std::string name = image == "-" ? std::string("stdin") : image;
  if (std::size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty() || name == "." || name == "..") name = "image";
  return name;
}

struct ImageJob {
  std::string image;
  std::string outputFolder;  // get, extract: where its files go
};

// Reads one image as the command says; returns its exit status.
int readOneImage(const CommandLine& line, const ImageJob& job, Console& output, Console& errors, FileSystem& host,
                 ImageReadingRoom& room, const std::vector<std::uint8_t>* standardInput) {
  Command command = line.command->command;
  RedirectedFiles files(host);
  files.setStandardInput(standardInput);
  std::string label = job.image == "-" ? std::string("(standard input)") : job.image;

  // Every command keeps going, writes no comment trailers and asks for plain data.
  RunSettings settings;
  settings.imageName = job.image;
  settings.keepGoing = true;
  settings.noComment = true;
  settings.plainData = true;
  settings.showDeleted = line.deleted;
  settings.check = command == Command::Check;
  settings.exportFiles = line.exportForm;
  settings.keepTypes = line.types;
  settings.json = line.json;
  // ls --hash dumps too: its hashes are of the data as get writes it.
  bool writes = command == Command::Get || command == Command::Extract || command == Command::Cat || line.hash;
  settings.dumpFiles = writes;
  if (command == Command::Get || command == Command::Extract) {
    // "." or "./" gives an empty prefix, so names stay bare; any other folder gains one trailing
    // '/' and must fit 255 characters.
    std::string prefix = job.outputFolder == "." || job.outputFolder == "./" ? std::string() : withSlash(job.outputFolder);
    if (prefix.size() > 255) {
      errors.write("brackwater: " + label + ": the output folder's name is longer than 255 characters\n");
      return kCommandFailed;
    }
    std::string reason;
    // The folders are made before the image is read, so a folder that cannot be made fails this
    // image without reading it.
    if (!makeFolders(host, job.outputFolder, reason)) {
      std::string text = "brackwater: " + label + ": cannot make the folder \"" + job.outputFolder + "\"";
      if (!reason.empty()) text.append(": ").append(reason);
      errors.write(text + "\n");
      return kCommandFailed;
    }
    settings.namePrefix = prefix;
  }
  // cat sends the written data to the output console; --hash sends it to hashing instead.
  if (command == Command::Cat) files.redirectOutputs(RedirectedFiles::Outputs::ToConsole, &output, job.image);
  if (line.hash) files.redirectOutputs(RedirectedFiles::Outputs::Hashed, nullptr, job.image);

  CommandView view = CommandView::Nothing;
  if (command == Command::List) view = line.longListing ? CommandView::Long : CommandView::Names;
  if (command == Command::Info) view = CommandView::Info;
  if (command == Command::Check) view = CommandView::Health;
  CommandRenderer text(output, errors, files, label, view);
  text.showsHashes = line.hash;
  DiscardingConsole noSteps;
  std::unique_ptr<JsonRenderer> document;
  RunEvents* events = &text;
  // With --json the JSON renderer replaces the text renderer as the run's events; the settings it
  // receives have dumpFiles and noComment cleared.
  if (line.json) {
    document = std::make_unique<JsonRenderer>(output, noSteps);
    if (line.hash) document->hideOutputs();
    SettingsShown shown = settings.shown();
    shown.dumpFiles = false;
    shown.noComment = false;
    document->settingsChosen(shown);
    events = document.get();
  }

  NameMatcher matcher;
  if (command == Command::Get || command == Command::Cat) {
    // Drops the first operand, the image, leaving the names and patterns.
    matcher.patterns = line.operands;
    matcher.patterns.erase(matcher.patterns.begin());
    matcher.matched.assign(matcher.patterns.size(), false);
  }
  bool catWritten = false;
  // cat takes only the first matching file; later matches are passed over.
  auto choose = [&](const FileEntry& facts) {
    if (command == Command::Cat) {
      if (catWritten || !matcher.matches(facts)) return false;
      catWritten = true;
      return true;
    }
    return matcher.matches(facts);
  };
  FunctionRef<bool(const FileEntry&)> wanted = choose;
  HashingHook hashing(files, *events);
  FirstFileHook firstFile(files);
  RunChoices choices;
  choices.rules = CatalogRules::AsDosReads;
  choices.depthFirst = true;
  // Only get and cat filter files; the other commands leave wanted unset.
  if (command == Command::Get || command == Command::Cat) choices.wanted = &wanted;
  if (line.hash) choices.listingHook = &hashing;
  // Set after the hash hook, so for cat the FirstFileHook is the one used.
  if (command == Command::Cat) choices.listingHook = &firstFile;

  bool succeeded = readImage(settings, *events, files, room.reading(), choices);
  // A container read track by track counts what it could not read only
  // once every track is decoded; info decodes them all.
  if (command == Command::Info && text.volumeFound() && text.sectorsUncounted()) {
    text.countUnreadableSectors(room.image.unreadableSectorCount());
  }
  events->runEnded(succeeded ? 0 : 1);

  int status = succeeded ? kCommandSucceeded : kCommandFailed;
  // For check with --json only the read's success counts. Otherwise a failed read that found no
  // volume gives kCheckUnreadable, and problems found give kCommandFailed.
  if (command == Command::Check) {
    if (line.json) return succeeded ? kCommandSucceeded : kCommandFailed;
    if (!text.volumeFound() && !succeeded) return kCheckUnreadable;
    return text.problemsFound() ? kCommandFailed : status;
  }
  // Each pattern that matched no file gets its own error and fails the image; commands without
  // patterns skip the loop.
  for (std::size_t i = 0; i < matcher.patterns.size(); ++i) {
    if (matcher.matched[i]) continue;
    errors.write("brackwater: " + label + ": no file matches \"" + matcher.patterns[i] + "\"\n");
    status = kCommandFailed;
  }
  return status;
}

// The images of a command in order, each read by `read`; with more than one
// job, several at once, each printed whole in its turn.
int readImages(const CommandLine& line, const std::vector<ImageJob>& jobs, CommandHost& host,
               const std::vector<std::uint8_t>* standardInput) {
  Command command = line.command->command;
  // -j wins over the host's core count.
  int parallel = line.jobs > 0 ? line.jobs : host.cores;
  bool readOnly = command == Command::List || command == Command::Check || command == Command::Info;
  // One image at a time unless the command only reads, the host can make a FileSystem per worker,
  // more than one job is allowed and there are several images. The one reading room is reused for
  // every image.
  if (!readOnly || !host.makeFiles || parallel <= 1 || jobs.size() <= 1) {
    auto room = std::make_unique<ImageReadingRoom>();
    int status = kCommandSucceeded;
    bool printedBefore = false;
    for (const ImageJob& job : jobs) {
      SeparatedConsole output(host.output, command == Command::List && !line.json, printedBefore);
      // The result is the largest status of any image.
      status = std::max(status, readOneImage(line, job, output, host.errors, host.files, *room, standardInput));
    }
    return status;
  }

  // One per image, filled by a worker and printed by this thread in image order.
  struct Result {
    HeldConsole output;
    HeldConsole errors;
    int status = 0;
    bool done = false;
  };
  std::vector<Result> results(jobs.size());
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  // Results wait for their turn; a reader runs at most this far ahead of
  // the printing, so that a slow image holds back only a bounded amount.
  const std::size_t window = static_cast<std::size_t>(parallel) * 16;
  // Counts the images written out. With -j 4 the window is 64, so a worker that claims image 64
  // waits until image 0 is printed.
  std::size_t printed = 0;
  auto worker = [&]() {
    // Each worker has its own FileSystem and reading room; only results, next, printed and the
    // standard input bytes are shared.
    std::unique_ptr<FileSystem> files = host.makeFiles();
    auto room = std::make_unique<ImageReadingRoom>();
    for (;;) {
      // The atomic counter hands out indexes in order, so each image is claimed by one worker.
      std::size_t index = next.fetch_add(1);
      if (index >= jobs.size()) return;
      {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return index < printed + window; });
      }
      Result& result = results[index];
      result.status = readOneImage(line, jobs[index], result.output, result.errors, *files, *room, standardInput);
      // done is set under the lock, and notify_all wakes the printing thread as well as workers
      // waiting on the window.
      std::lock_guard<std::mutex> lock(mutex);
      result.done = true;
      finished.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // No more threads than images.
  int count = std::min<int>(parallel, static_cast<int>(jobs.size()));
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) threads.emplace_back(worker);
  int status = kCommandSucceeded;
  bool printedBefore = false;
  // Prints in image order, waiting for each result in turn, so the output matches a one-at-a-time
  // run.
  for (std::size_t index = 0; index < jobs.size(); ++index) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return results[index].done; });
    }
    Result& result = results[index];
    // The same rule as SeparatedConsole: for text ls only, a blank line before an image that
    // printed something when an earlier one did.
    if (command == Command::List && !line.json && printedBefore && !result.output.text_.empty()) {
      host.output.write("\n");
    }
    printedBefore = printedBefore || !result.output.text_.empty();
    host.output.write(result.output.text_);
    host.errors.write(result.errors.text_);
    status = std::max(status, result.status);
    // Swapping with empty strings frees each image's text once printed.
    std::string().swap(result.output.text_);
    std::string().swap(result.errors.text_);
    std::lock_guard<std::mutex> lock(mutex);
    // Advancing printed moves the window forward and releases workers waiting on it.
    printed = index + 1;
    finished.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  return status;
}

}  // namespace

bool isCommandWord(std::string_view word) { return findCommand(word) != nullptr; }

// True only when there are arguments, none is a keyword, and every one opens for reading; keywords
// are checked first, so then nothing is opened.
bool namesOnlyFiles(std::span<const char* const> arguments, FileSystem& files) {
  if (arguments.empty()) return false;
  // Nothing is touched when a keyword is there.
  for (const char* argument : arguments) {
    if (isKeyword(argument)) return false;
  }
  for (const char* argument : arguments) {
    std::unique_ptr<InputFile> file = files.openForReading(argument);
    if (!file) return false;
  }
  return true;
}

int runCommand(std::span<const char* const> arguments, CommandHost& host) {
  CommandLine line;
  line.command = findCommand(arguments[0]);
  const CommandWord& command = *line.command;
  if (!parseOptions(arguments, host, line)) return kCommandUsage;
  // --help and --version act before the operand checks, so "ls --help" needs no image; for help
  // itself --help prints the general text.
  if (line.help) {
    host.output.write(command.command == Command::Help ? kCommandsText : command.help);
    return kCommandSucceeded;
  }
  if (line.version) {
    host.output.write(kVersionLine);
    return kCommandSucceeded;
  }
  std::vector<std::string>& operands = line.operands;
  switch (command.command) {
    case Command::Help: {
      if (operands.empty()) {
        host.output.write(kCommandsText);
        return kCommandSucceeded;
      }
      const CommandWord* asked = findCommand(operands[0]);
      if (asked == nullptr) {
        usageError(host, command, "no command '" + operands[0] + "'");
        return kCommandUsage;
      }
      host.output.write(asked->help);
      return kCommandSucceeded;
    }
    case Command::Cat:
      // cat needs exactly an image and one name, get an image and at least one name, the other
      // commands at least one image.
      if (operands.size() != 2) {
        usageError(host, command, operands.size() < 2 ? "needs an image and a file name" : "takes one image and one file name");
        return kCommandUsage;
      }
      break;
    case Command::Get:
      if (operands.size() < 2) {
        usageError(host, command, "needs an image and at least one file name or pattern");
        return kCommandUsage;
      }
      break;
    default:
      if (operands.empty()) {
        usageError(host, command, "needs at least one image");
        return kCommandUsage;
      }
      break;
  }
  if (line.outputFolder.empty()) line.outputFolder = ".";

  // The images: for cat and get the first operand, else every operand,
  // folders read whole under -r.
  std::vector<std::string> images;
  bool failed = false;
  // cat and get read only their first operand as an image; the rest are names and patterns.
  std::size_t imageOperands = command.command == Command::Cat || command.command == Command::Get ? 1 : operands.size();
  int standardInputs = 0;
  for (std::size_t i = 0; i < imageOperands; ++i) {
    const std::string& operand = operands[i];
    if (operand == "-") ++standardInputs;
    // Folders are read only under -r. Without it they fail, with a hint for commands that take -r,
    // and the other operands still run.
    if (operand != "-" && host.files.isFolder(operand.c_str())) {
      if (!line.recursive) {
        std::string note = takes(command, "-r") ? " (use -r to read the images in it)" : "";
        host.errors.write("brackwater: " + operand + ": is a folder" + note + "\n");
        failed = true;
        continue;
      }
      collectFolder(operand, images, host, failed);
      continue;
    }
    images.push_back(operand);
  }
  // Standard input can be consumed once, so a second "-" is a usage error before anything is read.
  if (standardInputs > 1) {
    usageError(host, command, "standard input ('-') can be read only once");
    return kCommandUsage;
  }
  std::vector<std::uint8_t> standardInput;
  bool haveStandardInput = false;
  if (standardInputs == 1) {
    std::string reason;
    // A failed read drops "-" from the images and marks the run failed; the other images are still
    // read.
    if (!host.readStandardInput || !host.readStandardInput(standardInput, reason)) {
      host.errors.write("brackwater: (standard input): cannot be read" + (reason.empty() ? "" : ": " + reason) + "\n");
      images.erase(std::remove(images.begin(), images.end(), "-"), images.end());
      failed = true;
    } else {
      haveStandardInput = true;
    }
  }

  std::vector<ImageJob> jobs;
  jobs.reserve(images.size());
  // extract with several images gives each its own folder, with repeats numbered. "a/GAMES.DSK"
  // and "b/GAMES.po" go to "GAMES" and "GAMES~2", or "out/GAMES" and "out/GAMES~2" with -o out.
  bool folderEach = command.command == Command::Extract && images.size() > 1;
  std::vector<std::string> folders;
  for (const std::string& image : images) {
    ImageJob job{image, line.outputFolder};
    if (folderEach) {
      std::string name = folderForImage(image);
      std::string given = name;
      for (int number = 2; std::find(folders.begin(), folders.end(), given) != folders.end(); ++number) {
        given = name + "~" + std::to_string(number);
      }
      folders.push_back(given);
      // With the default "." no prefix is added, so the folder is just the name.
      job.outputFolder = withSlash(line.outputFolder == "." ? std::string() : line.outputFolder) + given;
    }
    jobs.push_back(std::move(job));
  }
  int status = readImages(line, jobs, host, haveStandardInput ? &standardInput : nullptr);
  // Folder and standard input failures raise the status to at least kCommandFailed.
  if (failed) status = std::max(status, static_cast<int>(kCommandFailed));
  return status;
}

}  // namespace brackwater
