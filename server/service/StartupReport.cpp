/*
 * Builds the lines of the start and stop report and writes each one to the given stream. main
 * calls Starting, Started, Stopping and Stopped in that order. Started takes the service's facts
 * once and passes them to the static line builders. Those builders return plain strings and write
 * to no stream, so each can be called on its own for a given state.
 */
#include "server/service/StartupReport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Unitverosinfo.h"
#include "server/settings/DisabledScannerList.h"

namespace lq {

void StartupReport::line(const std::string& text)
{
    // std::endl flushes after every line, so each line reaches the journal even if the process
    // ends right after.
    out_ << text << std::endl;
}

std::string StartupReport::VersionLine(const VersionNumbers& v)
{
    return "Lanternquill Server " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.release) + "." + std::to_string(v.build) + " starting";
}

void StartupReport::Starting()
{
    VersionNumbers version;
    FileVersionNumbers(RunningProgramPath(), version);
    line(VersionLine(version));
}

std::vector<std::string> StartupReport::ListenerLines(const ServiceFacts& facts)
{
    std::vector<std::string> lines;
    const std::string udp = "UDP port " + std::to_string(facts.udpPort);
    // With TCP up, discovery is reported by whether UDP is active; with it down, by whether it is
    // allowed, since nothing listens yet.
    if (facts.tcpActive) {
        lines.push_back("Scan sessions: TCP port " + std::to_string(facts.tcpPort));
        if (facts.udpActive)
            lines.push_back("Discovery: " + udp);
        else
            lines.push_back("Discovery: off (AllowUDP=0)");
    } else {
        lines.push_back(
            "Scan sessions: not listening until a Start or Restart command comes on the control socket "
            "(Mode=" +
            std::to_string(facts.mode) + ")");
        lines.push_back(facts.discoveryAllowed ? "Discovery: " + udp + " once the listeners start"
                                               : "Discovery: off (AllowUDP=0)");
    }
    if (!facts.escl.empty()) lines.push_back("eSCL scanning and web page: " + facts.escl);
    return lines;
}

std::vector<std::string> StartupReport::ScannerLines(bool listed, const std::vector<std::string>& names,
                                                     const std::string& failure, const std::string& disabled)
{
    // A failed enumeration gives one line with the failure text and an empty list gives one line;
    // otherwise there is one line per name, marked when the disabled list holds it.
    if (!listed) return {"Scanners: SANE could not list them: " + failure};
    if (names.empty()) return {"Scanners: SANE lists none"};
    const DisabledScannerList off(disabled);
    std::vector<std::string> lines;
    for (const std::string& name : names)
        lines.push_back("Scanner: " + name + (off.contains(name) ? " (disabled in Settings.ini)" : ""));
    return lines;
}

std::string StartupReport::OpenMpLine(bool ownEntries)
{
    return ownEntries ? "OpenMP regions: on the thread that starts them (the program's own entries)"
                      : "OpenMP regions: through the OpenMP runtime (the program's own entries are not in effect)";
}

std::string StartupReport::ControlSocketLine(const ServiceFacts& facts)
{
    if (facts.controlSocketError == 0) return "Control socket: " + facts.controlSocket;
    return "Control socket: none, " + facts.controlSocket + ": " + std::strerror(facts.controlSocketError);
}

std::string StartupReport::LogFileLine(const std::string& dataFolder)
{
    const std::string path = dataFolder + "/" + std::string(kServerLog);
    // The folder is cut from the joined path at its last slash, so a log name with its own
    // subfolder is checked at that subfolder rather than at dataFolder.
    const std::string folder = path.substr(0, path.rfind('/'));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "Log file: not written, the folder " + folder + " does not exist (the server creates none)";
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return "Log file: not written, " + path + " is not a file";
    // An existing log must itself be writable; a missing one needs a writable folder to be created
    // in, and errno from access explains a refusal.
    if (::access(exists ? path.c_str() : folder.c_str(), W_OK) != 0)
        return "Log file: not written, " + (exists ? path : folder) + ": " + std::strerror(errno);
    return "Log file: " + path;
}

void StartupReport::Started(TLanternquill& service, bool ownOpenMpEntries)
{
    const ServiceFacts facts = service.Facts();
    for (const std::string& text : ListenerLines(facts)) line(text);
    std::vector<std::string> names;
    std::string failure;
    const bool listed = service.ScannerNames(names, failure);
    for (const std::string& text : ScannerLines(listed, names, failure, service.DisabledScanners())) line(text);
    line(OpenMpLine(ownOpenMpEntries));
    line(ControlSocketLine(facts));
    line(LogFileLine(facts.dataFolder));
}

void StartupReport::Stopping(int signal, bool shutdown)
{
    if (shutdown) {
        line("Stopping: the system is shutting down");
        return;
    }
    // sigabbrev_np gives the name without its SIG prefix, e.g. "TERM" for SIGTERM, or null for an
    // unknown number, which is then printed as digits.
    const char* name = ::sigabbrev_np(signal);
    line(std::string("Stopping on ") + (name != nullptr ? "SIG" + std::string(name) : std::to_string(signal)));
}

void StartupReport::Stopped()
{
    line("Stopped");
}

}  // namespace lq
