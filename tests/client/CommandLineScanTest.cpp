// The client as a tool for scripts: a scan from the command line with no
// display, the program ending by itself with 0 after "Ready" and 1 otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "common/SocketStream.h"
#include "common/VersionExchange.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ServerProcess.h"

namespace {

class CommandLineScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.stderrText();
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "LANTERNQUILL_COMMON_APPDATA"}) {
            const QString path = home.filePath(name);
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(name, path);
        }
        environment.insert("TEMP", home.filePath("TMPDIR"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    // Runs the client with the server's target and the output folder; its
    // exit code, or -1 when it did not end by itself.
    int run(QStringList arguments, const QString& folder = {})
    {
        arguments << "/srv=127.0.0.1:" + QString::number(server.tcpPort())
                  << "/path=" + (folder.isEmpty() ? out.path() : folder) << "/start=1"
                  << "/close=1";
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(LANTERNQUILL_CLIENT_PATH, arguments);
        if (!client.waitForFinished(120000) || client.exitStatus() != QProcess::NormalExit) return -1;
        errors = QString::fromLocal8Bit(client.readAllStandardError());
        return client.exitCode();
    }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files); }

    lqtest::ServerProcess server;
    QTemporaryDir home;
    QTemporaryDir out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString errors;
};

TEST_F(CommandLineScan, AFeederPdfEndsWithZero)
{
    EXPECT_EQ(run({"/scanner=test:0", "/ext=pdf", "/adf", "/onefile=1", "/resolution=75"}), 0) << errors.toStdString();
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(lqtest::pdfPages(lqtest::readFile(out.filePath(files()[0]).toStdString())), 10);
}

TEST_F(CommandLineScan, FailuresEndWithOne)
{
    EXPECT_EQ(run({"/scanner=No such scanner", "/ext=png"}), 1);
    EXPECT_TRUE(files().isEmpty());

    // Nobody can answer the folder question: No.
    const QString missing = out.filePath("missing");
    EXPECT_EQ(run({"/scanner=test:0", "/ext=png"}, missing), 1);
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(errors.contains("Selected folder doesn't exists. Would you like to create it?"))
        << errors.toStdString();

    // No scanner given and none listed: the scan cannot start.
    EXPECT_EQ(run({"/ext=png"}), 1);

    // A busy server.
    auto other = lq::SocketStream::connect("127.0.0.1", server.tcpPort());
    lq::VersionExchange::offer(*other, {2, 30, 0, 0});
    EXPECT_EQ(run({"/scanner=test:0", "/ext=png"}), 1);
    other.reset();
    EXPECT_TRUE(files().isEmpty());

    // And the same job once the server is free again.
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 2));
    EXPECT_EQ(run({"/scanner=test:0", "/ext=png", "/resolution=75"}), 0) << errors.toStdString();
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(lqtest::decodeImage(lqtest::readFile(out.filePath(files()[0]).toStdString())).decoded);
}

// A scan that names its scanner runs no list: it asks the server for its
// offers alone, and the steps the server offers run.
TEST_F(CommandLineScan, DocumentStepsRunWhenTheServerOffersThem)
{
    EXPECT_EQ(run({"/scanner=test:0", "/ext=png", "/resolution=75", "/region=x", "/region=10,10,50,50"}), 0)
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("start option not used: region=x")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("does not offer")) << errors.toStdString();
    ASSERT_EQ(files().size(), 1);
    // 50 mm at 75 dpi.
    const lqtest::ImageFacts facts = lqtest::decodeImage(lqtest::readFile(out.filePath(files()[0]).toStdString()));
    EXPECT_EQ(facts.width, 148);
    EXPECT_EQ(facts.height, 148);
    const auto log = server.logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "C_JobOffers"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Job extension: region 10, 10, 50, 50 mm"), log.end());
}

// Choices saved in the settings count as asked, as start options do: a scan
// that names its scanner learns the offers first, and the steps run.
TEST_F(CommandLineScan, SavedDocumentChoicesAreAskedForLikeStartOptions)
{
    QSettings saved(home.filePath("XDG_CONFIG_HOME") + "/Brightfen/Lanternquill.conf", QSettings::IniFormat);
    saved.setValue("SearchableText", 1);
    saved.sync();
    EXPECT_EQ(run({"/scanner=test:0", "/ext=pdf", "/resolution=75"}), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("offer")) << errors.toStdString();
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files()[0].endsWith(".pdf"));
    const auto log = server.logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "C_JobOffers"), log.end());
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) { return line.starts_with("Job extension: text layer in "); }),
              log.end());

    // Plain text saved as the format, and no format among the options.
    saved.setValue("Format", 6);
    saved.sync();
    EXPECT_EQ(run({"/scanner=test:0", "/resolution=75"}), 0) << errors.toStdString();
    const auto again = server.logMessages();
    EXPECT_NE(std::find_if(
                  again.begin(), again.end(),
                  [](const std::string& line) { return line.starts_with("Job extension: text as a text file in "); }),
              again.end());
}

}  // namespace
