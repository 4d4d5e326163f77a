#include "tests/fuzz/fuzz_run.h"

#include "archive/archive.h"

#include "image/container.h"
#include "tests/fuzz/container_shapes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_driver.h"
#include "fs/dos/dos_volume.h"
#include "fs/open_volume.h"
#include "host/console.h"
#include "tests/json_checker.h"
#include "tests/memory_file_system.h"
#include "fs/prodos/prodos_volume.h"
#include "image/block_image.h"
#include "image/disk_image.h"

namespace brackwater::fuzzing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Files = std::map<std::string, Bytes>;

constexpr std::size_t kNameRecordSize = 16;
constexpr std::size_t kPictureRecordSize = 572;
constexpr std::size_t kHiresPictureSize = 8192;
constexpr std::size_t kShortestListingLine = 37;
constexpr std::size_t kLongestListingLine = 66;
constexpr std::size_t kProdosCatalogLine = 80;
constexpr std::size_t kLongestFileName = 30;
constexpr std::string_view kHiresSuffix = ".HIRES";

// What the keyword bytes ask for, and what follows from it for the run.
struct FuzzCase {
  std::uint8_t switches = 0;
  std::uint8_t modes = 0;
  std::uint8_t extras = 0;
  std::uint8_t newest = 0;
  Bytes image;

  bool has(std::uint8_t flag) const { return (switches & flag) != 0; }
  bool mode(std::uint8_t flag) const { return (modes & flag) != 0; }
  bool extra(std::uint8_t flag) const { return (extras & flag) != 0; }
  bool newer(std::uint8_t flag) const { return (newest & flag) != 0; }
  bool rawSize() const { return (modes & kRawSizeBits) == kRawSizeBits || extra(kContainerShape); }
  std::uint8_t blockSize() const { return extras & kBlockSizeBits; }
  std::string imagePath() const {
    if (!extra(kProdosName)) return kImagePath;
    return blockSize() == kHardDisk ? kHardDiskImagePath : kProdosImagePath;
  }
  // HIRES wins over PRINTSHOP; both presets empty the prefix.
  bool hiresMode() const { return mode(kHires); }
  bool printShopMode() const { return mode(kPrintShop) && !mode(kHires); }
  bool pictureMode() const { return hiresMode() || printShopMode(); }
  bool writesFiles() const { return has(kDumpFiles) || pictureMode() || extra(kExport); }
  std::string prefixOption() const {
    if (has(kPrefixDirectory)) return std::string(kOutputDirectory) + "/";
    if (mode(kPlainPrefix)) return "p-";
    return "";
  }
  std::string prefixInForce() const { return pictureMode() ? "" : prefixOption(); }
};

// All the fuzz runs' files together take at most this much: one disk can
// ask for thousands of files of 16 MiB each (every catalog entry naming one
// track/sector list far out in the map, written under KEEPTAIL), which the
// host would store but the fuzzer's memory would not.
constexpr std::uint64_t kDiskRoom = 64u << 20;

// Text a terminal shows as it is: printable ASCII and newlines, and the
// UTF-8 of printable characters past ASCII (archive names are Mac OS Roman
// text); no control character, C1 controls included, and no broken UTF-8.
class ShownText {
 public:
  bool take(char c) {
    auto code = static_cast<unsigned char>(c);
    if (left_ > 0) {
      if ((code & 0xC0) != 0x80) return false;
      // U+0080-U+009F, the C1 controls, are C2 80 to C2 9F.
      if (lead_ == 0xC2 && code < 0xA0) return false;
      --left_;
      return true;
    }
    lead_ = code;
    if (code < 0x80) return code == '\n' || code >= 0x20;
    if (code >= 0xC2 && code <= 0xDF) left_ = 1;
    else if (code >= 0xE0 && code <= 0xEF) left_ = 2;
    else if (code >= 0xF0 && code <= 0xF4) left_ = 3;
    else return false;
    return true;
  }
  bool complete() const { return left_ == 0; }

