/*
 * Builds the content stream of a PDF page's invisible text layer from recognised text, scaling
 * pixel boxes to points. Each distinct character gets a two-byte code in order of first use, kept
 * in characters_ and codes_. ToUnicode and GlyphMap are built from that same list, so they reflect
 * every word the constructor set. Words are drawn in render mode 3, each stretched with Tz to its
 * box width, on a baseline that is either level or at the line's slant.
 */
#include "server/imagefiles/PdfTextLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/imagefiles/NumberText.h"
#include "server/imagefiles/PageText.h"
#include "server/imagefiles/PdfTextFont.h"

namespace lq {

namespace {

// Two-byte codes leave room for this many characters on a page.
constexpr std::size_t kMostCodes = 0xFFFE;
// Readers (poppler's pdftotext among them) split words whose letters climb,
// so a line slanting less than this has each word set level, on the
// baseline where the word's middle meets it.
constexpr double kLevelBelow = 10 * M_PI / 180;

// Code points of UTF-8 text; a broken sequence stands as U+FFFD, control
// characters are left out.
std::vector<char32_t> CodePoints(const std::string& text)
{
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. A continuation byte or 11111xxx gives 0, which is invalid.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms fail the smallest value for their length. C0 80 decodes to 0 with length
        // 2, below 0x80, so it becomes U+FFFD, and the lone 80 after it becomes another U+FFFD.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && point >= smallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        // An invalid sequence moves on by one byte only, so the next byte is read again as a new
        // lead.
        i += valid ? static_cast<std::size_t>(length) : 1;
        if (!valid) point = 0xFFFD;
        // C0 controls and DEL are dropped; C1 controls (0x80 to 0x9F) are kept.
        if (point >= 0x20 && point != 0x7F) points.push_back(point);
    }
    return points;
}

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// A character in UTF-16BE, as a CMap's destination string.
std::string Utf16Hex(char32_t point)
{
    if (point < 0x10000) return Hex4(point);
    const char32_t rest = point - 0x10000;
    // Above the BMP a surrogate pair is written: for U+1F600, rest is 0xF600, the high unit is
    // D83D and the low unit is DE00.
    return Hex4(0xD800 + (rest >> 10)) + Hex4(0xDC00 + (rest & 0x3FF));
}

std::string Number(double value)
{
    return NumberText::Fixed(value, 3);
}

}  // namespace

