/*
 * Decodes image bytes with Leptonica to report size and depth, or to compare two images pixel by
 * pixel after converting both to 32 bits per pixel. It runs external tools through posix_spawnp
 * with stdout captured in a file, to get scanimage reference images and TIFF or PDF page counts.
 * It also inflates one whole zlib stream. Each decoded image is held by a unique_ptr whose deleter
 * calls pixDestroy, so every early return frees what was read.
 */
#include "tests/server/ImageCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <leptonica/allheaders.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "tests/server/ServerProcess.h"

extern char** environ;

namespace lqtest {

namespace {

struct PixFree {
    // pixDestroy takes a PIX** and nulls it, so it is given the address of the local copy.
    void operator()(PIX* p) const noexcept { pixDestroy(&p); }
};
using Pix = std::unique_ptr<PIX, PixFree>;

Pix read(const std::string& bytes)
{
    // Holds null when pixReadMem cannot decode the bytes; every caller tests for that.
    return Pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
}

}  // namespace

ImageFacts decodeImage(const std::string& bytes)
{
    ImageFacts facts;
    Pix pix = read(bytes);
    if (!pix) return facts;
    facts.decoded = true;
    facts.width = pixGetWidth(pix.get());
    facts.height = pixGetHeight(pix.get());
    facts.depth = pixGetDepth(pix.get());
    return facts;
}

bool samePixels(const std::string& a, const std::string& b)
{
    Pix pa = read(a), pb = read(b);
    if (!pa || !pb) return false;
    // Both are converted to 32 bits so a gray and a colour image of the same content compare
    // equal; pixEqual returns 0 when it could compare, and sets same to 1 only on a match.
    Pix ca(pixConvertTo32(pa.get())), cb(pixConvertTo32(pb.get()));
    if (!ca || !cb) return false;
    l_int32 same = 0;
    return pixEqual(ca.get(), cb.get(), &same) == 0 && same == 1;
}

bool imageSize(const std::string& bytes, int& width, int& height, int& samples)
{
    Pix pix = read(bytes);
    if (!pix) return false;
    width = pixGetWidth(pix.get());
    height = pixGetHeight(pix.get());
    // Depth 24 or 32 counts as three samples; 1-bit or 8-bit images count as one.
    samples = pixGetDepth(pix.get()) >= 24 ? 3 : 1;
    return true;
}

bool sameWhereOverlapping(const std::string& a, const std::string& b, long& compared)
{
    compared = 0;
    Pix pa = read(a), pb = read(b);
    if (!pa || !pb) return false;
    Pix ca(pixConvertTo32(pa.get())), cb(pixConvertTo32(pb.get()));
    if (!ca || !cb) return false;
    // Only the top-left overlap is compared: 800 x 1100 against 799 x 1099 checks 878101 pixels.
    const int width = std::min(pixGetWidth(ca.get()), pixGetWidth(cb.get()));
    const int height = std::min(pixGetHeight(ca.get()), pixGetHeight(cb.get()));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            l_uint32 va = 0, vb = 0;
            pixGetPixel(ca.get(), x, y, &va);
            pixGetPixel(cb.get(), x, y, &vb);
            // The low byte is unused (alpha).
            if ((va & 0xffffff00) != (vb & 0xffffff00)) return false;
            // On a mismatch, compared keeps the count of pixels already checked.
            ++compared;
        }
    }
    return true;
}

int runProgram(const std::vector<std::string>& args, std::string& out)
{
    TempTree capture;
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout goes to a file in the TempTree, so long output cannot fill a pipe and stall the child
    // before waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, (capture.path() + "/out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    out = readFile(capture.path() + "/out");
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string scanimagePnm(const std::string& saneConfigDir, const std::vector<std::string>& args)
{
    // env sets SANE_CONFIG_DIR for the child only.
    std::vector<std::string> argv = {"env", "SANE_CONFIG_DIR=" + saneConfigDir, "scanimage", "--format=pnm"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    return runProgram(argv, out) == 0 ? out : std::string();
}

int tiffPages(const std::string& bytes)
{
    TempTree tree;
    writeFile(tree.path() + "/f.tif", bytes);
    std::string out;
    if (runProgram({"tiffinfo", tree.path() + "/f.tif"}, out) != 0) return -1;
    int pages = 0;
    // Each "TIFF Directory" header counts one page; the next search starts one past the last hit.
    for (std::size_t at = out.find("TIFF Directory"); at != std::string::npos;
         at = out.find("TIFF Directory", at + 1)) {
        ++pages;
    }
    return pages;
}

int pdfPages(const std::string& bytes)
{
    TempTree tree;
    writeFile(tree.path() + "/f.pdf", bytes);
    std::string out, check;
    if (runProgram({"pdfinfo", tree.path() + "/f.pdf"}, out) != 0) return -1;
    // The file must also pass qpdf's check; its output is ignored.
    if (runProgram({"qpdf", "--check", tree.path() + "/f.pdf"}, check) != 0) return -1;
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)"))) return -1;
    return std::stoi(m[1]);
}

std::string inflateAll(const std::string& packed)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    // Truncated input or bytes after the stream end give an empty result.
    return rc == Z_STREAM_END && z.avail_in == 0 ? out : std::string();
}

}  // namespace lqtest
