#include "server/session/ImageCommands.h"

#include <fcntl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/FloatText.h"
#include "common/PeerText.h"
#include "common/Protocol.h"
#include "common/UniqueFd.h"
#include "common/Unitverosinfo.h"
#include "common/Wire.h"
#include "server/imagefiles/FileFolder.h"
#include "server/jobs/PageJob.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/session/FileCompressor.h"
#include "server/session/ScanParameters.h"
#include "server/session/ScanSession.h"

namespace lq {

namespace {

// Where a held image is written first when the stored name is no bitmap name.
constexpr std::string_view kHeldImageName = "held-image.bmp";

// Truncated toward zero and kept inside the 32-bit range (0 for NaN).
std::int32_t truncated(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Length of a regular file in the private folder as an Integer; -1 when it
// cannot be had.
std::int32_t fileLength(const FileFolder& files, const std::string& name)
{
    const long long size = files.Size(name);
    return size < 0 || size > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(size);
}

// The preview closes its scanner however the command ends.
class PreviewScannerGuard {
public:
    explicit PreviewScannerGuard(ScannerLibrary& library) : library_(library) {}
    ~PreviewScannerGuard()
    {
        library_.DisableScanner();
        library_.CloseScanner();
    }
    PreviewScannerGuard(const PreviewScannerGuard&) = delete;
    PreviewScannerGuard& operator=(const PreviewScannerGuard&) = delete;

private:
    ScannerLibrary& library_;
};

}  // namespace

void ImageCommands::PreviewCommand(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    ByteStream& stream = session.stream();
    const std::string name = wire::readLine(stream);
    session.log("Opening " + PeerText(name));
    PreviewScannerGuard guard(lib);
    JobSettings settings;
    settings.scanner = name;
    settings.pixelType = protocol::kPixelColor;
    settings.resolution = 100.0;
    PageJob job(std::move(settings));
    if (!job.Open(session.use())) {
        wire::writeInteger(stream, protocol::kOpenFailed);
        session.log("Failed to open DS");
        return;
    }
    wire::writeInteger(stream, protocol::kOpened);
    job.Configure(session.use());
    const double resolution = lib.GetResolution();
    wire::writeInteger(stream, truncated(resolution));
    session.log("Preview resolution: " + GeneralFloatText(resolution));
    stream.flush();

    // A preview that was not stored is announced as length 0, so the client
    // is never left waiting for a length.
    const FileFolder& files = session.files();
    files.Remove(session.tempPath);
    if (job.PageToFile(session.use(), ToAnsiText(session.tempPath)) != ScannerLibrary::AcquireOutcome::Written) {
        session.log("Error while acquiring");
        session.logImageLimit();
        wire::writeInteger(stream, 0);
        return;
    }
    const UniqueFd file(files.Open(session.tempPath, O_RDONLY));
    const std::int32_t length = fileLength(files, session.tempPath);
    if (!file.valid() || length < 0) {
        session.log("Error while acquiring");
        wire::writeInteger(stream, 0);
        return;
    }
    session.log("Sending image. Size: " + std::to_string(length));
    wire::sendFileWithLength(stream, file.get());
}

void ImageCommands::AcquireCommand(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    ByteStream& stream = session.stream();
    try {
        // An image from an earlier C_Acquire that was never saved is dropped.
        session.heldImage.reset();
        ImageHandle image = lib.AcquireImage();
        if (!image) {
            wire::writeInteger(stream, 0);
            session.log("Scanning failed");
            session.logImageLimit();
            return;
        }
        session.log("Successfully acquired");
        const double resolution = ScanParameters::Current().resolution;
        lib.SetImageResolution(*image, resolution, resolution);
        const std::int32_t width = truncated(session.regionWidth * resolution);
        const std::int32_t height = truncated(session.regionHeight * resolution);
        ImageHandle cropped = lib.CropImage(*image, 0, 0, width, height);
        lib.FreeImage(image);
        if (!cropped) throw std::runtime_error("the image could not be cut to the region");
        session.heldImage = std::move(cropped);
        wire::writeInteger(stream, 1);
    } catch (const std::exception&) {
        session.heldImage.reset();
        wire::writeInteger(stream, 0);
        session.log("[Fatal error] Exception occurred during acquiring");
    }
}

void ImageCommands::SaveImageCommand(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    ByteStream& stream = session.stream();
    const FileFolder& files = session.files();
    if (session.heldImage) {
        // The held image replaces whatever the path holds, so a failed write
        // reports -1 instead of an earlier image. A name the library does not
        // know as an image (temp.bmp.zip of two compressed saves in a row)
        // still gets a bitmap: written under a ".bmp" name, then renamed.
        files.Remove(session.tempPath);
        const bool bitmapName =
            session.tempPath.size() >= 4 && session.tempPath.compare(session.tempPath.size() - 4, 4, ".bmp") == 0;
        const std::string written = bitmapName ? session.tempPath : std::string(kHeldImageName);
        if (lib.WriteImage(*session.heldImage, ToAnsiText(written)) && written != session.tempPath &&
            !files.Rename(written, session.tempPath)) {
            files.Remove(written);
        }
        lib.FreeImage(session.heldImage);
        session.savedFiles.insert(session.tempPath);
    }
    const bool compress = wire::readInteger(stream) != 0;
    std::string output = session.tempPath;
    if (compress) {
        session.log("Compressing output...");
        output = session.tempPath + ".zip";
        FileCompressor::CompressFile(files, session.tempPath, output);
        session.savedFiles.insert(output);
    }
    // Each compressed save moves the name on by ".zip": what earlier saves
    // stored under other names no send reaches any more, and it goes, so the
    // folder holds no more than the current image and its compressed form.
    for (auto it = session.savedFiles.begin(); it != session.savedFiles.end();) {
        if (*it == session.tempPath || *it == output) {
            ++it;
            continue;
        }
        files.Remove(*it);
        it = session.savedFiles.erase(it);
    }
    const std::int32_t length = fileLength(files, output);
    session.log((compress ? "Compressed to: " : "File size: ") + std::to_string(length) + " bits");
    wire::writeInteger(stream, length);
    session.tempPath = output;
}

void ImageCommands::SendFileCommand(ScanSession& session)
{
    const std::string name = session.tempPath;
    session.tempPath = ScanSession::kDefaultTempName;
    const FileFolder& files = session.files();
    const UniqueFd file(files.Open(name, O_RDONLY));
    struct Remove {
        const FileFolder& files;
        const std::string& name;
        ~Remove() { files.Remove(name); }
    } remove{files, name};
    session.savedFiles.erase(name);
    wire::sendFileData(session.stream(), file.get());
}

}  // namespace lq
