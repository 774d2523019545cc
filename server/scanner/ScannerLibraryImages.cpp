/*
 * Carries out the image operations of ScannerLibrary. AcquireImage turns the result of pages->Next
 * into an image in one of three ways: a window of a few rows, a whole or still-streaming Pix, or a
 * failure. A failure is recorded in lastStatus, the error text and overLimit. Saving, streaming
 * and multipage files go through fileWriter and multipage, and each hands its failure text to
 * Fail. Cropping and the blank check first refuse pages that are kept a few rows at a time or that
 * failed on the device.
 */
#include <cmath>
#include <string>
#include <utility>

#include <leptonica/allheaders.h>

#include "server/imagefiles/BlankPageMeter.h"
#include "server/imagefiles/FileFormat.h"
#include "server/imagefiles/GifWriter.h"
#include "server/imagefiles/ImageCropper.h"
#include "server/imagefiles/ImageFileWriter.h"
#include "server/imagefiles/NumberText.h"
#include "server/imagefiles/PixelTypeConverter.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/scanner/ScannerLibraryImpl.h"

namespace lq {

// --- Images ---------------------------------------------------------------

ImageHandle ScannerLibrary::AcquireImage()
{
    // Plain acquisition keeps every row.
    return AcquireImage(PageKeeping::Whole);
}

ImageHandle ScannerLibrary::AcquireImage(PageKeeping keeping)
{
    return impl_->RunOnDevice("AcquireImage", ImageHandle(), [&] {
        impl_->Settle();
        // The resolution is rounded to whole dots per inch (299.6 gives 300) and used both for the
        // scan and for the image.
        const int dpi = static_cast<int>(std::lround(impl_->Dpi()));
        // The image limit goes with the request, so an oversized page is refused before its memory
        // is taken.
        PageResult page = impl_->pages->Next(impl_->Rules(), dpi, impl_->imageLimit, keeping == PageKeeping::FewRows);
        if (page.window) {
            impl_->lastStatus = DeviceStatus::Good;
            // Rows the device gave richer than asked are made into the
            // pixel type asked, a band at a time.
            if (PixelTypeConverter::Needed(page.window->Depth(), impl_->pixelType)) {
                std::string how;
                page.window->ConvertTo(impl_->pixelType, how);
                impl_->trace.Line("Page made in software: " + how);
            }
            const int width = page.window->Width();
            const int depth = page.window->Depth();
            return ImageHandle(new ScannerImage(std::move(page.window), width, depth, dpi));
        }
        if (!page.pix) {
            // A missing page never reports Good: with no reason from the device, lastStatus
            // becomes Other, and an empty failure text becomes a generic one.
            impl_->lastStatus = page.status == DeviceStatus::Good ? DeviceStatus::Other : page.status;
            impl_->Fail(page.failure.empty() ? "Scanning failed" : page.failure);
            // This tells ImageOverLimit whether the size limit is what stopped this page.
            impl_->overLimit = page.overLimit;
            return ImageHandle();
        }
        // When conversion fails, no image is given and lastStatus keeps its earlier value.
        if (PixelTypeConverter::Needed(pixGetDepth(page.pix.get()), impl_->pixelType) && !impl_->Convert(page))
            return ImageHandle();
        impl_->lastStatus = DeviceStatus::Good;
        // A page still coming is handed out at once; its rows are read as
        // they are used, so that saving it overlaps the scan. Its memory
        // serves the next page of the job.
        ImageHandle image(new ScannerImage(std::move(page.pix), std::move(page.rest)));
        image->ReturnTo(impl_->pages->Pool());
        return image;
    });
}

DeviceStatus ScannerLibrary::LastDeviceStatus() const
{
    return impl_->lastStatus;
}

bool ScannerLibrary::StreamImage(const ScannerImage& image, const std::string& extension, const ByteSink& sink,
                                 const PageText* text)
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->fileWriter.WriteStream(image, extension, sink, failure, text)) return true;
        // A page that failed while it streamed tells why, as one that failed
        // before it was handed out does.
        if (image.Failed()) impl_->lastStatus = image.FailureStatus();
        impl_->Fail(failure);
        return false;
    });
}

ScannerLibrary::AcquireOutcome ScannerLibrary::AcquireToFile(const std::string& path)
{
    return impl_->Run(AcquireOutcome::NotWritten, [&] {
        // The format is checked before scanning, so no page is taken from the feeder for a file
        // that could not be written.
        if (FileFormat::FromPath(path) == FileFormat::Unknown) {
            impl_->Fail("No image format is known for the file name " + path);
            return AcquireOutcome::NotWritten;
        }
        ImageHandle image = AcquireImage();
        if (!image) return AcquireOutcome::NoPage;
        if (WriteImage(*image, path)) return AcquireOutcome::Written;
        // A page that failed while it came is no page.
        return image->Failed() ? AcquireOutcome::NoPage : AcquireOutcome::NotWritten;
    });
}

