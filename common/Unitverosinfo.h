#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Diagnostics shared by both programs: the log writer, the system report,
// program version numbers, special folders and the locale's character set.
namespace lq {

// The four numbers of a program file's version.
struct VersionNumbers {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;
};

// Folder numbers understood by SpecialFolderPath.
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
inline constexpr int CSIDL_COMMON_APPDATA = 35;

// Relative paths of the two logs below the common application data folder.
inline constexpr std::string_view kServerLog = "Brightfen/Lanternquill Server/LanternquillService.log";
inline constexpr std::string_view kClientLog = "Brightfen/Lanternquill Standard/LanternquillClient.log";

// Appends one entry to the log at relativePath below the common application
// data folder: date-time text, TAB, message, CR LF; a message of blanks only
// is written as it is with CR LF and no time stamp. Never creates folders and
// never reports a failure. Entries stay whole when threads log at once.
void LogWriter(std::string_view relativePath, std::string_view message);

// The size that every log written by LogWriter keeps to, in bytes: an entry
// that would take a file past it first moves the file to the same name with
// ".1" added (replacing an older one) and starts it afresh. 0, the default,
// lets logs grow without end.
void SetLogSizeLimit(std::uint64_t bytes);
std::uint64_t LogSizeLimit();

// Appends bytes to the file at path in one write, in append mode, keeping to
// limit with one rotation as above (0 = no limit). The caller holds a lock
// that every writer of that file takes. False when nothing could be written.
bool AppendLogEntry(const std::string& path, std::string_view bytes, std::uint64_t limit);

// A multi-line report on the computer and the running program, meant to be
// logged whole; no trailing line break.
std::string SystemReport();

// Reads the version note of the ELF file at path. Returns false, leaving
// numbers untouched, when the file carries none.
bool FileVersionNumbers(const std::string& path, VersionNumbers& numbers);

// The path of a special folder without a trailing slash, created when missing
// (for 35: $LANTERNQUILL_COMMON_APPDATA, else /var/lib for root, else the XDG
// data home). Unknown numbers give an empty text.
std::string SpecialFolderPath(int folder);

// The text in the locale's character set; characters it lacks become "?".
std::string ToAnsiText(std::string_view utf8);

// The current local date and time as the locale writes them (short date, one
// space, time), in UTF-8, taken afresh on every call.
std::string DateTimeText();

// The folder for temporary files: $TEMP, else $TMPDIR, else /tmp.
std::string TempFolder();

// The absolute path of the running program file.
std::string RunningProgramPath();

}  // namespace lq
