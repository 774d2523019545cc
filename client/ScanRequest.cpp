/*
 * Turns the window's scan choices into the job's wire request. flow picks how the job runs, mode
 * derives the protocol mode from that flow, and wire fills lq::JobRequest field by field.
 */
#include "ScanRequest.h"

#include <QHash>

#include "Protocol.h"

ScanRequest::Flow ScanRequest::flow() const
{
    // Checked first, so multiple with separate files and the timer is a timed series even with the
    // feeder on. With one file, the timer is not considered here.
    if (multiple && !oneFile && timer) return Flow::TimedSeries;
    if (multiple && adf) return Flow::Feeder;
    return Flow::Single;
}

std::int32_t ScanRequest::mode() const
{
    const bool multipage = multiple && oneFile;
    // A timed series never takes the feeder branch, and since its files are separate, multipage is
    // false there and it gets kModeOneImage.
    if (flow() == Flow::Feeder) return multipage ? lq::protocol::kModeFeederMultipage : lq::protocol::kModeFeederFiles;
    return multipage ? lq::protocol::kModePageByPage : lq::protocol::kModeOneImage;
}

QString ScanRequest::formatCode() const
{
    // QString::left returns the whole text when it is shorter than three characters.
    return formatText.left(3);
}

lq::JobRequest ScanRequest::wire() const
{
    lq::JobRequest r;
    r.scanner = scanner.toStdString();
    r.skipBlank = skipBlank ? 1 : 0;
    r.resolution = resolution;
    r.jpegQuality = jpegQuality;
    r.tiffCompression = tiffCompression;
    r.duplex = duplex ? 1 : 0;
    r.pixelType = colorMode;
    r.format = formatCode().toStdString();
    r.mode = mode();
    return r;
}

std::int32_t ScanRequest::TiffCompressionCode(const QString& choice, int startOption, int compressionOption)
{
    // Start option 1 with a positive compression option passes that number straight through,
    // without looking at the name.
    if (startOption == 1 && compressionOption > 0) return compressionOption;
    // The values of the TIFF Compression field the names stand for.
    static const QHash<QString, std::int32_t> kCodes{
        {"No compression", 1},  {"CCITT Huffman RLE", 2}, {"CCITT Group 3 fax", 3}, {"CCITT Group 4 fax", 4},
        {"LZW compression", 5}, {"JPEG DCT", 7},          {"Generic RLE", 32773},
    };
    // A name not in the table gives 1, no compression.
    return kCodes.value(choice, 1);
}
