/*
 * Writes a page to a file whose format comes from the name's extension, or streams it to a sink,
 * tracing each result. A page held whole goes through WritePage, which writes once and, if the
 * page ended short during writing, once more at its real height. A page read a few rows at a time
 * can be written only once, as JPEG or PNG from its start; when it ends short, Shorten reads the
 * file back and writes it again at the height reached. WriteSequential runs the format's writer
 * and always closes the file.
 */
#include "server/imagefiles/ImageFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <memory>

#include "server/imagefiles/BmpWriter.h"
#include "server/imagefiles/FileFormat.h"
#include "server/imagefiles/FileLines.h"
#include "server/imagefiles/FolderFile.h"
#include "server/imagefiles/GifWriter.h"
#include "server/imagefiles/JpegWriter.h"
#include "server/imagefiles/PdfWriter.h"
#include "server/imagefiles/PngWriter.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TiffWriter.h"

namespace lq {

namespace {

// A file of one image is as large as its image needs.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A file read through stdio, closed with its owner.
struct FileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};

class UniqueFile {
public:
    // A descriptor that fdopen could not take is closed here; an invalid one gives an empty file.
    explicit UniqueFile(int fd) : file_(fd >= 0 ? ::fdopen(fd, "rb") : nullptr)
    {
        if (fd >= 0 && !file_) ::close(fd);
    }
    explicit operator bool() const { return file_ != nullptr; }
    FILE* get() const { return file_.get(); }

private:
    std::unique_ptr<FILE, FileCloser> file_;
};

}  // namespace

const char* const ImageFileWriter::kNotWhole =
    "the page was read a few rows at a time for a JPEG or PNG file of its own and is not held whole";

ImageFileWriter::ImageFileWriter(const EncoderSettings& settings, const FileFolder& folder, TraceWriter& trace)
    : settings_(settings), folder_(folder), trace_(trace)
{
}

bool ImageFileWriter::Write(const ScannerImage& image, const std::string& path, std::string& failure,
                            const PageText* text)
{
    const FileFormat::Kind format = FileFormat::FromPath(path);
    if (format == FileFormat::Unknown) {
        failure = "No image format is known for the file name " + path + " (bmp, gif, jpg, png, tif or pdf)";
        trace_.Line(failure);
        return false;
    }
    const auto write = [&](std::string& why) { return WriteFormat(image, path, format, why, text); };
    // Pages held whole go through WritePage, with WriteFormat as the step it may repeat; other
    // pages go through WriteLines.
    if (!image.Whole() ? !WriteLines(image, path, format, failure) : !WritePage(image, path, trace_, failure, write)) {
        // What the write left is taken away; a folder of that name was never
        // written and stays.
        if (!folder_.IsDirectory(path)) folder_.Remove(path);
        trace_.Line("Writing " + path + " failed: " + failure);
        return false;
    }
    // Size is -1 when the name is not a regular file after writing.
    const long long bytes = folder_.Size(path);
    trace_.Line(std::string("Wrote ") + FileFormat::Name(format) + " file " + path + ": " +
                std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + " pixels, " +
                std::to_string(image.Depth()) + " bits per pixel, " + std::to_string(bytes) + " bytes");
    return true;
}

bool ImageFileWriter::WritePage(const ScannerImage& image, const std::string& path, TraceWriter& trace,
                                std::string& failure, const std::function<bool(std::string&)>& write)
{
    if (!image.Whole()) {
        failure = std::string("Writing ") + path + " failed: " + kNotWhole;
        return false;
    }
    if (image.Failed()) {
        failure = image.Failure();
        return false;
    }
    // The announced height is taken before writing, because Height can grow while rows still come
    // in.
    const int declared = image.ExpectedHeight();
    if (write(failure)) return true;
    if (image.Failed()) {
        failure = image.Failure();
        return false;
    }
    // A second write is worth trying only for a page that has stopped coming short of its
    // announced height; any other failure stands.
    if (image.Coming() || image.Height() >= declared) return false;
    trace.Line("The page ended after " + std::to_string(image.Height()) + " of " + std::to_string(declared) +
               " rows while it was written; " + path + " is written again");
    failure.clear();
    // The second write starts with a cleared failure, so only its own message is kept.
    return write(failure);
}

