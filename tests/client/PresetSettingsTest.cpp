// Presets in the settings store, without a window: numbering, deletion and
// the moves that close a gap, and values a hand could have spoilt.
#include <gtest/gtest.h>

#include <QSettings>

#include "client/settings/PresetSettings.h"

namespace {

// The store is cleared before and after each test, so presets from one test never reach another.
class Presets : public ::testing::Test {
protected:
    void SetUp() override { QSettings("Brightfen", "Lanternquill").clear(); }
    void TearDown() override { QSettings("Brightfen", "Lanternquill").clear(); }

    // Every value is derived from seed, so presets differ. For example, seed 3 gives multiple 1
    // and oneFile false, stored as "1" and "0"; seed 2 gives resolution "302".
    static Preset sample(const QString& name, int seed)
    {
        Preset p;
        p.name = name;
        p.server = seed;
        p.scanner = seed + 1;
        p.resolution = QString::number(300 + seed);
        p.colorMode = seed % 3;
        p.format = seed % 6;
        p.tiffCompression = seed % 4;
        p.jpegCompression = QString::number(50 + seed);
        p.multiple = seed % 2;
        p.oneFile = !(seed % 2);
        p.adf = true;
        p.duplex = seed % 2;
        p.skipBlank = true;
        p.folder = "/scans/" + name;
        p.timer = false;
        p.delay = QString::number(seed);
        p.quantity = QString::number(seed * 2);
        return p;
    }

    // All seventeen values of preset n as stored.
    static QMap<QString, QString> stored(int n)
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        QMap<QString, QString> values;
        for (const QString& field : PresetSettings::fields()) {
            const QString key = field + QString::number(n);
            // Missing keys are skipped, so an empty map means no value of preset n is left in the
            // store.
            if (s.contains(key)) values[field] = s.value(key).toString();
        }
        return values;
    }
};

TEST_F(Presets, AddThreeDeleteTheMiddleOneTheLastMovesWithAllItsValues)
{
    PresetSettings presets;
    EXPECT_EQ(presets.add(sample("A", 1)), 0);
    EXPECT_EQ(presets.add(sample("B", 2)), 1);
    EXPECT_EQ(presets.add(sample("C", 3)), 2);
    EXPECT_EQ(presets.loadList(), QStringList({"A", "B", "C"}));
    const QMap<QString, QString> c = stored(2);
    // Preset 2 holds every one of the seventeen stored fields.
    ASSERT_EQ(c.size(), 17);
    EXPECT_EQ(c["Multiple"], "1");  // booleans as integers
    EXPECT_EQ(c["OneFile"], "0");

    presets.remove(1);
    EXPECT_TRUE(stored(1).isEmpty());
    EXPECT_EQ(presets.loadList(), QStringList({"A", "C"}));
    // The last preset fills the gap with every value it had, instead of the ones after the gap
    // shifting down.
    EXPECT_EQ(stored(1), c);
    EXPECT_TRUE(stored(2).isEmpty());
    EXPECT_EQ(stored(0).value("Name"), "A");

    // The next one takes the first free number, the end of the list.
    EXPECT_EQ(presets.add(sample("D", 4)), 2);
    EXPECT_EQ(presets.loadList(), QStringList({"A", "C", "D"}));
}

TEST_F(Presets, ValuesComeBackWithTheirTypes)
{
    PresetSettings presets;
    presets.add(sample("A", 5));
    // Seed 5 gives server 5, scanner 6, resolution "305", multiple true and oneFile false. Only
    // preset 0 exists, so preset 1 has no server.
    EXPECT_EQ(presets.integer("Server", 0), 5);
    EXPECT_EQ(presets.integer("Scanner", 0), 6);
    EXPECT_EQ(presets.text("Resolution", 0), "305");
    EXPECT_EQ(presets.boolean("Multiple", 0), true);
    EXPECT_EQ(presets.boolean("OneFile", 0), false);
    EXPECT_EQ(presets.text("Folder", 0), "/scans/A");
    EXPECT_TRUE(presets.hasServer(0));
    EXPECT_FALSE(presets.hasServer(1));
}