 private:
  unsigned char lead_ = 0;
  int left_ = 0;
};

// Standard output as the checks need it, in constant memory however much a
// run prints (verbose runs may print the sectors of thousands of 65,536-entry
// maps): its length, a hash of it, whether it holds a control character, and
// its first and last few thousand characters.
class CheckedConsole final : public Console {
 public:
  static constexpr std::size_t kKept = 4000;

  void write(std::string_view text) override {
    length_ += text.size();
    for (char c : text) {
      hash_ = (hash_ ^ static_cast<std::uint8_t>(c)) * 1099511628211u;
      shownOnly_ = shownOnly_ && shown_.take(c);
    }
    if (keepWhole) whole_.append(text);
    if (head_.size() < kKept) head_.append(text.substr(0, kKept - head_.size()));
    tail_.append(text);
    if (tail_.size() > 2 * kKept) tail_.erase(0, tail_.size() - kKept);
  }

  bool sameAs(const CheckedConsole& other) const {
    return length_ == other.length_ && hash_ == other.hash_ && head_ == other.head_;
  }
  bool shownOnly() const { return shownOnly_ && shown_.complete(); }
  bool endsWith(std::string_view text) const { return std::string_view(tail_).ends_with(text); }
  const std::string& head() const { return head_; }
  std::string_view tail() const {
    std::string_view kept(tail_);
    return kept.size() > kKept ? kept.substr(kept.size() - kKept) : kept;
  }
  // A JSON document is kept whole, to be read back.
  bool keepWhole = false;
  const std::string& whole() const { return whole_; }

 private:
  std::uint64_t length_ = 0;
  std::uint64_t hash_ = 14695981039346656037u;
  bool shownOnly_ = true;
  ShownText shown_;
  std::string head_;
  std::string tail_;
  std::string whole_;
};

// The run's outcome, with the host as the run left it.
struct RunResult {
  int status = 0;
  CheckedConsole output;
  std::unique_ptr<MemoryFileSystem> host;
  const Files& files() const { return host->files(); }
};

