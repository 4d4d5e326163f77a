#include "app/command_line.h"

#include <cstring>
#include <string_view>

#include "common/bounded_text.h"
#include "extract/library_pair.h"

namespace brackwater {
namespace {

struct Switch {
  std::string_view keyword;
  bool RunSettings::*flag;
};

// In the order the parser tests them.
constexpr Switch kSwitches[] = {
    {"DUMPFILES", &RunSettings::dumpFiles},     {"PRINTSHOP", &RunSettings::printShop},
    {"HIRES", &RunSettings::hires},             {"DROPHEADER", &RunSettings::dropHeader},
    {"KEEPTAIL", &RunSettings::keepTail},       {"CONVERTTEXT", &RunSettings::convertText},
    {"TEXTFILESONLY", &RunSettings::textFilesOnly}, {"NOCOMMENT", &RunSettings::noComment},
    {"VERBOSE", &RunSettings::verbose},
};

// A long text in a message: its first characters and an ellipsis.
std::string_view shortened(std::string_view text, std::string_view& ellipsis) {
  constexpr std::size_t kShown = 40;
  ellipsis = text.size() > kShown ? "..." : "";
  return text.substr(0, kShown);
}

bool refuse(Console& console, std::string_view what, std::string_view text, std::string_view limit) {
  std::string_view ellipsis;
  std::string_view shown = shortened(text, ellipsis);
  Message message;
  message << what << " \"" << shown << ellipsis << "\" is longer than " << limit
          << " characters; nothing was done.\n";
  console.write(message.view());
  return false;
}

// Reads one option; false if it passes a limit.
bool readOption(std::string_view option, Console& console, RunSettings& settings) {
  if (option.size() > kMaxOptionLength) return refuse(console, "The option", option, "259");
  for (const Switch& entry : kSwitches) {
    if (option == entry.keyword) {
      settings.*entry.flag = true;
      return true;
    }
  }
  std::string_view name = option;
  std::string_view value;
  std::size_t equals = option.find('=');
  if (equals != std::string_view::npos) {
    name = option.substr(0, equals);
    value = option.substr(equals + 1);
  }
  if (value.size() > kMaxPathLength) return refuse(console, "The value of the option", option, "255");
  if (name == "DISKIMAGE") settings.imageName = value;
  if (name == "NAMEPREFIX") settings.namePrefix = value;
  return true;
}

void applyPictureModePreset(RunSettings& settings) {
  settings.dumpFiles = true;
  settings.noComment = true;
  settings.dropHeader = true;
  settings.namePrefix.clear();
  settings.keepTail = false;
  settings.convertText = false;
  settings.textFilesOnly = false;
}

void printBanner(Console& console, const RunSettings& s) {
  BoundedText<2048> banner;
  // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day, and
  // __TIME__ "hh:mm:ss": the stamp of the build, as the banner shows it.
  banner << "Brackwater compiled on " << __DATE__ << " at " << __TIME__ << ".\n"
         << "Disk image input file: \"" << s.imageName << "\"\n"
         << "Dump Files: "
         << (s.dumpFiles ? "yes (copy each file in image to a real file)" : "no (just do a catalog listing)")
         << "\nOutput file name prefix: \"" << s.namePrefix << "\"\n"
         << "Drop header: "
         << (s.dropHeader ? "yes (remove header bytes from binary and BASIC files)"
                          : "no (copy data as-is from start of file in disk image)")
         << "\nKeep tail: "
         << (s.keepTail ? "yes (keep garbage past end of file marker)" : "no (remove garbage past end of file)")
         << "\nConvert text: " << (s.convertText ? "yes (CR to LF and strip high bit in text files)" : "no")
         << "\nText files only: " << (s.textFilesOnly ? "yes (dump only does text files)" : "no (dump does all files)")
         << "\nAttach comments: " << (s.noComment ? "no (attach comments to dumped files)" : "yes")
         << "\nVerbose mode is obviously turned on.\n";
  console.write(banner.view());
}

}  // namespace

ParseOutcome parseCommandLine(std::span<const char* const> options, Console& console, RunSettings& settings) {
  settings = RunSettings{};
  for (const char* option : options) {
    if (!readOption(option, console, settings)) return ParseOutcome::TooLong;
  }
  if (settings.imageName.empty()) {
    console.write("Need a longer disk image file name.\n");
    return ParseOutcome::NoImageName;
  }
  if (settings.printShop) {
    applyPictureModePreset(settings);
    deriveLibraryPairNames(settings);
  }
  if (settings.hires) {
    applyPictureModePreset(settings);
    settings.printShop = false;
  }
  if (settings.printShop && settings.nameFilePath.size() > kMaxPathLength) {
    refuse(console, "The Printshop library file name", settings.nameFilePath, "255");
    return ParseOutcome::TooLong;
  }
  if (settings.verbose) printBanner(console, settings);
  return ParseOutcome::Ready;
}

}  // namespace brackwater
