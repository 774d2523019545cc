#pragma once

#include <functional>
#include <string>

#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/FolderFile.h"
#include "server/imagefiles/TraceWriter.h"

namespace lq {

class ScannerImage;
struct PageText;

// Writes one page into a file of the format its extension names (bmp, gif,
// jpg/jpeg, png, tif/tiff, pdf), replacing a file of that name. A file that
// could not be written whole is removed. Names are taken in folder.
class ImageFileWriter {
public:
    ImageFileWriter(const EncoderSettings& settings, const FileFolder& folder, TraceWriter& trace);

    // text: the page's recognised words, laid over a PDF page as invisible
    // text (other formats ignore it). A page not held whole is written once,
    // as JPEG or PNG; should it end before the height it announced, the file
    // is written again at the height that came, from the file itself (PNG
    // keeps every pixel; JPEG is encoded a second time).
    bool Write(const ScannerImage& image, const std::string& path, std::string& failure,
               const PageText* text = nullptr);

    // Writes the page as one file of the format the extension names (gif,
    // jpg, png, pdf; not bmp or tif, which are not written front to back)
    // into sink, as it is encoded: a page still coming goes out while it
    // comes. Nothing can be taken back, so a page that fails or ends early on
    // the way fails the whole write.
    bool WriteStream(const ScannerImage& image, const std::string& extension, const FolderFile::Sink& sink,
                     std::string& failure, const PageText* text = nullptr);

    // Runs `write`, which puts the page into `path` and, when it fails,
    // leaves the file as it was before. For a page still coming from the
    // device: one whose reading fails gives that reason; one that ends before
    // the height the write had declared is written once more, now whole. A
    // page not held whole fails (kNotWhole).
    static bool WritePage(const ScannerImage& image, const std::string& path, TraceWriter& trace, std::string& failure,
                          const std::function<bool(std::string&)>& write);

    // Why a page not held whole cannot be used as asked.
    static const char* const kNotWhole;

private:
    // A page not held whole, into a JPEG or PNG file.
    bool WriteLines(const ScannerImage& image, const std::string& path, int format, std::string& failure);
    // The JPEG or PNG file at path written again with only its first rows.
    bool Shorten(const ScannerImage& image, const std::string& path, int format, int rows, std::string& failure);
    bool WriteFormat(const ScannerImage& image, const std::string& path, int format, std::string& failure,
                     const PageText* text);
    // A format that is written front to back into an open stream; a stream
    // to a connection favours time over size.
    bool WriteSequential(const ScannerImage& image, FolderFile& file, int format, std::string& failure,
                         const PageText* text, bool connection = false, bool finishShort = false);

    const EncoderSettings& settings_;
    const FileFolder& folder_;
    TraceWriter& trace_;
};

}  // namespace lq
