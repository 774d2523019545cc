#pragma once

#include <string>

namespace lq {

class FileFolder;
struct PageText;

// Recognised text as a document of its own: UTF-8, the pages one after
// another, a form feed between two pages (none after the last), each page's
// text as PageText::PlainText gives it. Written page by page like a
// multipage file: nothing but the file holds the pages written.
class TextFile {
public:
    // Creates (or replaces) the file in folder, which must stay alive until
    // the document ends.
    bool Begin(const FileFolder& folder, const std::string& path, std::string& failure);
    // On failure the file is cut back to the pages before.
    bool AddPage(const PageText& text, std::string& failure);
    // Completes the document (a document of no pages is an empty file).
    bool End(std::string& failure);
    int Pages() const { return pages_; }

    // The bytes page `number` (1 for the first) adds to such a document:
    // for a stream of it that is not a file.
    static std::string PageBytes(const PageText& text, int number);

private:
    const FileFolder* folder_ = nullptr;
    std::string path_;
    long long size_ = 0;
    int pages_ = 0;
};

}  // namespace lq
