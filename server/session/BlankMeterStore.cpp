/*
 * Keeps the blank-page meter in an INI-style file. ReadOrCreate loads the file through
 * ServerSettings. When the file does not load or the key is not found, it writes the default with
 * store. store rewrites the whole file line by line: it puts the entry first under [General] or
 * adds that section at the top, and replaces the file through a temporary.
 */
#include "server/session/BlankMeterStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

std::string configHome()
{
    // XDG_CONFIG_HOME counts only when it is absolute; then HOME, then the home of the password
    // entry, and finally the root.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
    if (const passwd* pw = ::getpwuid(::geteuid())) return std::string(pw->pw_dir) + "/.config";
    return "/.config";
}

void makeFolders(const std::string& folder)
{
    // Creates each prefix in turn, e.g. /a/b/c makes /a, /a/b and /a/b/c; failures, such as a
    // folder that already exists, are ignored.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

bool isGeneralSection(const std::string& line)
{
    std::string trimmed = line;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r") + 1);
    return trimmed == "[General]";
}

}  // namespace

std::string BlankMeterStore::DefaultPath()
{
    return configHome() + "/Brightfen/LanternquillSRV.conf";
}

std::int32_t BlankMeterStore::ReadOrCreate() const
{
    ServerSettings file;
    if (file.load(path_)) {
        if (const auto text = file.value("General", "BlankMeter")) {
            std::int32_t value;
            return ServerSettings::parseInteger(*text, value) ? value : kDefault;
        }
    }
    store(kDefault);
    return kDefault;
}

bool BlankMeterStore::store(std::int32_t value) const
{
    std::vector<std::string> lines;
    {
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    const std::string entry = "BlankMeter=" + std::to_string(value);
    bool placed = false;
    for (std::size_t i = 0; i < lines.size() && !placed; ++i) {
        if (isGeneralSection(lines[i])) {
            // The entry goes directly under the first [General] header, ahead of that section's
            // other keys.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, entry);
            placed = true;
        }
    }
    if (!placed) {
        std::vector<std::string> head{"[General]", entry};
        // A blank line separates the new section from what the file already held.
        if (!lines.empty()) head.emplace_back();
        lines.insert(lines.begin(), head.begin(), head.end());
    }

    const std::size_t slash = path_.rfind('/');
    // A path with no folder part, or one directly under the root, needs no folders made.
    if (slash != std::string::npos && slash > 0) makeFolders(path_.substr(0, slash));
    // Written beside the file and renamed over it, so a reader never sees half.
    const std::string temp = path_ + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& line : lines) out << line << '\n';
        out.flush();
        if (!out) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    // The rename replaces the old file in one step; on failure the old file stays and the
    // temporary is removed.
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace lq