FuzzCase readCase(const std::uint8_t* data, std::size_t size) {
  FuzzCase fuzzCase;
  if (size > 0) fuzzCase.switches = data[0];
  if (size > 1) fuzzCase.modes = data[1];
  if (size > 2) fuzzCase.extras = data[2];
  if (size > 3) fuzzCase.newest = data[3];
  std::size_t skipped = std::min(size, kKeywordBytes);
  fuzzCase.image.assign(data + skipped, data + size);
  if (fuzzCase.extra(kContainerShape)) fuzzCase.image = containerShapedInput(fuzzCase.image);
  if (fuzzCase.blockSize() == kBlocks800K) {
    fuzzCase.image.resize(1600 * kBlockSize, 0);
  } else if (fuzzCase.blockSize() == kWholeBlocks) {
    fuzzCase.image.resize((fuzzCase.image.size() + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
  } else if (fuzzCase.blockSize() == kHardDisk) {
    fuzzCase.image.resize(kLargestBlockImage, 0);
  } else if (!fuzzCase.rawSize()) {
    fuzzCase.image.resize(kDiskImageSize, 0);
  }
  return fuzzCase;
}

std::vector<std::string> commandLine(const FuzzCase& fuzzCase) {
  std::vector<std::string> options{"brackwater"};
  if (fuzzCase.mode(kUsageFirst)) options.emplace_back("?");
  options.push_back("DISKIMAGE=" + fuzzCase.imagePath());
  struct Keyword {
    bool wanted;
    const char* text;
  };
  const Keyword keywords[] = {
      {fuzzCase.has(kDumpFiles), "DUMPFILES"},
      {fuzzCase.mode(kPrintShop), "PRINTSHOP"},
      {fuzzCase.mode(kHires), "HIRES"},
      {fuzzCase.has(kDropHeader), "DROPHEADER"},
      {fuzzCase.has(kKeepTail), "KEEPTAIL"},
      {fuzzCase.has(kConvertText), "CONVERTTEXT"},
      {fuzzCase.has(kTextFilesOnly), "TEXTFILESONLY"},
      {fuzzCase.has(kNoComment), "NOCOMMENT"},
      {fuzzCase.has(kVerbose), "VERBOSE"},
      {fuzzCase.mode(kJson), "JSON"},
      {fuzzCase.extra(kExport), "EXPORT"},
      {fuzzCase.extra(kKeepGoing), "KEEPGOING"},
      {fuzzCase.extra(kDeleted), "DELETED"},
      {fuzzCase.extra(kCheck), "CHECK"},
      {fuzzCase.newer(kKeepTypes), "KEEPTYPES"},
  };
  for (const Keyword& keyword : keywords) {
    if (keyword.wanted) options.emplace_back(keyword.text);
  }
  if (!fuzzCase.prefixOption().empty()) options.push_back("NAMEPREFIX=" + fuzzCase.prefixOption());
  return options;
}

// The host as the run finds it: the image, the output directory and, when
// asked, a library pair of one picture left by an earlier run. The image is
// the largest thing a run copies, so the files are handed out in place.
std::vector<std::pair<std::string, const Bytes*>> startingFiles(const FuzzCase& fuzzCase) {
  static const Bytes oldNameFile(kNameRecordSize, 'O');
  static const Bytes oldDataFile(kPictureRecordSize, 0x55);
  std::vector<std::pair<std::string, const Bytes*>> files{{fuzzCase.imagePath(), &fuzzCase.image}};
  if (fuzzCase.mode(kOldLibraryPair)) {
    files.emplace_back(kNameFilePath, &oldNameFile);
    files.emplace_back(kDataFilePath, &oldDataFile);
  }
  return files;
}

RunResult runOnce(const FuzzCase& fuzzCase) {
  RunResult result;
  result.host = std::make_unique<MemoryFileSystem>();
  for (const auto& [path, bytes] : startingFiles(fuzzCase)) result.host->addFile(path, *bytes);
  result.host->addDirectory(kOutputDirectory);
  result.host->limitDiskRoom(kDiskRoom);
  result.output.keepWhole = fuzzCase.mode(kJson);
  std::vector<std::string> options = commandLine(fuzzCase);
  std::vector<const char*> arguments;
  for (const std::string& option : options) arguments.push_back(option.c_str());
  result.status =
      runProgram(static_cast<int>(arguments.size()), arguments.data(), result.output, *result.host);
  return result;
}

[[noreturn]] void broken(const FuzzCase& fuzzCase, const RunResult& result, std::string_view promise,
                         std::string_view path = {}) {
  std::fprintf(stderr, "\nbrackwater fuzz: broken promise: %.*s", static_cast<int>(promise.size()),
               promise.data());
  if (!path.empty()) std::fprintf(stderr, " (file \"%.*s\")", static_cast<int>(path.size()), path.data());
  std::fprintf(stderr, "\ncommand line:");
  for (const std::string& option : commandLine(fuzzCase)) std::fprintf(stderr, " %s", option.c_str());
  std::fprintf(stderr, "\nimage size %zu, exit status %d, output (first %zu characters):\n%s\n",
               fuzzCase.image.size(), result.status, CheckedConsole::kKept, result.output.head().c_str());
  std::string_view tail = result.output.tail();
  std::fprintf(stderr, "output (last %zu characters):\n%.*s\n", tail.size(), static_cast<int>(tail.size()),
               tail.data());
  std::abort();
}

// The whole file ends with 0x1A, CR LF, a listing line, CR LF.
bool endsWithTrailer(const Bytes& bytes, std::size_t longestLine) {
  for (std::size_t length = kShortestListingLine; length <= longestLine; ++length) {
    if (bytes.size() < length + 5) return false;
    std::size_t start = bytes.size() - length - 5;
    bool framed = bytes[start] == 0x1A && bytes[start + 1] == '\r' && bytes[start + 2] == '\n' &&
                  bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n';
    auto line = bytes.begin() + static_cast<std::ptrdiff_t>(start + 3);
    if (framed && std::all_of(line, line + static_cast<std::ptrdiff_t>(length),
                              [](std::uint8_t c) { return c >= 0x20 && c <= 0x7F; })) {
      return true;
    }
  }
  return false;
}

// Whether the program reads the image as a ProDOS volume: its plain
// listing is a ProDOS catalog.
bool readsAsProdos(const FuzzCase& fuzzCase) {
  MemoryFileSystem host;
  host.addFile(fuzzCase.imagePath(), fuzzCase.image);
  CheckedConsole output;
  const std::string image = "DISKIMAGE=" + fuzzCase.imagePath();
  const char* arguments[] = {"brackwater", image.c_str()};
  runProgram(2, arguments, output, host);
  return output.head().find("\n NAME            TYPE BLOCKS  MODIFIED") != std::string::npos;
}

// Whether the program takes the file as a block image: whole blocks, not a
// 140 KB dump, no more than a ProDOS volume holds, and a volume directory
// in block 2.
bool heldAsBlocks(const Bytes& image) {
  // As the loader takes it: whole blocks, the part of a last block that a
  // file cut short keeps being no block, and a volume the probe knows.
  std::size_t blockCount = image.size() / kBlockSize;
  if (image.size() == kDiskImageSize || blockCount == 0 || blockCount > kLargestBlockImage / kBlockSize) {
    return false;
  }
  BlockImage blocks;
  blocks.viewBytes(image, 0, static_cast<std::uint32_t>(blockCount));
  return blockVolumeProbe().holdsVolume(blocks);
}

std::size_t sizeOf(const Files& files, const std::string& path) {
  auto found = files.find(path);
  return found == files.end() ? 0 : found->second.size();
}

// A file the run wrote: its name and, where the mode fixes them, its bytes.
void checkWrittenFile(const FuzzCase& fuzzCase, const RunResult& result, const std::string& path,
                      const Bytes& bytes, bool prodos) {
  if (!fuzzCase.writesFiles()) broken(fuzzCase, result, "a file was written without DUMPFILES", path);
  if (fuzzCase.printShopMode() && !fuzzCase.extra(kExport)) {
    if (path != kNameFilePath && path != kDataFilePath) {
      broken(fuzzCase, result, "PRINTSHOP wrote a file outside the library pair", path);
    }
    return;
  }
  std::string prefix = fuzzCase.prefixInForce();
  if (path.compare(0, prefix.size(), prefix) != 0) {
    broken(fuzzCase, result, "a file outside the prefix", path);
  }
  std::string_view name = std::string_view(path).substr(prefix.size());
  // On ProDOS a file lies in the folders of its directories: each one a
  // plain name, none of them the prefix's way out.
  if (prodos) {
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/')) {
      const std::string_view folder = name.substr(0, slash);
      if (folder.empty() || folder == "." || folder == "..") {
        broken(fuzzCase, result, "a folder that is not a plain name", path);
      }
      name = name.substr(slash + 1);
    }
  }
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    broken(fuzzCase, result, "an output name that is not a plain file name", path);
  }
  // KEEPTYPES: every name but an export's listing, text or picture ends in
  // '#' and six lower-case hexadecimal digits; a ProDOS resource fork's in
  // an 'r' after them.
  auto isTag = [](std::string_view text) {
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
             return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
  };
  bool resourceFork = false;
  if (fuzzCase.newer(kKeepTypes)) {
    const bool forkTag = prodos && name.size() > 8 && name.back() == 'r' && isTag(name.substr(name.size() - 8, 7));
    const bool tagged = forkTag || (name.size() > 7 && isTag(name.substr(name.size() - 7)));
    if (!fuzzCase.extra(kExport) && !tagged) {
      broken(fuzzCase, result, "an output name without its type under KEEPTYPES", path);
    }
    if (tagged) name.remove_suffix(forkTag ? 8 : 7);
    resourceFork = forkTag;
  }
  // A name that an earlier file of the run had ends in "~N", before or
  // after a resource fork's "#rsrc"; a resource fork carries no trailer.
  auto dropTilde = [&name] {
    if (std::size_t tilde = name.rfind('~'); tilde != std::string_view::npos && tilde + 1 < name.size() &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tilde + 1), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      name = name.substr(0, tilde);
    }
  };
  dropTilde();
  if (prodos && name.ends_with("#rsrc")) {
    resourceFork = true;
    name.remove_suffix(5);
    dropTilde();
  }
  // Exports and recovered deleted files have names and contents of their own.
  if (fuzzCase.extra(kExport) || name.find(":deleted") != std::string_view::npos) {
    if (name.find(":deleted") != std::string_view::npos && !fuzzCase.extra(kDeleted)) {
      broken(fuzzCase, result, "a deleted file was recovered without DELETED", path);
    }
    return;
  }
  std::size_t longest = kLongestFileName + (fuzzCase.hiresMode() ? kHiresSuffix.size() : 0);
  if (name.size() > longest) broken(fuzzCase, result, "an output name longer than a catalog name", path);
  if (fuzzCase.hiresMode()) {
    if (!name.ends_with(kHiresSuffix) || name.size() == kHiresSuffix.size()) {
      broken(fuzzCase, result, "a HIRES file not named after its entry with .HIRES", path);
    }
    // A picture whose writing failed stays as far as it was written.
    if (result.status == 0 && bytes.size() != kHiresPictureSize) {
      broken(fuzzCase, result, "a HIRES file of a successful run not 8,192 bytes long", path);
    }
    return;
  }
  if (result.status == 0 && !fuzzCase.has(kNoComment) && !fuzzCase.newer(kKeepTypes) && !resourceFork &&
      !endsWithTrailer(bytes, prodos ? kProdosCatalogLine : kLongestListingLine)) {
    broken(fuzzCase, result, "a file of a successful run without its comment trailer", path);
  }
}

