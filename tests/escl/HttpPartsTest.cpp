// The HTTP layer's pure parts: which hosts and sites are this server's, how
// refusals are logged, form fields.
#include <gtest/gtest.h>

#include "server/http/HostCheck.h"
#include "server/http/HttpRequest.h"
#include "server/http/RefusalLog.h"

namespace lqtest {
namespace {

TEST(HostCheck, NamesAndAddressesOfThisComputerOnly)
{
    const lq::HostCheck check({"Scanner.Example.org", "[fe80::1]"});
    const std::string own = lq::HostCheck::OwnHostName();
    const std::string first = own.substr(0, own.find('.'));
    struct Case {
        std::string host;
        bool accepted;
    };
    const Case cases[] = {
        {"localhost", true},
        {"LOCALHOST:8901", true},
        {"127.0.0.1:8901", true},
        {"127.1.2.3", true},
        {"[::1]:8901", true},
        {"[::ffff:127.0.0.1]", true},
        {first, true},
        {first + ".local:8901", true},
        {first + ".local.", true},
        {"scanner.example.org:8901", true},
        {"[fe80::1%25eth0]:8901", true},
        {"rebind.evil.example", false},
        {first + ".evil.example", false},
        {"192.0.2.1", false},
        {"[2001:db8::1]", false},
        {"localhost:port", false},
        {"localhost:99999999", false},
        {"local host", false},
        {"[::1", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(check.Accepts(c.host), c.accepted) << c.host;
}

TEST(HostCheck, SameSiteMeansSameSchemeHostAndPort)
{
    struct Case {
        const char* origin;
        const char* host;
        bool tls;
        bool same;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8901", "127.0.0.1:8901", false, true},
        {"http://127.0.0.1:8901/page.html?x=1", "127.0.0.1:8901", false, true},
        {"HTTP://Scanner.Local:8901", "scanner.local:8901", false, true},
        {"http://scanner", "scanner:80", false, true},
        {"https://scanner:8902", "scanner:8902", true, true},
        {"http://scanner:8902", "scanner:8902", true, false},
        {"http://127.0.0.1:1", "127.0.0.1:8901", false, false},
        {"http://evil.example", "127.0.0.1:8901", false, false},
        {"http://127.0.0.1:8901@evil.example", "127.0.0.1:8901", false, false},
        {"null", "127.0.0.1:8901", false, false},
        {"", "127.0.0.1:8901", false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(lq::HostCheck::SameSite(c.origin, c.host, c.tls), c.same) << c.origin;
}

TEST(RefusalLog, AFewLinesPerAddressThenAboutOneAMinute)
{
    std::vector<std::string> lines;
    lq::RefusalLog log([&](const std::string& line) { lines.push_back(line); });
    const auto start = lq::RefusalLog::Clock::now();
    // 24,000 refusals in 6 s from one address.
    for (int i = 0; i < 24000; ++i) log.NoteAt("192.0.2.1", "refused", start + std::chrono::microseconds(i * 250));
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(lq::RefusalLog::kBurst));
    // A minute on, one more line, which says how many were left out.
    log.NoteAt("192.0.2.1", "refused", start + std::chrono::seconds(66));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(lq::RefusalLog::kBurst) + 1);
    EXPECT_NE(lines.back().find("(23990 more refused requests from 192.0.2.1 not logged before this)"),
              std::string::npos)
        << lines.back();
    // Many addresses together are bounded too.
    lines.clear();
    for (int i = 0; i < 1000; ++i)
        log.NoteAt("198.51.100." + std::to_string(i % 250), "refused", start + std::chrono::seconds(70));
    EXPECT_LE(lines.size(), static_cast<std::size_t>(lq::RefusalLog::kAllBurst));
}

TEST(HttpRequest, FormFieldsAndMediaType)
{
    lq::HttpRequest req;
    req.headers = {{"content-type", "Application/X-WWW-Form-Urlencoded; charset=UTF-8"}};
    req.body = "scanner=eSCL-1234abcd&source=Feeder+Duplex&bad=%zz&empty=&pct=%2F%41";
    req.query = {{"scanner", "from the query"}, {"only", "query"}};
    EXPECT_EQ(req.MediaType(), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.Param("scanner"), "eSCL-1234abcd");
    EXPECT_EQ(req.Param("source"), "Feeder Duplex");
    EXPECT_EQ(req.Param("bad"), "%zz");
    EXPECT_EQ(req.Param("pct"), "/A");
    EXPECT_EQ(req.Param("only"), "query");
    EXPECT_EQ(req.Param("missing"), "");
    EXPECT_EQ(req.Header("CONTENT-TYPE").value_or(""), "Application/X-WWW-Form-Urlencoded; charset=UTF-8");
}

}  // namespace
}  // namespace lqtest
