#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteStream.h"

namespace lq {

// The reply to C_JobOffers (docs/job-extension.md): what the server does
// for an extended job. Integer version of the extension the server speaks,
// Integer flags, then a Line with the recognition languages joined by "+"
// (empty for none). A client reads what its version knows and ends the
// session; items a later version adds after these go unread.
struct JobOffers {
    static constexpr std::int32_t kVersion = 1;

    enum Flag : std::int32_t {
        kRegions = 1,     // scans a region of the area
        kStraighten = 2,  // straightens pages
        kTextLayer = 4,   // lays the recognised text over PDF pages
        kTextFormat = 8,  // plain text as a format of its own, the format code "TXT"
    };

    std::int32_t version = kVersion;
    std::int32_t flags = 0;
    // Tesseract's codes ("eng", "deu"), as installed on the server.
    std::vector<std::string> languages;

    bool Has(Flag flag) const { return (flags & flag) != 0; }

    void write(ByteStream& stream) const;
    // Throws ProtocolError for a broken stream. Language codes that are not
    // letters, digits, "_" or "-" are left out.
    static JobOffers read(ByteStream& stream);

    // "deu+eng" and back; parts that are no language code are left out.
    static std::string JoinLanguages(const std::vector<std::string>& languages);
    static std::vector<std::string> SplitLanguages(const std::string& text);
    // Letters, digits, "_" and "-", at most 32 of them.
    static bool LanguageCode(const std::string& code);
};

}  // namespace lq
