#pragma once

#include <string>
#include <vector>

namespace lq {

// The languages text recognition can read: Tesseract's data files
// (<language>.traineddata) in one folder, named as Tesseract names them
// ("eng", "deu", "rus"), several joined by "+" ("deu+eng").
class OcrLanguages {
public:
    // $TESSDATA_PREFIX when set (as Tesseract itself reads it), else the
    // folder Debian's tesseract-ocr-* packages install into.
    static std::string DataFolder();
    // The languages installed in folder, sorted; Tesseract's "osd"
    // (orientation and script detection) is no language and is left out.
    static std::vector<std::string> Installed(const std::string& folder = DataFolder());
    // True when every part of languages is installed in folder; otherwise
    // failure says which are not and names those that are.
    static bool Check(const std::string& languages, std::string& failure, const std::string& folder = DataFolder());
};

}  // namespace lq