PdfTextLayer::PdfTextLayer(const PageText& text, double widthPoints, double heightPoints, const std::string& font)
{
    // Without the image size the boxes cannot be scaled, so content_ stays empty.
    if (text.width <= 0 || text.height <= 0) return;
    const double sx = widthPoints / text.width;
    const double sy = heightPoints / text.height;
    const double advance = PdfTextFont::kAdvance / 1000.0;
    std::string body;
    double size = 0;
    for (const TextLine& line : text.lines) {
        if (line.words.empty()) continue;
        const double dx = line.baseX2 - line.baseX1;
        // A baseline with dx of 0 or less counts as flat (slope 0).
        const double slope = dx > 0 ? (line.baseY2 - line.baseY1) / dx : 0;
        // Pixel rows grow downwards, PDF's y upwards.
        const double slant = std::atan(-slope);
        // Lines under 10 degrees are set level: a slope of 0.1 gives about 5.7 degrees, so level;
        // 0.2 gives about 11.3 degrees, so turned.
        const bool level = std::fabs(slant) < kLevelBelow;
        const double angle = level ? 0 : slant;
        const double cosine = std::cos(angle);
        const double sine = std::sin(angle);
        double height = line.letterHeight;
        // Without a letter height from recognition, the tallest word box stands in.
        if (height <= 0)
            for (const TextWord& word : line.words) height = std::max<double>(height, word.bottom - word.top);
        const double lineSize = std::max(1.0, height * sy);
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            const TextWord& word = line.words[i];
            const std::vector<char32_t> characters = CodePoints(word.text);
            const std::string codes = Codes(characters);
            if (codes.empty()) continue;
            // Tf is written only when the size differs from the last one set, which may be from an
            // earlier line.
            if (lineSize != size) {
                size = lineSize;
                body += "/" + font + " " + Number(size) + " Tf\n";
            }
            // A level word sits where its middle meets the slanted baseline; a turned word starts
            // on the baseline at its left edge.
            const double along = level ? (word.left + word.right) / 2.0 : word.left;
            const double baseY = line.baseY1 + (along - line.baseX1) * slope;
            const double x = word.left * sx;
            // Flips to PDF's upward y. With 3300 rows over 792 points, sy is 0.24, and a baseline
            // at row 300 lands at y = 792 - 72 = 720.
            const double y = heightPoints - baseY * sy;
            // Dividing by cosine lengthens the run along a turned line, so it still covers the
            // box's horizontal extent.
            const double width = std::max(1, word.right - word.left) * sx / cosine;
            // Each code is four hex digits.
            const double count = static_cast<double>(codes.size() / 4);
            // Tm sets the rotation and origin, and Tz stretches the glyphs to the word. At size
            // 10, four characters of 0.5 em span 20 points, so a 30-point word gets Tz 150.
            body += Number(cosine) + " " + Number(sine) + " " + Number(-sine) + " " + Number(cosine) + " " + Number(x) +
                    " " + Number(y) + " Tm " + Number(100 * width / (count * advance * size)) + " Tz <" + codes +
                    "> Tj\n";
            // A blank that fills the gap to the next word, so that copied
            // text has its spaces where the page has them.
            if (i + 1 < line.words.size()) {
                const double gap = (line.words[i + 1].left - word.right) * sx / cosine;
                // space is empty when the code limit was reached before a space got a code; the
                // gap is then skipped.
                const std::string space = Codes({U' '});
                if (gap > 0 && !space.empty())
                    body += Number(100 * gap / (advance * size)) + " Tz <" + space + "> Tj\n";
            }
        }
    }
    // Render mode 3 draws nothing but keeps the text selectable and searchable.
    if (!body.empty()) content_ = "BT\n3 Tr\n" + body + "ET\n";
}

std::string PdfTextLayer::Codes(const std::vector<char32_t>& characters)
{
    std::string codes;
    for (char32_t point : characters) {
        auto found = codes_.find(point);
        if (found == codes_.end()) {
            // Once kMostCodes distinct characters have codes, new ones are left out of the text.
            if (characters_.size() >= kMostCodes) continue;
            characters_.push_back(point);
            // Codes start at 1, leaving 0 for .notdef: the character at index i gets code i + 1.
            found = codes_.emplace(point, static_cast<int>(characters_.size())).first;
        }
        codes += Hex4(static_cast<unsigned>(found->second));
    }
    return codes;
}

std::string PdfTextLayer::ToUnicode() const
{
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A CMap section holds at most 100 entries.
    for (std::size_t first = 0; first < characters_.size(); first += 100) {
        // Splits the entries into sections of at most 100, each headed by its count.
        const std::size_t last = std::min(characters_.size(), first + 100);
        map += std::to_string(last - first) + " beginbfchar\n";
        for (std::size_t i = first; i < last; ++i)
            map += "<" + Hex4(static_cast<unsigned>(i + 1)) + "> <" + Utf16Hex(characters_[i]) + ">\n";
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

std::string PdfTextLayer::GlyphMap() const
{
    // Two bytes per code from code 0 (.notdef) up to the last one used.
    std::string map(2 * (characters_.size() + 1), '\0');
    // Each entry is big-endian, so the high byte stays 0 and the low byte names the blank glyph.
    // Code 0 stays mapped to glyph 0.
    for (std::size_t code = 1; code <= characters_.size(); ++code) map[2 * code + 1] = PdfTextFont::kBlankGlyph;
    return map;
}

}  // namespace lq
