/*
 * Checks the keyword parser by its results: the switches set, the image name and prefix, the
 * library pair names, the outcome and the text the events print. A helper runs each parse against
 * fresh PrintedEvents so the output can be compared as one string. Table-driven cases append the
 * image option where needed and print their options on failure. The banner checks match the first
 * line by pattern and the rest exactly. The length cases pin the 259 and 255 limits on both sides.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/printed_events.h"

#include <regex>
#include <string>
#include <vector>

namespace brackwater {
namespace {

// One parse's outcome, the settings it left and everything its events printed.
struct Parsed {
  ParseOutcome outcome;
  RunSettings settings;
  std::string output;
};

// Each call gets new events, so output holds only this parse's text.
Parsed parse(const std::vector<const char*>& options) {
  Parsed parsed;
  testing::PrintedEvents events;
  parsed.outcome = parseCommandLine(options, events.renderer, parsed.settings);
  parsed.output = events.text();
  return parsed;
}

// The switches that are on, by keyword, in the order of the keyword table.
std::string switchesOn(const RunSettings& s) {
  // Only these ten switches are reported; EXPORT, KEEPGOING, DELETED, CHECK and JSON never appear
  // in the string, so the tables cannot see them.
  std::string on;
  auto add = [&on](bool flag, const char* keyword) {
    if (!flag) return;
    if (!on.empty()) on += ' ';
    on += keyword;
  };
  add(s.dumpFiles, "DUMPFILES");
  add(s.printShop, "PRINTSHOP");
  add(s.hires, "HIRES");
  add(s.dropHeader, "DROPHEADER");
  add(s.keepTail, "KEEPTAIL");
  add(s.convertText, "CONVERTTEXT");
  add(s.textFilesOnly, "TEXTFILESONLY");
  add(s.noComment, "NOCOMMENT");
  add(s.verbose, "VERBOSE");
  add(s.keepTypes, "KEEPTYPES");
  return on;
}

// switchesOn is written in switchesOn's fixed order, not the order the options were given.
struct SwitchCase {
  std::vector<const char*> options;  // DISKIMAGE=D.DSK is added at the end
  const char* switchesOn;
  const char* namePrefix;
};

// Every row ends Ready with empty output, as no row includes VERBOSE.
TEST(ParseCommandLine, SetsSwitchesFromExactKeywordsAndAppliesThePresets) {
  // The PRINTSHOP rows expect the prefix cleared whether NAMEPREFIX comes before or after the
  // mode. The KEEPTYPES rows show NOCOMMENT forced on even though no option named it.
  const SwitchCase cases[] = {
      {{}, "", ""},
      {{"DUMPFILES"}, "DUMPFILES", ""},
      {{"DROPHEADER"}, "DROPHEADER", ""},
      {{"KEEPTAIL"}, "KEEPTAIL", ""},
      {{"CONVERTTEXT"}, "CONVERTTEXT", ""},
      {{"TEXTFILESONLY"}, "TEXTFILESONLY", ""},
      {{"NOCOMMENT"}, "NOCOMMENT", ""},
      {{"NOCOMMENT", "NOCOMMENT"}, "NOCOMMENT", ""},
      {{"NAMEPREFIX=out/", "KEEPTAIL", "CONVERTTEXT", "TEXTFILESONLY", "DUMPFILES"},
       "DUMPFILES KEEPTAIL CONVERTTEXT TEXTFILESONLY", "out/"},
      // Anything but the exact keyword is ignored.
      {{"dumpfiles", "Dumpfiles", " DUMPFILES", "DUMPFILES ", "DUMPFILES=1", "DUMPFILE", "DUMPFILESX"}, "", ""},
      {{"", "?", "?DUMPFILES", "=", "NOCOMMENT=", "-KEEPTAIL", "KEEP TAIL"}, "", ""},
      {{"keeptypes", "KEEPTYPE", "KEEPTYPES ", "KEEPTYPES=1", "#KEEPTYPES"}, "", ""},
      // A file named by its type gets no comment after its data.
      {{"KEEPTYPES", "DUMPFILES"}, "DUMPFILES NOCOMMENT KEEPTYPES", ""},
      {{"HIRES", "KEEPTYPES"}, "DUMPFILES HIRES DROPHEADER NOCOMMENT KEEPTYPES", ""},
      // The picture modes force seven settings, whatever the options said.
      {{"PRINTSHOP", "NAMEPREFIX=out/", "KEEPTAIL", "CONVERTTEXT", "TEXTFILESONLY"},
       "DUMPFILES PRINTSHOP DROPHEADER NOCOMMENT", ""},
      {{"HIRES", "NAMEPREFIX=out/", "KEEPTAIL", "CONVERTTEXT", "TEXTFILESONLY"},
       "DUMPFILES HIRES DROPHEADER NOCOMMENT", ""},
      {{"NAMEPREFIX=out/", "PRINTSHOP"}, "DUMPFILES PRINTSHOP DROPHEADER NOCOMMENT", ""},
      // Both modes: HIRES wins and PRINTSHOP is off.
      {{"PRINTSHOP", "HIRES"}, "DUMPFILES HIRES DROPHEADER NOCOMMENT", ""},
      {{"HIRES", "PRINTSHOP"}, "DUMPFILES HIRES DROPHEADER NOCOMMENT", ""},
  };
  for (const SwitchCase& c : cases) {
    std::vector<const char*> options = c.options;
    // The image option goes last, so it is read after every option of the row.
    options.push_back("DISKIMAGE=D.DSK");
    Parsed parsed = parse(options);
    // The options are printed as strings so a failing row names its inputs.
    std::string shown = ::testing::PrintToString(std::vector<std::string>(options.begin(), options.end()));
    EXPECT_EQ(parsed.outcome, ParseOutcome::Ready) << shown;
    EXPECT_EQ(switchesOn(parsed.settings), c.switchesOn) << shown;
    EXPECT_EQ(parsed.settings.namePrefix, c.namePrefix) << shown;
    EXPECT_EQ(parsed.settings.imageName, "D.DSK") << shown;
    EXPECT_EQ(parsed.output, "") << shown;
  }
}

// Parses twice into one object; the second run shows that nothing from the first survives,
// including the library pair PRINTSHOP named.
TEST(ParseCommandLine, StartsFromClearedSettings) {
  testing::PrintedEvents events;
  RunSettings settings;
  std::vector<const char*> first = {"DUMPFILES", "PRINTSHOP", "NAMEPREFIX=p", "DISKIMAGE=A.DSK"};
  ASSERT_EQ(parseCommandLine(first, events.renderer, settings), ParseOutcome::Ready);
  std::vector<const char*> second = {"DISKIMAGE=B"};
  // Only an image name is given, so every switch, the prefix and both pair paths must be back at
  // their defaults.
  ASSERT_EQ(parseCommandLine(second, events.renderer, settings), ParseOutcome::Ready);
  EXPECT_EQ(switchesOn(settings), "");
  EXPECT_EQ(settings.imageName, "B");
  EXPECT_EQ(settings.namePrefix, "");
  EXPECT_EQ(settings.nameFilePath, "");
  EXPECT_EQ(settings.dataFilePath, "");
}

// A null imageName marks rows that expect NoImageName.
struct ValueCase {
  std::vector<const char*> options;
  const char* imageName;  // nullptr: the run has no image name
  const char* namePrefix;
};

// The rows show the first '=' splitting, the last value winning, and a bare or empty NAMEPREFIX
// clearing an earlier one. They also show names compared exactly, so "DISKIMAGE =" and lower case
// are ignored.
TEST(ParseCommandLine, SplitsNameAndValueAtTheFirstEqualsAndKeepsTheLastValue) {
  const ValueCase cases[] = {
      {{"DISKIMAGE=GAMES.DSK"}, "GAMES.DSK", ""},
      {{"DISKIMAGE=A=B"}, "A=B", ""},
      {{"DISKIMAGE==X"}, "=X", ""},
      {{"DISKIMAGE= X "}, " X ", ""},
      {{"DISKIMAGE=ONE.DSK", "DISKIMAGE=TWO.DSK"}, "TWO.DSK", ""},
      {{"NAMEPREFIX=out/", "DISKIMAGE=D"}, "D", "out/"},
      {{"NAMEPREFIX=a", "NAMEPREFIX=b=c", "DISKIMAGE=D"}, "D", "b=c"},
      {{"NAMEPREFIX=out/", "NAMEPREFIX", "DISKIMAGE=D"}, "D", ""},
      {{"NAMEPREFIX=out/", "NAMEPREFIX=", "DISKIMAGE=D"}, "D", ""},
      // No image name at the end, however the options got there.
      {{}, nullptr, ""},
      {{"DISKIMAGE"}, nullptr, ""},
      {{"DISKIMAGE="}, nullptr, ""},
      {{"DISKIMAGE=GAMES.DSK", "DISKIMAGE"}, nullptr, ""},
      {{"DISKIMAGE=GAMES.DSK", "DISKIMAGE="}, nullptr, ""},
      {{"diskimage=GAMES.DSK"}, nullptr, ""},
      {{"DISKIMAGE =GAMES.DSK"}, nullptr, ""},
      {{"DISKIMAGEX=GAMES.DSK"}, nullptr, ""},
      {{"NAMEPREFIX=GAMES.DSK"}, nullptr, ""},
      // Neither preset nor banner without an image name.
      {{"PRINTSHOP", "VERBOSE", "DISKIMAGE="}, nullptr, ""},
  };
  for (const ValueCase& c : cases) {
    Parsed parsed = parse(c.options);
    std::string shown = ::testing::PrintToString(std::vector<std::string>(c.options.begin(), c.options.end()));
    // Without an image the message is printed and neither DUMPFILES nor a pair name is set: the
    // check comes before the presets.
    if (c.imageName == nullptr) {
      EXPECT_EQ(parsed.outcome, ParseOutcome::NoImageName) << shown;
      EXPECT_EQ(parsed.output, "Need a longer disk image file name.\n") << shown;
      EXPECT_FALSE(parsed.settings.dumpFiles) << shown;
      EXPECT_EQ(parsed.settings.nameFilePath, "") << shown;
    } else {
      EXPECT_EQ(parsed.outcome, ParseOutcome::Ready) << shown;
      EXPECT_EQ(parsed.settings.imageName, c.imageName) << shown;
      EXPECT_EQ(parsed.settings.namePrefix, c.namePrefix) << shown;
      EXPECT_EQ(parsed.output, "") << shown;
    }
  }
}

// By the rows, the part after the last '.' of the final path component becomes .nam and .dat. A
// '.' in a folder name is left alone, and a name without a dot just gains the new extension.
TEST(ParseCommandLine, NamesTheLibraryPairAfterTheImageUpToTheLastDotOfItsName) {
  struct Case {
    const char* imageName;
    const char* nameFile;
    const char* dataFile;
  };
  const Case cases[] = {
      {"GAMES.DSK", "GAMES.nam", "GAMES.dat"},
      {"GAMES", "GAMES.nam", "GAMES.dat"},
      {"DISK.V2.DSK", "DISK.V2.nam", "DISK.V2.dat"},
      {"disks/GAMES.DSK", "disks/GAMES.nam", "disks/GAMES.dat"},
      // Only the final name's '.' counts: the pair stays beside the image.
      {"dir.d/GAMES", "dir.d/GAMES.nam", "dir.d/GAMES.dat"},
      {"../GAMES", "../GAMES.nam", "../GAMES.dat"},
      {"./GAMES", "./GAMES.nam", "./GAMES.dat"},
      {"project.disks/GAME1.DSK", "project.disks/GAME1.nam", "project.disks/GAME1.dat"},
      {"GAMES.", "GAMES.nam", "GAMES.dat"},
      {".DSK", ".nam", ".dat"},
  };
  // The option is built in a std::string so its c_str stays valid through the parse.
  for (const Case& c : cases) {
    std::string option = std::string("DISKIMAGE=") + c.imageName;
    Parsed parsed = parse({"PRINTSHOP", option.c_str()});
    ASSERT_EQ(parsed.outcome, ParseOutcome::Ready) << c.imageName;
    EXPECT_EQ(parsed.settings.nameFilePath, c.nameFile) << c.imageName;
    EXPECT_EQ(parsed.settings.dataFilePath, c.dataFile) << c.imageName;
    EXPECT_EQ(parsed.settings.imageName, c.imageName) << c.imageName;
  }
  // Only PRINTSHOP names the pair.
  EXPECT_EQ(parse({"DISKIMAGE=GAMES.DSK"}).settings.nameFilePath, "");
  // HIRES runs the same preset as PRINTSHOP but derives no pair.
  EXPECT_EQ(parse({"HIRES", "DISKIMAGE=GAMES.DSK"}).settings.nameFilePath, "");
}

// ---- The verbose settings banner.

// The first line carries the build's date and time; the rest is fixed text.
void expectBanner(const std::string& output, const std::string& afterFirstLine, const std::string& context) {
  // The output must hold at least one line end, else the test stops here.
  std::size_t lineEnd = output.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << context;
  // A three-letter month, a day of two characters with a leading blank below 10, a four-digit year
  // and a 24-hour time; static, so it is built once.
  static const std::regex firstLine(
      "Brackwater compiled on (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) "
      "[0-9]{4} at ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\.");
  EXPECT_TRUE(std::regex_match(output.substr(0, lineEnd), firstLine)) << output.substr(0, lineEnd);
  // Everything after the first line is compared whole.
  EXPECT_EQ(output.substr(lineEnd + 1), afterFirstLine) << context;
}

// All switches at their defaults; "Attach comments: yes" because NOCOMMENT is off.
TEST(ParseCommandLine, VerbosePrintsTheBannerWithEverySwitchOff) {
  Parsed parsed = parse({"VERBOSE", "DISKIMAGE=GAMES.DSK"});
  ASSERT_EQ(parsed.outcome, ParseOutcome::Ready);
  expectBanner(parsed.output,
               "Disk image input file: \"GAMES.DSK\"\n"
               "Dump Files: no (just do a catalog listing)\n"
               "Output file name prefix: \"\"\n"
               "Drop header: no (copy data as-is from start of file in disk image)\n"
               "Keep tail: no (remove garbage past end of file)\n"
               "Convert text: no\n"
               "Text files only: no (dump does all files)\n"
               "Attach comments: yes\n"
               "Verbose mode is obviously turned on.\n",
               "all off");
}

// Every banner switch on, with a prefix and an image in a folder shown as given.
TEST(ParseCommandLine, VerbosePrintsTheBannerWithEverySwitchOn) {
  Parsed parsed = parse({"DUMPFILES", "DROPHEADER", "KEEPTAIL", "CONVERTTEXT", "TEXTFILESONLY", "NOCOMMENT",
                         "NAMEPREFIX=out/", "VERBOSE", "DISKIMAGE=disks/GAMES.DSK"});
  ASSERT_EQ(parsed.outcome, ParseOutcome::Ready);
  expectBanner(parsed.output,
               "Disk image input file: \"disks/GAMES.DSK\"\n"
               "Dump Files: yes (copy each file in image to a real file)\n"
               "Output file name prefix: \"out/\"\n"
               "Drop header: yes (remove header bytes from binary and BASIC files)\n"
               "Keep tail: yes (keep garbage past end of file marker)\n"
               "Convert text: yes (CR to LF and strip high bit in text files)\n"
               "Text files only: yes (dump only does text files)\n"
               "Attach comments: no (attach comments to dumped files)\n"
               "Verbose mode is obviously turned on.\n",
               "all on");
}

// Both modes print the same banner. The preset turns on dumping, header dropping and NOCOMMENT,
// and clears the prefix and the three text switches, though those options came before the mode
// keyword.
TEST(ParseCommandLine, BannerShowsTheSettingsAfterThePictureModePresets) {
  const std::string afterPreset =
      "Disk image input file: \"ART.DSK\"\n"
      "Dump Files: yes (copy each file in image to a real file)\n"
      "Output file name prefix: \"\"\n"
      "Drop header: yes (remove header bytes from binary and BASIC files)\n"
      "Keep tail: no (remove garbage past end of file)\n"
      "Convert text: no\n"
      "Text files only: no (dump does all files)\n"
      "Attach comments: no (attach comments to dumped files)\n"
      "Verbose mode is obviously turned on.\n";
  // The mode comes after the other options, showing the preset is applied after every option has
  // been read.
  for (const char* mode : {"PRINTSHOP", "HIRES"}) {
    Parsed parsed = parse({"VERBOSE", "NAMEPREFIX=out/", "KEEPTAIL", "CONVERTTEXT", "TEXTFILESONLY", mode,
                           "DISKIMAGE=ART.DSK"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::Ready) << mode;
    expectBanner(parsed.output, afterPreset, mode);
  }
}

// ---- Over-long input is refused whole: nothing is cut to fit.

struct LengthCase {
  // The option to test, the outcome and, for a refusal, the exact text printed.
  std::string option;
  ParseOutcome outcome;
  std::string output;
};

// Every refusal quotes the first 40 characters of the option followed by "...", whatever its
// length.
TEST(ParseCommandLine, RefusesAnOptionOrValuePastItsLimitAndAcceptsOneAtIt) {
  const std::string a30(30, 'a');
  const std::string a39(39, 'a');
  // "DISKIMAGE=" is 10 characters, so 249 more make 259. "=" plus 256 is 257 characters, refused
  // only by the value limit. "DUMPFILES" plus 251 blanks is 260 characters, refused before the
  // keyword table is searched.
  const LengthCase cases[] = {
      // 259 characters: the longest option; the image name is 249 characters.
      {"DISKIMAGE=" + std::string(249, 'a'), ParseOutcome::Ready, ""},
      {"DISKIMAGE=" + std::string(250, 'a'), ParseOutcome::TooLong,
       "The option \"DISKIMAGE=" + a30 + "...\" is longer than 259 characters; nothing was done.\n"},
      {std::string(1000, 'a'), ParseOutcome::TooLong,
       "The option \"" + std::string(40, 'a') + "...\" is longer than 259 characters; nothing was done.\n"},
      // A value of 255 characters is the longest; only a short name leaves it room.
      {"X=" + std::string(255, 'a'), ParseOutcome::Ready, ""},
      {"=" + std::string(255, 'a'), ParseOutcome::Ready, ""},
      {"=" + std::string(256, 'a'), ParseOutcome::TooLong,
       "The value of the option \"=" + a39 + "...\" is longer than 255 characters; nothing was done.\n"},
      {"X=" + std::string(257, 'a'), ParseOutcome::TooLong,
       "The value of the option \"X=" + std::string(38, 'a') +
           "...\" is longer than 255 characters; nothing was done.\n"},
      // A switch keyword padded out past the limit is no switch.
      {"DUMPFILES" + std::string(251, ' '), ParseOutcome::TooLong,
       "The option \"DUMPFILES" + std::string(31, ' ') + "...\" is longer than 259 characters; nothing was done.\n"},
  };
  for (const LengthCase& c : cases) {
    // The refusal comes before anything else the parser would say.
    Parsed parsed = parse({"VERBOSE", c.option.c_str(), "DISKIMAGE=D.DSK"});
    // The failure label shows only the first 12 characters and the length, since options run to
    // 1000 characters.
    std::string shown = c.option.substr(0, 12) + "... (" + std::to_string(c.option.size()) + ")";
    EXPECT_EQ(parsed.outcome, c.outcome) << shown;
    // A refused parse prints the refusal alone: it stops before the settings reach the events, so
    // VERBOSE's banner never appears; an accepted one prints the banner.
    if (c.outcome == ParseOutcome::TooLong) {
      EXPECT_EQ(parsed.output, c.output) << shown;
    } else {
      EXPECT_NE(parsed.output.find("Verbose mode is obviously turned on.\n"), std::string::npos) << shown;
    }
  }
}

// 249 characters is the longest image name the option limit lets through; its ".nam" path has 253
// and fits 255, so PRINTSHOP still gets Ready.
TEST(ParseCommandLine, TheLongestImageNameStillNamesALibraryPair) {
  const std::string imageName(249, 'a');
  const std::string option = "DISKIMAGE=" + imageName;
  Parsed parsed = parse({"PRINTSHOP", option.c_str()});
  ASSERT_EQ(parsed.outcome, ParseOutcome::Ready);
  EXPECT_EQ(parsed.settings.nameFilePath, imageName + ".nam");
  EXPECT_EQ(parsed.settings.dataFilePath, imageName + ".dat");
  EXPECT_EQ(parsed.output, "");
}

// The option is refused before the image check, so only the refusal is printed, with no "Need a
// longer" line, and no pair is named though PRINTSHOP was read.
TEST(ParseCommandLine, ARefusedOptionStopsTheParseEvenWithoutAnImageName) {
  const std::string tooLong(260, 'x');
  Parsed parsed = parse({"PRINTSHOP", tooLong.c_str()});
  EXPECT_EQ(parsed.outcome, ParseOutcome::TooLong);
  EXPECT_EQ(parsed.output,
            "The option \"" + std::string(40, 'x') + "...\" is longer than 259 characters; nothing was done.\n");
  EXPECT_EQ(parsed.settings.nameFilePath, "");
}

}  // namespace
}  // namespace brackwater
