/*
 * Writes one scanner image as a TIFF page, either into a new file or as a page appended to an
 * existing one. Write sets every tag that fixes the row layout, takes the row size from libtiff,
 * and then picks one of two paths: uncompressed pages go out as raw strips, compressed ones row by
 * row through the codec. The file is closed by a unique_ptr on every return, and a page counts as
 * written only once its directory is.
 */
#include "TiffWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "ScannerImage.h"

namespace lq {

namespace {

struct TiffCloser {
    void operator()(TIFF* tif) const noexcept { TIFFClose(tif); }
};

constexpr tmsize_t kStripBytes = 1 << 18;
constexpr tmsize_t kRawStripBytes = 1 << 20;

// Uncompressed pages go out a strip at a time without passing through
// libtiff's buffer; RGB rows without padding are written where they lie.
bool WriteRawStrips(TIFF* t, const ScannerImage& image, tmsize_t lineBytes)
{
    const int height = image.Height();
    // Strips hold about 1 MiB of rows, and at least one row: with 7650-byte RGB rows (2550 pixels)
    // that is 1048576 / 7650 = 137 rows per strip.
    const int rowsPerStrip = static_cast<int>(std::max<tmsize_t>(1, kRawStripBytes / lineBytes));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rowsPerStrip));
    // Only 24-bit images whose stored stride equals the TIFF row size are written straight from
    // memory; all others are copied row by row into a plain strip.
    const bool inPlace = image.Depth() == 24 && image.Stride() == lineBytes;
    std::vector<std::uint8_t> strip;
    for (int first = 0, index = 0; first < height; first += rowsPerStrip, ++index) {
        // The last strip is short: 3300 rows at 137 per strip make 24 full strips and one of 12
        // rows.
        const int rows = std::min(rowsPerStrip, height - first);
        const tmsize_t bytes = rows * lineBytes;
        const std::uint8_t* data = image.StoredRow(first);
        if (!inPlace) {
            strip.resize(static_cast<std::size_t>(bytes) + 4);
            for (int r = 0; r < rows; ++r)
                image.CopyPlainRow(first + r, strip.data() + r * lineBytes);
            data = strip.data();
        }
        // libtiff only reads the strip it is given.
        if (TIFFWriteRawStrip(t, static_cast<std::uint32_t>(index), const_cast<std::uint8_t*>(data), bytes) != bytes)
            return false;
    }
    return true;
}

bool WriteEncodedRows(TIFF* t, const ScannerImage& image, tmsize_t lineBytes, bool jpeg)
{
    std::uint32_t rowsPerStrip =
        TIFFDefaultStripSize(t, static_cast<std::uint32_t>(std::max<tmsize_t>(1, kStripBytes / lineBytes)));
    if (jpeg)
        rowsPerStrip = std::max<std::uint32_t>(16, (rowsPerStrip + 15) / 16 * 16);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Codecs may change the rows they are given, so each goes through a copy.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max<tmsize_t>(lineBytes, image.PlainRowBytes())) + 4);
    for (int y = 0; y < image.Height(); ++y) {
        image.CopyPlainRow(y, line.data());
        if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return false;
    }
    return true;
}

}  // namespace

bool TiffWriter::Write(const ScannerImage& image, const std::string& path, bool append, int compression,
                       int jpegQuality, std::string& failure)
{
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), append ? "a" : "w"));
    if (!tif) {
        failure = "The TIFF file " + path + " could not be opened for writing";
        return false;
    }
    TIFF* t = tif.get();
    const int depth = image.Depth();
    const bool jpeg = compression == COMPRESSION_JPEG;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(depth == 1 ? 1 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(depth == 24 ? 3 : 1));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Compression is set before the JPEG tags below, because libtiff only knows a codec's tags
    // once that codec is chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(compression));
    if (depth == 1)
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    else if (depth == 8)
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    else
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    if (jpeg) {
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, jpegQuality);
        if (depth == 24)
            TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // Resolution tags are written only when both values are known, in dots per inch.
    if (image.XResolution() > 0 && image.YResolution() > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.XResolution()));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.YResolution()));
    }
    TIFFSetField(t, TIFFTAG_SOFTWARE, "Lanternquill");
    if (append)
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);

    // Taken after all layout tags are set, since the row size depends on them; it is at least 1 so
    // the strip arithmetic never divides by zero.
    const tmsize_t lineBytes = std::max<tmsize_t>(1, TIFFScanlineSize(t));
    const bool ok = compression == COMPRESSION_NONE ? WriteRawStrips(t, image, lineBytes)
                                                    : WriteEncodedRows(t, image, lineBytes, jpeg);
    if (!ok) {
        failure = "Writing the TIFF image to " + path + " failed";
        return false;
    }
    // The directory completes the page; without it, the page is not in the file.
    if (!TIFFWriteDirectory(t)) {
        failure = "Writing the TIFF directory to " + path + " failed";
        return false;
    }
    return true;
}

}  // namespace lq
