// Whole sessions of every mode against the real server, kept as records: the
// bytes the server sent, its log lines and the scanner library's trace. The
// records in tests/data/sessions/ hold what the server did before its front
// ends shared one job layer, so a byte or a log line that changes shows here.
// LQ_RECORD_SESSIONS=1 writes the records anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "common/JobRequest.h"
#include "common/MemoryStream.h"
#include "common/Protocol.h"
#include "common/SocketStream.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"
#include "common/WireRecords.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;
namespace protocol = lq::protocol;

namespace {

// Builds each scenario's client bytes in memory, sends them after a version offer to a freshly
// started server, and reads the reply until the server closes. The reply, the session log and the
// scanner trace are then reduced to one text record. The test either writes that record under the
// data directory or compares it byte for byte with the stored one. The reply is summarized by its
// length, a hash and a 48-byte hex head, with PDF creation dates zeroed first so the hash stays
// the same from run to run. Every scenario starts its own server, so no state carries from one
// record to the next.
std::string recordPath(const std::string& name)
{
    return std::string(LANTERNQUILL_TEST_DATA_DIR) + "/sessions/" + name + ".txt";
}

std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    // Each byte is xored in before the multiply, the FNV-1a order. Iterating as unsigned char
    // keeps bytes above 0x7f from sign-extending into the xor.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// PDFs carry the time they were made; nothing else of a reply depends on when.
std::string withoutDates(std::string bytes)
{
    const std::string key = "/CreationDate (D:";
    // The search restarts one byte after each hit, so every key in a multi-page reply is found.
    for (std::size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
        // Overwrites the 14 characters after "D:", the YYYYMMDDHHmmSS part of a PDF date, and
        // stops early if the reply ends first. Any time-zone suffix after those 14 characters is
        // left as it was.
        for (std::size_t i = at + key.size(); i < bytes.size() && i < at + key.size() + 14; ++i) bytes[i] = '0';
    }
    return bytes;
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char text[4];
    for (unsigned char c : bytes) {
        // "%02x" of an unsigned char always gives two digits plus the terminator, which fits the
        // 4-byte buffer. A 48-byte head therefore becomes 96 hex characters.
        std::snprintf(text, sizeof text, "%02x", c);
        out += text;
    }
    return out;
}

// The trace's lines without their time stamps.
std::vector<std::string> traceLines(const std::string& path)
{
    std::vector<std::string> lines;
    // A missing trace file gives an empty list rather than an error, so scenarios that never touch
    // the scanner still produce a record.
    const std::string text = fileExists(path) ? readFile(path) : std::string();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Only the part after the first tab is kept, and a line without a tab stays whole. For
        // example, "12:00:01\tsane_open" becomes "sane_open". A final newline adds no empty line,
        // because the loop stops once start reaches the end.
        const std::size_t tab = line.find('\t');
        lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        start = end + 1;
    }
    return lines;
}

void writeParams(lq::ByteStream& out, float left, float top, float right, float bottom, float resolution,
                 std::int32_t pixelType)
{
    lq::ParameterBlock p;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.resolution = resolution;
    p.pixelType = pixelType;
    // One transfer per parameter block, and only the fields the command scenario varies are set
    // from arguments.
    p.transferCount = 1;
    const auto bytes = p.encode();
    lq::wire::writeInteger(out, protocol::C_Params);
    // The command code goes first so the server knows that a parameter block follows.
    lq::wire::writeBlock(out, bytes.data(), bytes.size());
}

// The token line and the settings.
void standard(lq::ByteStream& out, const lq::JobRequest& job)
{
    job.write(out);
}

// The name serves as both the record's file name and the SCOPED_TRACE label. The server lines go
// into ServerProcess::Options::server.
struct Scenario {
    std::string name;
    std::vector<std::string> server;  // lines for [Server]
    // Everything the client sends after its version block; all of it is read
    // by the server, so the session ends with a clean close.
    std::function<void(lq::ByteStream&)> request;
};

