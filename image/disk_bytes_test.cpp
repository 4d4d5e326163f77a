// The encodings checked against the worked examples of the format: the
// 4-and-4 address fields of a real 16-sector and 13-sector track, and where
// each data byte's bits sit among the 6-and-2 and 5-and-3 values.

#include "image/disk_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace brackwater {
namespace {

TEST(FourAndFour, DecodesTheAddressFieldsOfRealTracks) {
  struct Pair {
    std::uint8_t first, second, value;
  };
  // Track 17 sector 0 of a 16-sector disk, then track 17 sector 12 of a
  // 13-sector one: volume, track, sector, checksum.
  const Pair pairs[] = {{0xFF, 0xFE, 254},  {0xAA, 0xBB, 17}, {0xAA, 0xAA, 0},
                        {0xFF, 0xEF, 0xEF}, {0xAE, 0xAE, 12}, {0xFB, 0xEB, 0xE3}};
  for (const Pair& pair : pairs) EXPECT_EQ(decodeFourAndFour(pair.first, pair.second), pair.value);
}

// A data field from plain values: each written XORed with the one before,
// then the last value itself as the checksum, then the epilogue.
template <std::size_t N>
std::vector<std::uint8_t> chained(const std::vector<std::uint8_t>& values,
                                  const std::array<std::uint8_t, N>& table) {
  std::vector<std::uint8_t> field;
  std::uint8_t previous = 0;
  for (std::uint8_t value : values) {
    field.push_back(table[value ^ previous]);
    previous = value;
  }
  field.push_back(table[previous]);
  field.push_back(0xDE);
  field.push_back(0xAA);
  return field;
}

struct BitPlace {
  std::size_t position;  // which value on the disk
  std::uint8_t bits;     // set in it
  std::size_t byte;      // the data byte that gets them
  std::uint8_t expected;
};

TEST(SixAndTwo, EachValueBitLandsInItsDataByte) {
  // Values 0-85 hold the low pairs of bytes k, k + 86, k + 172 swapped;
  // values 86-341 the top six bits of bytes 0-255.
  const BitPlace places[] = {
      {0, 0x01, 0, 0x02},    {0, 0x02, 0, 0x01},    {0, 0x04, 86, 0x02}, {0, 0x10, 172, 0x02},
      {85, 0x08, 171, 0x01}, {83, 0x20, 255, 0x01}, {86, 0x3F, 0, 0xFC}, {341, 0x01, 255, 0x04},
  };
  for (const BitPlace& place : places) {
    std::vector<std::uint8_t> values(342, 0);
    values[place.position] = place.bits;
    std::array<std::uint8_t, 256> data{};
    ASSERT_EQ(decodeSixAndTwoField(chained(values, kSixAndTwoDiskBytes).data(), data.data()),
              SectorStatus::Read);
    std::array<std::uint8_t, 256> expected{};
    expected[place.byte] = place.expected;
    EXPECT_EQ(data, expected) << "value " << place.position << " bits " << int(place.bits);
  }
}

TEST(FiveAndThree, EachValueBitLandsInItsDataByte) {
  // Position 0 holds byte 255's low bits; positions 1-153 the low-bit values
  // last one first; positions 154-409 the top five bits of bytes 0-255.
  const BitPlace places[] = {
      {103, 0x1C, 0, 0x07},   {204, 0x1F, 0, 0xF8},   {103, 0x02, 3, 0x04}, {52, 0x02, 3, 0x02},
      {1, 0x02, 3, 0x01},     {103, 0x01, 4, 0x04},   {1, 0x01, 4, 0x01},   {0, 0x07, 255, 0x07},
      {409, 0x1F, 255, 0xF8}, {153, 0x1C, 250, 0x07},
  };
  for (const BitPlace& place : places) {
    std::vector<std::uint8_t> values(410, 0);
    values[place.position] = place.bits;
    std::array<std::uint8_t, 256> data{};
    ASSERT_EQ(decodeFiveAndThreeField(chained(values, kFiveAndThreeDiskBytes).data(), data.data()),
              SectorStatus::Read);
    std::array<std::uint8_t, 256> expected{};
    expected[place.byte] = place.expected;
    EXPECT_EQ(data, expected) << "value " << place.position << " bits " << int(place.bits);
  }
}

TEST(DataField, FailuresAreReportedInTheOrderDosChecksThem) {
  struct Row {
    const char* label;
    std::size_t at;  // byte changed
    std::uint8_t to;
    SectorStatus status;
  };
  const std::vector<std::uint8_t> values(342, 0x15);
  const std::vector<std::uint8_t> fiveValues(410, 0x15);
  for (bool sixteen : {true, false}) {
    const std::size_t fieldBytes = sixteen ? kSixAndTwoFieldBytes : kFiveAndThreeFieldBytes;
    const Row rows[] = {
        {"D5 inside the data", 10, 0xD5, SectorStatus::BadDiskByte},
        {"AA in the checksum", fieldBytes - 1, 0xAA, SectorStatus::BadDiskByte},
        {"another valid byte", 10, 0xFF, SectorStatus::DataChecksum},
        {"checksum off", fieldBytes - 1, 0xFE, SectorStatus::DataChecksum},
        {"epilogue DF AA", fieldBytes, 0xDF, SectorStatus::DataEpilogueMissing},
        {"epilogue DE AB", fieldBytes + 1, 0xAB, SectorStatus::DataEpilogueMissing},
    };
    for (const Row& row : rows) {
      std::vector<std::uint8_t> field =
          sixteen ? chained(values, kSixAndTwoDiskBytes) : chained(fiveValues, kFiveAndThreeDiskBytes);
      field[row.at] = row.to;
      std::array<std::uint8_t, 256> data{};
      const SectorStatus status = sixteen ? decodeSixAndTwoField(field.data(), data.data())
                                          : decodeFiveAndThreeField(field.data(), data.data());
      EXPECT_EQ(status, row.status) << row.label << (sixteen ? " (6-and-2)" : " (5-and-3)");
    }
  }
}

}  // namespace
}  // namespace brackwater
