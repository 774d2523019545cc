/*
 * Wraps one Tesseract engine. Start loads the languages; Recognize feeds one page's pixels, with
 * colour pages first reduced to an 8-bit luminance copy, and walks the results word by word,
 * grouping words into lines and marking where paragraphs start. An atomic flag, polled by
 * Tesseract through the progress monitor, lets Cancel on another thread stop a run, and the flag
 * stays set until Resume.
 */
#include "server/documents/TextRecognizer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "server/documents/EngineThreads.h"
#include "server/imagefiles/PageText.h"
#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

// The gray of a colour page (its luminance), which Tesseract would make of
// it anyway; a page's 24-bit rows are not a layout Tesseract reads.
PixPtr Luminance(const ScannerImage& page)
{
    const int width = page.Width();
    const int height = page.Height();
    PixPtr gray(pixCreate(width, height, 8));
    if (!gray) return nullptr;
    const int wpl = pixGetWpl(gray.get());
    l_uint32* data = pixGetData(gray.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* rgb = page.StoredRow(y);
        // Leptonica rows are wpl 32-bit words apart, which can be more than width bytes; the
        // size_t cast keeps y times wpl out of int arithmetic on tall pages.
        l_uint32* row = data + static_cast<std::size_t>(y) * wpl;
        for (int x = 0; x < width; ++x, rgb += 3)
            SET_DATA_BYTE(row, x, (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
    }
    pixSetResolution(gray.get(), page.XResolution(), page.YResolution());
    return gray;
}

struct TextDeleter {
    void operator()(char* text) const noexcept { delete[] text; }
};

std::string Text(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level)
{
    // GetUTF8Text returns an array made with new[], so TextDeleter frees it with delete[]; a null
    // result gives an empty word.
    const std::unique_ptr<char, TextDeleter> text(it.GetUTF8Text(level));
    std::string result = text ? text.get() : "";
    // Words carry no blanks of their own.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }),
                 result.end());
    return result;
}

}  // namespace

struct TextRecognizer::Impl {
    tesseract::TessBaseAPI api;
    std::string languages;
    bool started = false;
    std::atomic<bool> cancelled{false};

    // Tesseract calls this through the monitor's cancel hook; returning true makes it stop the
    // current recognition.
    static bool Cancelled(void* self, int /*words*/) { return static_cast<Impl*>(self)->cancelled.load(); }
};

TextRecognizer::TextRecognizer() : impl_(std::make_unique<Impl>()) {}

TextRecognizer::~TextRecognizer() = default;

const std::string& TextRecognizer::Languages() const
{
    return impl_->languages;
}

bool TextRecognizer::Start(const std::string& languages, std::string& failure, const std::string& folder)
{
    // Both are cleared first, so a failed Start leaves an engine that Recognize refuses instead of
    // one still holding the older languages.
    impl_->started = false;
    impl_->languages.clear();
    if (!OcrLanguages::Check(languages, failure, folder)) return false;
    // Ending the API frees any languages loaded earlier, so Start may be called again on the same
    // engine.
    impl_->api.End();
    // Tesseract's notes would go to stderr; the server's output stays clean.
    impl_->api.SetVariable("debug_file", "/dev/null");
    if (impl_->api.Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        failure = "The text recognition data for " + languages + " could not be loaded from " + folder;
        return false;
    }
    impl_->api.SetVariable("debug_file", "/dev/null");
    impl_->api.SetPageSegMode(tesseract::PSM_AUTO);
    impl_->languages = languages;
    impl_->started = true;
    return true;
}

void TextRecognizer::Cancel()
{
    impl_->cancelled = true;
}

void TextRecognizer::Resume()
{
    impl_->cancelled = false;
}

bool TextRecognizer::Recognize(const ScannerImage& page, PageText& text, std::string& failure)
{
    text = PageText();
    if (!impl_->started) {
        failure = "Text recognition was not started";
        return false;
    }
    // Recognition needs the whole page; a partial read reports the page's own failure.
    if (!page.Complete()) {
        failure = "Text recognition failed: " + page.Failure();
        return false;
    }
    EngineThreads::KeepToThisThread();
    PixPtr gray;
    if (page.Depth() == 24) {
        gray = Luminance(page);
        if (!gray) {
            failure = "Text recognition failed: no memory for the page";
            return false;
        }
    }
    tesseract::TessBaseAPI& api = impl_->api;
    api.SetImage(gray ? gray.get() : page.pix());
    gray.reset();
    // The source resolution is set only from a known Y resolution; zero or less leaves Tesseract's
    // default.
    if (page.YResolution() > 0) api.SetSourceResolution(page.YResolution());
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &Impl::Cancelled;
    monitor.cancel_this = impl_.get();
    // The flag is checked before and after the run: a Cancel that came before the call fails at
    // once, and one that came during a run that still finished turns the result into a failure as
    // well.
    const bool recognised = !impl_->cancelled && api.Recognize(&monitor) == 0 && !impl_->cancelled;
    if (!recognised) {
        // Clear drops the page and its results, so the engine is ready for the next page.
        api.Clear();
        failure = impl_->cancelled ? "Text recognition was cancelled" : "Text recognition failed on the page";
        return false;
    }
    text.width = page.Width();
    text.height = page.Height();
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        // A line begins with its first word, even one that is left out.
        bool lineBegins = true;
        bool paragraphBegins = true;
        do {
            lineBegins = lineBegins || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
            paragraphBegins = paragraphBegins || it->IsAtBeginningOf(tesseract::RIL_PARA);
            if (it->Empty(tesseract::RIL_WORD)) continue;
            TextWord word;
            word.text = Text(*it, tesseract::RIL_WORD);
            if (word.text.empty() ||
                !it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom))
                continue;
            // The check on text.lines.empty() covers the first word kept, so back() below always
            // has a line.
            if (lineBegins || text.lines.empty()) {
                lineBegins = false;
                TextLine line;
                int x1 = 0;
                int y1 = 0;
                int x2 = 0;
                int y2 = 0;
                if (it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2)) {
                    line.baseX1 = x1;
                    line.baseY1 = y1;
                    line.baseX2 = x2;
                    line.baseY2 = y2;
                } else {
                    // When Tesseract gives no baseline, the word's bottom edge, from its left to
                    // its right, stands in for it.
                    line.baseX1 = word.left;
                    line.baseX2 = word.right;
                    line.baseY1 = line.baseY2 = word.bottom;
                }
                float rowHeight = 0;
                float descenders = 0;
                float ascenders = 0;
                it->RowAttributes(&rowHeight, &descenders, &ascenders);
                line.letterHeight = rowHeight;
                line.descent = -descenders;
                line.paragraphStart = paragraphBegins;
                paragraphBegins = false;
                text.lines.push_back(std::move(line));
            }
            text.lines.back().words.push_back(std::move(word));
        } while (it->Next(tesseract::RIL_WORD));
    }
    api.Clear();
    return true;
}

}  // namespace lq