bool ScannerLibrary::SaveImage(const ScannerImage& image, const std::string& path, const PageText* text)
{
    return impl_->Run(false, [&] {
        // Only GIF needs working memory beside the page, and it is checked against the same limit
        // that applies to pages.
        if (FileFormat::FromPath(path) == FileFormat::Gif && GifWriter::WorkingBytes(image) > impl_->imageLimit) {
            // Rounds up to whole mebibytes: 5,000,000 bytes gives 5 and a single byte gives 1.
            const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
            impl_->Fail("A GIF of this page would need " + megabytes(GifWriter::WorkingBytes(image)) +
                        " MB beside it, more than the limit of " + megabytes(impl_->imageLimit) + " MB");
            impl_->overLimit = true;
            return false;
        }
        std::string failure;
        if (impl_->fileWriter.Write(image, path, failure, text)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::WriteImage(const ScannerImage& image, const std::string& path)
{
    // The same as SaveImage, without page text.
    return SaveImage(image, path);
}

void ScannerLibrary::FreeImage(ImageHandle& image)
{
    image.reset();
}

void ScannerLibrary::SetImageResolution(ScannerImage& image, double x, double y)
{
    impl_->Run(0, [&] {
        // The negated test also rejects NaN, since every comparison with NaN is false. Accepted
        // values run from 1 to 1e6, both ends included.
        if (!(x >= 1.0 && y >= 1.0 && x <= 1e6 && y <= 1e6)) {
            impl_->Fail("Image resolution " + NumberText::General(x) + " x " + NumberText::General(y) +
                        " is not valid");
            return 0;
        }
        // std::lround rounds halves away from zero, so 299.5 becomes 300.
        image.SetResolution(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        return 0;
    });
}

ImageHandle ScannerLibrary::CropImage(const ScannerImage& image, int left, int top, int width, int height)
{
    return impl_->Run(ImageHandle(), [&] {
        // A page kept a few rows at a time fails with the fixed kNotWhole text; a page whose scan
        // failed fails with the device's own reason.
        if (!image.Whole()) {
            impl_->Fail(std::string("Cropping failed: ") + ImageFileWriter::kNotWhole);
            return ImageHandle();
        }
        if (!image.Complete()) {
            impl_->Fail("Cropping failed: " + image.Failure());
            return ImageHandle();
        }
        PixPtr pix = ImageCropper::Crop(image, left, top, width, height);
        if (!pix) {
            // The message gives the asked rectangle and the page size, so a rectangle that lies
            // wholly outside the page can be seen in the trace.
            impl_->Fail("Cropping (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                        std::to_string(width) + " x " + std::to_string(height) + ") from a page of " +
                        std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + " failed");
            return ImageHandle();
        }
        ImageHandle cropped(new ScannerImage(std::move(pix)));
        impl_->trace.Line("Cropped to " + std::to_string(cropped->Width()) + " x " + std::to_string(cropped->Height()) +
                          " pixels");
        return cropped;
    });
}

bool ScannerLibrary::BeginMultipageFile(const std::string& path)
{
    return impl_->Run(false, [&] {
        std::string failure;
        // Begin, Append and End pass their failure text to Fail in the same way.
        if (impl_->multipage.Begin(path, failure)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::AppendPage(const ScannerImage& image, const PageText* text)
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->multipage.Append(image, failure, text)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::EndMultipageFile()
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->multipage.End(failure)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::IsBlankPage(const ScannerImage& image, double threshold)
{
    return impl_->Run(false, [&] {
        if (!image.Whole()) {
            impl_->Fail(std::string("The blank page check failed: ") + ImageFileWriter::kNotWhole);
            return false;
        }
        if (!image.Complete()) {
            impl_->Fail("The blank page check failed: " + image.Failure());
            return false;
        }
        const double dark = BlankPageMeter::DarkFraction(image);
        // The threshold is inclusive: a dark fraction of 0.01 against a threshold of 0.01 counts
        // as blank.
        const bool blank = dark <= threshold;
        impl_->trace.Line("Blank page check: dark fraction " + NumberText::Fixed(dark, 5) + ", threshold " +
                          NumberText::General(threshold) + (blank ? ": blank" : ": not blank"));
        return blank;
    });
}

int ScannerLibrary::ImageWidth(const ScannerImage& image)
{
    // These static readers take facts from the image alone, without touching the library's state.
    return image.Width();
}

int ScannerLibrary::ImageHeight(const ScannerImage& image)
{
    return image.Height();
}

int ScannerLibrary::ImageDepth(const ScannerImage& image)
{
    return image.Depth();
}

int ScannerLibrary::ImageXResolution(const ScannerImage& image)
{
    return image.XResolution();
}

int ScannerLibrary::ImageYResolution(const ScannerImage& image)
{
    return image.YResolution();
}

}  // namespace lq
