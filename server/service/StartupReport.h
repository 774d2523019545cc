#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "server/service/Lqservice.h"

namespace lq {

struct VersionNumbers;

// The few plain lines the server writes on stderr as it starts and stops,
// which systemd keeps in the journal: its version, what it listens on, the
// scanners SANE lists, whether its own OpenMP region entries are in effect,
// where its control socket and its log are, or why there is none.
class StartupReport {
public:
    explicit StartupReport(std::ostream& out) : out_(out) {}

    void Starting();
    // Everything a started service does, scanners included; ownOpenMpEntries:
    // the program's own OpenMP region entries are in effect.
    void Started(TLanternquill& service, bool ownOpenMpEntries);
    // shutdown: the system is going down; otherwise signal names the request.
    void Stopping(int signal, bool shutdown);
    void Stopped();

    // The lines themselves, for a given state.
    static std::string VersionLine(const VersionNumbers& version);
    static std::vector<std::string> ListenerLines(const ServiceFacts& facts);
    static std::vector<std::string> ScannerLines(bool listed, const std::vector<std::string>& names,
                                                 const std::string& failure, const std::string& disabled);
    static std::string OpenMpLine(bool ownEntries);
    static std::string ControlSocketLine(const ServiceFacts& facts);
    // Whether the log below dataFolder can be written, and if not why.
    static std::string LogFileLine(const std::string& dataFolder);

private:
    void line(const std::string& text);

    std::ostream& out_;
};

}  // namespace lq
