/*
 * Reads recognised text back out. Empty looks for any word, since lines may hold none, and
 * PlainText joins the words into plain text.
 */
#include "server/imagefiles/PageText.h"

namespace lq {

bool PageText::Empty() const
{
    for (const TextLine& line : lines)
        if (!line.words.empty()) return false;
    return true;
}

std::string PageText::PlainText() const
{
    std::string text;
    for (const TextLine& line : lines) {
        if (line.words.empty()) continue;
        // A paragraph's first line gets an empty line before it, except at the very start. A line
        // without words prints nothing and starts no paragraph.
        if (line.paragraphStart && !text.empty()) text += '\n';
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            if (i > 0) text += ' ';
            text += line.words[i].text;
        }
        text += '\n';
    }
    return text;
}

}  // namespace lq
