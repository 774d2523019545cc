/*
 * Builds a worker's step list from a job's settings, straightening before recognition, so
 * recognition runs on whatever image straightening leaves.
 */
#include "server/documents/PageStep.h"

#include "server/documents/RecognizeStep.h"
#include "server/documents/StraightenStep.h"

namespace lq {

std::vector<std::unique_ptr<PageStep>> PageStep::For(const DocumentSteps& steps)
{
    std::vector<std::unique_ptr<PageStep>> list;
    if (steps.straighten) list.push_back(std::make_unique<StraightenStep>());
    if (steps.Recognizes()) list.push_back(std::make_unique<RecognizeStep>(steps.languages));
    return list;
}

}  // namespace lq