void checkLibraryPair(const FuzzCase& fuzzCase, const RunResult& result) {
  std::size_t nameBytes = sizeOf(result.files(), kNameFilePath);
  std::size_t dataBytes = sizeOf(result.files(), kDataFilePath);
  if (nameBytes % kNameRecordSize != 0 || dataBytes % kPictureRecordSize != 0 ||
      nameBytes / kNameRecordSize != dataBytes / kPictureRecordSize) {
    broken(fuzzCase, result, "the library pair is out of step");
  }
  if (nameBytes == 0) return;
  const Bytes& names = result.files().at(kNameFilePath);
  if (!std::all_of(names.begin(), names.end(), [](std::uint8_t c) { return c >= 0x20 && c <= 0x7F; })) {
    broken(fuzzCase, result, "a name record holds a character a catalog name cannot show");
  }
}

// A JSON run prints one well-formed document on one line, whose result is
// the run's exit status; it returns the document's run messages.
std::vector<std::string> checkDocument(const FuzzCase& fuzzCase, const RunResult& result) {
  std::string error;
  if (!testing::isOneLineJsonDocument(result.output.whole(), &error)) {
    broken(fuzzCase, result, "a JSON run's output is not one JSON document on one line: " + error);
  }
  testing::JsonValue document = *testing::parseJson(result.output.whole());
  if (document.at("result").at("exit_status").number != result.status) {
    broken(fuzzCase, result, "the document's exit status is not the run's");
  }
  std::vector<std::string> messages;
  for (const testing::JsonValue& message : document.at("messages").items) messages.push_back(message.text);
  return messages;
}