bool ImageFileWriter::WriteLines(const ScannerImage& image, const std::string& path, int format, std::string& failure)
{
    if (format != FileFormat::Jpeg && format != FileFormat::Png) {
        failure = std::string("Only JPEG and PNG can be written: ") + kNotWhole;
        return false;
    }
    // The rows cannot be read twice, so a page already read past its start is refused.
    if (!image.AtStart()) {
        failure = std::string("The page was written before: ") + kNotWhole;
        return false;
    }
    if (image.Failed()) {
        failure = image.Failure();
        return false;
    }
    const int declared = image.ExpectedHeight();
    {
        FolderFile file(folder_, path, "wb");
        if (!file.IsOpen()) {
            failure = file.Failure();
            return false;
        }
        // A page that ends early is written out to the height it announced;
        // it cannot be read again to write it anew.
        if (!WriteSequential(image, file, format, failure, nullptr, false, true)) {
            if (image.Failed()) failure = image.Failure();
            return false;
        }
    }
    const int height = image.Height();
    // Say 3000 rows were announced and 2400 came: the file holds 3000 rows and is rewritten with
    // its first 2400.
    if (height >= declared) return true;
    trace_.Line("The page ended after " + std::to_string(height) + " of " + std::to_string(declared) +
                " rows while it was written; " + path + " is written again from the file");
    return Shorten(image, path, format, height, failure);
}

bool ImageFileWriter::Shorten(const ScannerImage& image, const std::string& path, int format, int rows,
                              std::string& failure)
{
    const UniqueFile written(folder_.Open(path, O_RDONLY | O_CLOEXEC));
    if (!written) {
        failure = "Reading " + path + " back failed";
        return false;
    }
    auto lines = std::make_unique<FileLines>(
        written.get(), format == FileFormat::Jpeg ? FileLines::Format::Jpeg : FileLines::Format::Png, rows);
    if (lines->Failed()) {
        failure = lines->Failure();
        return false;
    }
    const int width = lines->Width();
    const int depth = lines->Depth();
    // The FileLines, holding the file being read, become the rows of a new page of the file's
    // width and depth, with the page's resolutions.
    ScannerImage again(std::unique_ptr<PageLines>(std::move(lines)), width, depth, image.XResolution());
    again.SetResolution(image.XResolution(), image.YResolution());
    // The file read stays open while one of its name is made afresh.
    FolderFile file(folder_, path, "wb");
    if (!file.IsOpen()) {
        failure = file.Failure();
        return false;
    }
    // Create unlinked the old file, so the open descriptor still reads the old bytes while the new
    // file of the same name is written.
    if (!WriteSequential(again, file, format, failure, nullptr)) {
        if (again.Failed()) failure = again.Failure();
        return false;
    }
    return true;
}

bool ImageFileWriter::WriteFormat(const ScannerImage& image, const std::string& path, int format, std::string& failure,
                                  const PageText* text)
{
    if (format == FileFormat::Tiff) {
        std::string note;
        // The compression may be changed to one that fits the page's depth, and the note saying so
        // goes to the trace.
        const int compression = settings_.TiffCompressionFor(image.Depth(), note);
        if (!note.empty()) trace_.Line(note);
        return TiffWriter::Write(folder_, image, path, TiffWriter::Place::WholeFile, compression,
                                 settings_.JpegQuality(), kNoLimit, failure);
    }
    if (format == FileFormat::Pdf) {
        // A one-page PDF: Begin, AddPage and End run in order and stop at the first failure.
        PdfWriter pdf;
        return pdf.Begin(folder_, path, failure) &&
               pdf.AddPage(image, settings_.JpegQuality(), kNoLimit, failure, text) && pdf.End(failure);
    }
    FolderFile file(folder_, path, "wb");
    if (!file.IsOpen()) {
        failure = file.Failure();
        return false;
    }
    return WriteSequential(image, file, format, failure, text);
}

