/*
 * Tests the big-endian wire primitives in lq::wire against an in-memory stream: 4-byte integers,
 * text lines ending in LF, fixed-count character runs, length-prefixed blocks, and whole files
 * sent or received with or without a length. Most cases are parameter tables pairing a value with
 * its exact bytes. Failures are checked by exception type: StreamClosedError when the stream ends
 * before an item is complete, and ProtocolError when the bytes break a rule such as a length limit
 * or a negative count.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/MemoryStream.h"
#include "common/Wire.h"

using namespace lq;

namespace {

// static_cast<char> keeps the low 8 bits, so 0xFF is stored as that byte even where char is
// signed, and zero bytes can be embedded where a string literal would stop.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

struct IntegerCase {
    const char* name;
    std::int32_t value;
    std::string wire;
};

class IntegerItem : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerItem, WritesAndReadsBigEndian)
{
    MemoryStream out;
    wire::writeInteger(out, GetParam().value);
    EXPECT_EQ(out.written(), GetParam().wire);

    MemoryStream in(GetParam().wire, 1);
    EXPECT_EQ(wire::readInteger(in), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, IntegerItem,
                         ::testing::Values(IntegerCase{"Zero", 0, bytes({0, 0, 0, 0})},
                                           IntegerCase{"One", 1, bytes({0, 0, 0, 1})},
                                           IntegerCase{"CommandList", 21, bytes({0, 0, 0, 0x15})},
                                           IntegerCase{"EndCode", 999, bytes({0, 0, 0x03, 0xE7})},
                                           IntegerCase{"Max16Bit", 65535, bytes({0, 0, 0xFF, 0xFF})},
                                           IntegerCase{"MinusOne", -1, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
                                           IntegerCase{"MinusTen", -10, bytes({0xFF, 0xFF, 0xFF, 0xF6})},
                                           IntegerCase{"Large", 850000000, bytes({0x32, 0xA9, 0xF8, 0x80})},
                                           IntegerCase{"Min32Bit", INT32_MIN, bytes({0x80, 0, 0, 0})}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three of the four bytes and then the end of the stream; the message must contain "Integer" so
// the failing item can be told apart.
TEST(IntegerItem, ShortStreamNamesTheItem)
{
    MemoryStream in(bytes({0, 0, 1}));
    try {
        wire::readInteger(in);
        FAIL() << "expected a failure";
    } catch (const StreamClosedError& e) {
        EXPECT_NE(std::string(e.what()).find("Integer"), std::string::npos);
    }
}

struct ReadLineCase {
    const char* name;
    std::string wire;
    std::string text;
    std::size_t leftOver;
};

class LineRead : public ::testing::TestWithParam<ReadLineCase> {};

TEST_P(LineRead, FollowsTheRules)
{
    MemoryStream in(GetParam().wire, 3);
    EXPECT_EQ(wire::readLine(in), GetParam().text);
    // leftOver shows the reader stops right after the LF and takes nothing beyond it.
    EXPECT_EQ(in.remaining(), GetParam().leftOver);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineRead,
    ::testing::Values(ReadLineCase{"Token", "Lanternquill\r\n", "Lanternquill", 0},
                      ReadLineCase{"RestLeftInStream", "Lanternquill Pro\r\nXYZ", "Lanternquill Pro", 3},
                      ReadLineCase{"BareLf", "bare LF\n", "bare LF", 0}, ReadLineCase{"Empty", "\r\n", "", 0},
                      ReadLineCase{"TwoCr", "two CR\r\r\n", "two CR\r", 0},
                      ReadLineCase{"CrInside", "CR inside\rkept\r\n", "CR inside\rkept", 0},
                      ReadLineCase{"Utf8BecomesQuestionMarks", "caf\xC3\xA9\r\n", "caf??", 0},
                      ReadLineCase{"HighBytes", "\x80\xFF\r\n", "??", 0},
                      ReadLineCase{"LongestBareLf", std::string(16384, 'a') + "\n", std::string(16384, 'a'), 0},
                      ReadLineCase{"LongestCrLf", std::string(16383, 'a') + "\r\n", std::string(16383, 'a'), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineRead, OverLongLineFailsWithoutWaitingForItsEnd)
{
    // 16,385 bytes and no LF at all: the reader must give up, not wait.
    MemoryStream in(std::string(16385, 'x'));
    // A ProtocolError rather than a StreamClosedError shows the reader gives up at the 16385th
    // byte, without waiting for more.
    EXPECT_THROW(wire::readLine(in), ProtocolError);

    MemoryStream withCr(std::string(16384, 'x') + "\r\n");
    // 16384 bytes plus CR make 16385 before the LF, one past the limit.
    EXPECT_THROW(wire::readLine(withCr), ProtocolError);
}

TEST(LineRead, StreamEndingBeforeLfFails)
{
    MemoryStream in("no end");
    // Text with no LF at all counts as a stream ending early.
    EXPECT_THROW(wire::readLine(in), StreamClosedError);
}

struct WriteLineCase {
    const char* name;
    std::string text;
    std::string wire;
};

class LineWrite : public ::testing::TestWithParam<WriteLineCase> {};

TEST_P(LineWrite, SendsSevenBitText)
{
    MemoryStream out;
    wire::writeLine(out, GetParam().text);
    EXPECT_EQ(out.written(), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Table, LineWrite,
                         ::testing::Values(WriteLineCase{"Empty", "", "\r\n"},
                                           WriteLineCase{"Plain", "havepage", "havepage\r\n"},
                                           // one "?" per character, whatever its UTF-8 length
                                           WriteLineCase{"Utf8Characters",
                                                         "Sc\xC3\xA4nner \xE2\x82\xAC \xF0\x9F\x93\xA0",
                                                         "Sc?nner ? ?\r\n"},
                                           // bytes that are not UTF-8 become one "?" each
                                           WriteLineCase{"NotUtf8", "a\xFF\xC3z", "a??z\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharactersItem, ExactCountAndSevenBits)
{
    MemoryStream out;
    wire::writeCharacters(out, "JPG");
    wire::writeCharacters(out, "y");
    // writeCharacters sends neither a length nor a terminator, so two calls simply join.
    EXPECT_EQ(out.written(), "JPGy");

    MemoryStream in("Tif\xE9n");
    EXPECT_EQ(wire::readCharacters(in, 3), "Tif");
    // 0xE9 is above 127 and becomes '?'.
    EXPECT_EQ(wire::readCharacters(in, 1), "?");
    EXPECT_EQ(wire::readCharacters(in, 1), "n");
    EXPECT_THROW(wire::readCharacters(in, 1), StreamClosedError);
}

struct BlockCase {
    const char* name;
    std::string wire;
    std::int32_t count;
    std::string record;  // what the 4-byte record holds afterwards
    std::size_t leftOver;
};

class BlockItem : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockItem, FillsTheRecord)
{
    MemoryStream in(GetParam().wire, 7);
    char record[4];
    // Prefilling with 'Z' shows that readBlock zero-fills whatever part of the record the data
    // does not reach.
    std::memset(record, 'Z', sizeof record);
    // readBlock returns the announced count, not the number of bytes stored: the 10000-byte case
    // fills only 4.
    EXPECT_EQ(wire::readBlock(in, record, sizeof record), GetParam().count);
    EXPECT_EQ(std::string(record, 4), GetParam().record);
    EXPECT_EQ(in.remaining(), GetParam().leftOver);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockItem,
    ::testing::Values(BlockCase{"exact", bytes({0, 0, 0, 4}) + "abcd!", 4, "abcd", 1},
                      BlockCase{"short_zero_filled", bytes({0, 0, 0, 2}) + "ab!", 2, std::string("ab\0\0", 4), 1},
                      BlockCase{"empty", bytes({0, 0, 0, 0}) + "!", 0, std::string(4, '\0'), 1},
                      BlockCase{"excess_discarded", bytes({0, 0, 0x27, 0x10}) + std::string(10000, 'q') + "!", 10000,
                                "qqqq", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockItem, NegativeCountFails)
{
    MemoryStream in(bytes({0xFF, 0xFF, 0xFF, 0xFE}) + "abcd");
    char record[16];
    // An announced count of -2 is a protocol fault, raised before any data is read.
    EXPECT_THROW(wire::readBlock(in, record, sizeof record), ProtocolError);
}

TEST(BlockItem, HugeCountIsNeverAllocatedAndFailsAtTheEnd)
{
    // 2 GiB announced, 100 bytes present: read in bounded pieces, then the
    // stream ends and the item fails.
    MemoryStream in(bytes({0x7F, 0xFF, 0xFF, 0xFF}) + std::string(100, 'x'));
    char record[16];
    EXPECT_THROW(wire::readBlock(in, record, sizeof record), StreamClosedError);
}

TEST(BlockItem, WriteCarriesCount)
{
    MemoryStream out;
    // The 4-byte big-endian count 16 comes first, then the raw bytes.
    wire::writeBlock(out, "0123456789abcdef", 16);
    EXPECT_EQ(out.written(), bytes({0, 0, 0, 16}) + "0123456789abcdef");
}

class FileDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test's name, so parallel runs and tests
        // never share a folder.
        dir_ =
            std::filesystem::temp_directory_path() / ("lq-wire-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    static std::string content(const std::string& p)
    {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::filesystem::path dir_;
};

TEST_F(FileDataTest, SendWithLengthThenReceiveExactly)
{
    std::string data(700000, '\0');
    // Each byte is i*31+7 cut to 8 bits, so the content varies, includes every byte value, and a
    // misplaced or lost byte shows in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
    std::ofstream(path("in.bin"), std::ios::binary) << data;

    MemoryStream out;
    // The return value is the file's length; the stream holds a 4-byte length followed by the
    // file.
    EXPECT_EQ(wire::sendFileWithLength(out, path("in.bin")), 700000);
    ASSERT_EQ(out.written().size(), 4 + data.size());

    // "tail" after the file data proves that receiveFileData stops after exactly the announced
    // length, leaving 4 bytes unread.
    MemoryStream in(out.written() + "tail", 1000);
    const std::int32_t length = wire::readInteger(in);
    const int fd = ::open(path("out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    wire::receiveFileData(in, fd, static_cast<std::uint64_t>(length));
    ::close(fd);
    EXPECT_EQ(content(path("out.bin")), data);
    EXPECT_EQ(in.remaining(), 4u);
}

TEST_F(FileDataTest, MissingFileAnnouncedAsMinusOne)
{
    MemoryStream out;
    // A file that cannot be opened is announced with a length of -1 and returns -1.
    EXPECT_EQ(wire::sendFileWithLength(out, path("missing.jpg")), -1);
    EXPECT_EQ(out.written(), bytes({0xFF, 0xFF, 0xFF, 0xFF}));

    MemoryStream raw;
    EXPECT_EQ(wire::sendFileData(raw, path("missing.jpg")), -1);
    // Without a length field there is nothing to announce, so nothing is written.
    EXPECT_EQ(raw.written(), "");
}

TEST_F(FileDataTest, ReceiveFailsWhenStreamEndsEarlyAndUntilClosedTakesAll)
{
    MemoryStream shortStream("abc");
    int fd = ::open(path("a").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_THROW(wire::receiveFileData(shortStream, fd, 10), StreamClosedError);
    ::close(fd);
    // The bytes received before the stream ended are already in the file when the error is thrown.
    EXPECT_EQ(content(path("a")), "abc");

    MemoryStream all(std::string(300000, 'z'), 4096);
    fd = ::open(path("b").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The return value is the total byte count taken until the stream ended.
    EXPECT_EQ(wire::receiveFileDataUntilClosed(all, fd), 300000u);
    ::close(fd);
    EXPECT_EQ(content(path("b")), std::string(300000, 'z'));
}

}  // namespace
