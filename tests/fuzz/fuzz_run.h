#pragma once

// One whole run of the program on a fuzz input, in-process, with the promises
// that hold for every disk checked afterwards.
//
// A fuzz input is two keyword bytes followed by the disk image. The keyword
// bytes choose the command line; the image is cut or padded with zeros to
// 143,360 bytes, except when the keyword bytes ask for its raw size, so that
// the size check is reached too; or, when they ask for a block image, to
// 800 KB, to whole 512-byte blocks, or to a 65,535-block hard disk, under a
// ProDOS name.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brackwater::fuzzing {

inline constexpr std::size_t kKeywordBytes = 4;

// First keyword byte: the plain switches and the directory prefix.
inline constexpr std::uint8_t kDumpFiles = 0x01;
inline constexpr std::uint8_t kDropHeader = 0x02;
inline constexpr std::uint8_t kKeepTail = 0x04;
inline constexpr std::uint8_t kConvertText = 0x08;
inline constexpr std::uint8_t kTextFilesOnly = 0x10;
inline constexpr std::uint8_t kNoComment = 0x20;
inline constexpr std::uint8_t kVerbose = 0x40;
inline constexpr std::uint8_t kPrefixDirectory = 0x80;  // NAMEPREFIX=out/

// Second keyword byte: the picture modes and the surroundings of the run.
inline constexpr std::uint8_t kPrintShop = 0x01;
inline constexpr std::uint8_t kHires = 0x02;
inline constexpr std::uint8_t kOldLibraryPair = 0x04;  // a library pair from an earlier run is there
inline constexpr std::uint8_t kUsageFirst = 0x08;      // a first option "?" asks for the usage text
inline constexpr std::uint8_t kPlainPrefix = 0x10;     // NAMEPREFIX=p- (the directory prefix wins)
inline constexpr std::uint8_t kJson = 0x20;            // the run as one JSON document
inline constexpr std::uint8_t kRawSizeBits = 0xC0;     // both set: the image keeps its raw size
// Third keyword byte: the newer switches, and containers.
inline constexpr std::uint8_t kExport = 0x01;
inline constexpr std::uint8_t kKeepGoing = 0x02;
inline constexpr std::uint8_t kDeleted = 0x04;
inline constexpr std::uint8_t kCheck = 0x08;
inline constexpr std::uint8_t kContainerShape = 0x10;  // the image bytes are wrapped into a container
inline constexpr std::uint8_t kProdosName = 0x20;      // the image is disk.po (disk.hdv at 65,535 blocks)
inline constexpr std::uint8_t kBlockSizeBits = 0xC0;   // the image's size as a block image:
inline constexpr std::uint8_t kBlocks800K = 0x40;      //   cut or padded to 1,600 blocks
inline constexpr std::uint8_t kWholeBlocks = 0x80;     //   padded to whole blocks
inline constexpr std::uint8_t kHardDisk = 0xC0;        //   padded to 65,535 blocks
// Fourth keyword byte: the newest switches.
inline constexpr std::uint8_t kKeepTypes = 0x01;
// The DOS volume read directly too, by the rules DOS reads by (catalog ends
// at the first never-used entry, dividers, lists in chain order), against
// the original rules; with kDeleted, as deleted entries are wanted.
inline constexpr std::uint8_t kDosRules = 0x02;

// The paths of the run, all relative to the current directory.
inline constexpr const char* kImagePath = "disk.dsk";
inline constexpr const char* kProdosImagePath = "disk.po";
inline constexpr const char* kHardDiskImagePath = "disk.hdv";
inline constexpr const char* kNameFilePath = "disk.nam";
inline constexpr const char* kDataFilePath = "disk.dat";
inline constexpr const char* kOutputDirectory = "out";

// The input that runs `image` with the given keyword bytes.
std::vector<std::uint8_t> composeFuzzInput(std::uint8_t switches, std::uint8_t modes,
                                           std::span<const std::uint8_t> image, std::uint8_t extras = 0,
                                           std::uint8_t newest = 0);

// Runs the program once on the input, checks every promise, and calls
// abort() after a message on standard error when one is broken. Returns the
// exit status of the run.
int runOnFuzzInput(const std::uint8_t* data, std::size_t size);

}  // namespace brackwater::fuzzing
