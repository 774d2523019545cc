/*
 * Builds the document-step settings from the [Documents] section and decides whether PDFs get a
 * text layer.
 */
#include "server/settings/DocumentSettings.h"

#include "server/documents/OcrLanguages.h"
#include "server/settings/ServerSettings.h"

namespace lq {

DocumentSettings DocumentSettings::Read(const ServerSettings& settings)
{
    DocumentSettings documents;
    if (const auto languages = settings.value("Documents", "OcrLanguages"); languages && !languages->empty())
        documents.ocrLanguages = *languages;
    // The fallback of -1 marks the value as absent, so searchablePdf stays unset and the languages
    // decide.
    const std::int32_t searchable = settings.integer("Documents", "SearchablePdf", -1, -1);
    if (searchable >= 0) documents.searchablePdf = searchable != 0;
    documents.straighten = settings.integer("Documents", "Straighten", 0, 0) != 0;
    return documents;
}

bool DocumentSettings::LanguagesInstalled(std::string& failure) const
{
    return OcrLanguages::Check(ocrLanguages, failure);
}

// When the setting is unset, the answer is whether the languages are installed; the failure text
// is discarded.
bool DocumentSettings::SearchablePdf() const
{
    if (searchablePdf) return *searchablePdf;
    std::string failure;
    return LanguagesInstalled(failure);
}

}  // namespace lq
