/*
 * Writes and reads the job offers reply as two integers and a "+"-joined line. On both sides the
 * language codes pass through the same validity check.
 */
#include "common/JobOffers.h"

#include <algorithm>

#include "common/Wire.h"

namespace lq {

namespace {

constexpr std::size_t kLongestCode = 32;

}  // namespace

void JobOffers::write(ByteStream& stream) const
{
    wire::writeInteger(stream, version);
    wire::writeInteger(stream, flags);
    wire::writeLine(stream, JoinLanguages(languages));
    // Flushed so that the reply is on the wire once write returns.
    stream.flush();
}

JobOffers JobOffers::read(ByteStream& stream)
{
    JobOffers offers;
    offers.version = wire::readInteger(stream);
    offers.flags = wire::readInteger(stream);
    offers.languages = SplitLanguages(wire::readLine(stream));
    return offers;
}

bool JobOffers::LanguageCode(const std::string& code)
{
    return !code.empty() && code.size() <= kLongestCode && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string JobOffers::JoinLanguages(const std::vector<std::string>& languages)
{
    std::string text;
    for (const std::string& code : languages) {
        if (!LanguageCode(code)) continue;
        if (!text.empty()) text += '+';
        text += code;
    }
    return text;
}

std::vector<std::string> JobOffers::SplitLanguages(const std::string& text)
{
    std::vector<std::string> codes;
    std::size_t start = 0;
    // The <= lets the part after the last "+" be taken. "deu+eng" yields deu (end 3), then eng (no
    // "+" found, end 7), and start 8 ends the loop. Empty text, a trailing "+" or a doubled "+"
    // give empty parts, which LanguageCode drops.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('+', start), text.size());
        std::string code = text.substr(start, end - start);
        if (LanguageCode(code)) codes.push_back(std::move(code));
        start = end + 1;
    }
    return codes;
}

}  // namespace lq