bool ImageFileWriter::WriteSequential(const ScannerImage& image, FolderFile& file, int format, std::string& failure,
                                      const PageText* text, bool connection, bool finishShort)
{
    bool ok = false;
    switch (format) {
        case FileFormat::Bmp: ok = BmpWriter::Write(image, file.Stream(), failure); break;
        case FileFormat::Gif: ok = GifWriter::Write(image, file.Stream(), failure); break;
        case FileFormat::Jpeg:
            ok = JpegWriter::Write(image, file.Stream(), settings_.JpegQuality(), failure, finishShort);
            break;
        case FileFormat::Pdf: ok = PdfWriter::WriteDocument(image, settings_.JpegQuality(), file, failure, text); break;
        default:
            ok = PngWriter::Write(image, file.Stream(), failure,
                                  connection ? PngWriter::Effort::Fast : PngWriter::Effort::File, finishShort);
            break;
    }
    // If the writer's write failed, the stream's own error is added to the writer's message.
    if (!ok && file.NoteStreamError()) failure += " (" + file.Failure() + ")";
    // Close runs on every path; its failure replaces the result only when the writer succeeded.
    if (!file.Close() && ok) {
        failure = file.Failure();
        ok = false;
    }
    return ok;
}

bool ImageFileWriter::WriteStream(const ScannerImage& image, const std::string& extension, const FolderFile::Sink& sink,
                                  std::string& failure, const PageText* text)
{
    // The extension is judged as a file name's would be, so "JPEG" gives Jpeg.
    const FileFormat::Kind format = FileFormat::FromPath("page." + extension);
    // BMP rows go bottom up and TIFF strips are found through offsets: both
    // are written out of order.
    if (format == FileFormat::Unknown || format == FileFormat::Tiff || format == FileFormat::Bmp) {
        failure = "Pages are not streamed as " + extension + " (gif, jpg, png or pdf)";
        trace_.Line(failure);
        return false;
    }
    // A page not held whole can be sent only as JPEG or PNG, and only if it has not been read past
    // its start.
    if (!image.Whole() && ((format != FileFormat::Jpeg && format != FileFormat::Png) || !image.AtStart())) {
        failure = std::string("Sending the page as ") + extension + " failed: " + kNotWhole;
        trace_.Line(failure);
        return false;
    }
    if (image.Failed()) {
        failure = image.Failure();
        return false;
    }
    // The stream's name, such as "PNG stream", stands for it in failure texts.
    FolderFile stream(std::string(FileFormat::Name(format)) + " stream", sink);
    if (!stream.IsOpen()) {
        failure = stream.Failure();
        return false;
    }
    const int declared = image.ExpectedHeight();
    // No second write is tried: the bytes have already gone to the sink, so a short page is a
    // failure.
    if (!WriteSequential(image, stream, format, failure, text, true) || image.Failed() || image.Height() < declared) {
        if (image.Failed()) failure = image.Failure();
        // A short page with no failure text from the writer gets one naming how many rows came.
        if (failure.empty())
            failure = "The page ended after " + std::to_string(image.Height()) + " of " + std::to_string(declared) +
                      " rows while it was sent";
        trace_.Line("Sending a " + std::string(FileFormat::Name(format)) + " page failed: " + failure);
        return false;
    }
    trace_.Line(std::string("Sent ") + FileFormat::Name(format) + " page: " + std::to_string(image.Width()) + " x " +
                std::to_string(image.Height()) + " pixels, " + std::to_string(image.Depth()) + " bits per pixel");
    return true;
}

}  // namespace lq
