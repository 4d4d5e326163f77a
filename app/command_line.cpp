/*
 * Turns the keyword arguments of the classic interface into a RunSettings. Each option is
 * length-checked, then matched exactly against the switch table or split at its first '=' into a
 * name and a value. Presets and derived names are then applied in a fixed order before the
 * settings go to the events. A refusal stops the parse at once: no later option is read and no
 * settings are announced.
 */
#include "app/command_line.h"

#include <cstring>
#include <string_view>

#include "extract/library_pair.h"

namespace brackwater {
namespace {

// Pairs a keyword with a pointer to the boolean member it turns on; the table below holds one
// entry per switch.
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
    {"EXPORT", &RunSettings::exportFiles},     {"KEEPGOING", &RunSettings::keepGoing},
    {"DELETED", &RunSettings::showDeleted},    {"CHECK", &RunSettings::check},
    {"JSON", &RunSettings::json},               {"KEEPTYPES", &RunSettings::keepTypes},
};

// Reports the refusal and returns false, so a caller can refuse and give up in one return
// statement.
bool refuse(RunEvents& events, std::string_view what, std::string_view text, std::string_view limit) {
  events.inputRefused(what, text, limit);
  return false;
}

// Reads one option; false if it passes a limit.
bool readOption(std::string_view option, RunEvents& events, RunSettings& settings) {
  // Tested before the keyword table, so a switch padded out past 259 characters is refused rather
  // than taken or ignored.
  if (option.size() > kMaxOptionLength) return refuse(events, "The option", option, "259");
  for (const Switch& entry : kSwitches) {
    if (option == entry.keyword) {
      settings.*entry.flag = true;
      return true;
    }
  }
  std::string_view name = option;
  std::string_view value;
  // Only the first '=' splits: "DISKIMAGE=A=B" names the image "A=B". With no '=' the value stays
  // empty, so a bare "DISKIMAGE" clears the name.
  std::size_t equals = option.find('=');
  if (equals != std::string_view::npos) {
    name = option.substr(0, equals);
    value = option.substr(equals + 1);
  }
  // The whole option has already passed its 259 limit; "X=" plus 257 characters passes that check
  // but fails this one.
  if (value.size() > kMaxPathLength) return refuse(events, "The value of the option", option, "255");
  // A later DISKIMAGE or NAMEPREFIX overwrites an earlier one, and an empty one clears it; any
  // other name is ignored.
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

}  // namespace

// Only exact switch keywords and the two value keywords with their '=' count; a bare "DISKIMAGE",
// which readOption accepts, is not a keyword here.
bool isKeyword(std::string_view word) {
  for (const Switch& entry : kSwitches) {
    if (word == entry.keyword) return true;
  }
  return word.starts_with("DISKIMAGE=") || word.starts_with("NAMEPREFIX=");
}

ParseOutcome parseCommandLine(std::span<const char* const> options, RunEvents& events, RunSettings& settings) {
  // Starts from defaults so nothing from an earlier parse into the same object survives.
  settings = RunSettings{};
  for (const char* option : options) {
    if (!readOption(option, events, settings)) return ParseOutcome::TooLong;
  }
  // Checked before any preset, so a run without an image leaves DUMPFILES and the library pair as
  // the options alone set them.
  if (settings.imageName.empty()) {
    events.noImageName();
    return ParseOutcome::NoImageName;
  }
  // The picture presets drop the prefix of plain picture runs; EXPORT's
  // pictures go where its prefix says.
  std::string namePrefix = settings.namePrefix;
  if (settings.printShop) {
    applyPictureModePreset(settings);
    deriveLibraryPairNames(settings);
  }
  // Comes after the PRINTSHOP step, so with both modes HIRES's preset stands and PRINTSHOP ends
  // off.
  if (settings.hires) {
    applyPictureModePreset(settings);
    settings.printShop = false;
  }
  // EXPORT restores the prefix saved before the presets cleared it.
  if (settings.exportFiles) {
    settings.dumpFiles = true;
    settings.noComment = true;
    settings.namePrefix = namePrefix;
  }
  // A file named by its type holds nothing after its data: another tool
  // would take a comment trailer for part of the file.
  if (settings.keepTypes) settings.noComment = true;
  // The name file path is derived, not typed, so it gets its own check against the 255 limit.
  if (settings.printShop && settings.nameFilePath.size() > kMaxPathLength) {
    refuse(events, "The Printshop library file name", settings.nameFilePath, "255");
    return ParseOutcome::TooLong;
  }
  events.settingsChosen(settings.shown());
  return ParseOutcome::Ready;
}

}  // namespace brackwater
