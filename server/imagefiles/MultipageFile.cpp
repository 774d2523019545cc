/*
 * Builds a multipage TIFF or PDF one page at a time, with a non-empty path_ marking a file as
 * open. Begin picks the format from the path and makes sure the file can be created. Append writes
 * each page at once through ImageFileWriter::WritePage. End completes the file, or removes it when
 * it got no pages or could not be completed. PDF pages go through the held PdfWriter, which keeps
 * its state between calls; TIFF pages are handed to TiffWriter with path_ and whether the page is
 * the first one.
 */
#include "server/imagefiles/MultipageFile.h"

#include "server/imagefiles/FileFormat.h"
#include "server/imagefiles/FolderFile.h"
#include "server/imagefiles/ImageFileWriter.h"
#include "server/imagefiles/PageText.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TiffWriter.h"

namespace lq {

MultipageFile::MultipageFile(const EncoderSettings& settings, const FileFolder& folder, TraceWriter& trace)
    : settings_(settings), folder_(folder), trace_(trace)
{
}

MultipageFile::~MultipageFile()
{
    std::string ignored;
    // The failure is dropped because a destructor cannot report it, though End still traces each
    // failure it meets.
    if (IsOpen()) End(ignored);
}

bool MultipageFile::Begin(const std::string& path, std::string& failure)
{
    // Beginning while a file is open completes the old one with the pages it has, rather than
    // leaving it unfinished.
    if (IsOpen()) {
        std::string ignored;
        trace_.Line("The multipage file " + path_ + " is completed before a new one begins");
        End(ignored);
    }
    const FileFormat::Kind format = FileFormat::FromPath(path);
    if (format != FileFormat::Tiff && format != FileFormat::Pdf) {
        failure = "A multipage file must be TIFF or PDF: " + path;
        trace_.Line(failure);
        return false;
    }
    // Set before anything is written, so that Append and End go to the right writer.
    pdf_ = format == FileFormat::Pdf;
    bool ok = false;
    if (pdf_) {
        ok = pdfWriter_.Begin(folder_, path, failure);
    } else {
        // The first page creates the TIFF; this only makes sure it can be written.
        FolderFile file(folder_, path, "wb");
        // Opening with "wb" truncates any file at path; the close result tells whether it could
        // really be created.
        ok = file.Close();
        if (!ok) failure = file.Failure();
    }
    if (!ok) {
        trace_.Line("Beginning the multipage file " + path + " failed: " + failure);
        return false;
    }
    // path_ is set only on success, so a failed Begin leaves no file open.
    path_ = path;
    pages_ = 0;
    trace_.Line("Multipage file " + path + " begun");
    return true;
}

bool MultipageFile::Append(const ScannerImage& image, std::string& failure, const PageText* text)
{
    if (!IsOpen()) {
        failure = "No multipage file was begun";
        trace_.Line(failure);
        return false;
    }
    std::string note;
    // Asked for every page because the compression depends on the page's depth; only the TIFF
    // write uses it, so the note is traced only for TIFF.
    const int compression = settings_.TiffCompressionFor(image.Depth(), note);
    if (!pdf_ && !note.empty()) trace_.Line(note);
    // Both writers take a failed page back out, so it can be written again.
    const auto write = [&](std::string& why) {
        if (pdf_) return pdfWriter_.AddPage(image, settings_.JpegQuality(), settings_.FileSizeLimit(), why, text);
        // pages_ decides the place: at 0 the page is written as the TIFF's first, and otherwise as
        // a next page.
        return TiffWriter::Write(folder_, image, path_,
                                 pages_ > 0 ? TiffWriter::Place::NextPage : TiffWriter::Place::FirstPage, compression,
                                 settings_.JpegQuality(), settings_.FileSizeLimit(), why);
    };
    // WritePage deals with pages still arriving from the device, so pages_ counts only pages that
    // were added successfully.
    if (!ImageFileWriter::WritePage(image, path_, trace_, failure, write)) {
        trace_.Line("Adding page " + std::to_string(pages_ + 1) + " to " + path_ + " failed: " + failure);
        return false;
    }
    ++pages_;
    trace_.Line("Page " + std::to_string(pages_) + " added to " + path_ + ": " + std::to_string(image.Width()) + " x " +
                std::to_string(image.Height()) + " pixels, " + std::to_string(image.Depth()) + " bits per pixel" +
                (pdf_ && text != nullptr && !text->Empty() ? ", with its text" : ""));
    return true;
}

bool MultipageFile::End(std::string& failure)
{
    if (!IsOpen()) {
        failure = "No multipage file was begun";
        trace_.Line(failure);
        return false;
    }
    // path_ is cleared first, so the file counts as closed however End returns, and the destructor
    // does not end it again.
    const std::string path = path_;
    path_.clear();
    if (pages_ == 0) {
        // A file with no pages is never kept; for TIFF this is the empty file Begin created.
        folder_.Remove(path);
        failure = "The multipage file " + path + " got no pages and was not kept";
        trace_.Line(failure);
        return false;
    }
    if (pdf_ && !pdfWriter_.End(failure)) {
        // Without its page tree and trailer no reader opens the file.
        folder_.Remove(path);
        trace_.Line("Completing " + path + " failed: " + failure + "; the unfinished file was removed");
        return false;
    }
    trace_.Line("Multipage file " + path + " complete: " + std::to_string(pages_) + " pages");
    return true;
}

}  // namespace lq
