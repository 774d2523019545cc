/*
 * Table-driven checks of the discovery datagrams. A request is accepted only when its bytes equal
 * the request payload exactly, so a change of case, a line end, a NUL, padding, a missing letter
 * or extra bytes are all refused. A reply is split at its first colon into host and port, gets
 * port 8900 when it has no colon, and is refused when empty or longer than 255 bytes. The payload
 * builders are checked last. Each case's name becomes the suffix of its test name through the
 * instantiation lambda.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/Discovery.h"

using namespace lq;

namespace {

struct RequestCase {
    const char* name;
    std::string datagram;
    bool accepted;
};

class RequestAcceptance : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestAcceptance, Rule)
{
    const auto& c = GetParam();
    // Passing data() with size() lets the embedded NUL of TrailingNul count as a thirteenth byte.
    EXPECT_EQ(DiscoveryRequest::accepts(c.datagram.data(), c.datagram.size()), c.accepted) << c.datagram;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestAcceptance,
    ::testing::Values(RequestCase{"Exact", "Lanternquill", true}, RequestCase{"LowerCase", "lanternquill", false},
                      RequestCase{"MixedCase", "LanternQuill", false}, RequestCase{"CrLf", "Lanternquill\r\n", false},
                      RequestCase{"Lf", "Lanternquill\n", false},
                      RequestCase{"TrailingNul", std::string("Lanternquill\0", 13), false},
                      RequestCase{"LeadingSpace", " Lanternquill", false}, RequestCase{"Short", "Lanternquil", false},
                      RequestCase{"SixteenBytes", "Lanternquill1234", false},  // 16 bytes
                      RequestCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase {
    const char* name;
    std::string datagram;
    bool taken;
    std::string host;
    std::string port;
};

class ReplyParsing : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyParsing, Rule)
{
    const auto& c = GetParam();
    const auto reply = DiscoveryReply::parse(c.datagram.data(), c.datagram.size());
    // ASSERT ends the case when parsing disagrees, and a refused reply has nothing more to
    // compare.
    ASSERT_EQ(reply.has_value(), c.taken);
    if (!reply) return;
    // The parsed reply keeps the whole datagram as its text.
    EXPECT_EQ(reply->text, c.datagram);
    EXPECT_EQ(reply->host, c.host);
    EXPECT_EQ(reply->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyParsing,
    ::testing::Values(ReplyCase{"HostAndPort", "10.0.0.7:8900", true, "10.0.0.7", "8900"},
                      ReplyCase{"HostOnly", "10.0.0.7", true, "10.0.0.7", "8900"},
                      ReplyCase{"EmptyPort", "10.0.0.7:", true, "10.0.0.7", ""},
                      ReplyCase{"Loopback", "127.0.0.1:9000", true, "127.0.0.1", "9000"},
                      ReplyCase{"SecondColonInPort", "host:1:2", true, "host", "1:2"},
                      ReplyCase{"EmptyHost", ":77", true, "", "77"}, ReplyCase{"OneCharacter", "x", true, "x", "8900"},
                      ReplyCase{"Longest", std::string(255, 'a'), true, std::string(255, 'a'), "8900"},
                      ReplyCase{"TooLong", std::string(256, 'a'), false, "", ""},
                      ReplyCase{"Empty", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The port is written in decimal across its range, 0 and 65535 included.
TEST(DiscoveryReply, Payload)
{
    EXPECT_EQ(DiscoveryReply::payload("192.168.0.5", 8900), "192.168.0.5:8900");
    EXPECT_EQ(DiscoveryReply::payload("127.0.0.1", 65535), "127.0.0.1:65535");
    EXPECT_EQ(DiscoveryReply::payload("127.0.0.1", 0), "127.0.0.1:0");
    EXPECT_EQ(DiscoveryRequest::payload(), "Lanternquill");
    EXPECT_EQ(DiscoveryRequest::payload().size(), 12u);
}

}  // namespace
