/*
 * Writes recognised text to one file page by page, reopening it to append each time. The size
 * expected after each page lets AddPage notice a file changed between pages and cut a failed page
 * back out. Begin must come first, and End clears the path so that later pages are refused.
 */
#include "server/documents/TextFile.h"

#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/FolderFile.h"
#include "server/imagefiles/PageText.h"

namespace lq {

std::string TextFile::PageBytes(const PageText& text, int number)
{
    // The form feed goes before every page but the first, so none follows the last: page 1 gives
    // its text alone, page 2 a form feed and then its text.
    return (number > 1 ? "\f" : "") + text.PlainText();
}

bool TextFile::Begin(const FileFolder& folder, const std::string& path, std::string& failure)
{
    // Opening with "wb" creates or empties the file and it is closed at once, so a document of no
    // pages is an empty file.
    FolderFile file(folder, path, "wb");
    if (!file.Close()) {
        failure = file.Failure();
        return false;
    }
    folder_ = &folder;
    path_ = path;
    size_ = 0;
    pages_ = 0;
    return true;
}

bool TextFile::AddPage(const PageText& text, std::string& failure)
{
    if (path_.empty()) {
        failure = "No text document was begun";
        return false;
    }
    FolderFile file(*folder_, path_, "ab");
    if (!file.IsOpen()) {
        failure = file.Failure();
        return false;
    }
    if (file.Size() != size_) {
        failure = path_ + ": the file was changed by someone else";
        return false;
    }
    const bool written = file.Write(PageBytes(text, pages_ + 1));
    const long long size = file.Size();
    if (!file.Close() || !written) {
        failure = file.Failure();
        // What part of the page got in is taken out again.
        if (!folder_->Truncate(path_, size_)) failure += "; the file could not be restored";
        return false;
    }
    size_ = size;
    ++pages_;
    return true;
}

bool TextFile::End(std::string& failure)
{
    if (path_.empty()) {
        failure = "No text document was begun";
        return false;
    }
    path_.clear();
    return true;
}

}  // namespace lq
