#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "client/settings/ScanChoices.h"
#include "client/settings/ServerOffers.h"
#include "client/settings/StartOptions.h"
#include "common/JobRequest.h"
#include "common/Protocol.h"

// Everything a scan job needs from the window, read on the window's thread
// when the job starts and copied to the session worker. The timer's quantity
// and delay are not here: the job reads them afresh before every use.
struct ScanRequest {
    // The three ways a job can go (the first matching row wins).
    enum class Flow {
        TimedSeries,  // multiple, one file per image, timer: single jobs one after the other
        Feeder,       // multiple and feeder: one feeder job
        Single,       // everything else: one job, one file
    };

    QString target;        // the start option srv, or else the server choice
    QString serverText;    // the server choice as shown
    QString scannerText;   // the scanner choice as shown
    QString scanner;       // the start option scanner, or else the scanner choice
    QString folder;        // as typed
    QString fileTemplate;  // the start option file

    bool skipBlank = false;
    int resolution = 0;
    QString resolutionText;
    int jpegQuality = 0;
    QString qualityText;
    std::int32_t tiffCompression = 1;
    bool duplex = false;
    lq::protocol::PixelType pixelType = lq::protocol::kPixelBlackWhite;
    QString colorText;
    QString formatText;  // the format choice; its first three letters are the code

    bool multiple = false;
    bool oneFile = false;
    bool adf = false;
    bool timer = false;

    // The document steps asked for, and what the server offers of them.
    ScanRegion region;  // whole page when empty
    bool straighten = false;
    bool recognition = false;  // recognised text: a searchable PDF, or the text file itself
    QString ocrLanguages;      // its languages; empty: the server's own
    ServerOffers offers;

    // The request the window's choices make (on the window's thread: the
    // colour text is the shown one). The start options scanner and srv
    // replace the choices; a number field that holds no whole number throws
    // SessionFailure (BadField).
    static ScanRequest make(const ScanChoices& choices, const ServerOffers& offers, const StartOptions& options,
                            const QString& serverText, const QString& scannerText);

    // The number in a field a job reads; captionId names the field's label.
    // Throws SessionFailure (BadField) when the text is no whole number.
    static int fieldNumber(const char* captionId, const QString& text);

    // The steps asked for that the server does not offer (it scans without
    // them), by name: "region", "straightening", "text recognition", "plain
    // text"; for a text file whose languages the server has only in part,
    // "text recognition in " + the missing ones (it reads the others).
    QStringList notOffered() const;
    // The job extension's record for the steps asked that the server
    // offers; none when there is nothing to send, and the job is then
    // today's, byte for byte.
    std::optional<lq::JobExtensionBlock> extension() const;
    // Whether start options, or the choices they leave in force (saved ones
    // among them), ask for what only a server's offers allow (a region,
    // straightening, recognised text, the text format): a scan that names its
    // scanner runs no scanner list, so it asks for them alone.
    static bool needsOffers(const StartOptions& options, const ScanChoices& choices);

    Flow flow() const;
    // The mode of the settings block for the flow's job.
    std::int32_t mode() const;
    // "BMP", "GIF", "JPG", "PDF", "PNG" or "TIF".
    QString formatCode() const;
    // The settings block as it goes on the wire, with the job extension's
    // record when there is one.
    lq::JobRequest wire() const;

    // The TIFF compression number: the start options' compression when the
    // client started a scan with one above 0, otherwise the number the
    // compression choice names (1 for a name it does not know).
    static std::int32_t TiffCompressionCode(const QString& choice, int startOption, int compressionOption);
};
