/*
 * Turns the command-line arguments into StartOptions. Each argument loses its first character and
 * is split at its first "="; a known key sets its field, and a number option whose value is not a
 * whole number gets that option's default. A region or ocr value that cannot be used leaves its
 * field empty, and the argument is added to rejected.
 */
#include "client/settings/StartOptions.h"

#include <QRegularExpression>

namespace {

// A bare key is cut to this length.
constexpr qsizetype kMaxKeyLength = 258;

int wholeNumber(const QString& value, int fallback)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

// Tesseract's form: codes of letters, digits and "_" joined by "+".
bool ocrLanguages(const QString& value)
{
    // Anchored and without spaces: "eng+deu" passes, while "eng deu" and "eng+" fail.
    static const QRegularExpression kForm(QStringLiteral("^[A-Za-z0-9_]+(\\+[A-Za-z0-9_]+)*$"));
    return kForm.match(value.trimmed()).hasMatch();
}

}  // namespace

StartOptions StartOptions::parse(const QStringList& arguments)
{
    StartOptions options;
    for (const QString& argument : arguments) {
        const QString rest = argument.mid(1);
        const qsizetype equals = rest.indexOf('=');
        // Only a bare key is cut to kMaxKeyLength; "/ADF" gives "adf", and "/Resolution=300" gives
        // the key "resolution" with the value "300".
        const QString key = (equals >= 0 ? rest.left(equals) : rest.left(kMaxKeyLength)).toLower();
        // A bare key has an empty value, so "/start" gets 1 and "/resolution" gets 100 from the
        // defaults.
        const QString value = equals >= 0 ? rest.mid(equals + 1) : QString();

        if (key == "resolution")
            options.resolution = wholeNumber(value, 100);
        else if (key == "mode")
            options.mode = wholeNumber(value, 2);
        else if (key == "srv")
            options.srv = value;
        else if (key == "scanner")
            options.scanner = value;
        else if (key == "compression")
            options.compression = wholeNumber(value, 1);
        else if (key == "adf")
            options.adf = true;
        else if (key == "duplex")
            options.duplex = wholeNumber(value, 0) != 0;
        else if (key == "onefile")
            options.onefile = wholeNumber(value, 0) != 0;
        else if (key == "ext")
            options.ext = value;
        else if (key == "path")
            options.path = value;
        else if (key == "close")
            options.close = wholeNumber(value, 0);
        else if (key == "start")
            options.start = wholeNumber(value, 1);
        else if (key == "file")
            options.file = value;
        else if (key == "deskew")
            options.deskew = wholeNumber(value, 0) != 0;
        else if (key == "ocr")
            options.ocr = ocrLanguages(value) ? value.trimmed() : QString();
        else if (key == "region")
            options.region = ScanRegion::parse(value);
        else
            continue;
        // A value that names no region or no languages is left out, and said.
        if ((key == "region" && !options.region) || (key == "ocr" && options.ocr.isEmpty()))
            options.rejected << key + "=" + value;
    }
    return options;
}
