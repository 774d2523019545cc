#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lq {

class FileFolder;
class PdfTextLayer;
class ScannerImage;
class FolderFile;
struct PageText;

// A PDF document written page by page: each page is one image filling it,
// its size taken from the image's resolution. Gray and colour pages are JPEG
// (DCTDecode) at the given quality, 1-bit pages CCITT Group 4. Every page goes
// to the file as soon as it is added, so no more than one page is in memory;
// End writes the page tree, the cross-reference table and the trailer.
// A page given its recognised text gets an invisible text layer over the
// image (PdfTextLayer); a page without keeps exactly the objects it had.
class PdfWriter {
public:
    // Creates (or replaces) the file in folder, which must stay alive until
    // the document ends, and writes the document's start.
    bool Begin(const FileFolder& folder, const std::string& path, std::string& failure);
    // Adds a page; on failure (also when the completed document would be
    // larger than sizeLimit bytes) the file is cut back to the pages before.
    // text, when given, must belong to this image's pixels.
    bool AddPage(const ScannerImage& image, int jpegQuality, std::uint64_t sizeLimit, std::string& failure,
                 const PageText* text = nullptr);
    // Completes the document; it needs at least one page.
    bool End(std::string& failure);
    int Pages() const { return static_cast<int>(pages_.size()); }

    // Writes a whole document of one page into an open stream, front to back.
    static bool WriteDocument(const ScannerImage& image, int jpegQuality, FolderFile& out, std::string& failure,
                              const PageText* text = nullptr);

private:
    bool WriteStart(FolderFile& file);
    bool WriteEnd(FolderFile& file);
    int NewObject();
    bool Reopen(FolderFile& file, std::string& failure) const;
    bool WritePage(FolderFile& file, const ScannerImage& image, int jpegQuality, std::string& failure,
                   const PageText* text);
    // Writes the page's font (and, the first time, the font program the
    // document's text layers share); false when a write failed.
    bool WriteFont(FolderFile& file, int font, const PdfTextLayer& layer);

    const FileFolder* folder_ = nullptr;
    std::string path_;
    long long size_ = 0;
    std::vector<long long> offsets_;  // by object number; 0 unused
    std::vector<int> pages_;
    int fontDescriptor_ = 0;  // written with the first text layer
};

}  // namespace lq