TEST_F(Presets, AValueOfTheWrongTypeComesBackEmptyTheOthersStay)
{
    PresetSettings().add(sample("A", 1));
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        s.setValue("ColorMode0", "blue");
        s.setValue("ADF0", "yes");
        s.setValue("Folder0", QStringList({"/a", "b"}));
        s.remove("Delay0");
    }
    PresetSettings presets;
    // Text where a number or a boolean belongs, or a missing key, reads as nullopt. A string list
    // read as text comes back joined with ", ". The untouched values remain: format 1 % 6 = 1 and
    // quantity 1 * 2 = "2".
    EXPECT_EQ(presets.integer("ColorMode", 0), std::nullopt);
    EXPECT_EQ(presets.boolean("ADF", 0), std::nullopt);
    EXPECT_EQ(presets.text("Delay", 0), std::nullopt);
    EXPECT_EQ(presets.text("Folder", 0), "/a, b");
    EXPECT_EQ(presets.integer("Format", 0), 1);
    EXPECT_EQ(presets.text("Quantity", 0), "2");
    // Moving such a preset keeps its values as they are.
    presets.add(sample("B", 2));
    // B, stored at 1, moves into slot 0. After C is added at 1 and spoilt, removing 0 moves C to 0
    // with "blue" kept as text.
    presets.remove(0);
    EXPECT_EQ(presets.loadList(), QStringList({"B"}));
    presets.add(sample("C", 3));
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        s.setValue("ColorMode1", "blue");
    }
    presets.remove(0);
    EXPECT_EQ(presets.loadList(), QStringList({"C"}));
    EXPECT_EQ(presets.text("ColorMode", 0), "blue");
}

TEST_F(Presets, DocumentChoicesMoveWithTheirPresetAndOldPresetsReadAsTheWholePage)
{
    PresetSettings presets;
    Preset a = sample("A", 1);
    presets.add(a);
    Preset b = sample("B", 2);
    // A region that is not the whole page, set together with the other document choices that must
    // move with preset B.
    b.region = {5, 6, 70, 80.5};
    b.straighten = true;
    b.searchable = true;
    b.ocrLanguages = "deu+eng";
    presets.add(b);
    presets.remove(0);
    EXPECT_EQ(presets.loadList(), QStringList({"B"}));
    const StoredPreset moved = presets.read(0);
    EXPECT_TRUE(moved.documents.region == (ScanRegion{5, 6, 70, 80.5}));
    EXPECT_TRUE(moved.documents.straighten);
    EXPECT_TRUE(moved.documents.searchable);
    EXPECT_EQ(moved.documents.ocrLanguages, "deu+eng");
    EXPECT_TRUE(moved.skipped.isEmpty());
    // Nothing of B may remain at its old number 1.
    EXPECT_FALSE(presets.text("Region", 1)) << "the moved preset left values behind";

    // A preset written before the document choices existed: its seventeen
    // values only.
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        // Removing the document fields of preset 0 imitates a preset written before they existed.
        // Reading it gives the whole page, straighten off and no languages.
        for (const QString& field : PresetSettings::documentFields()) s.remove(field + "0");
    }
    const StoredPreset old = presets.read(0);
    EXPECT_TRUE(old.documents.region.isWhole());
    EXPECT_FALSE(old.documents.straighten);
    EXPECT_TRUE(old.documents.ocrLanguages.isEmpty());

    // Spoilt by hand: what is not of its kind counts as not stored.
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        // "1,2" is not a region and "yes" is not a boolean, so both read as defaults, as if they
        // were not stored.
        s.setValue("Region0", "1,2");
        s.setValue("Straighten0", "yes");
    }
    EXPECT_TRUE(presets.read(0).documents.region.isWhole());
    EXPECT_FALSE(presets.read(0).documents.straighten);
    EXPECT_TRUE(old.skipped.isEmpty());
    // The seventeen older values still read, here the resolution "302" from seed 2.
    EXPECT_EQ(old.resolution, "302");
}

TEST_F(Presets, AtMostFiveHundredAreListedAndTwoMissingNamesEndTheList)
{
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        // Names 0 to 501 are written, 502 in all, and the list stops after P499.
        for (int n = 0; n <= 501; ++n) s.setValue("Name" + QString::number(n), "P" + QString::number(n));
    }
    PresetSettings presets;
    const QStringList names = presets.loadList();
    ASSERT_EQ(names.size(), 500);
    EXPECT_EQ(names.back(), "P499");
    // A stored preset numbered beyond stays stored.
    EXPECT_EQ(presets.text("Name", 501), "P501");

    QSettings("Brightfen", "Lanternquill").clear();
    {
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        // Numbers 1 and 2 are both missing, so the list ends before "far".
        s.setValue("Name0", "first");
        s.setValue("Name3", "far");
    }
    EXPECT_EQ(PresetSettings().loadList(), QStringList({"first"}));
}

}  // namespace
