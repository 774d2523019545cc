#pragma once

#include <QStringList>

// What a server does beyond today's wire for a job of ours: learnt in the
// scanner-list session. A server that does not say offers nothing, and the
// window hides what it cannot do.
struct ServerOffers {
    bool regions = false;     // scans a region of the glass
    bool straighten = false;  // straightens pages
    QStringList languages;    // text recognition in these languages (Tesseract's codes); none: no recognition
    bool textFormat = false;  // plain text as a format of its own
    bool learnt = false;      // the server was asked and answered (nothing offered is an answer too)

    bool recognition() const { return !languages.isEmpty(); }
    bool any() const { return regions || straighten || recognition() || textFormat; }

    bool operator==(const ServerOffers&) const = default;
};
