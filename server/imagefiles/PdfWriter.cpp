/*
 * Writes a PDF file in steps, reopening it for each one. Begin creates the file with the header,
 * catalog and info objects. Each AddPage reopens it for appending, checks that its length is
 * unchanged and writes one page's objects. End appends the page tree, the cross-reference table
 * and the trailer. NewObject hands out object numbers as indexes into offsets_, and each object's
 * byte position is stored there just before it is written, so WriteEnd can list them all.
 * WriteDocument runs the same three steps on a fresh writer into one open stream.
 */
#include "server/imagefiles/PdfWriter.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include <leptonica/allheaders.h>

#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/FolderFile.h"
#include "server/imagefiles/JpegWriter.h"
#include "server/imagefiles/NumberText.h"
#include "server/imagefiles/PageText.h"
#include "server/imagefiles/PdfTextFont.h"
#include "server/imagefiles/PdfTextLayer.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

// Fixed numbers given by WriteStart's three NewObject calls after slot 0. Catalog and info are
// written at once; the page tree is written only by WriteEnd, once every page's number is known.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kInfo = 3;
// The font resource name of a page's text layer.
constexpr const char* kTextFont = "Tx0";

// Lets a unique_ptr free Leptonica's compressed data, so WritePage releases the Group 4 bytes on
// every return path.
struct CompressedDataDeleter {
    void operator()(L_COMP_DATA* data) const noexcept { l_CIDataDestroy(&data); }
};

// Indirect reference to generation 0, e.g. Ref(7) gives "7 0 R"; ObjectStart gives the matching "7
// 0 obj" header.
std::string Ref(int object)
{
    return std::to_string(object) + " 0 R";
}

std::string ObjectStart(int object)
{
    return std::to_string(object) + " 0 obj\n";
}

// A PDF date from local time with a zone suffix. For example, a tm_gmtoff of -18000 seconds gives
// offset -300 and minutes 300, written as "-05'00'".
std::string CreationDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%S", &local);
    const int offset = static_cast<int>(local.tm_gmtoff / 60);
    const int minutes = offset < 0 ? -offset : offset;
    char zone[32];
    // The % 100 keeps the hour part to two digits.
    std::snprintf(zone, sizeof zone, "%c%02d'%02d'", offset < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
    return std::string(date) + zone;
}

// Points for a length of pixels at dpi (72 points per inch).
double Points(int pixels, int dpi)
{
    // Example: 2480 pixels at 300 dpi give 2480 * 72 / 300 = 595.2 points. A dpi of 0 or less is
    // taken as 72, so pixels map one to one onto points.
    return static_cast<double>(pixels) * 72.0 / (dpi > 0 ? dpi : 72);
}

}  // namespace

// Appends a slot whose offset is 0 until the object is written and returns its index as the object
// number. Slot 0 exists from WriteStart, so numbers start at 1.
int PdfWriter::NewObject()
{
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1;
}

// Keeps folder and path because AddPage and End reopen the file in append mode. size_ keeps the
// length written, for Reopen's check.
bool PdfWriter::Begin(const FileFolder& folder, const std::string& path, std::string& failure)
{
    folder_ = &folder;
    path_ = path;
    FolderFile file(folder, path, "wb");
    const bool ok = WriteStart(file);
    // A file that could not be opened reports the open failure rather than the write result.
    if (!file.IsOpen()) {
        failure = file.Failure();
        return false;
    }
    // Read before Close, while the handle is still open.
    size_ = file.Size();
    if (!file.Close() || !ok) {
        failure = file.Failure();
        return false;
    }
    return true;
}

bool PdfWriter::WriteStart(FolderFile& file)
{
    // Resets all state so the writer can start a new document; slot 0 stands for the free entry
    // WriteEnd puts first in the table.
    offsets_.assign(1, 0);
    pages_.clear();
    fontDescriptor_ = 0;
    NewObject();
    NewObject();
    NewObject();
    // The second comment line marks the file as holding binary data.
    bool ok = file.Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Each offset is taken right before its "N 0 obj" line, so the cross-reference entry points at
    // that line.
    offsets_[kCatalog] = file.Size();
    ok = ok && file.Write(ObjectStart(kCatalog) + "<< /Type /Catalog /Pages " + Ref(kPageTree) + " >>\nendobj\n");
    offsets_[kInfo] = file.Size();
    ok = ok && file.Write(ObjectStart(kInfo) + "<< /Producer (Lanternquill) /CreationDate (" + CreationDate() +
                          ") >>\nendobj\n");
    return ok;
}