const Scenario kScenarios[] = {
    {"standard-mode0-bmp",
     {},
     [](lq::ByteStream& out) {
         standard(out, {"test:0", 0, 50, 75, 1, 0, 2, "BMP", 0});
     }},
    {"standard-mode0-a4-jpg",
     {"ForceA4=1"},
     [](lq::ByteStream& out) {
         standard(out, {"test:1", 0, 40, 60, 1, 0, 1, "JPG", 0});
     }},
    {"standard-mode0-open-fails",
     {},
     [](lq::ByteStream& out) {
         standard(out, {"no such scanner", 0, 50, 75, 1, 0, 2, "BMP", 0});
     }},
    {"standard-mode1-pdf",
     {},
     [](lq::ByteStream& out) {
         standard(out, {"test:0", 0, 50, 75, 4, 0, 0, "PDF", 1});
         // Two "y" answers ask for two pages and "n" ends the file, as in the mode-1 tests of
         // StandardJobTest.
         lq::wire::writeCharacters(out, "y");
         lq::wire::writeCharacters(out, "y");
         lq::wire::writeCharacters(out, "n");
     }},
    {"standard-mode2-tif",
     {},
     [](lq::ByteStream& out) {
         standard(out, {"test:1", 0, 30, 75, 5, 0, 1, "TIF", 2});
     }},
    {"standard-mode3-pdf-skip-blank",
     {},
     [](lq::ByteStream& out) {
         standard(out, {"test:0", 1, 30, 50, 1, 1, 2, "PDF", 3});
     }},
    {"standard-mode5",
     {},
     [](lq::ByteStream& out) {
         standard(out, {"test:0", 0, 50, 75, 1, 0, 2, "PNG", 5});
     }},
    {"command-params-acquire-save-send",
     {},
     [](lq::ByteStream& out) {
         // The token line selects the command loop. After that, every integer is a command code,
         // each followed by whatever argument that command reads.
         lq::wire::writeLine(out, protocol::kCommandToken);
         lq::wire::writeInteger(out, protocol::C_ScannersList);
         lq::wire::writeInteger(out, protocol::C_OpenSelectedSource);
         lq::wire::writeLine(out, "Noname frontend-tester (test:1)");
         lq::wire::writeInteger(out, protocol::C_State);
         writeParams(out, 0.5f, 0.25f, 3.5f, 2.25f, 60, 1);
         lq::wire::writeInteger(out, protocol::C_Acquire);
         lq::wire::writeInteger(out, protocol::C_SaveDibToTemp);
         // SaveDibToTemp takes an integer argument. The scenario records the reply for 1 here and
         // for 0 in the second round.
         lq::wire::writeInteger(out, 1);
         lq::wire::writeInteger(out, protocol::C_SendFile);
         writeParams(out, 0, 0, 9, 14, 30, 2);
         lq::wire::writeInteger(out, protocol::C_Acquire);
         lq::wire::writeInteger(out, protocol::C_SaveDibToTemp);
         lq::wire::writeInteger(out, 0);
         lq::wire::writeInteger(out, protocol::C_SendFile);
         lq::wire::writeInteger(out, protocol::C_CloseSource);
         lq::wire::writeInteger(out, protocol::kEndOfSession);
     }},
    {"command-preview",
     {},
     [](lq::ByteStream& out) {
         lq::wire::writeLine(out, protocol::kCommandToken);
         lq::wire::writeInteger(out, protocol::C_OpenDefaultSource);
         lq::wire::writeInteger(out, protocol::C_Preview);
         lq::wire::writeLine(out, "test:1");
         lq::wire::writeInteger(out, protocol::C_State);
         // The second preview names a scanner that cannot open, so the record captures the failure
         // path too.
         lq::wire::writeInteger(out, protocol::C_Preview);
         lq::wire::writeLine(out, "no such scanner");
         lq::wire::writeInteger(out, protocol::kEndOfSession);
     }},
};

std::string record(const Scenario& scenario)
{
    ServerProcess::Options options;
    options.server = scenario.server;
    ServerProcess server(options);
    // A start failure returns a message instead of a record, so the comparison fails and shows the
    // server's stderr.
    if (!server.start()) return "server did not start: " + server.stderrText();

    lq::MemoryStream request;
    // The whole request is serialized before connecting so that it goes out in one write right
    // after the version block.
    scenario.request(request);
    auto stream = lq::SocketStream::connect("127.0.0.1", server.tcpPort());
    // Offers the server's own version, 2.30, so every record starts with the "Same" verdict.
    lq::VersionExchange::offer(*stream, {2, 30, 0, 0});
    stream->write(request.written().data(), request.written().size());
    stream->flush();
    std::string reply;
    char buffer[65536];
    try {
        // Reads until read returns 0, which means the server closed the connection.
        for (std::size_t got; (got = stream->read(buffer, sizeof buffer)) > 0;) reply.append(buffer, got);
    } catch (const lq::StreamError& e) {
        // A stream error becomes part of the record as "<message>" instead of aborting, so a reset
        // connection is recorded like any other reply.
        reply += "<" + std::string(e.what()) + ">";
    }
    // The log is read only after the end marker appears, so the session's last lines are in it.
    // The server is stopped after that, before the trace is read.
    if (!server.waitForLog("============ End execution ============")) return "the session did not end";
    server.stop();

    reply = withoutDates(reply);
    // 16 hex digits plus the terminator.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(reply)));
    std::string text = "reply " + std::to_string(reply.size()) + " bytes, fnv1a " + hash + "\nhead " +
                       hex(reply.substr(0, 48)) + "\nlog\n";
    for (const std::string& line : server.lastSessionLog()) text += "  " + line + "\n";
    text += "trace\n";
    for (const std::string& line : traceLines(server.dataRoot() + "/Brightfen/Lanternquill Server/SRVscan.log"))
        text += "  " + line + "\n";
    return text;
}

}  // namespace

TEST(SessionRecordTest, EveryModeSendsAndLogsAsRecorded)
{
    // Any value, even an empty one, switches to writing, because only the variable's presence is
    // tested.
    const bool writing = std::getenv("LQ_RECORD_SESSIONS") != nullptr;
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        const std::string made = record(scenario);
        if (writing) {
            writeFile(recordPath(scenario.name), made);
            continue;
        }
        // ASSERT returns from the test body, so one missing record skips the scenarios after it.
        ASSERT_TRUE(fileExists(recordPath(scenario.name)));
        EXPECT_EQ(made, readFile(recordPath(scenario.name)));
    }
}