void checkPromises(const FuzzCase& fuzzCase, const RunResult& result) {
  // The command line is always sound here, so only the volume run can fail.
  if (result.status != 0 && result.status != 20) {
    broken(fuzzCase, result, "an exit status other than 0 or 20");
  }
  if (!result.output.shownOnly()) {
    broken(fuzzCase, result, "the output holds a control character");
  }
  std::vector<std::string> runMessages;
  if (fuzzCase.mode(kJson)) runMessages = checkDocument(fuzzCase, result);
  // A file of another size is refused with its size, unless it is a
  // container of a kind the program reads.
  // (Archives count: they are recognised among the containers.)
  Archives archives;
  bool container = fuzzCase.image.size() != kDiskImageSize &&
                   (openContainer(fuzzCase.image, fuzzCase.imagePath(), nullptr, &archives).outcome !=
                        ContainerOpening::Outcome::NotRecognised ||
                    heldAsBlocks(fuzzCase.image));
  if (fuzzCase.image.size() != kDiskImageSize && !container) {
    std::string refusal = "File \"" + fuzzCase.imagePath() + "\" isn't a disk image, its size is " +
                          std::to_string(fuzzCase.image.size()) + ", not 143360.\n";
    bool refused = fuzzCase.mode(kJson) ? !runMessages.empty() && runMessages.back() + "\n" == refusal
                                        : result.output.endsWith(refusal);
    if (result.status != 20 || !refused) {
      broken(fuzzCase, result, "an image of the wrong size was not refused");
    }
  }

  const Files& after = result.files();
  auto image = after.find(fuzzCase.imagePath());
  if (image == after.end() || image->second != fuzzCase.image) {
    broken(fuzzCase, result, "the disk image was changed");
  }
  std::map<std::string, const Bytes*> before;
  for (const auto& [path, bytes] : startingFiles(fuzzCase)) {
    before[path] = bytes;
    bool pairMember = path == kNameFilePath || path == kDataFilePath;
    if (after.count(path) != 0) continue;
    if (!pairMember) broken(fuzzCase, result, "a file was deleted", path);
    if (!fuzzCase.printShopMode()) {
      broken(fuzzCase, result, "the library pair was deleted outside PRINTSHOP mode", path);
    }
  }
  std::optional<bool> prodos;
  for (const auto& [path, bytes] : after) {
    auto earlier = before.find(path);
    if (earlier != before.end() && *earlier->second == bytes) continue;
    if (!prodos) prodos = readsAsProdos(fuzzCase);
    checkWrittenFile(fuzzCase, result, path, bytes, *prodos);
  }
  if (fuzzCase.printShopMode() && !fuzzCase.extra(kExport)) checkLibraryPair(fuzzCase, result);
}

