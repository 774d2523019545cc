#pragma once

#include <optional>
#include <string>

namespace lq {

class ServerSettings;

// What Settings.ini says about the document steps, section [Documents]: the
// languages text recognition reads when a job names none (OcrLanguages,
// default "eng"), whether every PDF served over eSCL and the web page
// carries a text layer (SearchablePdf, default 1 when those languages are
// installed), and whether eSCL pages are straightened (Straighten, default 0).
struct DocumentSettings {
    static constexpr const char* kDefaultLanguages = "eng";

    std::string ocrLanguages = kDefaultLanguages;
    // Unset: as the languages allow.
    std::optional<bool> searchablePdf;
    bool straighten = false;

    // An absent or empty OcrLanguages keeps the default, a value that is no
    // number gives the flags their defaults.
    static DocumentSettings Read(const ServerSettings& settings);

    // Whether PDFs over eSCL and the web page get a text layer.
    bool SearchablePdf() const;
    // Whether the languages are installed; failure names those that are.
    bool LanguagesInstalled(std::string& failure) const;
};

}  // namespace lq
