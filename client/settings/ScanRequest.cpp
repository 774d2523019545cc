/*
 * Builds one scan job from the window's choices, the server's offers and the start options, and
 * turns it into the record sent on the wire. make copies the choices into plain fields on the
 * window's thread, turns the number fields into integers through fieldNumber, and works out
 * whether text recognition is wanted. notOffered and extension then read the same stored offers:
 * the first names the asked steps the server lacks, and the second packs the steps it has into an
 * optional extension record. wire joins that record with the mode that flow and mode pick.
 */
#include "client/settings/ScanRequest.h"

#include <QHash>

#include <cmath>
#include <limits>

#include "client/sessions/SessionFailure.h"
#include "client/settings/ChoiceRules.h"
#include "common/Protocol.h"

int ScanRequest::fieldNumber(const char* captionId, const QString& text)
{
    bool ok = false;
    // The text is trimmed first, so " 300 " gives 300, while "300dpi" or an empty field fails and
    // throws with the caption id as the field's name.
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        throw SessionFailure(SessionFailure::Kind::BadField,
                             std::string(captionId) + " holds no whole number: " + text.toStdString(),
                             QString::fromLatin1(captionId));
    return number;
}

ScanRequest ScanRequest::make(const ScanChoices& c, const ServerOffers& offers, const StartOptions& options,
                              const QString& serverText, const QString& scannerText)
{
    ScanRequest r;
    r.serverText = serverText;
    r.scannerText = scannerText;
    // A start option that is not empty wins over the window's choice; the shown texts are kept
    // apart for messages.
    r.target = options.srv.isEmpty() ? serverText : options.srv;
    r.scanner = options.scanner.isEmpty() ? scannerText : options.scanner;
    r.folder = c.folder;
    r.fileTemplate = options.file;
    r.skipBlank = c.skipBlank;
    r.resolutionText = c.resolution;
    r.resolution = fieldNumber("main.lbl_Resolution.caption", c.resolution);
    r.qualityText = c.jpegCompression;
    r.jpegQuality = fieldNumber("main.lbl_Compression.caption", c.jpegCompression);
    // Passes the start options through, so a scan started from the command line can override the
    // compression the list names.
    r.tiffCompression = TiffCompressionCode(ChoiceRules::tiffText(c), options.start, options.compression);
    r.duplex = c.duplex;
    // The colour list holds the pixel types in the order of their numbers;
    // no choice (-1) goes out as that number.
    r.pixelType = static_cast<lq::protocol::PixelType>(c.colorMode);
    // Only 0, 1 and 2 get a shown name; no choice (-1) leaves colorText empty.
    if (c.colorMode >= 0 && c.colorMode < 3)
        r.colorText = qtTrId(QByteArray("main.cmb_ColorMode.item" + QByteArray::number(c.colorMode)).constData());
    r.formatText = ChoiceRules::formatText(c, offers);
    r.multiple = c.multiple;
    r.oneFile = c.oneFile;
    r.adf = c.adf;
    r.timer = c.timer;
    r.region = c.region;
    r.straighten = c.straighten;
    // TXT always asks for recognised text, and PDF asks only when searchable is ticked; every
    // other format never asks.
    r.recognition = (c.searchable && r.formatCode() == "PDF") || r.formatCode() == "TXT";
    // Languages are kept only when recognition is asked, so notOffered and extension never see
    // stale ones.
    if (r.recognition) r.ocrLanguages = c.ocrLanguages;
    r.offers = offers;
    return r;
}

namespace {

// The languages asked that the server does not have.
QStringList missingLanguages(const QString& asked, const ServerOffers& offers)
{
    QStringList missing;
    // Empty parts are skipped, so "eng++deu" asks for eng and deu, and an empty text asks for
    // nothing and misses nothing.
    for (const QString& language : asked.split('+', Qt::SkipEmptyParts))
        if (!offers.languages.contains(language)) missing << language;
    return missing;
}

// Millimetres as the record's micrometres.
std::int32_t micrometres(double mm)
{
    // Rounded to the nearest micrometre: 12.3456 mm gives 12346. The !(um > 0) test also turns NaN
    // and negatives into 0, and values above the int32 range are clamped to its maximum.
    const double um = std::round(mm * 1000.0);
    if (!(um > 0)) return 0;
    return um >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(um);
}

}  // namespace

QStringList ScanRequest::notOffered() const
{
    QStringList steps;
    // A whole-page region asks for nothing, so it is never reported.
    if (!region.isWhole() && !offers.regions) steps << "region";
    if (straighten && !offers.straighten) steps << "straightening";
    if (recognition) {
        const QStringList missing = missingLanguages(ocrLanguages, offers);
        // A text file reads what it can; a PDF stays without text.
        if (!offers.recognition() || (!missing.isEmpty() && formatCode() != "TXT"))
            steps << "text recognition";
        else if (!missing.isEmpty())
            steps << "text recognition in " + missing.join('+');
    }
    // Plain text is reported apart from recognition, so a TXT job on a server without it can name
    // both.
    if (formatCode() == "TXT" && !offers.textFormat) steps << "plain text";
    return steps;
}

