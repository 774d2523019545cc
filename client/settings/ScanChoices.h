#pragma once

#include <QString>

#include "client/settings/ScanRegion.h"

// Every choice of the main window in one plain value: what settings, presets
// and scan requests are made from. The window reads it from its controls and
// applies it to them, each once; the rules between the options are functions
// of it (ChoiceRules). Field names are the names presets store them under.
struct ScanChoices {
    int server = -1;   // position in the server choice (-1 none)
    int scanner = -1;  // position in the scanner choice (-1 none)
    QString resolution = QStringLiteral("100");
    int colorMode = 1;        // 0 black/white, 1 gray, 2 colour (-1 none)
    int format = -1;          // position in the format list in force (-1 none)
    int tiffCompression = 0;  // position in the TIFF compression list in force
    QString jpegCompression = QStringLiteral("75");
    bool multiple = false;
    bool oneFile = false;
    bool adf = false;
    bool duplex = false;
    bool skipBlank = false;
    QString folder;
    bool timer = false;
    QString delay = QStringLiteral("0");
    QString quantity = QStringLiteral("0");

    // The document choices, sent only to a server that offers them.
    ScanRegion region;  // whole page when empty
    bool straighten = false;
    bool searchable = false;  // recognised text in the PDF
    QString ocrLanguages;     // Tesseract's form ("deu+eng"); empty: the server's own

    bool operator==(const ScanChoices&) const = default;
};