// Writes front to back into one stream, so there is no reopening, size limit or truncation.
// failure falls back to the stream's own message when no step set one.
bool PdfWriter::WriteDocument(const ScannerImage& image, int jpegQuality, FolderFile& out, std::string& failure,
                              const PageText* text)
{
    PdfWriter pdf;
    if (pdf.WriteStart(out) && pdf.WritePage(out, image, jpegQuality, failure, text) && pdf.WriteEnd(out)) return true;
    if (failure.empty()) failure = out.Failure();
    return false;
}

bool PdfWriter::Reopen(FolderFile& file, std::string& failure) const
{
    if (!file.IsOpen()) {
        failure = file.Failure();
        return false;
    }
    // A length different from the one this writer last left means its stored offsets no longer
    // match the file.
    if (file.Size() != size_) {
        failure = path_ + ": the file was changed by someone else";
        return false;
    }
    return true;
}

bool PdfWriter::AddPage(const ScannerImage& image, int jpegQuality, std::uint64_t sizeLimit, std::string& failure,
                        const PageText* text)
{
    if (path_.empty()) {
        failure = "No PDF document was begun";
        return false;
    }
    FolderFile file(*folder_, path_, "ab");
    if (!Reopen(file, failure)) return false;
    // Saved so that a failed page's object numbers, page entry and font descriptor are dropped
    // together with its bytes.
    const std::size_t objectsBefore = offsets_.size();
    const std::size_t pagesBefore = pages_.size();
    const int fontBefore = fontDescriptor_;
    bool ok = WritePage(file, image, jpegQuality, failure, text);
    // Taken before Close; this is the new end of file if the page is kept.
    const long long size = file.Size();
    // A close failure replaces the message only when the page itself was written, so an earlier
    // message stays.
    if (!file.Close() && ok) {
        failure = file.Failure();
        ok = false;
    }
    // What End adds: the page tree, a cross-reference line per object and
    // the trailer.
    const std::uint64_t completion = 1024 + 16 * (pages_.size() + 1) + 20 * offsets_.size();
    // Example: with 2 pages and 20 objects, completion is 1024 + 16 * 3 + 20 * 20 = 1472 bytes,
    // and the page is refused if fewer bytes than that remain under sizeLimit. The first test
    // keeps the unsigned subtraction from wrapping when size is already past the limit.
    if (ok &&
        (static_cast<std::uint64_t>(size) > sizeLimit || sizeLimit - static_cast<std::uint64_t>(size) < completion)) {
        failure = "The page would make " + path_ + " larger than " + std::to_string(sizeLimit) + " bytes";
        ok = false;
    }
    if (!ok) {
        // Cut the half-written page off so that the pages before stay usable.
        if (!folder_->Truncate(path_, size_)) failure += "; the file could not be restored";
        offsets_.resize(objectsBefore);
        pages_.resize(pagesBefore);
        // Restored so the next text page writes the descriptor and font program again, since they
        // were cut off with this page.
        fontDescriptor_ = fontBefore;
        return false;
    }
    size_ = size;
    return true;
}

