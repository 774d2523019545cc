#include "client/settings/ChoiceRules.h"

#include "client/settings/ChoiceFields.h"
#include "client/settings/PresetSettings.h"
#include "client/settings/StartOptions.h"

namespace {

// Format and compression names stay English in every language: the scan job
// takes the format code from the first three letters and maps the TIFF name
// to its number.
const QString kJpeg = QStringLiteral("JPG (JPEG)");
const QString kPdf = QStringLiteral("PDF (Portable Document Format)");
const QString kText = QStringLiteral("TXT (Plain text)");
const QStringList kAllFormats{
    "BMP (Windows Bitmap)",        "GIF (Graphic Interchange Format)", kJpeg, kPdf, "PNG (Portable Network Graphics)",
    "TIFF (Tag Image File Format)"};
const QStringList kMultipageFormats{kPdf, "TIFF (Tag Image File Format)"};
constexpr int kPngPosition = 4;

const QStringList kTiffCommon{"No compression", "Generic RLE", "LZW compression"};
const QStringList kTiffColor{"JPEG DCT"};
const QStringList kTiffBlackWhite{"CCITT Huffman RLE", "CCITT Group 3 fax", "CCITT Group 4 fax"};

}  // namespace

const QStringList& ChoiceRules::resolutions()
{
    static const QStringList values{"75",  "100",  "150",  "200",  "300",  "400", "600",
                                    "800", "1000", "1200", "1600", "2400", "4800"};
    return values;
}

namespace {

// Plain text is listed when the server offers it, and while a server not yet
// asked may offer it to a choice of it (a saved one, say).
bool textListed(const ScanChoices& c, const ServerOffers& offers)
{
    return offers.textFormat || (!offers.learnt && c.format == ChoiceRules::kTextPosition);
}

}  // namespace

QStringList ChoiceRules::formats(const ScanChoices& c, const ServerOffers& offers)
{
    QStringList list = imageFormats(c);
    if (textListed(c, offers)) list << kText;
    return list;
}

const QStringList& ChoiceRules::imageFormats(const ScanChoices& c)
{
    return c.multiple && c.oneFile ? kMultipageFormats : kAllFormats;
}

int ChoiceRules::shownFormat(const ScanChoices& c, const ServerOffers& offers)
{
    if (c.format == kTextPosition) return textListed(c, offers) ? static_cast<int>(imageFormats(c).size()) : -1;
    return inList(c.format, imageFormats(c).size());
}

int ChoiceRules::chosenFormat(int shown, const QString& text)
{
    return text == kText ? kTextPosition : shown;
}

int ChoiceRules::storedFormat(int stored, const ScanChoices& c)
{
    return stored == kTextPosition ? kTextPosition : inList(stored, imageFormats(c).size());
}

QStringList ChoiceRules::allFormats()
{
    return kAllFormats + QStringList{kText};
}

QStringList ChoiceRules::tiffCompressions(int colorMode)
{
    return kTiffCommon + (colorMode == 1 || colorMode == 2 ? kTiffColor : kTiffBlackWhite);
}

QStringList ChoiceRules::allTiffCompressions()
{
    return kTiffCommon + kTiffColor + kTiffBlackWhite;
}

QString ChoiceRules::formatText(const ScanChoices& c, const ServerOffers& offers)
{
    return formats(c, offers).value(shownFormat(c, offers));
}

QString ChoiceRules::tiffText(const ScanChoices& c)
{
    return tiffCompressions(c.colorMode).value(c.tiffCompression);
}

int ChoiceRules::inList(int position, qsizetype count)
{
    return position >= 0 && position < count ? position : -1;
}

ChoiceRules::Usable ChoiceRules::usable(const ScanChoices& c, const ServerOffers& offers)
{
    Usable u;
    const bool m = c.multiple;
    u.fileChoice = m;
    u.adf = m;
    // Both sides and blank skipping belong to the feeder; the feeder and the
    // timer exclude each other; delay and quantity belong to the timer.
    u.duplex = m && c.adf;
    u.skipBlank = m && c.adf;
    u.autoScan = m;
    u.timer = m && !c.adf;
    u.timerFields = u.timer && c.timer;
    const QString format = formatText(c, offers);
    u.quality = format.contains("JPEG") || format.contains("PDF");
    u.tiff = format.contains("TIFF");
    u.qualityLabel = u.quality || u.tiff;
    u.straightenShown = offers.straighten;
    u.searchableShown = offers.recognition();
    // Recognised text goes into a PDF, or is the text file itself.
    const bool pdf = format == kPdf;
    const bool text = format == kText;
    u.searchable = u.searchableShown && pdf;
    u.languages = u.searchableShown && ((pdf && c.searchable) || text);
    u.region = offers.regions;
    return u;
}

ScanChoices ChoiceRules::multipleChanged(ScanChoices c, const ServerOffers& offers)
{
    // Every change of the mode leaves the feeder off, and single documents
    // have no timer.
    if (c.adf) {
        c.adf = false;
        c = adfChanged(c);
    }
    if (!c.multiple) c.timer = false;
    return rebuildFormatList(c, offers);
}

