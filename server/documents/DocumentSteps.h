#pragma once

#include <string>

namespace lq {

// What is done to each page of a job before it is written: a plain value
// that a job's settings carry.
struct DocumentSteps {
    // Where recognised text goes.
    enum class Text {
        None,       // no recognition
        TextLayer,  // an invisible text layer over PDF pages
        PlainText,  // the text as a document of its own
    };

    bool straighten = false;
    // Text recognition languages in Tesseract's form ("eng", "deu+eng");
    // empty for none.
    std::string languages;
    // Set with languages, and only then.
    Text text = Text::None;

    bool Recognizes() const { return !languages.empty(); }
    bool Any() const { return straighten || Recognizes(); }
};

}  // namespace lq