bool PdfWriter::WritePage(FolderFile& file, const ScannerImage& image, int jpegQuality, std::string& failure,
                          const PageText* text)
{
    // Group 4 encodes the whole page at once.
    if (image.Depth() == 1 && !image.Complete()) {
        // Nothing is written yet, so the caller's truncation finds the file as it was.
        failure = image.Failure();
        return false;
    }
    // Numbers are taken before any writing because the page dictionary refers to the contents,
    // image, length and font objects ahead of them.
    const int page = NewObject();
    const int contents = NewObject();
    const int picture = NewObject();
    // The image length is a separate object because the JPEG stream's size is known only after it
    // has gone into the file.
    const int pictureLength = NewObject();
    const double width = Points(image.Width(), image.XResolution());
    // A page still coming is taken at the height it was announced with; one
    // that ends before makes the page fail (its JPEG stream stops short).
    const int rows = image.ExpectedHeight();
    const double height = Points(rows, image.YResolution());
    // Four decimals, and the same strings serve MediaBox and cm, so the image fills the page
    // exactly.
    const std::string w = NumberText::Fixed(width, 4);
    const std::string h = NumberText::Fixed(height, 4);
    std::unique_ptr<PdfTextLayer> layer;
    if (text != nullptr) layer = std::make_unique<PdfTextLayer>(*text, width, height, kTextFont);
    // A layer with no words is dropped, so the page gets no font object and the same objects as a
    // page without text.
    if (layer && layer->Empty()) layer.reset();
    const int font = layer ? NewObject() : 0;

    offsets_[page] = file.Size();
    const std::string resources =
        layer ? " /Font << /" + std::string(kTextFont) + " " + Ref(font) + " >> /ProcSet [/PDF /Text /ImageB /ImageC]"
              : std::string(" /ProcSet [/PDF /ImageB /ImageC]");
    bool ok = file.Write(ObjectStart(page) + "<< /Type /Page /Parent " + Ref(kPageTree) + " /MediaBox [0 0 " + w + " " +
                         h + "] /Resources << /XObject << /Im0 " + Ref(picture) + " >>" + resources + " >> /Contents " +
                         Ref(contents) + " >>\nendobj\n");
    // The image is a unit square; cm scales it to the page, and the text layer follows, drawn over
    // it.
    std::string drawing = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    if (layer) drawing += layer->Content();
    offsets_[contents] = file.Size();
    ok = ok && file.Write(ObjectStart(contents) + "<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" +
                          drawing + "endstream\nendobj\n");

    std::string dictionary = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.Width()) + " /Height " +
                             std::to_string(rows);
    std::unique_ptr<L_COMP_DATA, CompressedDataDeleter> fax;
    if (image.Depth() == 1) {
        L_COMP_DATA* data = nullptr;
        if (pixGenerateCIData(image.pix(), L_G4_ENCODE, 0, 0, &data) != 0 || data == nullptr) {
            failure = "CCITT Group 4 encoding failed";
            return false;
        }
        fax.reset(data);
        dictionary +=
            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " +
            std::to_string(image.Width()) + " /Rows " + std::to_string(rows) +
            (fax->minisblack ? " /BlackIs1 true" : "") + " >>";
    } else {
        // 24-bit pages are RGB; any other depth is written as gray. JpegWriter encodes both
        // straight into the stream.
        dictionary += std::string(" /ColorSpace ") + (image.Depth() == 24 ? "/DeviceRGB" : "/DeviceGray") +
                      " /BitsPerComponent 8 /Filter /DCTDecode";
    }
    dictionary += " /Length " + Ref(pictureLength) + " >>\nstream\n";
    offsets_[picture] = file.Size();
    ok = ok && file.Write(ObjectStart(picture) + dictionary);
    // Taken just after "stream\n", so the length counts only the encoded bytes.
    const long long streamStart = file.Size();
    if (ok && fax)
        ok = file.Write(fax->datacomp, fax->nbytescomp);
    else if (ok && !JpegWriter::Write(image, file.Stream(), jpegQuality, failure)) {
        // The file's own error is added when the failure came from the underlying stream.
        if (file.NoteStreamError()) failure += " (" + file.Failure() + ")";
        return false;
    }
    const long long streamLength = file.Size() - streamStart;
    ok = ok && file.Write("\nendstream\nendobj\n");
    offsets_[pictureLength] = file.Size();
    ok = ok && file.Write(ObjectStart(pictureLength) + std::to_string(streamLength) + "\nendobj\n");
    // Font objects come last, and the page enters pages_ only after every write succeeded, so
    // WriteEnd lists only complete pages.
    if (layer) ok = ok && WriteFont(file, font, *layer);
    if (!ok) {
        failure = file.Failure();
        return false;
    }
    pages_.push_back(page);
    return true;
}

