#pragma once

#include <memory>
#include <string>

#include "server/documents/PageStep.h"

namespace lq {

class TextRecognizer;

// Reads the words of a page, with their boxes, into page.text.
class RecognizeStep : public PageStep {
public:
    explicit RecognizeStep(std::string languages);
    ~RecognizeStep() override;

    // Loads the languages into this worker's engine.
    void Prepare() override;
    void Run(ProcessedPage& page) override;
    void Cancel() override;

private:
    const std::string languages_;
    std::unique_ptr<TextRecognizer> engine_;
    bool started_ = false;
    std::string startFailure_;
};

}  // namespace lq
