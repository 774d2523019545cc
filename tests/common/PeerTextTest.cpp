#include <string>

using namespace std::string_literals;

#include <gtest/gtest.h>

#include "common/PeerText.h"

using lq::PeerText;

TEST(PeerTextTest, ControlBytesAreEscaped)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Canon LiDE 220", "Canon LiDE 220"},
        {"", ""},
        {"x\r12/13/26 03:00:00\tPipe: Shutdown server\x1b[2J\x1b]0;owned\x07\0end"s,
         "x\\r12/13/26 03:00:00\\tPipe: Shutdown server\\x1b[2J\\x1b]0;owned\\x07\\x00end"},
        {"a\nb", "a\\nb"},
        {"del\x7f", "del\\x7f"},
        // A backslash is doubled, so an escape in the log is never ambiguous.
        {"C:\\x1b", "C:\\\\x1b"},
        // Bytes above 0x7F are no control bytes; the log's character set
        // conversion deals with them.
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(PeerText(c.in), c.out) << c.in;
}

TEST(PeerTextTest, LongTextIsCutAndMarked)
{
    const std::string name(16383, 'A');
    const std::string shown = PeerText(name);
    EXPECT_EQ(shown, std::string(256, 'A') + "... [cut, 16383 bytes]");

    // Exactly at the limit nothing is cut.
    EXPECT_EQ(PeerText(std::string(256, 'B')), std::string(256, 'B'));

    // Escapes count toward the limit: the result stays short whatever the bytes.
    const std::string controls(4000, '\x01');
    const std::string cut = PeerText(controls);
    EXPECT_LT(cut.size(), 300u);
    EXPECT_EQ(cut.find('\x01'), std::string::npos);
    EXPECT_NE(cut.find("[cut, 4000 bytes]"), std::string::npos);
}
