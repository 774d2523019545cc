/*
 * Finds the Tesseract languages installed in a data folder by listing its .traineddata files, and
 * checks a "+"-joined language string against that list. Check calls Installed once, then splits
 * the string and binary-searches each part, so Installed's sorting is what makes the lookup work.
 * Its failure texts name what is installed and never repeat a badly formed input.
 */
#include "server/documents/OcrLanguages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lq {

namespace {

constexpr std::string_view kSuffix = ".traineddata";

// What a language name may hold; anything else never names a file here.
bool PlainName(const std::string& name)
{
    // Allows 1 to 64 letters, digits, underscores or hyphens, so a name holds no dot or path
    // separator.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string List(const std::vector<std::string>& names)
{
    std::string text;
    // Puts ", " between entries: {"deu", "eng"} gives "deu, eng"; an empty list gives empty text.
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

std::string OcrLanguages::DataFolder()
{
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    // An empty TESSDATA_PREFIX counts as unset.
    if (prefix != nullptr && *prefix != '\0') return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::vector<std::string> OcrLanguages::Installed(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened or read sets error and ends the loop, keeping the names found
    // so far; nothing is thrown.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        // Skips names no longer than the suffix, so a file called ".traineddata" alone yields no
        // empty language.
        if (file.size() <= kSuffix.size() || file.compare(file.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            continue;
        const std::string name = file.substr(0, file.size() - kSuffix.size());
        if (name != "osd" && PlainName(name) && it->is_regular_file(error)) names.push_back(name);
    }
    // Check's binary_search depends on this order.
    std::sort(names.begin(), names.end());
    return names;
}

bool OcrLanguages::Check(const std::string& languages, std::string& failure, const std::string& folder)
{
    const std::vector<std::string> installed = Installed(folder);
    std::vector<std::string> missing;
    std::size_t start = 0;
    bool wellFormed = !languages.empty();
    // The <= lets a trailing "+" produce one more, empty part: "eng+" gives "eng", then "", which
    // PlainName rejects.
    while (wellFormed && start <= languages.size()) {
        // For the last part find gives npos, which min turns into the string's end.
        const std::size_t end = std::min(languages.find('+', start), languages.size());
        const std::string name = languages.substr(start, end - start);
        if (!PlainName(name))
            wellFormed = false;
        else if (!std::binary_search(installed.begin(), installed.end(), name))
            missing.push_back(name);
        start = end + 1;
    }
    const std::string offered = installed.empty() ? "none is installed" : "installed: " + List(installed);
    if (!wellFormed) {
        // The text came from outside and is not repeated: it may hold anything.
        failure =
            "The text recognition languages are not written as Tesseract names them (eng, deu+eng; " + offered + ")";
        return false;
    }
    if (!missing.empty()) {
        failure = std::string("Text recognition has no ") + (missing.size() == 1 ? "language " : "languages ") +
                  List(missing) + " (" + offered + ")";
        return false;
    }
    return true;
}

}  // namespace lq
