#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace lq {

struct PageText;

// The invisible text over a PDF page's image: each recognised word drawn in
// text render mode 3 (neither filled nor stroked) on its baseline, scaled to
// its box, so that selecting, searching and copying find the words where the
// page shows them. The words use a composite font (Identity-H, two-byte
// codes) whose codes are numbered per page from 1 in order of first use; the
// page's ToUnicode map gives each code its character, so any script comes
// out right, and every code shows the blank glyph of PdfTextFont.
class PdfTextLayer {
public:
    // For a page of widthPoints x heightPoints showing the image the words'
    // boxes belong to; font names the font in the page's resources.
    PdfTextLayer(const PageText& text, double widthPoints, double heightPoints, const std::string& font);

    // No word to draw: the page needs no text layer.
    bool Empty() const { return characters_.empty(); }
    // Content stream operators, from BT to ET.
    const std::string& Content() const { return content_; }
    // The ToUnicode CMap stream of the page's font.
    std::string ToUnicode() const;
    // The CIDToGIDMap stream: every code to the blank glyph.
    std::string GlyphMap() const;

private:
    std::string Codes(const std::vector<char32_t>& characters);

    std::string content_;
    std::vector<char32_t> characters_;  // by code - 1
    std::unordered_map<char32_t, int> codes_;
};

}  // namespace lq
