/*
 * Decides whether a SANE device found by the eSCL backends is this server itself. It compares a
 * device URL's host and port with this computer and the current ports, or an airscan device name
 * with the announced mDNS names. The ports and names are set from other threads under mutex_.
 * Hides copies them before Own works on them, because Own may read the airscan configuration files
 * from disk on each call. When no port is set, nothing is treated as ours.
 */
#include "server/escl/OwnDeviceFilter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/AsciiText.h"
#include "common/PeerText.h"
#include "common/Unitverosinfo.h"
#include "server/http/HostCheck.h"

namespace lq {

namespace {

// Trims blanks, then strips one pair of surrounding double quotes if there is one. For example, `
// "Office" ` becomes `Office`, and a lone `"` is left as it is.
std::string Unquoted(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// The SANE configuration folders as SANE reads them: $SANE_CONFIG_DIR (a
// trailing colon adds the default), else the default.
std::vector<std::string> ConfigFolders()
{
    // An unset or empty variable is treated as ":", which yields no folders from the loop and then
    // the default. For example, "/a:/b:" gives /a, /b, then /etc/sane.d.
    const char* variable = std::getenv("SANE_CONFIG_DIR");
    std::string dirs = variable != nullptr && *variable != '\0' ? variable : ":";
    std::vector<std::string> folders;
    std::size_t at = 0;
    // Using `<=` lets the last piece after the final colon be read. Empty pieces between adjacent
    // colons are skipped.
    while (at <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
        if (colon > at) folders.push_back(dirs.substr(at, colon - at));
        at = colon + 1;
    }
    if (!dirs.empty() && dirs.back() == ':') folders.push_back("/etc/sane.d");
    return folders;
}

// Only key=value lines inside a [devices] section are kept, and the section name is compared in
// lower case. Because emplace keeps the first value for a name, a device from an earlier file wins
// over the same name read later.
void ReadAirscanFile(const std::filesystem::path& path, std::map<std::string, std::string>& devices)
{
    std::ifstream file(path);
    std::string line;
    bool inDevices = false;
    while (std::getline(file, line)) {
        const std::string_view text = TrimBlanks(line);
        // Lines starting with ';' or '#' are comments in these files.
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            inDevices = AsciiLower(text) == "[devices]";
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inDevices || equals == std::string_view::npos) continue;
        std::string value = Unquoted(text.substr(equals + 1));
        // "url, protocol": the URL is the first part.
        if (const std::size_t comma = value.find(','); comma != std::string::npos)
            value = Unquoted(value.substr(0, comma));
        devices.emplace(Unquoted(text.substr(0, equals)), value);
    }
}

// Wildcard listen addresses count as this computer. Anything else is decided by HostCheck.
bool IsLocalHost(std::string host)
{
    host = AsciiLower(host);
    if (host == "0.0.0.0" || host == "::" || host == "[::]") return true;
    // An IPv6 address in a URL comes in brackets, in a TXT record or a
    // configuration it may not.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return HostCheck().Accepts(host);
}

}  // namespace

void OwnDeviceFilter::SetPort(std::uint16_t port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    port_ = port;
}

void OwnDeviceFilter::SetAnnouncedNames(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(mutex_);
    announced_ = std::move(names);
}

bool OwnDeviceFilter::IsOwnUrl(std::string_view url, std::uint16_t port)
{
    std::string_view rest = TrimBlanks(url);
    const std::size_t scheme = rest.find("://");
    if (scheme == std::string_view::npos || port == 0) return false;
    const std::string protocol = AsciiLower(rest.substr(0, scheme));
    if (protocol != "http" && protocol != "https") return false;
    rest.remove_prefix(scheme + 3);
    // Keeps only the authority part, dropping the path.
    rest = rest.substr(0, rest.find('/'));
    // user@host is not used by scanners, but the host is what follows it.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    std::string_view host = rest;
    std::string_view portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return false;
        host = rest.substr(0, close + 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') portText = rest.substr(close + 2);
    } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
    }
    const int urlPort = portText.empty() ? (protocol == "https" ? 443 : 80) : std::atoi(std::string(portText).c_str());
    return urlPort == port && IsLocalHost(std::string(host));
}

// Folders are read in ConfigFolders order, airscan.conf before airscan.d. The order among
// airscan.d files is whatever the directory iterator yields. Filesystem errors are collected in
// ignored, so a missing folder just adds nothing.
std::map<std::string, std::string> OwnDeviceFilter::AirscanDevices()
{
    std::map<std::string, std::string> devices;
    for (const std::string& folder : ConfigFolders()) {
        std::error_code ignored;
        ReadAirscanFile(std::filesystem::path(folder) / "airscan.conf", devices);
        const std::filesystem::path extra = std::filesystem::path(folder) / "airscan.d";
        if (!std::filesystem::is_directory(extra, ignored)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(extra, ignored)) {
            if (entry.is_regular_file(ignored)) ReadAirscanFile(entry.path(), devices);
        }
    }
    return devices;
}

void OwnDeviceFilter::SetTlsPort(std::uint16_t port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tlsPort_ = port;
}

// The shared state is copied under the lock so that Own, which may read files, runs without
// holding it. logged_ makes the log line appear only the first time a device name is hidden.
bool OwnDeviceFilter::Hides(const SaneDeviceInfo& device)
{
    std::uint16_t port;
    std::uint16_t tlsPort;
    std::vector<std::string> announced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        port = port_;
        tlsPort = tlsPort_;
        announced = announced_;
    }
    if (!Own(device, port, tlsPort, announced)) return false;
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first = logged_.insert(device.name).second;
    }
    if (first)
        LogWriter(kServerLog, "eSCL: " + PeerText(device.name) + " is this server's own scanner and is not listed");
    return true;
}

bool OwnDeviceFilter::Own(const SaneDeviceInfo& device, std::uint16_t port, std::uint16_t tlsPort,
                          const std::vector<std::string>& announced) const
{
    if (port == 0 && tlsPort == 0) return false;
    const auto ownUrl = [&](std::string_view url) { return IsOwnUrl(url, port) || IsOwnUrl(url, tlsPort); };
    const std::string_view name = device.name;
    // "escl:" names carry the URL after the five-character prefix.
    if (name.rfind("escl:", 0) == 0) {
        std::string_view url = name.substr(5);
        // A device behind a local socket: "unix:<path>:http://...".
        if (url.rfind("unix:", 0) == 0) return false;
        return ownUrl(url);
    }
    if (name.rfind("airscan:", 0) != 0) return false;
    // "airscan:<protocol letter><number>:<name>"
    const std::size_t second = name.find(':', 8);
    if (second == std::string_view::npos) return false;
    const std::string own(name.substr(second + 1));
    // Announced names are checked first, which avoids reading the configuration files.
    if (std::find(announced.begin(), announced.end(), own) != announced.end()) return true;
    const auto devices = AirscanDevices();
    const auto configured = devices.find(own);
    return configured != devices.end() && ownUrl(configured->second);
}

}  // namespace lq
