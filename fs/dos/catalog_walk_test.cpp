/*
 * Runs walkCatalog over built disks and records each entry handed to the step: its host name, "-"
 * for unused or "x" for deleted. It also records the success flag and the printed events. The
 * cases follow a chain across sectors and end in several ways: at a (0, 0) link, at a link off the
 * disk, at a failing step, and at a link back to a sector already read. Each case is checked in
 * quiet or verbose output where the two differ.
 */
#include "fs/dos/catalog_walk.h"

#include <gtest/gtest.h>

#include "tests/printed_events.h"

#include <optional>
#include <string>
#include <vector>

#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EntryFields;
using testing::kFirstCatalogSector;
using testing::VtocFields;

// A nonzero first list link makes the entry live; the walk itself never follows it.
EntryFields liveFile(const std::string& name) { return EntryFields{.firstList = {18, 15}, .name = name}; }

struct Walk {
  bool succeeded = false;
  std::string output;
  std::vector<std::string> visited;  // one per entry handed to the step
};

// Walks the catalog, recording each entry by its name, or as "-" when unused
// and "x" when deleted. The step fails at call number `failingCall`.
Walk walk(const DiskBuilder& disk, bool verbose, int failingCall = -1) {
  auto image = disk.diskImage();
  // Verbose output adds a line for each directory sector stepped to. Faults print in both quiet
  // and verbose output.
  testing::PrintedEvents events(verbose);
  Walk result;
  // stopAtNeverUsed is left false, so all seven entries of each sector reach the step, never-used
  // ones included.
  result.succeeded = walkCatalog(*image, events.renderer, [&](const CatalogEntry& entry) {
    switch (entry.kind()) {
      case CatalogEntry::Kind::Unused: result.visited.push_back("-"); break;
      case CatalogEntry::Kind::Deleted: result.visited.push_back("x"); break;
      case CatalogEntry::Kind::Live: result.visited.push_back(std::string(fixedName(catalogName(entry)).view()));
    }
    // Returns false on the call whose zero-based number equals failingCall; the default of -1
    // never matches.
    return static_cast<int>(result.visited.size()) - 1 != failingCall;
  });
  result.output = events.text();
  return result;
}

TEST(CatalogWalk, NoCatalogSectorAtAll) {
  DiskBuilder disk;
  // A first catalog link of (0, 0) ends the walk before any sector is read.
  disk.setVtoc(VtocFields{.firstCatalog = {0, 0}});

  Walk quiet = walk(disk, false);
  EXPECT_TRUE(quiet.succeeded);
  EXPECT_TRUE(quiet.visited.empty());
  EXPECT_EQ(quiet.output, "");

  Walk verbose = walk(disk, true);
  EXPECT_TRUE(verbose.succeeded);
  EXPECT_TRUE(verbose.visited.empty());
  // The step is reported before the (0, 0) check, so verbose output still names sector $00/0.
  EXPECT_EQ(verbose.output, "Now doing directory sector $00/0:\n");
}

TEST(CatalogWalk, HandsEveryEntryOfEverySectorInChainOrder) {
  DiskBuilder disk;
  EntryFields gone = liveFile("GONE");
  gone.deleted = true;
  // The chain runs 17/15, then 17/12, then 5/3, then (0, 0). Empty slots read as unused, and the
  // deleted entry reads as "x".
  disk.writeCatalogSector(kFirstCatalogSector, {17, 12}, {liveFile("A"), std::nullopt, gone, liveFile("B")});
  disk.writeCatalogSector({17, 12}, {5, 3}, {});
  disk.writeCatalogSector({5, 3}, {0, 0}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt, liveFile("C")});

  Walk result = walk(disk, true);
  EXPECT_TRUE(result.succeeded);
  const std::vector<std::string> expected{"A", "-", "x", "B", "-", "-", "-",  // 17/15
                                          "-", "-", "-", "-", "-", "-", "-",  // 17/12
                                          "-", "-", "-", "-", "-", "-", "C"};  // 5/3
  EXPECT_EQ(result.visited, expected);
  // Sectors print in hex, 17/15 as $11/F and 17/12 as $11/C, and the closing (0, 0) link gets its
  // own line.
  EXPECT_EQ(result.output,
            "Now doing directory sector $11/F:\n"
            "Now doing directory sector $11/C:\n"
            "Now doing directory sector $05/3:\n"
            "Now doing directory sector $00/0:\n");
}