// Faults and overruled list offsets, counted.
class CountedVolumeEvents final : public VolumeEvents {
 public:
  bool wantsSteps() const override { return false; }
  void loadStep(LoadStep) override {}
  void loadFailed(LoadFailure, std::int64_t, std::string_view) override {}
  void containerNote(std::string_view) override {}
  void containerLoaded(std::string_view, std::string_view, int) override {}
  void sectorOrderChosen(std::string_view, std::string_view, int, int) override {}
  void fault(const Fault&) override { ++faults; }
  void volumeRead(const VolumeSummary&) override {}
  void step(const VolumeStep&) override {}
  void listOffsetContradicted(std::string_view name) override {
    ++contradictions;
    if (name.empty() || name.size() > kLongestFileName || name.back() == ' ') contradictionNamedBadly = true;
  }

  int faults = 0;
  int contradictions = 0;
  bool contradictionNamedBadly = false;
};

[[noreturn]] void brokenRule(std::string_view promise) {
  std::fprintf(stderr, "\nbrackwater fuzz: broken promise of DOS's rules: %.*s\n", static_cast<int>(promise.size()),
               promise.data());
  std::abort();
}

// One walk of the DOS volume by `rules`: each entry by its state and name,
// every live file opened and read, what each opening promises checked.
std::vector<std::string> walkDosVolume(const DiskImage& image, CatalogRules rules, bool deletedWanted) {
  CountedVolumeEvents events;
  DosVolume volume(image, events);
  volume.setCatalogRules(rules);
  volume.setDeletedWanted(deletedWanted);
  const bool asDosReads = rules == CatalogRules::AsDosReads;
  std::vector<std::string> seen;
  volume.walk([&](VolumeEntry& entry) {
    VolumeEntry::State state = entry.state();
    if (state == VolumeEntry::State::Unused) {
      if (asDosReads && !deletedWanted) brokenRule("an unused entry after the catalog's end");
      seen.emplace_back("-");
      return true;
    }
    if (state == VolumeEntry::State::Deleted) {
      seen.emplace_back("x");
      return true;
    }
    FileEntry facts = entry.describe();
    seen.emplace_back(facts.shownName.view());
    if (facts.divider && !asDosReads) brokenRule("a divider under the original rules");
    int faultsBefore = events.faults;
    int contradictionsBefore = events.contradictions;
    FactsOutcome outcome = entry.open(facts);
    if (events.contradictions - contradictionsBefore > (asDosReads ? 1 : 0)) {
      brokenRule("a file's list offsets overruled more than once, or by the original rules");
    }
    if (facts.divider && (outcome != FactsOutcome::Empty || events.faults != faultsBefore)) {
      brokenRule("a divider read as anything but empty, or with a fault");
    }
    if (outcome == FactsOutcome::Failed && events.faults == faultsBefore) brokenRule("a failure without a fault");
    if (outcome == FactsOutcome::Ready) {
      FileReader& reader = volume.reader();
      for (int piece = 0; piece < reader.chunkCount(); ++piece) (void)reader.chunk(piece);
    }
    return true;
  });
  if (events.contradictionNamedBadly) brokenRule("an overruled file named without its name");
  return seen;
}

