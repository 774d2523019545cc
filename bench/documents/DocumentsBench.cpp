// The document steps' library path as a job would run it: pages handed in
// one after another (each read from its file just before, as a scanner
// would deliver it), recognised by the page pipeline while the next one is
// read, written into one searchable PDF and one text file. Prints its wall
// and processor time, peak memory and the raw size of one page.
//
//   documents_bench [--workers N] [--languages LANGS] [--straighten] OUT.pdf PAGE...
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>

#include "server/documents/PagePipeline.h"
#include "server/documents/TextFile.h"
#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/MultipageFile.h"
#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TraceWriter.h"

namespace {

// Turns a getrusage time into seconds: tv_sec 2 and tv_usec 500000 give 2.5.
double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A binary PPM (P6) or PGM (P5) page read straight into the rows a scanner
// would fill, with no wider copy on the way; other files through Leptonica.
lq::ImageHandle Load(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    char magic[3] = {};
    int width = 0;
    int height = 0;
    int maximum = 0;
    // Only a binary header with a maximum of 255 takes the direct path; fgetc then eats the single
    // byte after the maximum so the rows start right after it. Anything else, such as a 16-bit PNM
    // or a PNG, is closed and read again by path through Leptonica.
    const bool pnm = std::fscanf(file, "%2s %d %d %d", magic, &width, &height, &maximum) == 4 && maximum == 255 &&
                     (magic == std::string("P6") || magic == std::string("P5")) && std::fgetc(file) != EOF;
    if (!pnm) {
        std::fclose(file);
        lq::PixPtr pix(pixRead(path.c_str()));
        if (!pix) return nullptr;
        // A 32-bit pix becomes 24-bit, and a file with no resolution is given 300 dpi.
        if (pixGetDepth(pix.get()) == 32) pix.reset(pixConvert32To24(pix.get()));
        if (pixGetXRes(pix.get()) <= 0) pixSetResolution(pix.get(), 300, 300);
        return lq::ImageHandle(new lq::ScannerImage(std::move(pix)));
    }
    // P6 gives 3 bytes a pixel and a 24-bit pix; P5 gives 1 byte and an 8-bit pix.
    const int channels = magic[1] == '6' ? 3 : 1;
    lq::PixPtr pix(pixCreate(width, height, 8 * channels));
    pixSetResolution(pix.get(), 300, 300);
    // One file row: a width of 2480 in P6 needs 7440 bytes.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * channels);
    // Leptonica pads each row to whole 32-bit words, so row y starts y * wpl words into the data.
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y) {
        // A short read stops the loop; the rows not read stay as pixCreate made them.
        if (std::fread(line.data(), 1, line.size(), file) != line.size()) break;
        l_uint32* row = pixGetData(pix.get()) + static_cast<std::size_t>(y) * wpl;
        if (channels == 3)
            std::memcpy(row, line.data(), line.size());
        else
            for (int x = 0; x < width; ++x) SET_DATA_BYTE(row, x, line[static_cast<std::size_t>(x)]);
    }
    std::fclose(file);
    return lq::ImageHandle(new lq::ScannerImage(std::move(pix)));
}

}  // namespace

int main(int argc, char** argv)
{
    lq::PagePipeline::Limits limits;
    lq::DocumentSteps steps{false, "eng"};
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t i = 0;
    // Options are read while arguments start with "--"; --workers and --languages take the next
    // argument.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--workers" && i + 1 < args.size())
            limits.workers = std::atoi(args[++i].c_str());
        else if (args[i] == "--languages" && i + 1 < args.size())
            steps.languages = args[++i];
        else if (args[i] == "--straighten")
            steps.straighten = true;
        else
            break;
    }
    // OUT.pdf and at least one page must remain: with "out.pdf a.ppm" and i at 0, the size 2 is
    // enough.
    if (args.size() < i + 2) {
        std::fprintf(stderr,
                     "usage: documents_bench [--workers N] [--languages LANGS] [--straighten] OUT.pdf PAGE...\n");
        return 2;
    }
    const std::string out = args[i++];
    std::string failure;
    // The steps are checked before any output file is opened.
    if (!lq::PagePipeline::Check(steps, failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    lq::TraceWriter trace;
    lq::EncoderSettings settings;
    lq::FileFolder folder;
    lq::MultipageFile pdf(settings, folder, trace);
    lq::TextFile text;
    // The text goes beside the PDF as OUT.pdf.txt.
    if (!pdf.Begin(out, failure) || !text.Begin(folder, out + ".txt", failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    int words = 0;
    int failed = 0;
    long long rawPage = 0;
    {
        // A page that failed recognition is still appended, with no text layer; the exit status
        // still shows it.
        lq::PagePipeline pipeline(steps, limits, [&](lq::ProcessedPage& page) {
            if (!page.recognised) {
                ++failed;
                std::fprintf(stderr, "page %d: %s\n", page.number, page.failure.c_str());
            }
            for (const lq::TextLine& line : page.text.lines) words += static_cast<int>(line.words.size());
            if (!pdf.Append(*page.image, failure, page.recognised ? &page.text : nullptr) ||
                !text.AddPage(page.text, failure)) {
                std::fprintf(stderr, "%s\n", failure.c_str());
                ++failed;
            }
        });
        for (; i < args.size(); ++i) {
            // Each page is loaded only when the one before has been handed in, so no more than one
            // unsent page is held here.
            lq::ImageHandle page = Load(args[i]);
            if (!page) {
                std::fprintf(stderr, "%s: not an image\n", args[i].c_str());
                return 1;
            }
            // The largest raw page: 3508 rows of 7440 bytes are 26099520 bytes, printed as 25487
            // KiB.
            rawPage = std::max(rawPage, static_cast<long long>(page->Height()) * page->PlainRowBytes());
            pipeline.Add(std::move(page));
        }
        // The block ends the pipeline's life before pdf.End and text.End close the files.
        pipeline.Finish();
    }
    if (!pdf.End(failure) || !text.End(failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    // The user and system times cover every thread of the process; on Linux ru_maxrss is in
    // kilobytes.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("pages %d words %d wall %.3f user %.3f system %.3f peak_kib %ld raw_page_kib %lld\n", text.Pages(),
                words, wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss, rawPage / 1024);
    // Any page that failed makes the exit status 1, though both files were completed.
    return failed == 0 ? 0 : 1;
}
