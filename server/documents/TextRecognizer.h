#pragma once

#include <memory>
#include <string>

#include "server/documents/OcrLanguages.h"

namespace lq {

class ScannerImage;
struct PageText;

// One Tesseract engine, loaded with its languages once and used for page
// after page. It works on the calling thread alone (Tesseract's own threads
// are kept off: EngineThreads), and one thread at a time; several pages at
// once take several engines. Recognition reads the page's own pixels: gray
// and 1-bit pages as they are, colour pages through their luminance.
class TextRecognizer {
public:
    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // Loads the languages (Tesseract's form: "eng", "deu+eng") from folder.
    // False when one is not installed (failure names those that are) or the
    // data could not be loaded.
    bool Start(const std::string& languages, std::string& failure,
               const std::string& folder = OcrLanguages::DataFolder());
    const std::string& Languages() const;

    // Finds the page's words, in reading order, with their boxes and lines
    // in the page's pixels. The page must have been read whole. False when
    // recognition failed or was cancelled.
    bool Recognize(const ScannerImage& page, PageText& text, std::string& failure);
    // Makes a Recognize running on another thread give up soon; the engine
    // stays cancelled (every later Recognize fails) until Resume.
    void Cancel();
    void Resume();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lq
