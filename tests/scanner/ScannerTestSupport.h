#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lq::test {

// Output and exit code of a shell command.
struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs a command through /bin/sh, capturing stdout and stderr together.
CommandResult RunCommand(const std::string& command);

// The whole content of a file (empty when it cannot be read).
std::string ReadFile(const std::string& path);

// Quotes a text for /bin/sh.
std::string ShellQuote(const std::string& text);

// What PIL (the system Python's) reads from an image file: "width height
// mode xdpi ydpi" with dpi rounded, "-" when the file has none.
std::string ImageFacts(const std::string& path);

// True when PIL decodes both files to the same pixels.
bool SamePixels(const std::string& first, const std::string& second);

// True when the first file's pixels are the top left part of the second's.
bool SamePixelsAsPartOf(const std::string& part, const std::string& whole);

// scanimage's file of test:0 as configured, with these options, for
// comparison; the format follows the extension (png or pnm). Returns path.
std::string Scanimage(const std::string& path, const std::string& options = "");

// How many file descriptors the process holds.
int OpenDescriptors();

// A fixture giving every test its own TEMP, HOME and XDG folders under a
// fresh temporary root, and SANE's test backend through the repository's
// configuration.
class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the test's own folder.
    std::string Path(const std::string& name) const;

    // SANE reads its configuration once per process. A test that needs other
    // test-backend values calls this first: in the test's own process it
    // runs the test again in a child process whose SANE reads a copy of the
    // configuration with these test.conf keys replaced, checks that the child
    // ran the test and passed, and returns false; inside that child it
    // returns true.
    // fakeDevices, when given, are the lines of lqfake.conf: the devices of
    // the fake backend of the server's tests (tests/server/fakesane), listed
    // as "lqfake:<name>" beside the test backend's.
    // backends: further SANE backends to list (SANE's own, such as "pnm").
    bool InProcessWithConfig(const std::map<std::string, std::string>& testConf, const std::string& fakeDevices = "",
                             const std::vector<std::string>& backends = {});

    // In the test's own process (after InProcessWithConfig): this process
    // gets a mount namespace of its own with a /tmp of its own, so that SANE's
    // pnm backend reads the /tmp/input.ppm the test writes; every other entry
    // of the real /tmp is still there by its own path. False when no such
    // namespace can be made.
    bool PrivateTmp();

    std::string root_;
};

}  // namespace lq::test
