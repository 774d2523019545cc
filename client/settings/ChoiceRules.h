#pragma once

#include <QString>
#include <QStringList>

#include "client/settings/ScanChoices.h"
#include "client/settings/ServerOffers.h"

struct StartOptions;
struct StoredPreset;

// The rules between the scan options, as pure functions of the window's
// choices and of what the server offers: the lists in force, what a user can
// operate, and what each change of an option does to the others. Running a
// rule again on its own result changes nothing.
class ChoiceRules {
public:
    // Which option controls a user can operate (or, for the document
    // choices, sees at all).
    struct Usable {
        bool fileChoice = false;  // one file per image / one multipage file
        bool adf = false;
        bool duplex = false;
        bool skipBlank = false;
        bool autoScan = false;  // the group of the timer
        bool timer = false;
        bool timerFields = false;  // delay and quantity with their labels
        bool quality = false;
        bool tiff = false;
        bool qualityLabel = false;
        bool straightenShown = false;
        bool searchableShown = false;
        bool searchable = false;
        bool languages = false;
        bool region = false;  // drawing and typing a region
        bool operator==(const Usable&) const = default;
    };

    // The format choice's value for plain text, whichever list shows it: the
    // position after the six image formats. Settings and presets store
    // positions of the image lists (six formats, or the two multipage ones);
    // in the multipage list a stored 2 has always meant a position beyond the
    // list, so plain text never takes over a position that meant another
    // format.
    static constexpr int kTextPosition = 6;

    static const QStringList& resolutions();
    // The format list in force: two multipage formats for one multipage file,
    // six otherwise; plain text last when the server offers it, or when it is
    // chosen and the server has not been asked yet.
    static QStringList formats(const ScanChoices& c, const ServerOffers& offers);
    // The image formats of the list in force, without plain text.
    static const QStringList& imageFormats(const ScanChoices& c);
    // The item of the format list in force that the choice shows (-1 none),
    // and the choice an item of the list stands for.
    static int shownFormat(const ScanChoices& c, const ServerOffers& offers);
    static int chosenFormat(int shown, const QString& text);
    // The choice a stored format position means under the list in force: a
    // position beyond the image list leaves no selection.
    static int storedFormat(int stored, const ScanChoices& c);
    // Every format name a list can hold.
    static QStringList allFormats();
    static QStringList tiffCompressions(int colorMode);
    static QStringList allTiffCompressions();
    // The selected names; empty when nothing is selected.
    static QString formatText(const ScanChoices& c, const ServerOffers& offers);
    static QString tiffText(const ScanChoices& c);
    // position when it is inside a list of count items, otherwise -1.
    static int inList(int position, qsizetype count);

    static Usable usable(const ScanChoices& c, const ServerOffers& offers);

    // What each change of an option does to the rest.
    static ScanChoices multipleChanged(ScanChoices c, const ServerOffers& offers);
    static ScanChoices adfChanged(ScanChoices c);
    static ScanChoices fileChoiceChanged(ScanChoices c, const ServerOffers& offers);
    static ScanChoices colorModeChanged(ScanChoices c, const ServerOffers& offers);
    static ScanChoices formatChanged(ScanChoices c, const ServerOffers& offers);
    // The format list rebuilt for the choices in force: the position stays
    // while the list has it, else the first; none stays none. Plain text
    // stays until the server is known not to offer it.
    static ScanChoices rebuildFormatList(ScanChoices c, const ServerOffers& offers);
    static ScanChoices offersChanged(ScanChoices c, const ServerOffers& offers);

    // The start options over the loaded choices, as the window's first showing
    // applies them.
    static ScanChoices withStartOptions(ScanChoices c, const StartOptions& options, const ServerOffers& offers);
    // A stored preset over the current choices, in the order a preset is
    // applied; the server and the scanner are chosen by the window. A value
    // missing from the preset leaves the choice as it is.
    static ScanChoices withPreset(ScanChoices c, const StoredPreset& preset, const ServerOffers& offers);
};
