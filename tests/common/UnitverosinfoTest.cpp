/*
 * Tests the logging and system information helpers. LogWriterTest points
 * LANTERNQUILL_COMMON_APPDATA at a temporary root named after the process and test, creates only
 * the log's folder there and removes everything afterwards, so LogWriter resolves kLog under that
 * root. The log tests cover stamping, appending, missing folders, concurrent writers, size
 * rotation and a locale whose character set is not UTF-8. The rest check ToAnsiText, the version
 * note of the test binary, the ten-line system report and the common data folder.
 */
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/Unitverosinfo.h"

using namespace lq;
namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "Brightfen/Lanternquill Server/LanternquillService.log";

class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and successive tests from sharing a
        // folder.
        root_ = fs::temp_directory_path() / ("lq-appdata-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // Only this folder exists, so a log path in any other folder has nowhere to go.
        fs::create_directories(root_ / "Brightfen/Lanternquill Server");
        ::setenv("LANTERNQUILL_COMMON_APPDATA", root_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("LANTERNQUILL_COMMON_APPDATA");
        fs::remove_all(root_);
    }

    // Binary mode keeps the CRLF line ends intact for comparison.
    std::string logContent() const
    {
        std::ifstream f(root_ / kLog, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    fs::path root_;
};

TEST_F(LogWriterTest, EntryForms)
{
    struct Case {
        std::string message;
        bool stamped;
    };
    // Empty and whitespace-only messages are written bare; any other message, even one with a
    // leading tab or padding, gets a stamp and a tab.
    const Case cases[] = {
        {"", false},          {" ", false}, {"\t \t", false}, {"Created pipe", true}, {"\tDisconnecting", true},
        {"  padded  ", true},
    };
    for (const auto& c : cases) {
        fs::remove(root_ / kLog);
        // Stamps taken before and after allow for the clock moving on during the write.
        const std::string before = DateTimeText();
        LogWriter(kLog, c.message);
        const std::string after = DateTimeText();
        const std::string got = logContent();
        if (c.stamped) {
            EXPECT_TRUE(got == before + "\t" + c.message + "\r\n" || got == after + "\t" + c.message + "\r\n")
                << "[" << got << "]";
        } else {
            EXPECT_EQ(got, c.message + "\r\n");
        }
    }
}

TEST_F(LogWriterTest, AppendsAndNeverTruncates)
{
    {
        std::ofstream(root_ / kLog, std::ios::binary) << "earlier content\r\n";
    }
    // An empty message appends just CRLF, so the old content is followed by a blank line rather
    // than replaced.
    LogWriter(kLog, "");
    LogWriter(kLog, "Stop Service");
    const std::string got = logContent();
    // rfind from position 0 matches only at the start, a starts-with test.
    EXPECT_EQ(got.rfind("earlier content\r\n\r\n", 0), 0u);
    EXPECT_NE(got.find("\tStop Service\r\n"), std::string::npos);
}

TEST_F(LogWriterTest, MissingFolderWritesNothingAndDoesNotFail)
{
    EXPECT_NO_THROW(LogWriter("Brightfen/Missing Folder/x.log", "text"));
    // No folder is created on the way.
    EXPECT_FALSE(fs::exists(root_ / "Brightfen/Missing Folder"));
}

TEST_F(LogWriterTest, ConcurrentWritersKeepEntriesWhole)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i) {
                // 8 threads of 400 entries give 3200 lines, each over 200 bytes, so interleaved
                // writes would split some of them.
                LogWriter(kLog, "thread " + std::to_string(t) + " entry " + std::to_string(i) + " " +
                                    std::string(200, static_cast<char>('a' + t)));
            }
        });
    }
    for (auto& th : threads) th.join();

    const std::string got = logContent();
    // A line must be a stamp without tabs or line ends, a tab, then one thread's entry ending in a
    // run of letters a to h; a broken or merged line fails the match.
    const std::regex entry(R"(^[^\t\r\n]+\tthread (\d) entry (\d+) ([a-h])+$)");
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start < got.size()) {
        const std::size_t end = got.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = got.substr(start, end - start);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line.substr(0, 80);
        // The letter run must belong to the thread number, catching bytes of two entries mixed in
        // one line.
        EXPECT_EQ(m[3].str()[0], 'a' + std::stoi(m[1].str()));
        seen.insert(m[1].str() + "/" + m[2].str());
        start = end + 2;
    }
    // Every thread and entry pair appears, so none was lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEntries));
}

TEST_F(LogWriterTest, SizeLimitRotatesOnceAndKeepsEntriesWhole)
{
    // Concurrent writers past a small limit: both generations stay within it,
    // every line in them is one whole entry, and the newest entries are kept.
    constexpr std::uint64_t kLimit = 8192;
    // The limit applies to all later writes until it is set back to 0 after the last entry.
    SetLogSizeLimit(kLimit);
    constexpr int kThreads = 6;
    constexpr int kEntries = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i) {
                LogWriter(kLog, "thread " + std::to_string(t) + " entry " + std::to_string(i) + " " +
                                    std::string(100, static_cast<char>('a' + t)));
            }
        });
    }
    for (auto& th : threads) th.join();
    LogWriter(kLog, "last entry");
    SetLogSizeLimit(0);

    const std::regex entry(R"(^[^\t\r\n]+\t(thread (\d) entry (\d+) ([a-f])+|last entry)$)");
    // Rotation keeps one older generation with a .1 suffix; both files must exist and stay within
    // the limit.
    for (const fs::path& file : {root_ / kLog, fs::path((root_ / kLog).string() + ".1")}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LE(fs::file_size(file), kLimit) << file;
        std::ifstream f(file, std::ios::binary);
        const std::string got(std::istreambuf_iterator<char>(f), {});
        std::size_t start = 0;
        while (start < got.size()) {
            const std::size_t end = got.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << file;
            const std::string line = got.substr(start, end - start);
            ASSERT_TRUE(std::regex_match(line, entry)) << line.substr(0, 80);
            start = end + 2;
        }
    }
    // The newest entry ends up in the current file.
    EXPECT_NE(logContent().find("last entry"), std::string::npos);
}

