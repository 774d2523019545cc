// The option rules as functions of the window's choices, without a window:
// the lists and usable controls for what a server offers, every rule run on
// its own result, and the requests and regions the choices make.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "client/settings/ChoiceRules.h"
#include "client/settings/PresetSettings.h"
#include "client/settings/ScanRequest.h"
#include "client/settings/StartOptions.h"

namespace {

// Two extremes of ServerOffers, set by position: kNothing offers no optional step and no
// languages, kEverything offers every step with two languages; both set the last field true.
const ServerOffers kNothing{false, false, {}, false, true};
const ServerOffers kEverything{true, true, {"eng", "deu"}, true, true};

// Starts from the defaults with format 2, which is JPG in the single-file list, then applies the
// caller's changes.
ScanChoices chosen(const std::function<void(ScanChoices&)>& set)
{
    ScanChoices c;
    c.format = 2;
    set(c);
    return c;
}

TEST(ChoiceRules, ListsAndDocumentControlsFollowTheOffers)
{
    const ScanChoices single = chosen([](ScanChoices&) {});
    // With text offered, plain text joins the end of the single-file list.
    EXPECT_EQ(ChoiceRules::formats(single, kNothing).size(), 6);
    EXPECT_EQ(ChoiceRules::formats(single, kEverything).last(), "TXT (Plain text)");
    // One multipage file narrows the list to PDF and TIFF.
    const ScanChoices multipage = chosen([](ScanChoices& c) { c.multiple = c.oneFile = true; });
    EXPECT_EQ(ChoiceRules::formats(multipage, kNothing),
              QStringList({"PDF (Portable Document Format)", "TIFF (Tag Image File Format)"}));

    struct Case {
        const char* name;
        ScanChoices choices;
        const ServerOffers& offers;
        bool straighten, searchableShown, searchable, languages, region;
    };
    const Case cases[] = {
        {"today's wire: nothing shows", chosen([](ScanChoices& c) { c.format = 3; }), kNothing, false, false, false,
         false, false},
        {"JPG: no text to search", single, kEverything, true, true, false, false, true},
        {"PDF: searchable, languages once asked for", chosen([](ScanChoices& c) { c.format = 3; }), kEverything, true,
         true, true, false, true},
        {"searchable PDF", chosen([](ScanChoices& c) {
             c.format = 3;
             c.searchable = true;
         }),
         kEverything, true, true, true, true, true},
        {"plain text is recognised text", chosen([](ScanChoices& c) { c.format = 6; }), kEverything, true, true, false,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected flag is checked against one usable() result per case.
        const ChoiceRules::Usable u = ChoiceRules::usable(c.choices, c.offers);
        EXPECT_EQ(u.straightenShown, c.straighten);
        EXPECT_EQ(u.searchableShown, c.searchableShown);
        EXPECT_EQ(u.searchable, c.searchable);
        EXPECT_EQ(u.languages, c.languages);
        EXPECT_EQ(u.region, c.region);
    }
}

TEST(ChoiceRules, EveryRuleRunAgainChangesNothing)
{
    using Rule = std::function<ScanChoices(const ScanChoices&)>;
    const std::vector<std::pair<const char*, Rule>> rules{
        {"multiple", [](const ScanChoices& c) { return ChoiceRules::multipleChanged(c, kEverything); }},
        {"feeder", [](const ScanChoices& c) { return ChoiceRules::adfChanged(c); }},
        {"file choice", [](const ScanChoices& c) { return ChoiceRules::fileChoiceChanged(c, kEverything); }},
        {"colour", [](const ScanChoices& c) { return ChoiceRules::colorModeChanged(c, kEverything); }},
        {"format", [](const ScanChoices& c) { return ChoiceRules::formatChanged(c, kEverything); }},
        {"offers", [](const ScanChoices& c) { return ChoiceRules::offersChanged(c, kNothing); }},
    };
    std::vector<ScanChoices> values;
    // The six low bits give 64 values; format uses bits 2-4 and so overlaps adf and timer. For
    // example, bits 45 gives multiple, adf and timer on, colorMode 2 and format 4.
    for (int bits = 0; bits < 64; ++bits) {
        values.push_back(chosen([bits](ScanChoices& c) {
            c.multiple = bits & 1;
            c.oneFile = bits & 2;
            c.adf = bits & 4;
            c.timer = bits & 8;
            c.colorMode = (bits >> 4) % 3;
            c.format = (bits >> 2) % 7;
            // Both start on, so a rule that clears them shows up in the second run.
            c.duplex = c.skipBlank = true;
        }));
    }
    for (const auto& [name, rule] : rules) {
        for (const ScanChoices& v : values) {
            const ScanChoices once = rule(v);
            // A rule applied to its own output must return it unchanged.
            EXPECT_TRUE(rule(once) == once) << name;
            // The rules that touch the format keep JPEG out of black and white.
            const QString format = ChoiceRules::formatText(once, kEverything);
            if (QString(name) != "feeder") {
                EXPECT_FALSE(once.colorMode == 0 && format == "JPG (JPEG)") << name;
            }
        }
    }
    // A plain-text choice gives way when the next server has no text.
    const ScanChoices text = chosen([](ScanChoices& c) { c.format = 6; });
    // Format 6 is plain text; with no text offered it falls back to 0, and with text offered it
    // stays.
    EXPECT_EQ(ChoiceRules::offersChanged(text, kNothing).format, 0);
    EXPECT_EQ(ChoiceRules::offersChanged(text, kEverything).format, 6);
}

TEST(ChoiceRules, DocumentChoicesFromTheCommandLineAndFromPresets)
{
    // The region's four numbers are checked below as x, y, width and height.
    StartOptions options = StartOptions::parse({"/region=5,10,100,50", "/deskew=1", "/ocr=deu+eng", "/ext=pdf"});
    const ScanChoices started = ChoiceRules::withStartOptions(ScanChoices{}, options, kNothing);
    EXPECT_TRUE(started.region == (ScanRegion{5, 10, 100, 50}));
    EXPECT_TRUE(started.straighten);
    EXPECT_TRUE(started.searchable);
    EXPECT_EQ(started.ocrLanguages, "deu+eng");
    // /ext=pdf selects PDF even when the server offers nothing.
    EXPECT_EQ(ChoiceRules::formatText(started, kNothing), "PDF (Portable Document Format)");

    // A preset stored before the document choices means the whole page and
    // no steps; one stored with them brings them back.
    StoredPreset old;
    // The default StoredPreset replaces the started region and straightening.
    EXPECT_TRUE(ChoiceRules::withPreset(started, old, kNothing).region.isWhole());
    EXPECT_FALSE(ChoiceRules::withPreset(started, old, kNothing).straighten);
    StoredPreset stored;
    stored.documents.region = {1, 2, 3, 4};
    stored.documents.searchable = true;
    stored.documents.ocrLanguages = "eng";
    const ScanChoices applied = ChoiceRules::withPreset(ScanChoices{}, stored, kNothing);
    EXPECT_TRUE(applied.region == (ScanRegion{1, 2, 3, 4}));
    EXPECT_EQ(applied.ocrLanguages, "eng");
}

// Presets store format positions of the lists without plain text; plain text
// is stored as 6 whichever list showed it, so a stored position keeps the
// format it meant when the preset was written.
TEST(ChoiceRules, PresetFormatsKeepTheirMeaning)
{
    struct Case {
        const char* name;
        bool oneFile;
        int stored;
        const ServerOffers& offers;
        const char* format;  // "" for none
    };
    const Case cases[] = {
        {"six formats: JPG", false, 2, kEverything, "JPG (JPEG)"},
        {"six formats: TIFF", false, 5, kEverything, "TIFF (Tag Image File Format)"},
        {"multipage: TIFF", true, 1, kEverything, "TIFF (Tag Image File Format)"},
        {"multipage: 2 is beyond the list, never plain text", true, 2, kEverything, ""},
        {"plain text in the six-format list", false, 6, kEverything, "TXT (Plain text)"},
        {"plain text in the multipage list", true, 6, kEverything, "TXT (Plain text)"},
        {"plain text, a server without it: none", false, 6, kNothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredPreset p;
        // Both flags are set together, since the multipage list needs multiple and oneFile.
        p.multiple = c.oneFile;
        p.oneFile = c.oneFile;
        p.format = c.stored;
        // Each stored position goes through withPreset and is then read back as the list text.
        EXPECT_EQ(ChoiceRules::formatText(ChoiceRules::withPreset(ScanChoices{}, p, c.offers), c.offers), c.format);
    }
}

TEST(ScanRequest, SavedChoicesAskForTheOffersAsStartOptionsDo)
{
    const StartOptions none;
    const auto needs = [&](const std::function<void(ScanChoices&)>& set) {
        // Empty start options, and choices built on the JPG default.
        return ScanRequest::needsOffers(none, chosen(set));
    };
    EXPECT_FALSE(needs([](ScanChoices&) {}));
    // Searchable text asks only where it has a place: a PDF.
    EXPECT_FALSE(needs([](ScanChoices& c) { c.searchable = true; }));
    EXPECT_TRUE(needs([](ScanChoices& c) {
        c.format = 3;
        c.searchable = true;
    }));
    EXPECT_TRUE(needs([](ScanChoices& c) { c.format = ChoiceRules::kTextPosition; }));
    EXPECT_TRUE(needs([](ScanChoices& c) { c.straighten = true; }));
    EXPECT_TRUE(needs([](ScanChoices& c) { c.region = {1, 2, 3, 4}; }));
    // A start option that names plain text asks for the offers even with default choices.
    EXPECT_TRUE(ScanRequest::needsOffers(StartOptions::parse({"/ext=txt"}), chosen([](ScanChoices&) {})));
}

TEST(ScanRequest, StepsTheServerDoesNotOfferAreNamed)
{
    const ScanChoices c = chosen([](ScanChoices& c) {
        c.format = 3;
        c.region = {0, 0, 100, 100};
        c.straighten = true;
        c.searchable = true;
        c.ocrLanguages = "deu+eng";
        c.folder = "/scans";
    });
    const ScanRequest today = ScanRequest::make(c, kNothing, {}, "host:1", "test:0");
    // The missing steps are named in this order.
    EXPECT_EQ(today.notOffered(), QStringList({"region", "straightening", "text recognition"}));
    // Recognition stays requested even when the server does not offer it.
    EXPECT_TRUE(today.recognition);
    // The settings block of today's wire is what it always was.
    EXPECT_EQ(today.wire().format, "PDF");
    EXPECT_TRUE(ScanRequest::make(c, kEverything, {}, "host:1", "test:0").notOffered().isEmpty());
    ServerOffers englishOnly = kEverything;
    // deu+eng needs both languages; a server with only "eng" still names text recognition.
    englishOnly.languages = {"eng"};
    EXPECT_EQ(ScanRequest::make(c, englishOnly, {}, "host:1", "test:0").notOffered(),
              QStringList({"text recognition"}));
    // A PNG has no text to recognise, and asks for none.
    const ScanChoices png = chosen([](ScanChoices& c) {
        c.format = 4;
        c.searchable = true;
    });
    EXPECT_FALSE(ScanRequest::make(png, kNothing, {}, "h", "s").recognition);
}

TEST(ScanRegion, TextForms)
{
    // Text rounds to one decimal: 50.24 becomes "50.2", and 10 becomes "10.0".
    EXPECT_EQ((ScanRegion{10, 20.5, 100, 50.24}).text(), "10.0,20.5,100.0,50.2");
    // A default region gives empty text.
    EXPECT_TRUE(ScanRegion{}.text().isEmpty());
    EXPECT_TRUE(ScanRegion::parse("10.0,20.5,100.0,50.2") == (ScanRegion{10, 20.5, 100, 50.2}));
    // These are rejected: wrong counts, a zero size, non-finite numbers, an oversized value and
    // the wrong separator.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,0,4", "nan,0,1,1", "inf,0,1,1", "0,0,1,20000", "1;2;3;4"})
        EXPECT_FALSE(ScanRegion::parse(bad)) << bad;
}

}  // namespace
