/*
 * Writes and reads the scanner list reply: a count that includes one leading empty line, then the
 * escaped names, then the "." terminator. read() checks the terminator only when asked to read the
 * whole reply.
 */
#include "common/ScannerList.h"

#include "common/Protocol.h"
#include "common/Wire.h"

namespace lq {

void ScannerList::write(ByteStream& stream) const
{
    // The count includes the empty line, so two names give count 3.
    wire::writeInteger(stream, static_cast<std::int32_t>(names.size() + 1));
    wire::writeLine(stream, "");
    for (const std::string& name : names) wire::writeLine(stream, escape(name));
    wire::writeLine(stream, protocol::kListTerminator);
}

ScannerList ScannerList::read(ByteStream& stream, Reading reading)
{
    ScannerList list;
    list.count = wire::readInteger(stream);
    // Fewer than two lines announce no scanner; the client reads none of them.
    const bool readLines = list.count >= 2 || (reading == Reading::Whole && list.count == 1);
    if (readLines) {
        wire::readLine(stream);  // sent empty
        // Starting at 1 reads count-1 names after the empty line.
        for (std::int32_t i = 1; i < list.count; ++i) list.names.push_back(unescape(wire::readLine(stream)));
    }
    if (reading == Reading::Whole && wire::readLine(stream) != protocol::kListTerminator) {
        throw ProtocolError("the scanner list does not end with its terminator line");
    }
    return list;
}

std::string ScannerList::escape(std::string_view name)
{
    // A leading "." is doubled, so a name "." goes out as ".." and never reads as the terminator;
    // unescape drops one dot.
    return name.starts_with('.') ? "." + std::string(name) : std::string(name);
}

std::string ScannerList::unescape(std::string_view line)
{
    if (line.starts_with('.')) line.remove_prefix(1);
    return std::string(line);
}

}  // namespace lq
