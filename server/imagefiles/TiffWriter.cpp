#include "server/imagefiles/TiffWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tiffio.h>

#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

struct TiffCloser {
    void operator()(TIFF* tif) const noexcept { TIFFClose(tif); }
};

constexpr tmsize_t kStripBytes = 1 << 18;
// Uncompressed strips of a page still being scanned are written as its rows
// come. SANE backends hand their lines over through a pipe, 64 KiB by
// default: a write no larger than that ends before the backend has filled
// the pipe again, so its reader thread never waits for the file (strips of
// 256 KiB or 1 MiB made an A4 colour page at 300 dpi 15 to 20% slower).
constexpr tmsize_t kRawStripBytes = 1 << 16;

// The file libtiff writes. A page that is given up is kept out of it: what
// libtiff still writes (it completes the directory when it closes) goes
// nowhere, and the file is cut back to what it held before.
struct Target {
    int fd = -1;
    bool discard = false;

    ~Target()
    {
        if (fd >= 0) ::close(fd);
    }
};

tmsize_t ReadTarget(thandle_t handle, void* data, tmsize_t size)
{
    const int fd = static_cast<Target*>(handle)->fd;
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t count = ::read(fd, static_cast<char*>(data) + done, static_cast<std::size_t>(size - done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        done += count;
    }
    return done;
}

tmsize_t WriteTarget(thandle_t handle, void* data, tmsize_t size)
{
    const Target* target = static_cast<Target*>(handle);
    if (target->discard) return size;
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t count =
            ::write(target->fd, static_cast<const char*>(data) + done, static_cast<std::size_t>(size - done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return -1;
        done += count;
    }
    return done;
}

toff_t SeekTarget(thandle_t handle, toff_t offset, int whence)
{
    const off_t at = ::lseek(static_cast<Target*>(handle)->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

int CloseTarget(thandle_t)
{
    return 0;
}

toff_t TargetSize(thandle_t handle)
{
    struct stat facts {};
    return ::fstat(static_cast<Target*>(handle)->fd, &facts) == 0 ? static_cast<toff_t>(facts.st_size) : 0;
}

int MapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// Uncompressed pages go out a strip at a time without passing through
// libtiff's buffer; RGB rows without padding are written where they lie.
bool WriteRawStrips(TIFF* t, const ScannerImage& image, tmsize_t lineBytes)
{
    const int height = image.ExpectedHeight();
    const int rowsPerStrip = static_cast<int>(std::max<tmsize_t>(1, kRawStripBytes / lineBytes));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rowsPerStrip));
    const bool inPlace = image.Depth() == 24 && image.Stride() == lineBytes;
    std::vector<std::uint8_t> strip;
    for (int first = 0, index = 0; first < height; first += rowsPerStrip, ++index) {
        const int rows = std::min(rowsPerStrip, height - first);
        if (!image.HasRows(first + rows)) return false;
        const tmsize_t bytes = rows * lineBytes;
        const std::uint8_t* data = image.StoredRow(first);
        if (!inPlace) {
            strip.resize(static_cast<std::size_t>(bytes) + 4);
            for (int r = 0; r < rows; ++r) image.CopyPlainRow(first + r, strip.data() + r * lineBytes);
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
    if (jpeg) rowsPerStrip = std::max<std::uint32_t>(16, (rowsPerStrip + 15) / 16 * 16);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Codecs may change the rows they are given, so each goes through a copy.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max<tmsize_t>(lineBytes, image.PlainRowBytes())) + 4);
    const int height = image.ExpectedHeight();
    for (int y = 0; y < height; ++y) {
        if (!image.HasRows(y + 1)) return false;
        image.CopyPlainRow(y, line.data());
        if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
    }
    return true;
}

}  // namespace

bool TiffWriter::Write(const FileFolder& folder, const ScannerImage& image, const std::string& path, Place place,
                       int compression, int jpegQuality, std::uint64_t sizeLimit, std::string& failure)
{
    const bool append = place == Place::NextPage;
    Target target;
    target.fd = append ? folder.Open(path, O_RDWR) : folder.Create(path, O_RDWR);
    const off_t before = target.fd >= 0 && append ? static_cast<off_t>(TargetSize(&target)) : 0;
    std::unique_ptr<TIFF, TiffCloser> tif;
    if (target.fd >= 0)
        tif.reset(TIFFClientOpen(path.c_str(), append ? "a" : "w", &target, ReadTarget, WriteTarget, SeekTarget,
                                 CloseTarget, TargetSize, MapNothing, UnmapNothing));
    if (!tif) {
        failure = "The TIFF file " + path + " could not be opened for writing";
        return false;
    }
    TIFF* t = tif.get();
    const int depth = image.Depth();
    const bool jpeg = compression == COMPRESSION_JPEG;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.ExpectedHeight()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(depth == 1 ? 1 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(depth == 24 ? 3 : 1));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(compression));
    if (depth == 1)
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    else if (depth == 8)
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    else
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    if (jpeg) {
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, jpegQuality);
        if (depth == 24) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (image.XResolution() > 0 && image.YResolution() > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.XResolution()));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.YResolution()));
    }
    TIFFSetField(t, TIFFTAG_SOFTWARE, "Lanternquill");
    if (place != Place::WholeFile) TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);

    const tmsize_t lineBytes = std::max<tmsize_t>(1, TIFFScanlineSize(t));
    bool ok = compression == COMPRESSION_NONE ? WriteRawStrips(t, image, lineBytes)
                                              : WriteEncodedRows(t, image, lineBytes, jpeg);
    // The directory still to come: its tags and two words for every strip.
    const std::uint64_t directory = 4096 + 8 * static_cast<std::uint64_t>(TIFFNumberOfStrips(t));
    if (!ok)
        failure = "Writing the TIFF image to " + path + " failed";
    else if (static_cast<std::uint64_t>(TargetSize(&target)) > sizeLimit ||
             sizeLimit - static_cast<std::uint64_t>(TargetSize(&target)) < directory) {
        ok = false;
        failure = "The page would make " + path + " larger than " + std::to_string(sizeLimit) + " bytes";
    } else if (!(ok = TIFFWriteDirectory(t) != 0))
        failure = "Writing the TIFF directory to " + path + " failed";
    if (!ok) {
        // The pages before stay as they were.
        target.discard = true;
        tif.reset();
        if (::ftruncate(target.fd, before) != 0) failure += "; the file could not be restored";
        return false;
    }
    tif.reset();
    const int fd = std::exchange(target.fd, -1);
    if (::close(fd) != 0) {
        failure = "Writing the TIFF file " + path + " failed";
        return false;
    }
    return true;
}

}  // namespace lq
