// The records of the session opening, a standard-mode job and the scanner
// list, exactly as they travel, and read back the way each side reads them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/JobOffers.h"
#include "common/JobRequest.h"
#include "common/MemoryStream.h"
#include "common/ScannerList.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"

using namespace lq;

namespace {

// Encodes one integer with the wire writer, so the expected records are built from the same
// four-byte form the code sends.
std::string integer(std::int32_t v)
{
    MemoryStream out;
    wire::writeInteger(out, v);
    return out.written();
}

TEST(JobRequest, TokenThenSettingsInWireOrder)
{
    // Fields in the order the test reads them back: scanner text, skip-blank, resolution, JPEG
    // quality, TIFF compression, duplex, pixel type, format, mode, and no extension.
    const JobRequest request{"Noname frontend-tester (test:0)", 1, 300, 75, 32773, 0, 2, "JPG", 3, {}};
    MemoryStream out;
    request.write(out);
    // The token line and scanner line end in CRLF; every number after them is a wire integer, and
    // the format is three raw bytes with no length and no line end.
    const std::string expected = "Lanternquill\r\nNoname frontend-tester (test:0)\r\n" + integer(1) + integer(300) +
                                 integer(75) + integer(32773) + integer(0) + integer(2) + "JPG" + integer(3);
    EXPECT_EQ(out.written(), expected);

    // The server reads what follows the token, one byte at a time here.
    MemoryStream in(expected.substr(std::string("Lanternquill\r\n").size()), 1);
    // readSettings starts after the token, with the scanner line; with a chunk size of one it must
    // assemble each integer from single bytes.
    const JobRequest back = JobRequest::readSettings(in);
    EXPECT_EQ(back.scanner, request.scanner);
    EXPECT_EQ(back.skipBlank, 1);
    EXPECT_EQ(back.resolution, 300);
    EXPECT_EQ(back.jpegQuality, 75);
    EXPECT_EQ(back.tiffCompression, 32773);
    EXPECT_EQ(back.duplex, 0);
    EXPECT_EQ(back.pixelType, 2);
    EXPECT_EQ(back.format, "JPG");
    EXPECT_EQ(back.mode, 3);
    // Nothing is left over, so the reader consumes exactly the record the writer produced.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(JobRequest, FormatIsAlwaysThreeAsciiCharacters)
{
    struct Case {
        std::string format;
        std::string wire;
    };
    // Short formats are padded with spaces, long ones cut to three, and the two-byte UTF-8
    // character becomes a single '?'.
    const Case cases[] = {{"TIF", "TIF"}, {"..", ".. "}, {"", "   "}, {"TIFF", "TIF"}, {"A\xc3\xa4Z", "A?Z"}};
    // Each case writes an otherwise default request; its last seven bytes are the three format
    // bytes followed by the four-byte mode integer.
    for (const Case& c : cases) {
        JobRequest request;
        request.format = c.format;
        MemoryStream out;
        request.write(out);
        // The format sits between the pixel type and the mode.
        EXPECT_EQ(out.written().substr(out.written().size() - 7, 3), c.wire) << c.format;
    }
}

// An extended job: its own token line, today's settings byte for byte, then
// the extension's record as a Block of 160 bytes.
TEST(JobRequest, ExtendedJobAddsItsBlockAfterTodaysSettings)
{
    JobRequest request{"test:0", 0, 150, 75, 1, 0, 1, "TXT", 3, {}};
    MemoryStream today;
    request.write(today);
    // The extension is added only after the first write, so today holds the plain record to
    // compare against.
    request.extension = JobExtensionBlock{};
    request.extension->regionLeft = 10000;
    request.extension->regionWidth = 50500;
    request.extension->regionHeight = 20000;
    request.extension->recognize = 1;
    request.extension->languages = "deu+eng";
    MemoryStream out;
    request.write(out);
    const std::string token = "Lanternquill Extended\r\n";
    ASSERT_EQ(out.written().substr(0, token.size()), token);
    // The plain record without its token line must appear unchanged right after the extended
    // token.
    const std::string settings = today.written().substr(std::string("Lanternquill\r\n").size());
    EXPECT_EQ(out.written().substr(token.size(), settings.size()), settings);
    // The extension follows as a length integer of 160 and then exactly 160 bytes, as the total
    // size confirms.
    EXPECT_EQ(out.written().substr(token.size() + settings.size(), 4), integer(160));
    EXPECT_EQ(out.written().size(), token.size() + settings.size() + 4 + 160);

    MemoryStream in(out.written().substr(token.size()), 3);
    // The true argument makes readSettings read the extension block after the plain settings;
    // chunks of three bytes split integers across reads.
    const JobRequest back = JobRequest::readSettings(in, true);
    ASSERT_TRUE(back.extension);
    EXPECT_EQ(back.format, "TXT");
    EXPECT_EQ(back.extension->regionLeft, 10000);
    EXPECT_EQ(back.extension->regionWidth, 50500);
    // HasRegion holds with left 10000, width 50500 and height 20000; straighten was never set and
    // reads back as 0.
    EXPECT_TRUE(back.extension->HasRegion());
    EXPECT_EQ(back.extension->straighten, 0);
    EXPECT_EQ(back.extension->recognize, 1);
    EXPECT_EQ(back.extension->languages, "deu+eng");
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(JobOffers, VersionFlagsAndLanguages)
{
    JobOffers offers;
    offers.flags = JobOffers::kRegions | JobOffers::kTextFormat;
    offers.languages = {"deu", "eng", "chi_sim"};
    MemoryStream out;
    offers.write(out);
    // The record is the version integer 1, the flags integer, then the languages joined with '+'
    // on one CRLF-terminated line.
    EXPECT_EQ(out.written(), integer(1) + integer(9) + "deu+eng+chi_sim\r\n");
    MemoryStream in(out.written(), 2);
    const JobOffers back = JobOffers::read(in);
    EXPECT_EQ(back.version, 1);
    EXPECT_TRUE(back.Has(JobOffers::kRegions));
    EXPECT_FALSE(back.Has(JobOffers::kStraighten));
    EXPECT_EQ(back.languages, offers.languages);

    // What is no language name is left out, whichever side it comes from.
    EXPECT_EQ(JobOffers::SplitLanguages("eng++../x+deu+ru s+" + std::string(40, 'a')),
              (std::vector<std::string>{"eng", "deu"}));
    // Joining drops the entry with a slash and the empty one, leaving a lone name with no
    // separator.
    EXPECT_EQ(JobOffers::JoinLanguages({"eng", "a/b", ""}), "eng");
    EXPECT_TRUE(JobOffers::SplitLanguages("").empty());
}

TEST(ScannerList, WritesEscapedNamesAndTheTerminator)
{
    const ScannerList list{{"Scanner A", ".hidden", "..two"}};
    MemoryStream out;
    list.write(out);
    // The count is 4 for three names because the empty line after the count is counted with them;
    // a name starting with a dot gets one more dot, and a lone dot line ends the list.
    EXPECT_EQ(out.written(), integer(4) + "\r\nScanner A\r\n..hidden\r\n...two\r\n.\r\n");

    for (const auto reading : {ScannerList::Reading::AsClient, ScannerList::Reading::Whole}) {
        MemoryStream in(out.written(), 1);
        const ScannerList back = ScannerList::read(in, reading);
        EXPECT_EQ(back.names, list.names);
        // count keeps the number as sent, not the number of names.
        EXPECT_EQ(back.count, 4);
        // The client leaves the terminator unread.
        EXPECT_EQ(in.remaining(), reading == ScannerList::Reading::Whole ? 0u : 3u);
    }
}

TEST(ScannerList, CountsBelowTwoAnnounceNoScanner)
{
    struct Case {
        std::string wire;
        std::size_t clientLeaves;  // bytes the client does not read
    };
    const Case cases[] = {
        {integer(1) + "\r\n.\r\n", 5},
        {integer(0) + ".\r\n", 3},
        {integer(-7) + ".\r\n", 3},
    };
    for (const Case& c : cases) {
        // With the default reading a count below two stops right after the count: 5 bytes
        // ("\r\n.\r\n") remain for count 1 and 3 (".\r\n") for 0 and -7, while the Whole reading
        // consumes the terminator too.
        MemoryStream client(c.wire);
        EXPECT_TRUE(ScannerList::read(client).names.empty());
        EXPECT_EQ(client.remaining(), c.clientLeaves);
        MemoryStream whole(c.wire);
        EXPECT_TRUE(ScannerList::read(whole, ScannerList::Reading::Whole).names.empty());
        EXPECT_EQ(whole.remaining(), 0u);
    }
}

TEST(ScannerList, BrokenReplies)
{
    // A missing terminator, and a stream that ends inside the announced lines.
    MemoryStream noTerminator(integer(2) + "\r\nA\r\nB\r\n");
    // The Whole reading insists on the terminator line and throws ProtocolError when a name stands
    // there instead.
    EXPECT_THROW(ScannerList::read(noTerminator, ScannerList::Reading::Whole), ProtocolError);
    MemoryStream cut(integer(5) + "\r\nA\r\n");
    // Here the stream runs dry after one of five announced lines, which surfaces as
    // StreamClosedError.
    EXPECT_THROW(ScannerList::read(cut), StreamClosedError);
}

TEST(VersionExchange, OfferAndAnswer)
{
    // The client stream is preloaded with the server's answer 2; offer writes the version block
    // and returns the verdict it then reads.
    MemoryStream client(integer(2));
    EXPECT_EQ(VersionExchange::offer(client, {2, 30, 1, 2}), protocol::VersionVerdict::ServerOlder);
    // The block is a length integer of 16 followed by the four version values, which receiveOffer
    // turns back into 2, 30, 1, 2.
    const std::string block = integer(16) + std::string("\x02\0\0\0\x1e\0\0\0\x01\0\0\0\x02\0\0\0", 16);
    EXPECT_EQ(client.written(), block);

    MemoryStream server(block);
    const VersionBlock v = VersionExchange::receiveOffer(server);
    EXPECT_EQ(v.major, 2u);
    EXPECT_EQ(v.minor, 30u);
    EXPECT_EQ(v.release, 1u);
    EXPECT_EQ(v.build, 2u);
    VersionExchange::answer(server, protocol::VersionVerdict::NoComparison);
    // NoComparison travels as -1.
    EXPECT_EQ(server.written(), integer(-1));

    // A short block leaves zeros; a long one is read to its end.
    MemoryStream shortBlock(integer(4) + std::string("\x03\0\0\0", 4) + "next");
    // A four-byte block fills only major; the other fields stay 0 and the following "next" is left
    // unread.
    const VersionBlock s = VersionExchange::receiveOffer(shortBlock);
    EXPECT_EQ(s.major, 3u);
    EXPECT_EQ(s.minor, 0u);
    EXPECT_EQ(shortBlock.remaining(), 4u);
    MemoryStream longBlock(integer(5000) + std::string(5000, '\x01') + "next");
    // A 5000-byte block is read to its end, its fields hold 0x01 bytes so build is 0x01010101, and
    // only "next" remains.
    EXPECT_EQ(VersionExchange::receiveOffer(longBlock).build, 0x01010101u);
    EXPECT_EQ(longBlock.remaining(), 4u);
}

TEST(VersionExchange, EachVerdictHasItsNumberOnTheWire)
{
    using V = protocol::VersionVerdict;
    const std::pair<V, std::int32_t> cases[] = {
        {V::Same, 0}, {V::ClientOlder, 1}, {V::ServerOlder, 2}, {V::NoComparison, -1}};
    // Each verdict round-trips: answer writes its number and offer maps the same number back.
    for (const auto& [verdict, number] : cases) {
        SCOPED_TRACE(number);
        MemoryStream server;
        VersionExchange::answer(server, verdict);
        EXPECT_EQ(server.written(), integer(number));
        MemoryStream client(integer(number));
        EXPECT_EQ(VersionExchange::offer(client, {2, 30, 0, 0}), verdict);
    }
    // A number without a name reaches the client as it came.
    MemoryStream client(integer(7));
    // offer returns the unnamed value 7 unchanged, seen through the cast.
    EXPECT_EQ(static_cast<std::int32_t>(VersionExchange::offer(client, {2, 30, 0, 0})), 7);
}

}  // namespace
