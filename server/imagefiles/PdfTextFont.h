#pragma once

#include <string>

namespace lq {

// The font of a PDF's invisible text layer: a TrueType program of two
// blank glyphs, so that every code shows nothing yet has a width, a height
// and (through the layer's ToUnicode map) its character. Embedding it keeps
// viewers from substituting a font of their own. Metrics are in units of
// 1/1000 of the font size, as PDF font dictionaries give them.
class PdfTextFont {
public:
    static constexpr const char* kName = "LanternquillText";
    static constexpr int kAdvance = 500;  // every glyph's width
    static constexpr int kAscent = 800;
    static constexpr int kDescent = -200;
    // Glyph 0 is .notdef, glyph 1 the blank every code maps to.
    static constexpr int kBlankGlyph = 1;

    // The font program, as a FontFile2 stream holds it.
    static const std::string& Program();
};

}  // namespace lq
