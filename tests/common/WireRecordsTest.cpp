/*
 * Checks the fixed-size binary records exchanged with the peer. Each record's encode fills a byte
 * array with its fields at set offsets, least significant byte first, and decode reads that layout
 * back from a raw pointer. The tests pin single bytes at known offsets rather than whole images,
 * then decode to confirm that signed values, floats and the text field come back intact.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "common/WireRecords.h"

using namespace lq;

TEST(VersionBlock, LittleEndianInsideTheBlock)
{
    const VersionBlock v{2, 30, 1, 258};
    const auto b = v.encode();
    // Four 4-byte fields; 258 is 0x0102, so offset 12 reads 2 and offset 13 reads 1.
    const unsigned char expected[16] = {2, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0};
    EXPECT_EQ(std::memcmp(b.data(), expected, 16), 0);
    const VersionBlock back = VersionBlock::decode(expected);
    EXPECT_EQ(back.major, 2u);
    EXPECT_EQ(back.minor, 30u);
    EXPECT_EQ(back.release, 1u);
    EXPECT_EQ(back.build, 258u);
}

TEST(ParameterBlock, FieldOffsetsAndFloats)
{
    ParameterBlock p;
    p.left = 0;
    p.top = 0.5f;
    p.right = 8.5f;
    p.bottom = 11.0f;
    p.resolution = 300;
    p.feeder = 1;
    p.transferCount = -1;
    p.duplex = 0;
    p.multiTransfer = 1;
    p.paperSize = 1;
    p.autoScan = 0;
    p.brightness = -100;
    p.contrast = 200;
    p.pixelType = 2;
    const auto b = p.encode();
    // 8.5f is 0x41080000, stored low byte first.
    EXPECT_EQ(b[8], 0x00);
    EXPECT_EQ(b[10], 0x08);
    EXPECT_EQ(b[11], 0x41);
    EXPECT_EQ(b[20], 1);
    // transferCount is -1, whose bytes are all 0xFF in two's complement, so its low byte is 0xFF
    // too.
    EXPECT_EQ(b[24], 0xFF);
    EXPECT_EQ(b[52], 2);

    const ParameterBlock q = ParameterBlock::decode(b.data());
    EXPECT_FLOAT_EQ(q.top, 0.5f);
    EXPECT_FLOAT_EQ(q.bottom, 11.0f);
    // The field is compared as a float, so 300 comes back as 300.0f.
    EXPECT_FLOAT_EQ(q.resolution, 300.0f);
    EXPECT_EQ(q.transferCount, -1);
    EXPECT_EQ(q.brightness, -100);
    EXPECT_EQ(q.contrast, 200);
    EXPECT_EQ(q.pixelType, 2);
    EXPECT_EQ(q.multiTransfer, 1);
    EXPECT_EQ(q.paperSize, 1);
}

TEST(JobExtensionBlock, FieldOffsetsAndTheLanguagesField)
{
    JobExtensionBlock e;
    e.regionLeft = 1;
    e.regionTop = 0x01020304;
    e.regionWidth = -2;
    e.regionHeight = 7;
    e.straighten = 1;
    e.recognize = 1;
    e.languages = "deu+eng";
    const auto b = e.encode();
    EXPECT_EQ(b.size(), 160u);
    EXPECT_EQ(b[0], 1);  // the record's version
    EXPECT_EQ(b[4], 1);
    // 0x01020304 stored low byte first puts 0x04 at offset 8 and 0x01 at offset 11; -2 below gives
    // 0xFE then 0xFF.
    EXPECT_EQ(b[8], 0x04);
    EXPECT_EQ(b[11], 0x01);
    EXPECT_EQ(b[12], 0xFE);
    EXPECT_EQ(b[15], 0xFF);
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(b[24], 1);
    // The languages text starts at offset 32 and ends with a NUL; byte 159, the record's last, is
    // still zero.
    EXPECT_EQ(std::memcmp(&b[32], "deu+eng\0", 8), 0);
    EXPECT_EQ(b[159], 0);
    const JobExtensionBlock back = JobExtensionBlock::decode(b.data());
    EXPECT_EQ(back.version, 1u);
    EXPECT_EQ(back.regionTop, 0x01020304);
    EXPECT_EQ(back.regionWidth, -2);
    EXPECT_FALSE(back.HasRegion());
    EXPECT_EQ(back.languages, "deu+eng");

    // Characters beyond ASCII go as "?", and the field is cut at its size.
    e.languages = "\xc3\xa4" + std::string(200, 'e');
    const JobExtensionBlock cut = JobExtensionBlock::decode(e.encode().data());
    EXPECT_EQ(cut.languages.size(), JobExtensionBlock::kLanguagesSize);
    EXPECT_EQ(cut.languages[0], '?');
    // A field filled to its end by a peer needs no NUL.
    auto full = e.encode();
    // Byte 159 is the field's last byte, so overwriting it with a non-ASCII byte changes the
    // decoded text's last character to '?'.
    full[159] = 0xE4;
    EXPECT_EQ(JobExtensionBlock::decode(full.data()).languages.back(), '?');
}
