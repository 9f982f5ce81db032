/*
 * Runs ByteReader over two short fixed inputs: one is consumed exactly, field after field, and the
 * other meets requests for more than remains, which must leave its position and the integer output
 * as they were.
 */
#include "qor/common/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace qor {
namespace {

TEST(ByteReaderTest, ReadsBigEndianFieldsInOrder) {
  const Bytes in = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                    0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12};
  ByteReader r(in);
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  std::array<std::uint8_t, 2> pair{};
  ByteView rest;
  // The widths 1 + 2 + 4 + 8 + 2 + 1 add up to the 18 input bytes; && stops at the first read that
  // fails.
  ASSERT_TRUE(r.ReadBigEndian(u8) && r.ReadBigEndian(u16) && r.ReadBigEndian(u32) &&
              r.ReadBigEndian(u64) && r.CopyBytes(pair) && r.ReadBytes(1, rest));
  EXPECT_EQ(u8, 0x01);
  EXPECT_EQ(u16, 0x0203);
  EXPECT_EQ(u32, 0x04050607u);
  EXPECT_EQ(u64, 0x08090A0B0C0D0E0Full);
  EXPECT_EQ(pair, (std::array<std::uint8_t, 2>{0x10, 0x11}));
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest.data(), in.data() + 17);  // a view into the input, not a copy
  EXPECT_EQ(r.Offset(), 18u);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_TRUE(r.ReadBytes(0, rest));
}

TEST(ByteReaderTest, ShortReadFailsAndConsumesNothing) {
  const Bytes in = {0xAA, 0xBB, 0xCC};
  ByteReader r(in);
  std::uint8_t first = 0;
  ASSERT_TRUE(r.ReadBigEndian(first));
  std::uint32_t u32 = 7;
  std::array<std::uint8_t, 3> three{};
  ByteView view;
  EXPECT_FALSE(r.ReadBigEndian(u32));
  EXPECT_FALSE(r.CopyBytes(three));
  EXPECT_FALSE(r.ReadBytes(3, view));
  // Adding SIZE_MAX to the position would wrap around; ReadBytes compares it with Remaining()
  // instead.
  EXPECT_FALSE(r.ReadBytes(SIZE_MAX, view));
  EXPECT_EQ(u32, 7u);
  EXPECT_EQ(r.Offset(), 1u);
  EXPECT_EQ(r.Remaining(), 2u);
  std::uint16_t last = 0;
  // 0xBBCC proves that the four failures moved nothing.
  ASSERT_TRUE(r.ReadBigEndian(last));
  EXPECT_EQ(last, 0xBBCC);
}

}  // namespace
}  // namespace qor
