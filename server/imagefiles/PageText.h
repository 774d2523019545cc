#pragma once

#include <string>
#include <vector>

namespace lq {

// A word found on a page: its text (UTF-8) and its box in the page's pixels
// (origin top left; right and bottom are the first pixels outside it).
struct TextWord {
    std::string text;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A line of words in reading order, with the baseline the words sit on (two
// points in pixels, left to right) and the height of its letters from the
// descenders' bottom to the ascenders' top.
struct TextLine {
    std::vector<TextWord> words;
    double baseX1 = 0;
    double baseY1 = 0;
    double baseX2 = 0;
    double baseY2 = 0;
    double letterHeight = 0;
    double descent = 0;  // of the letter height, below the baseline
    bool paragraphStart = false;
};

// The text recognised on one page, in reading order, in the pixels of the
// image it was found on: what a PDF's text layer and a text file are made of.
struct PageText {
    int width = 0;  // of the image the boxes belong to
    int height = 0;
    std::vector<TextLine> lines;

    bool Empty() const;
    // Words separated by blanks, lines by a line feed, paragraphs by an empty
    // line; ends with a line feed unless the page has no words.
    std::string PlainText() const;
};

}  // namespace lq
