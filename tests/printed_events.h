#pragma once

// Run events printed as the program prints them, kept for a test to read:
//
//   PrintedEvents events(/*verbose=*/true);
//   buildTrackSectorMap(map, image, events.renderer, firstList);
//   EXPECT_EQ(events.text(), "...");

#include <string>

#include "report/text_renderer.h"
#include "tests/capturing_console.h"

namespace brackwater::testing {

struct PrintedEvents {
  explicit PrintedEvents(bool verbose = false, const std::string& imageName = "") {
    settings.imageName = imageName;
    renderer.settingsChosen(settings);
    renderer.setVerbose(verbose);
  }
  const std::string& text() const { return console.text(); }

  SettingsShown settings;  // the renderer reads the image name from here
  CapturingConsole console;
  TextRenderer renderer{console};
};

}  // namespace brackwater::testing