TEST_F(LogWriterTest, DateTimeOfALocaleWithAnotherCharacterSet)
{
    // Japanese in EUC-JP writes its dates with characters beyond ASCII.
    const fs::path locales = root_ / "locales";
    fs::create_directories(locales);
    // localedef compiles the EUC-JP locale into the temporary root, and LOCPATH makes the C
    // library look for locales there.
    const std::string make = "localedef -i ja_JP -f EUC-JP '" + (locales / "ja_JP.EUC-JP").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef (package locales) is needed";
    ::setenv("LOCPATH", locales.c_str(), 1);
    // setlocale is process-wide, so the current locale is saved and restored at the end.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "ja_JP.EUC-JP"), nullptr);

    const std::string message = "\xE6\x97\xA5\xE6\x9C\xAC";  // two kanji, in UTF-8 like every text inside
    const std::string before = DateTimeText();
    LogWriter(kLog, message);
    const std::string after = DateTimeText();
    const std::string got = logContent();
    // No '?' means every character found a counterpart in EUC-JP.
    EXPECT_EQ(got.find('?'), std::string::npos) << got;
    // The file holds the stamped line converted as a whole to the locale's character set.
    EXPECT_TRUE(got == ToAnsiText(before + "\t" + message + "\r\n") ||
                got == ToAnsiText(after + "\t" + message + "\r\n"));

    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
}

TEST(ToAnsiText, LocaleCharacterSet)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(ToAnsiText("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC!"), "Gr??e ?!");
    EXPECT_EQ(ToAnsiText("plain"), "plain");
    // Only where that locale exists; with UTF-8 as the character set the text passes unchanged.
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        EXPECT_EQ(ToAnsiText("Gr\xC3\xBC\xC3\x9F\x65"), "Gr\xC3\xBC\xC3\x9F\x65");
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(FileVersionNumbersTest, OwnBinaryCarriesTheProjectVersion)
{
    VersionNumbers v;
    // The test binary's own path is read, and its note must carry 2.30.0.0.
    ASSERT_TRUE(FileVersionNumbers(RunningProgramPath(), v));
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 30);
    EXPECT_EQ(v.release, 0);
    EXPECT_EQ(v.build, 0);
}

TEST(FileVersionNumbersTest, FilesWithoutTheNoteGiveFalse)
{
    for (const char* path : {"/bin/ls", "/bin/sh", "/etc/hostname", "/nonexistent/file", "/"}) {
        // The nines show that a failed read leaves the caller's numbers untouched.
        VersionNumbers v{9, 9, 9, 9};
        EXPECT_FALSE(FileVersionNumbers(path, v)) << path;
        EXPECT_EQ(v.major, 9) << path;
        EXPECT_EQ(v.build, 9) << path;
    }
}

TEST(SystemReportTest, TenItemsInOrder)
{
    const std::string report = SystemReport();
    // The report has no CRLF at its end, so the split loop below takes the text after the last
    // CRLF as the tenth line.
    EXPECT_NE(report.substr(report.size() - 2), "\r\n");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = report.find("\r\n", start);
        lines.push_back(report.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 10u);
    // The first line has no tab field; each other line carries text before a tab and its prefix
    // after it.
    EXPECT_EQ(lines[0].rfind("Computer:  ", 0), 0u);
    const char* prefixes[] = {"User:  ",
                              "System directory:  ",
                              "Windows directory:  ",
                              "Environment Strings:",
                              "OS=",
                              "ComSpec=",
                              "Operation system: ",
                              "Path: ",
                              "Version: 2.30.0.0"};
    for (std::size_t i = 1; i < 10; ++i) {
        const std::size_t tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << lines[i];
        EXPECT_GT(tab, 0u);
        EXPECT_EQ(lines[i].substr(tab + 1).rfind(prefixes[i - 1], 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines[9].substr(lines[9].find('\t') + 1), "Version: 2.30.0.0");
    const std::string path = lines[8].substr(lines[8].find('\t') + 1);
    // The path item ends with a slash.
    EXPECT_EQ(path.back(), '/');
}

TEST(SystemReportTest, UndefinedVariablesStayAsWritten)
{
    ::unsetenv("OS");
    ::setenv("ComSpec", "/bin/sh", 1);
    const std::string report = SystemReport();
    // An unset variable stays in its %NAME% form, followed here by a space before the line end,
    // while a set one is expanded.
    EXPECT_NE(report.find("\tOS=%OS% \r\n"), std::string::npos);
    EXPECT_NE(report.find("\tComSpec=/bin/sh\r\n"), std::string::npos);
    ::unsetenv("ComSpec");
}

TEST(SpecialFolderPathTest, CommonAppDataFromEnvironmentIsCreated)
{
    const fs::path root = fs::temp_directory_path() / ("lq-sfp-" + std::to_string(::getpid())) / "deeper";
    fs::remove_all(root.parent_path());
    ::setenv("LANTERNQUILL_COMMON_APPDATA", (root.string() + "/").c_str(), 1);
    EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_APPDATA), root.string());
    EXPECT_TRUE(fs::is_directory(root));
    ::unsetenv("LANTERNQUILL_COMMON_APPDATA");
    fs::remove_all(root.parent_path());
    // An identifier it does not handle gives an empty string.
    EXPECT_EQ(SpecialFolderPath(12345), "");
}

}  // namespace