TEST(CatalogWalk, LinkOffTheDiskEndsTheCatalogWithFailure) {
  struct Case {
    SectorRef next;
    const char* message;
  };
  // Track 35 and $FF/$FF are rejected as bad tracks, and sector 16 as a bad sector.
  const Case cases[] = {
      {{35, 0}, "Bad track requested for track $23, sector $0.\n"},
      {{0xFF, 0xFF}, "Bad track requested for track $FF, sector $FF.\n"},
      {{17, 16}, "Bad sector requested for track $11, sector $10.\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.message);
    DiskBuilder disk;
    disk.writeCatalogSector(kFirstCatalogSector, test.next, {liveFile("ONLY")});
    Walk result = walk(disk, false);
    EXPECT_FALSE(result.succeeded);  // the entries behind the link are lost
    // All seven entries of the first sector are handed over before the next link fails.
    EXPECT_EQ(result.visited.size(), 7u);
    EXPECT_EQ(result.visited.front(), "ONLY");
    EXPECT_EQ(result.output, test.message);
  }
}

TEST(CatalogWalk, FailingEntryStopsEverything) {
  DiskBuilder disk;
  disk.writeCatalogSector(kFirstCatalogSector, {17, 14},
                          {liveFile("E0"), liveFile("E1"), liveFile("E2"), liveFile("E3"), liveFile("E4"),
                           liveFile("E5"), liveFile("E6")});
  disk.writeCatalogSector({17, 14}, {0, 0}, {liveFile("NEXT")});

  // The third call fails, so E3 onward and the whole second sector never reach the step. Only the
  // first sector is announced.
  Walk result = walk(disk, true, /*failingCall=*/2);
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.visited, (std::vector<std::string>{"E0", "E1", "E2"}));
  EXPECT_EQ(result.output, "Now doing directory sector $11/F:\n");
}

TEST(CatalogWalk, ChainThatLoopsBackEndsOnceEverySectorIsRead) {
  struct Link {
    SectorRef at;
    SectorRef next;
  };
  struct Case {
    const char* what;
    // Each sector holds one live file named after its own place, so the names show which sectors
    // were read and in what order.
    std::vector<Link> chain;  // the first is the VTOC's first catalog sector
    std::vector<std::string> visitedNames;
    std::string verboseOutput;
  };
  const Case cases[] = {
      {"back to the first",
       {{{17, 15}, {17, 14}}, {{17, 14}, {17, 15}}},
       {"S17-15", "S17-14"},
       "Now doing directory sector $11/F:\n"
       "Now doing directory sector $11/E:\n"
       "Now doing directory sector $11/F:\n"
       "The catalog chain loops back to directory sector $11/F, which was already read; the catalog ends here.\n"},
      {"to itself",
       {{{17, 15}, {17, 15}}},
       {"S17-15"},
       "Now doing directory sector $11/F:\n"
       "Now doing directory sector $11/F:\n"
       "The catalog chain loops back to directory sector $11/F, which was already read; the catalog ends here.\n"},
      {"back to the middle",
       {{{17, 15}, {0, 5}}, {{0, 5}, {34, 15}}, {{34, 15}, {0, 5}}},
       {"S17-15", "S0-5", "S34-15"},
       "Now doing directory sector $11/F:\n"
       "Now doing directory sector $00/5:\n"
       "Now doing directory sector $22/F:\n"
       "Now doing directory sector $00/5:\n"
       "The catalog chain loops back to directory sector $00/5, which was already read; the catalog ends here.\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DiskBuilder disk;
    for (const Link& link : test.chain) {
      std::string name = "S";
      name.append(std::to_string(link.at.track)).append("-").append(std::to_string(link.at.sector));
      disk.writeCatalogSector(link.at, link.next, {liveFile(name)});
    }

    Walk verbose = walk(disk, true);
    EXPECT_TRUE(verbose.succeeded);
    // The sector that closes the loop is announced again, but the loop is noticed before any of
    // its entries are handed over a second time.
    EXPECT_EQ(verbose.output, test.verboseOutput);
    std::vector<std::string> names;
    for (const std::string& visited : verbose.visited) {
      if (visited != "-") names.push_back(visited);
    }
    EXPECT_EQ(names, test.visitedNames);
    // Seven entries per sector read, with no sector read twice.
    EXPECT_EQ(verbose.visited.size(), 7 * test.visitedNames.size());

    Walk quiet = walk(disk, false);
    EXPECT_TRUE(quiet.succeeded);
    // Quiet output keeps only the loop note, which rfind cuts out of the verbose text.
    std::string loopMessage = test.verboseOutput.substr(test.verboseOutput.rfind("The catalog"));
    EXPECT_EQ(quiet.output, loopMessage);
  }
}

}  // namespace
}  // namespace brackwater