bool PdfWriter::WriteFont(FolderFile& file, int font, const PdfTextLayer& layer)
{
    // Records the offset and writes a stream whose Length is the data size; extra adds keys such
    // as Length1.
    const auto stream = [&](int object, const std::string& extra, const std::string& data) {
        offsets_[object] = file.Size();
        return file.Write(ObjectStart(object) + "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" +
                          data + "\nendstream\nendobj\n");
    };
    const std::string name = PdfTextFont::kName;
    bool ok = true;
    // Only the document's first text page writes the descriptor and the embedded TrueType program
    // (FontFile2); later pages' fonts refer to the same descriptor.
    if (fontDescriptor_ == 0) {
        fontDescriptor_ = NewObject();
        const int program = NewObject();
        offsets_[fontDescriptor_] = file.Size();
        ok = file.Write(ObjectStart(fontDescriptor_) + "<< /Type /FontDescriptor /FontName /" + name +
                        " /Flags 4 /FontBBox [0 " + std::to_string(PdfTextFont::kDescent) + " " +
                        std::to_string(PdfTextFont::kAdvance) + " " + std::to_string(PdfTextFont::kAscent) +
                        "] /ItalicAngle 0 /Ascent " + std::to_string(PdfTextFont::kAscent) + " /Descent " +
                        std::to_string(PdfTextFont::kDescent) + " /CapHeight 700 /StemV 80 /FontFile2 " + Ref(program) +
                        " >>\nendobj\n");
        const std::string& data = PdfTextFont::Program();
        ok = ok && stream(program, " /Length1 " + std::to_string(data.size()), data);
    }
    // Each page gets its own Type0 font, descendant CID font, ToUnicode and CIDToGIDMap, because
    // codes are numbered per page.
    const int descendant = NewObject();
    const int toUnicode = NewObject();
    const int glyphMap = NewObject();
    offsets_[font] = file.Size();
    ok = ok && file.Write(ObjectStart(font) + "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                          " /Encoding /Identity-H /DescendantFonts [" + Ref(descendant) + "] /ToUnicode " +
                          Ref(toUnicode) + " >>\nendobj\n");
    offsets_[descendant] = file.Size();
    ok =
        ok && file.Write(ObjectStart(descendant) + "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                         Ref(fontDescriptor_) + " /DW " + std::to_string(PdfTextFont::kAdvance) + " /CIDToGIDMap " +
                         Ref(glyphMap) + " >>\nendobj\n");
    ok = ok && stream(toUnicode, "", layer.ToUnicode());
    return ok && stream(glyphMap, "", layer.GlyphMap());
}

bool PdfWriter::End(std::string& failure)
{
    if (path_.empty() || pages_.empty()) {
        failure = "A PDF document needs at least one page";
        return false;
    }
    FolderFile file(*folder_, path_, "ab");
    if (!Reopen(file, failure)) return false;
    const bool ok = WriteEnd(file);
    if (!file.Close() || !ok) {
        failure = file.Failure();
        return false;
    }
    // Clearing the path makes later AddPage and End calls fail with their message.
    path_.clear();
    return true;
}

bool PdfWriter::WriteEnd(FolderFile& file)
{
    std::string kids;
    for (int page : pages_) kids += (kids.empty() ? "" : " ") + Ref(page);
    offsets_[kPageTree] = file.Size();
    bool ok = file.Write(ObjectStart(kPageTree) + "<< /Type /Pages /Kids [" + kids + "] /Count " +
                         std::to_string(pages_.size()) + " >>\nendobj\n");
    const long long table = file.Size();
    // Each entry is 20 bytes: a ten-digit offset, space, generation 00000, space, n, space,
    // newline. This matches the 20 per object in AddPage's estimate.
    std::string xref = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offsets_[i]);
        xref += entry;
    }
    xref += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + Ref(kCatalog) + " /Info " +
            Ref(kInfo) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return ok && file.Write(xref);
}

}  // namespace lq
