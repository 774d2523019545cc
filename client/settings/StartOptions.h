#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "client/settings/ScanRegion.h"

// What the command line gave. Every field is empty or 0 when its option is
// absent; a value that is not a whole number takes the option's default.
struct StartOptions {
    int resolution = 0;  // default 100
    int mode = 0;        // 1 black/white, 2 gray, 3 color; default 2
    QString srv;         // session target: host or host:port
    QString scanner;
    int compression = 0;  // TIFF compression number; default 1
    bool adf = false;     // set by the key alone
    bool duplex = false;
    bool onefile = false;
    QString ext;
    QString path;
    int close = 0;
    int start = 0;  // default 1: "/start" alone starts a scan
    QString file;   // file-name template
    // The document choices: sent to a server that offers them.
    std::optional<ScanRegion> region;  // "LEFT,TOP,WIDTH,HEIGHT" in millimetres
    bool deskew = false;               // straighten pages: true when the number is not 0
    QString ocr;                       // recognised text in these languages (Tesseract's form: eng, deu+eng)
    // The options whose value could not be used, as "key=value".
    QStringList rejected;

    // Parses the arguments after the program name: each loses its first
    // character (the option prefix); "key=value" or a bare key; keys compared
    // in lower case; a later key overwrites an earlier one; unknown keys are
    // ignored.
    static StartOptions parse(const QStringList& arguments);

    bool operator==(const StartOptions&) const = default;
};
