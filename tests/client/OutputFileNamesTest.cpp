// Output file names as tables: the default patterns, the template with its
// placeholders and counter, and no name that is taken already.
#include <gtest/gtest.h>

#include <QSet>

#include "client/files/OutputFileNames.h"

namespace {

using Pattern = OutputFileNames::Pattern;

// Stands for the files on disk. exists() returns a predicate that captures this and reads paths at
// each call, so paths inserted later are seen, and the Taken object must outlive the predicate.
struct Taken {
    QSet<QString> paths;
    OutputFileNames::Exists exists() const
    {
        return [this](const QString& path) { return paths.contains(path); };
    }
};

TEST(OutputFileNames, DefaultPatterns)
{
    struct Case {
        Pattern pattern;
        int k;
        QString code;
        QString expected;
    };
    // In the expected names, "/" and ":" of this text become "-" and the space stays. ScanJob
    // lowercases the extension code, while the feeder patterns keep it as given. FeederFile puts k
    // after "img-".
    const QString when = "12/11/26 22:51:07";
    const Case cases[] = {
        {Pattern::ScanJob, 0, "JPG", "/scans/img_12-11-26 22-51-07.jpg"},
        {Pattern::ScanJob, 0, "TIF", "/scans/img_12-11-26 22-51-07.tif"},
        {Pattern::FeederFile, 1, "PNG", "/scans/img-1_12-11-26 22-51-07.PNG"},
        {Pattern::FeederFile, 10, "TIF", "/scans/img-10_12-11-26 22-51-07.TIF"},
        {Pattern::FeederMultipage, 0, "PDF", "/scans/img_12-11-26 22-51-07.PDF"},
    };
    Taken none;
    for (const Case& c : cases) {
        // With nothing taken, no suffix is added.
        EXPECT_EQ(OutputFileNames::defaultPath(c.pattern, "/scans", c.k, c.code, when, none.exists()), c.expected)
            << c.expected.toStdString();
    }
    // The folder is taken as typed.
    EXPECT_EQ(OutputFileNames::defaultPath(Pattern::ScanJob, "/scans/", 0, "BMP", "1.2.2026 08:00:00", none.exists()),
              "/scans//img_1.2.2026 08-00-00.bmp");
}

TEST(OutputFileNames, NoDefaultNameOverwritesAFile)
{
    // The plain name and its _1 form both exist, so the count goes on to _2, placed before the
    // extension.
    Taken taken{{"/s/img_1-1-26 1-00-00.jpg", "/s/img_1-1-26 1-00-00_1.jpg"}};
    EXPECT_EQ(OutputFileNames::defaultPath(Pattern::ScanJob, "/s", 0, "JPG", "1/1/26 1:00:00", taken.exists()),
              "/s/img_1-1-26 1-00-00_2.jpg");
    // For a feeder name the suffix also goes after the stamp and before the extension.
    Taken feeder{{"/s/img-3_x.PNG"}};
    EXPECT_EQ(OutputFileNames::defaultPath(Pattern::FeederFile, "/s", 3, "PNG", "x", feeder.exists()),
              "/s/img-3_x_1.PNG");
}

TEST(OutputFileNames, TemplatePlaceholders)
{
    struct Case {
        QString fileTemplate;
        int counter;  // before the call; 0 = first use
        QString expected;
        int counterAfter;
    };
    // From "<###>" with counter 0, the first use writes 1, padded to 001, and leaves 2. A counter
    // of 1000 is wider than three digits and is not cut. A template with no valid number
    // placeholder leaves the counter unchanged.
    const Case cases[] = {
        {"<###>", 0, "/s/001.png", 2},
        {"<###>", 2, "/s/002.png", 3},
        {"<###>", 1000, "/s/1000.png", 1001},
        // Every number placeholder gets the width of the first.
        {"a<#>b<###>", 7, "/s/a7b7.png", 8},
        {"<##>-<#####>", 3, "/s/03-03.png", 4},
        {"<D>_<T>", 0, "/s/2026-12-11_22-51-07.png", 1},
        {"scan <D> <#>", 5, "/s/scan 2026-12-11 5.png", 6},
        // Not placeholders.
        {"<#x> <d> <>", 4, "/s/<#x> <d> <>.png", 4},
    };
    for (const Case& c : cases) {
        // A fresh object per case keeps one case's counter out of the next.
        OutputFileNames names;
        names.setFileCounter(c.counter);
        Taken none;
        EXPECT_EQ(names.templatePath(c.fileTemplate, "/s", "PNG", QDate(2026, 12, 11), QTime(22, 51, 7), none.exists()),
                  c.expected)
            << c.fileTemplate.toStdString();
        EXPECT_EQ(names.fileCounter(), c.counterAfter) << c.fileTemplate.toStdString();
    }
}

TEST(OutputFileNames, TemplateFolderIsTrimmedAndEndsInOneSlash)
{
    OutputFileNames names;
    Taken none;
    const QDate date(2026, 1, 2);
    const QTime time(3, 4, 5);
    // The folder loses its surrounding whitespace and keeps exactly one slash before the name.
    EXPECT_EQ(names.templatePath("x", " \t/s/\n", "JPG", date, time, none.exists()), "/s/x.jpg");
    EXPECT_EQ(names.templatePath("x", "/s", "TIF", date, time, none.exists()), "/s/x.tif");
}

TEST(OutputFileNames, ThreeJobsInARowAndNoOverwrite)
{
    OutputFileNames names;
    Taken taken;
    const QDate date(2026, 1, 2);
    const QTime time(3, 4, 5);
    QStringList numbered, fixed;
    for (int i = 0; i < 3; ++i) {
        numbered << names.templatePath("<###>", "/s", "PDF", date, time, taken.exists());
        taken.paths.insert(numbered.back());
    }
    EXPECT_EQ(numbered, QStringList({"/s/001.pdf", "/s/002.pdf", "/s/003.pdf"}));
    // Without a number placeholder the files that accumulate get suffixes.
    for (int i = 0; i < 3; ++i) {
        fixed << names.templatePath("scan", "/s", "PDF", date, time, taken.exists());
        taken.paths.insert(fixed.back());
    }
    EXPECT_EQ(fixed, QStringList({"/s/scan.pdf", "/s/scan_1.pdf", "/s/scan_2.pdf"}));
    // The numbered names used 1, 2 and 3, so the counter stands at 4. The three fixed names did
    // not advance it.
    EXPECT_EQ(names.fileCounter(), 4);
}

TEST(OutputFileNames, StampReplacesSeparators)
{
    // Only "/" and ":" are replaced; dots and spaces stay.
    EXPECT_EQ(OutputFileNames::stamp("12/11/2026 10:22:33 PM"), "12-11-2026 10-22-33 PM");
    EXPECT_EQ(OutputFileNames::stamp("11.12.2026 22:22:33"), "11.12.2026 22-22-33");
}

}  // namespace
