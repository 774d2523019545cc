// The about box and its version text.
#include <QCoreApplication>
#include <QLabel>

#include "client/window/Unitabout.h"
#include "tests/client/ClientFixture.h"

namespace {

// VersionText drops the last two numbers only when both are zero; a nonzero third or fourth number
// keeps all four, zeros included.
TEST(AboutVersionText, ReleaseAndBuildOnlyWhenNotBothZero)
{
    struct Case {
        lq::VersionNumbers version;
        const char* text;
    };
    const Case cases[] = {
        {{3, 2, 0, 0}, "V. 3.2"},
        {{3, 2, 0, 5}, "V. 3.2.0.5"},
        {{3, 2, 1, 0}, "V. 3.2.1.0"},
        {{2, 30, 0, 0}, "V. 2.30"},
        {{65535, 0, 65535, 65535}, "V. 65535.0.65535.65535"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tfrm_About::VersionText("V. ", c.version), c.text);
}

class About : public ClientTest {};

TEST_F(About, ShowsTheRunningVersionInTheActiveLanguage)
{
    start();
    Tfrm_About& about = shell->about();
    about.show();
    // The short two-number form is expected, as in the 2.30 case above.
    EXPECT_EQ(about.lbl_Version->text(), "V. 2.30");
    EXPECT_EQ(about.windowTitle(), "About Lanternquill Standard");
    about.close();

    translations->setLanguage("Italian");
    // Lets the queued language change reach the window before it is shown again.
    QCoreApplication::processEvents();
    about.show();
    EXPECT_EQ(about.lbl_Version->text(), "Versione 2.30");
    // The name and address stay as they were, while the description changes.
    EXPECT_EQ(about.lbl_AppName->text(), "Lanternquill Standard");
    EXPECT_EQ(about.lbl_Url->text(), "www.brightfen.com");
    EXPECT_NE(about.lbl_Desc->text(), "Client-server application for scanning via local network");
}

}  // namespace
