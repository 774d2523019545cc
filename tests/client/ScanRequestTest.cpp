// The choice of flow and mode, the TIFF compression numbers and the settings
// block a request puts on the wire.
#include <gtest/gtest.h>

#include "Protocol.h"
#include "ScanRequest.h"

namespace {

using Flow = ScanRequest::Flow;

TEST(ScanRequest, TheChoiceTable)
{
    struct Row {
        bool multiple, oneFile, adf, timer;
        Flow flow;
        std::int32_t mode;
    };
    const Row rows[] = {
        {false, false, false, false, Flow::Single, lq::protocol::kModeOneImage},
        {false, true, true, true, Flow::Single, lq::protocol::kModeOneImage},
        {true, false, false, false, Flow::Single, lq::protocol::kModeOneImage},
        {true, false, false, true, Flow::TimedSeries, lq::protocol::kModeOneImage},
        {true, false, true, false, Flow::Feeder, lq::protocol::kModeFeederFiles},
        {true, true, false, false, Flow::Single, lq::protocol::kModePageByPage},
        {true, true, false, true, Flow::Single, lq::protocol::kModePageByPage},
        {true, true, true, false, Flow::Feeder, lq::protocol::kModeFeederMultipage},
    };
    for (const Row& r : rows) {
        ScanRequest request;
        request.multiple = r.multiple;
        request.oneFile = r.oneFile;
        request.adf = r.adf;
        request.timer = r.timer;
        const std::string row =
            std::to_string(r.multiple) + std::to_string(r.oneFile) + std::to_string(r.adf) + std::to_string(r.timer);
        EXPECT_EQ(request.flow(), r.flow) << row;
        EXPECT_EQ(request.mode(), r.mode) << row;
    }
}

TEST(ScanRequest, TiffCompressionCode)
{
    struct Case {
        const char* choice;
        int start;
        int compression;
        std::int32_t code;
    };
    const Case cases[] = {
        {"No compression", 0, 0, 1},
        {"CCITT Huffman RLE", 0, 0, 2},
        {"CCITT Group 3 fax", 0, 0, 3},
        {"CCITT Group 4 fax", 0, 0, 4},
        {"LZW compression", 0, 0, 5},
        {"JPEG DCT", 0, 0, 7},
        {"Generic RLE", 0, 0, 32773},
        // Exact texts only.
        {"lzw compression", 0, 0, 1},
        {"LZW compression ", 0, 0, 1},
        {"", 0, 0, 1},
        // A start-up scan with a compression option sends it unchanged.
        {"CCITT Group 4 fax", 1, 6, 6},
        {"CCITT Group 4 fax", 1, 0, 4},
        {"CCITT Group 4 fax", 0, 6, 4},
        {"LZW compression", 2, 6, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanRequest::TiffCompressionCode(c.choice, c.start, c.compression), c.code) << c.choice;
    }
}

TEST(ScanRequest, TheSettingsBlock)
{
    ScanRequest request;
    request.scanner = QString::fromUtf8("Sc\xc3\xa4nner");
    request.skipBlank = true;
    request.resolution = 300;
    request.jpegQuality = 80;
    request.tiffCompression = 4;
    request.duplex = true;
    request.colorMode = lq::protocol::kPixelGray;
    request.formatText = "TIFF (Tag Image File Format)";
    request.multiple = request.oneFile = request.adf = true;
    const lq::JobRequest wire = request.wire();
    EXPECT_EQ(wire.scanner, "Sc\xc3\xa4nner");  // the Line item makes it 7-bit
    EXPECT_EQ(wire.skipBlank, 1);
    EXPECT_EQ(wire.resolution, 300);
    EXPECT_EQ(wire.jpegQuality, 80);
    EXPECT_EQ(wire.tiffCompression, 4);
    EXPECT_EQ(wire.duplex, 1);
    EXPECT_EQ(wire.pixelType, lq::protocol::kPixelGray);
    EXPECT_EQ(wire.format, "TIF");
    EXPECT_EQ(wire.mode, lq::protocol::kModeFeederMultipage);
}

}  // namespace
