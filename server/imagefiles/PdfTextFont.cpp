#include "server/imagefiles/PdfTextFont.h"

#include <cstdint>
#include <map>
#include <string_view>

namespace lq {

namespace {

// Big-endian fields, as every sfnt table stores them.
class Fields {
public:
    Fields& U16(int value)
    {
        bytes_ += static_cast<char>((value >> 8) & 0xFF);
        bytes_ += static_cast<char>(value & 0xFF);
        return *this;
    }
    Fields& U32(std::uint32_t value)
    {
        U16(static_cast<int>(value >> 16));
        return U16(static_cast<int>(value & 0xFFFF));
    }
    Fields& Tag(std::string_view tag)
    {
        bytes_ += tag;
        return *this;
    }
    Fields& Zeros(int count)
    {
        bytes_.append(static_cast<std::size_t>(count), '\0');
        return *this;
    }
    Fields& Text16(std::string_view ascii)
    {
        for (char c : ascii) U16(static_cast<unsigned char>(c));
        return *this;
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

std::uint32_t Checksum(const std::string& table)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j)
            word = (word << 8) | (i + j < table.size() ? static_cast<unsigned char>(table[i + j]) : 0u);
        sum += word;
    }
    return sum;
}

constexpr int kUnitsPerEm = 1000;
constexpr int kGlyphs = 2;

std::string Head()
{
    Fields f;
    f.U32(0x00010000).U32(0x00010000);
    f.U32(0);  // checksum adjustment, set once the whole font is known
    f.U32(0x5F0F3CF5);
    f.U16(0x0003);  // baseline at y = 0, left side bearing at x = 0
    f.U16(kUnitsPerEm);
    f.Zeros(16);  // created, modified
    f.U16(0).U16(PdfTextFont::kDescent & 0xFFFF).U16(PdfTextFont::kAdvance).U16(PdfTextFont::kAscent);
    f.U16(0);  // mac style
    f.U16(8);  // smallest readable size in pixels
    f.U16(2);  // left to right, with neutrals
    f.U16(0);  // short loca offsets
    f.U16(0);
    return f.Bytes();
}

std::string Hhea()
{
    Fields f;
    f.U32(0x00010000);
    f.U16(PdfTextFont::kAscent).U16(PdfTextFont::kDescent & 0xFFFF).U16(0);
    f.U16(PdfTextFont::kAdvance);
    f.U16(0).U16(0).U16(0);  // bearings and extent: the glyphs draw nothing
    f.U16(1).U16(0).U16(0);  // upright caret
    f.Zeros(8);
    f.U16(0);  // metric data format
    f.U16(kGlyphs);
    return f.Bytes();
}

std::string Maxp()
{
    Fields f;
    f.U32(0x00010000).U16(kGlyphs);
    f.U16(0).U16(0).U16(0).U16(0);  // points and contours
    f.U16(2);                       // zones
    f.Zeros(16);                    // no instructions, storage or components
    return f.Bytes();
}

std::string Hmtx()
{
    Fields f;
    for (int glyph = 0; glyph < kGlyphs; ++glyph) f.U16(PdfTextFont::kAdvance).U16(0);
    return f.Bytes();
}

std::string Loca()
{
    // Every glyph is empty: all offsets are 0.
    Fields f;
    return f.Zeros(2 * (kGlyphs + 1)).Bytes();
}

std::string Cmap()
{
    // A Unicode table that maps no character: codes reach the glyphs through
    // the PDF's CIDToGIDMap, not through this table.
    Fields f;
    f.U16(0).U16(1);
    f.U16(3).U16(1).U32(12);
    f.U16(4).U16(24).U16(0);        // format 4, length, language
    f.U16(2).U16(2).U16(0).U16(0);  // one segment
    f.U16(0xFFFF).U16(0).U16(0xFFFF).U16(1).U16(0);
    return f.Bytes();
}

std::string Name()
{
    const std::pair<int, std::string_view> names[] = {
        {1, PdfTextFont::kName}, {2, "Regular"}, {4, PdfTextFont::kName}, {6, PdfTextFont::kName}};
    Fields records;
    Fields strings;
    for (const auto& [id, text] : names) {
        records.U16(3).U16(1).U16(0x0409).U16(id);
        records.U16(static_cast<int>(text.size() * 2)).U16(static_cast<int>(strings.Bytes().size()));
        strings.Text16(text);
    }
    Fields f;
    const int count = static_cast<int>(std::size(names));
    f.U16(0).U16(count).U16(6 + 12 * count);
    return f.Bytes() + records.Bytes() + strings.Bytes();
}

std::string Os2()
{
    Fields f;
    f.U16(4);                             // version
    f.U16(PdfTextFont::kAdvance);         // average width
    f.U16(400).U16(5);                    // regular weight, normal width
    f.U16(0);                             // embedding: installable
    f.U16(650).U16(600).U16(0).U16(75);   // subscript size and offset
    f.U16(650).U16(600).U16(0).U16(350);  // superscript size and offset
    f.U16(50).U16(250);                   // strikeout
    f.U16(0);                             // family class
    f.Zeros(10);                          // PANOSE
    f.Zeros(16);                          // Unicode ranges
    f.Tag("NONE");                        // vendor
    f.U16(0x0040);                        // regular
    f.U16(0x0020).U16(0xFFFF);            // first and last character
    f.U16(PdfTextFont::kAscent).U16(PdfTextFont::kDescent & 0xFFFF).U16(0);
    f.U16(PdfTextFont::kAscent).U16(-PdfTextFont::kDescent);
    f.Zeros(8);                   // code page ranges
    f.U16(500).U16(700);          // x height, cap height
    f.U16(0).U16(0x0020).U16(0);  // default and break character, context
    return f.Bytes();
}

std::string Post()
{
    Fields f;
    f.U32(0x00030000).U32(0);  // no glyph names; upright
    f.U16(-100 & 0xFFFF).U16(50);
    f.U32(1);  // fixed pitch
    f.Zeros(16);
    return f.Bytes();
}

std::string Build()
{
    // Tables in the order of their tags, as the directory must list them.
    const std::map<std::string, std::string> tables = {
        {"OS/2", Os2()},  {"cmap", Cmap()}, {"glyf", std::string()}, {"head", Head()}, {"hhea", Hhea()},
        {"hmtx", Hmtx()}, {"loca", Loca()}, {"maxp", Maxp()},        {"name", Name()}, {"post", Post()}};
    const int count = static_cast<int>(tables.size());
    int power = 1;
    int log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Fields directory;
    directory.U32(0x00010000).U16(count).U16(power * 16).U16(log).U16(count * 16 - power * 16);
    std::string body;
    std::size_t offset = 12 + 16 * tables.size();
    std::size_t headOffset = 0;
    for (const auto& [tag, table] : tables) {
        directory.Tag(tag).U32(Checksum(table)).U32(static_cast<std::uint32_t>(offset));
        directory.U32(static_cast<std::uint32_t>(table.size()));
        if (tag == "head") headOffset = offset;
        std::string padded = table;
        padded.append((4 - padded.size() % 4) % 4, '\0');
        body += padded;
        offset += padded.size();
    }
    std::string font = directory.Bytes() + body;
    const std::uint32_t adjustment = 0xB1B0AFBAu - Checksum(font);
    for (int i = 0; i < 4; ++i) font[headOffset + 8 + i] = static_cast<char>((adjustment >> (24 - 8 * i)) & 0xFF);
    return font;
}

}  // namespace

const std::string& PdfTextFont::Program()
{
    static const std::string program = Build();
    return program;
}

}  // namespace lq