// The volume read directly by both rules: DOS's catalog is the original one
// up to its first never-used entry, or the same with deleted entries wanted.
void checkDosRules(const FuzzCase& fuzzCase) {
  constexpr std::size_t kDos32ImageSize = 35 * 13 * kSectorSize;
  Geometry geometry = kDos33Geometry;
  if (fuzzCase.image.size() == kDos32ImageSize) {
    geometry = Geometry{35, 13};
  } else if (fuzzCase.image.size() != kDiskImageSize) {
    return;
  }
  DiskImage image(geometry);
  std::memcpy(image.bytes(), fuzzCase.image.data(), fuzzCase.image.size());
  CountedVolumeEvents checks;
  if (!holdsDosVolume(image, checks)) return;
  const bool deletedWanted = fuzzCase.extra(kDeleted);
  std::vector<std::string> original = walkDosVolume(image, CatalogRules::Original, deletedWanted);
  std::vector<std::string> dos = walkDosVolume(image, CatalogRules::AsDosReads, deletedWanted);
  bool agrees = deletedWanted ? dos == original
                              : dos.size() <= original.size() && std::equal(dos.begin(), dos.end(), original.begin());
  if (!agrees) brokenRule("DOS's catalog is not the original one, or its beginning");
}

}  // namespace

std::vector<std::uint8_t> composeFuzzInput(std::uint8_t switches, std::uint8_t modes,
                                           std::span<const std::uint8_t> image, std::uint8_t extras,
                                           std::uint8_t newest) {
  std::vector<std::uint8_t> input(kKeywordBytes + image.size());
  input[0] = switches;
  input[1] = modes;
  input[2] = extras;
  input[3] = newest;
  std::copy(image.begin(), image.end(), input.begin() + kKeywordBytes);
  return input;
}

int runOnFuzzInput(const std::uint8_t* data, std::size_t size) {
  FuzzCase fuzzCase = readCase(data, size);
  RunResult first = runOnce(fuzzCase);
  checkPromises(fuzzCase, first);
  if (fuzzCase.newer(kDosRules)) checkDosRules(fuzzCase);
  // The disk and the track/sector map outlive a run; a second run of the same
  // input must not see anything the first one left behind.
  RunResult second = runOnce(fuzzCase);
  if (second.status != first.status || !second.output.sameAs(first.output) ||
      second.files() != first.files()) {
    broken(fuzzCase, second, "a second run of the same input ended differently");
  }
  return first.status;
}

}  // namespace brackwater::fuzzing
