#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/server/ImageCheck.h"

namespace lqtest {

// What a program printed and how it ended.
struct ProgramRun {
    int exitCode = -1;  // -1: killed (timed out) or not started
    std::string out;
    std::string err;
};

// Runs a program found on PATH with the current environment plus `env`; it is
// killed after timeoutSeconds.
ProgramRun runProgramWith(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          int timeoutSeconds = 120);

// A SANE configuration folder in dir for sane-airscan as the client: dll.conf
// holding only "airscan", and airscan.conf with the device "Lq" at url (the
// server's "/eSCL") and discovery off, unless `discovery` is set.
std::string airscanClientConfig(const std::string& dir, const std::string& url, bool discovery = false);

// scanimage with this SANE configuration folder.
ProgramRun scanimage(const std::string& saneConfigDir, const std::vector<std::string>& args, int timeoutSeconds = 120);

// Lines of the server's log that contain `part`.
std::vector<std::string> logLinesWith(const std::vector<std::string>& log, const std::string& part);

// A file of the repository's test data (tests/data/...).
std::string testData(const std::string& relative);

}  // namespace lqtest
