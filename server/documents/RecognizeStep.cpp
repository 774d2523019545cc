/*
 * Runs text recognition as a page step: Prepare starts the engine with the languages once, and
 * each Run recognises one page, reporting a failed start on every page.
 */
#include "server/documents/RecognizeStep.h"

#include "server/documents/ProcessedPage.h"
#include "server/documents/TextRecognizer.h"

namespace lq {

RecognizeStep::RecognizeStep(std::string languages)
    : languages_(std::move(languages)), engine_(std::make_unique<TextRecognizer>())
{
}

RecognizeStep::~RecognizeStep() = default;

void RecognizeStep::Prepare()
{
    started_ = engine_->Start(languages_, startFailure_);
}

void RecognizeStep::Run(ProcessedPage& page)
{
    std::string failure = startFailure_;
    page.recognised = started_ && engine_->Recognize(*page.image, page.text, failure);
    if (!page.recognised) {
        page.text = PageText();
        // A page that already failed keeps its earlier reason; recognition's own reason is
        // recorded only when there is none yet.
        if (page.failure.empty()) page.failure = failure;
    }
}

void RecognizeStep::Cancel()
{
    engine_->Cancel();
}

}  // namespace lq
