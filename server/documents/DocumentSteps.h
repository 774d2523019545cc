#pragma once

#include <string>

namespace lq {

// What is done to each page of a job before it is written: a plain value
// that a job's settings carry.
struct DocumentSteps {
    bool straighten = false;
    // Text recognition languages in Tesseract's form ("eng", "deu+eng");
    // empty for none.
    std::string languages;

    bool Recognizes() const { return !languages.empty(); }
    bool Any() const { return straighten || Recognizes(); }
};

}  // namespace lq