std::optional<lq::JobExtensionBlock> ScanRequest::extension() const
{
    lq::JobExtensionBlock e;
    bool any = false;
    if (!region.isWhole() && offers.regions) {
        e.regionLeft = micrometres(region.left);
        e.regionTop = micrometres(region.top);
        e.regionWidth = micrometres(region.width);
        e.regionHeight = micrometres(region.height);
        // any follows HasRegion on the filled fields rather than being set outright.
        any = e.HasRegion();
    }
    if (straighten && offers.straighten) {
        e.straighten = 1;
        any = true;
    }
    const bool text = formatCode() == "TXT";
    // A TXT job on a server with the text format needs the record even when no recognition goes
    // with it.
    if (text && offers.textFormat) any = true;
    if (recognition && offers.recognition()) {
        const QStringList missing = missingLanguages(ocrLanguages, offers);
        // The same rule as notOffered: a PDF gets recognition only with every language, and a TXT
        // job with whichever ones the server has.
        if (missing.isEmpty() || text) {
            QStringList offered;
            for (const QString& language : ocrLanguages.split('+', Qt::SkipEmptyParts))
                if (!missing.contains(language)) offered << language;
            // None of them: the server's own.
            e.languages = offered.join('+').toStdString();
            e.recognize = 1;
            any = true;
        }
    }
    // With nothing to send, wire leaves the extension empty.
    if (!any) return std::nullopt;
    return e;
}

bool ScanRequest::needsOffers(const StartOptions& options, const ScanChoices& c)
{
    // Each of these start options alone needs the offers; ext is compared without case, so "TXT"
    // counts too.
    if (options.region || options.deskew || !options.ocr.isEmpty() ||
        options.ext.compare("txt", Qt::CaseInsensitive) == 0)
        return true;
    // Empty offers are passed because only whether the choice is a PDF matters here.
    const bool pdf = ChoiceRules::formatText(c, {}).startsWith("PDF");
    return !c.region.isWhole() || c.straighten || (c.searchable && pdf) || c.format == ChoiceRules::kTextPosition;
}

ScanRequest::Flow ScanRequest::flow() const
{
    // The rows are tried in order: multiple, one file per image, adf and timer together give
    // TimedSeries, not Feeder.
    if (multiple && !oneFile && timer) return Flow::TimedSeries;
    if (multiple && adf) return Flow::Feeder;
    return Flow::Single;
}

std::int32_t ScanRequest::mode() const
{
    // Feeder jobs pick between the two feeder modes; TimedSeries always has oneFile false, so it
    // falls to kModeOneImage.
    const bool multipage = multiple && oneFile;
    if (flow() == Flow::Feeder) return multipage ? lq::protocol::kModeFeederMultipage : lq::protocol::kModeFeederFiles;
    return multipage ? lq::protocol::kModePageByPage : lq::protocol::kModeOneImage;
}

QString ScanRequest::formatCode() const
{
    // The first three characters of the shown choice, such as "PDF"; the code also compares this
    // against "TXT".
    return formatText.left(3);
}

lq::JobRequest ScanRequest::wire() const
{
    lq::JobRequest r;
    r.scanner = scanner.toStdString();
    r.skipBlank = skipBlank ? 1 : 0;
    r.resolution = resolution;
    r.jpegQuality = jpegQuality;
    r.tiffCompression = tiffCompression;
    r.duplex = duplex ? 1 : 0;
    r.pixelType = pixelType;
    r.format = formatCode().toStdString();
    r.mode = mode();
    // Built from the offers stored at make, so it matches what notOffered reported.
    r.extension = extension();
    return r;
}

std::int32_t ScanRequest::TiffCompressionCode(const QString& choice, int startOption, int compressionOption)
{
    // A scan started with start=1 and compression=4 sends 4, whatever name the list holds.
    if (startOption == 1 && compressionOption > 0) return compressionOption;
    // The values of the TIFF Compression field the names stand for.
    static const QHash<QString, std::int32_t> kCodes{
        {"No compression", 1},  {"CCITT Huffman RLE", 2}, {"CCITT Group 3 fax", 3}, {"CCITT Group 4 fax", 4},
        {"LZW compression", 5}, {"JPEG DCT", 7},          {"Generic RLE", 32773},
    };
    // A name not in the table gives 1.
    return kCodes.value(choice, 1);
}