ScanChoices ChoiceRules::adfChanged(ScanChoices c)
{
    if (c.adf) {
        c.timer = false;
    } else {
        c.skipBlank = false;
        c.duplex = false;
    }
    return c;
}

ScanChoices ChoiceRules::fileChoiceChanged(ScanChoices c, const ServerOffers& offers)
{
    return rebuildFormatList(c, offers);
}

ScanChoices ChoiceRules::rebuildFormatList(ScanChoices c, const ServerOffers& offers)
{
    // Plain text stays chosen while the server may still offer it; every
    // other position keeps the meaning it has in the lists without it.
    if (c.format == kTextPosition) {
        if (offers.learnt && !offers.textFormat) c.format = 0;
    } else if (c.format >= imageFormats(c).size()) {
        c.format = 0;
    }
    return formatChanged(c, offers);
}

ScanChoices ChoiceRules::colorModeChanged(ScanChoices c, const ServerOffers& offers)
{
    // No JPEG in black and white: PNG instead.
    if (c.colorMode == 0 && formatText(c, offers) == kJpeg) {
        c.format = kPngPosition;
        c = formatChanged(c, offers);
    }
    c.tiffCompression = 0;
    return c;
}

ScanChoices ChoiceRules::formatChanged(ScanChoices c, const ServerOffers& offers)
{
    // Choosing JPEG in black and white turns to gray.
    if (c.colorMode == 0 && formatText(c, offers) == kJpeg) {
        c.colorMode = 1;
        c.tiffCompression = 0;
    }
    return c;
}

ScanChoices ChoiceRules::offersChanged(ScanChoices c, const ServerOffers& offers)
{
    return rebuildFormatList(c, offers);
}

ScanChoices ChoiceRules::withStartOptions(ScanChoices c, const StartOptions& o, const ServerOffers& offers)
{
    if (o.resolution != 0) {
        const int match = resolutions().indexOf(QString::number(o.resolution));
        c.resolution = resolutions().value(match >= 0 ? match : resolutions().size() - 1);
    }
    const int savedColor = c.colorMode;
    if (o.mode != 0) c.colorMode = inList(o.mode - 1, 3);
    bool choiceChanged = c.colorMode != savedColor;
    if (!o.path.isEmpty()) c.folder = o.path;

    if (o.adf) {
        c.multiple = true;
        c = multipleChanged(c, offers);
        c.adf = true;
        c = adfChanged(c);
        c.oneFile = o.onefile;
        c = fileChoiceChanged(c, offers);
        c.duplex = o.duplex;
    } else {
        // Every start without the feeder option begins with single documents.
        c.multiple = false;
        c = multipleChanged(c, offers);
        c.adf = false;
        c = adfChanged(c);
    }

    if (!o.ext.isEmpty()) {
        const QString wanted = o.ext.toUpper();
        const QStringList list = formats(c, offers);
        int position = chosenFormat(static_cast<int>(list.size()) - 1, list.last());
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].contains(wanted)) {
                position = chosenFormat(i, list[i]);
                break;
            }
        }
        choiceChanged = choiceChanged || position != c.format;
        c.format = position;
    }
    // Options that name what is already chosen leave the saved choices (the
    // TIFF compression among them) alone.
    if (choiceChanged) {
        // The document rules above may have turned a black-and-white JPG into
        // gray; the colour asked for wins, and JPG gives way to PNG.
        if (o.mode != 0) c.colorMode = inList(o.mode - 1, 3);
        c = colorModeChanged(c, offers);
        c = formatChanged(c, offers);
    }

    if (o.region) c.region = *o.region;
    if (o.deskew) c.straighten = true;
    if (!o.ocr.isEmpty()) {
        c.searchable = true;
        c.ocrLanguages = o.ocr;
    }
    return c;
}

ScanChoices ChoiceRules::withPreset(ScanChoices c, const StoredPreset& p, const ServerOffers& offers)
{
    if (p.resolution) c.resolution = *p.resolution;
    if (p.colorMode) {
        c.colorMode = inList(*p.colorMode, 3);
        c = colorModeChanged(c, offers);
    }
    if (p.tiffCompression) c.tiffCompression = inList(*p.tiffCompression, tiffCompressions(c.colorMode).size());
    if (p.jpegCompression) c.jpegCompression = *p.jpegCompression;
    if (p.multiple) {
        c.multiple = *p.multiple;
        c = multipleChanged(c, offers);
    }
    if (p.oneFile) {
        c.oneFile = *p.oneFile;
        c = fileChoiceChanged(c, offers);
    }
    if (p.format) {
        c.format = storedFormat(*p.format, c);
        c = formatChanged(c, offers);
    }
    if (p.adf) {
        c.adf = *p.adf;
        c = adfChanged(c);
    }
    if (p.duplex) c.duplex = *p.duplex;
    if (p.skipBlank) c.skipBlank = *p.skipBlank;
    if (p.folder) c.folder = *p.folder;
    if (p.timer) c.timer = *p.timer;
    if (p.delay) c.delay = *p.delay;
    if (p.quantity) c.quantity = *p.quantity;
    for (const ChoiceFields::Field& field : ChoiceFields::fields()) field.load(c, field.store(p.documents));
    return c;
}
