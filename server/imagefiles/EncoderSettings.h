#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace lq {

// How pages are compressed in files: the JPEG quality (JPEG files, JPEG in
// TIFF and PDF pages) and a TIFF compression for each pixel type.
class EncoderSettings {
public:
    static constexpr int kDefaultJpegQuality = 75;

    // Values outside 1..100 are brought into that range.
    void SetJpegQuality(int quality);
    int JpegQuality() const { return jpegQuality_; }

    // pixelType 0 black and white, 1 gray, 2 colour; compression a TIFF code
    // (1 none, 2 CCITT RLE, 3 CCITT G3, 4 CCITT G4, 5 LZW, 7 JPEG, 32773
    // PackBits). False, keeping the earlier code, for an unknown pixel type
    // or code.
    bool SetTiffCompression(int pixelType, int compression, std::string& failure);
    // The compression for a page of this depth (1, 8, 24). A code that does
    // not fit the page (CCITT on gray or colour, JPEG on black and white)
    // gives a lossless one that fits, and `note` says so.
    int TiffCompressionFor(int depth, std::string& note) const;

    // The largest a multipage file may grow; a page that would pass it is
    // refused and taken back out.
    void SetFileSizeLimit(std::uint64_t bytes) { fileSizeLimit_ = bytes; }
    std::uint64_t FileSizeLimit() const { return fileSizeLimit_; }

private:
    int jpegQuality_ = kDefaultJpegQuality;
    // Black and white defaults to Group 4 as fax-type scanners do; gray and
    // colour are stored as they are.
    int tiff_[3] = {4, 1, 1};
    std::uint64_t fileSizeLimit_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace lq
