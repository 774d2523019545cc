// The choice of flow and mode, the TIFF compression numbers and the settings
// block a request puts on the wire.
#include <gtest/gtest.h>

#include "client/settings/ScanRequest.h"
#include "common/Protocol.h"

namespace {

using Flow = ScanRequest::Flow;

// Per the rows below, adf matters only when multiple is set, and it then picks the Feeder flow.
// Timer matters only for multiple pages into separate files without the feeder, giving
// TimedSeries. oneFile picks PageByPage without the feeder, or FeederMultipage with it.
TEST(ScanRequest, TheChoiceTable)
{
    // Each row holds the four switches a request is built from, followed by the flow and wire mode
    // expected for them.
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
        // Labels each failure with the switches as digits, e.g. "1011" for multiple, not oneFile,
        // adf and timer, because std::to_string of a bool yields 0 or 1.
        const std::string row =
            std::to_string(r.multiple) + std::to_string(r.oneFile) + std::to_string(r.adf) + std::to_string(r.timer);
        EXPECT_EQ(request.flow(), r.flow) << row;
        EXPECT_EQ(request.mode(), r.mode) << row;
    }
}

// Maps the TIFF choice text to its compression number, with start and compression able to override
// that text.
TEST(ScanRequest, TiffCompressionCode)
{
    struct Case {
        const char* choice;
        int start;
        int compression;
        std::int32_t code;
    };
    // Unknown or inexact texts, including a different case, a trailing space or an empty text,
    // fall back to 1. A start of 1 with a nonzero compression sends that number, e.g. 6. A start
    // of 0 or 2, or a compression of 0, keeps the number from the text.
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

// Checks how the fields reach the wire: bools become 1, the format text is cut to its short name,
// and the mode follows the choice table.
TEST(ScanRequest, TheSettingsBlock)
{
    ScanRequest request;
    request.scanner = QString::fromUtf8("Sc\xc3\xa4nner");
    request.skipBlank = true;
    request.resolution = 300;
    request.jpegQuality = 80;
    request.tiffCompression = 4;
    request.duplex = true;
    request.pixelType = lq::protocol::kPixelGray;
    request.formatText = "TIFF (Tag Image File Format)";
    // The chained assignment sets all three switches, which is the table's 1110 row, so the mode
    // must be kModeFeederMultipage.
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

namespace {

// The job extension's record carries what was asked and the server offers;
// with nothing of it, the job is today's.
TEST(ScanRequest, TheExtensionCarriesWhatTheServerOffers)
{
    // Three offer sets: all features with two languages, the same features with English only, and
    // straightening alone.
    ServerOffers everything;
    everything.regions = everything.straighten = everything.textFormat = true;
    everything.languages = {"deu", "eng"};
    ServerOffers englishOnly = everything;
    englishOnly.languages = {"eng"};
    ServerOffers straightenOnly;
    straightenOnly.straighten = true;
    struct Case {
        const char* name;
        ServerOffers offers;
        const char* format;
        ScanRegion region;
        bool straighten;
        QString languages;  // recognition asked when not null
        bool sent;
        lq::JobExtensionBlock expected;
        QStringList notOffered;
    };
    // Builds an expected record from the region left, top, width and height, then the straighten
    // and recognize flags and the language list.
    const auto block = [](std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, std::int32_t s,
                          std::int32_t r, const char* languages) {
        lq::JobExtensionBlock e;
        e.regionLeft = l;
        e.regionTop = t;
        e.regionWidth = w;
        e.regionHeight = h;
        e.straighten = s;
        e.recognize = r;
        e.languages = languages;
        return e;
    };
    // The region is scaled by 1000 into whole micrometres, e.g. 20.25 gives 20250 and 30.0004
    // gives 30000. A PDF with recognition is dropped whole if any language is missing, whereas a
    // text file keeps the offered languages and reports the rest. An empty but non-null language
    // text asks recognition with an empty list.
    const Case cases[] = {
        {"today's server",
         {},
         "PDF (Portable Document Format)",
         {10, 20, 50, 30},
         true,
         "eng",
         false,
         {},
         {"region", "straightening", "text recognition"}},
        {"nothing asked", everything, "PNG (Portable Network Graphics)", {}, false, {}, false, {}, {}},
        {"region in micrometres",
         everything,
         "PNG (Portable Network Graphics)",
         {10, 20.25, 50.5, 30.0004},
         false,
         {},
         true,
         block(10000, 20250, 50500, 30000, 0, 0, ""),
         {}},
        {"what is offered of it",
         straightenOnly,
         "PDF (Portable Document Format)",
         {10, 20, 50, 30},
         true,
         "eng",
         true,
         block(0, 0, 0, 0, 1, 0, ""),
         {"region", "text recognition"}},
        {"a PDF in languages only in part offered",
         englishOnly,
         "PDF (Portable Document Format)",
         {},
         false,
         "deu+eng",
         false,
         {},
         {"text recognition"}},
        {"a text file reads what it can",
         englishOnly,
         "TXT (Plain text)",
         {},
         false,
         "deu+eng",
         true,
         block(0, 0, 0, 0, 0, 1, "eng"),
         {"text recognition in deu"}},
        {"the server's own languages",
         everything,
         "TXT (Plain text)",
         {},
         false,
         "",
         true,
         block(0, 0, 0, 0, 0, 1, ""),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRequest request;
        request.offers = c.offers;
        request.formatText = c.format;
        request.region = c.region;
        request.straighten = c.straighten;
        // A default-constructed QString is null and means no recognition. A QString built from ""
        // is empty but not null, so it still asks for recognition.
        request.recognition = !c.languages.isNull();
        request.ocrLanguages = c.languages;
        const auto extension = request.extension();
        EXPECT_EQ(extension.has_value(), c.sent);
        // wire() has to agree with extension(), so a server that offers nothing gets no extension.
        EXPECT_EQ(request.wire().extension.has_value(), c.sent);
        EXPECT_EQ(request.notOffered(), c.notOffered);
        // The expected block is default-constructed when nothing is sent, so it is only compared
        // when an extension exists.
        if (!extension || !c.sent) continue;
        // The records are compared as encoded bytes, which also checks that every field is placed
        // on the wire.
        EXPECT_EQ(extension->encode(), c.expected.encode());
    }
}

}  // namespace
