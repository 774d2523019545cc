/*
 * Finds special folders from the environment, converts text between UTF-8 and the locale's
 * character set with iconv, writes size-limited logs, builds a system report and reads a version
 * note from an ELF program file. LogWriter takes a message through SpecialFolderPath, DateTimeText
 * and ToAnsiText. It then takes logMutex and calls AppendLogEntry with the current logSizeLimit,
 * and those two are the only state shared between threads. SystemReport reads its version through
 * FileVersionNumbers, which picks the byte order and word size from the ELF identity bytes before
 * scanElf reads note blocks. findVersionNote then looks for the note whose owner and type are
 * given by kNoteOwner and kNoteTypeVersion.
 */
#include "common/Unitverosinfo.h"

#include <elf.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

namespace lq {

namespace {

// The note's name field holds this text plus a terminating NUL, so findVersionNote expects a name
// size one larger than this.
constexpr std::string_view kNoteOwner = "Lanternquill";
constexpr std::uint32_t kNoteTypeVersion = 1;

// An unset variable and one set to the empty text both give the fallback.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// The account's entry, read with the reentrant call: the log is written from
// several threads at once.
struct Account {
    std::string name;
    std::string home;
};

// A failed lookup gives empty name and home, and so does an entry that does not fit the 16384-byte
// buffer, since getpwuid_r then returns an error.
Account account()
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return {entry.pw_name, entry.pw_dir};
}

// $HOME is used first, then the account's home, then "/", so the result is never empty.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const std::string home = account().home;
    return home.empty() ? "/" : home;
}

// Converts between character sets; a character the target lacks, or a broken
// sequence, becomes one "?" (for a whole UTF-8 sequence when the source is
// UTF-8).
std::string convertText(std::string_view text, const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    // When iconv has no conversion between the two sets, the text comes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    const bool fromUtf8 = std::strcmp(from, "UTF-8") == 0;
    std::string out;
    out.reserve(text.size());
    // The input is copied because iconv advances a non-const char pointer over it.
    std::vector<char> input(text.begin(), text.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the 256-byte buffer filled up; what was converted is already appended,
        // so the loop converts the rest. Any other failure is a character the target lacks or a
        // broken sequence.
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        out.push_back('?');
        // From UTF-8, the lead byte and its continuation bytes go together: E2 82 AC with no
        // equivalent gives one "?" and skips all 3 bytes, while from other sets one byte is
        // skipped.
        std::size_t skip = 1;
        while (fromUtf8 && skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
        in += skip;
        inLeft -= skip;
    }
    ::iconv_close(cd);
    return out;
}

// The locale's character set, or null when it is UTF-8 (nothing to convert).
const char* localeCodeset()
{
    // Only the exact spelling "UTF-8" counts as needing no conversion; any other name, even
    // another spelling of UTF-8, leads through iconv.
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 ? nullptr : codeset;
}

// Creates every prefix that ends before a slash, then the whole path, ignoring mkdir errors such
// as an existing folder: "/var/lib/x" tries "/var", "/var/lib" and "/var/lib/x", skipping the
// empty prefix before the leading slash.
void makeFolders(const std::string& path)
{
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        partial = path.substr(0, slash);
        if (!partial.empty()) ::mkdir(partial.c_str(), 0755);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

// Every byte up to 32 counts as blank, control characters included, and an empty text is blank
// too.
bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Reads `size` bytes at `offset`; false when the file is shorter.
bool readAt(int fd, std::uint64_t offset, void* data, std::size_t size)
{
    // pread leaves the descriptor's offset alone, so reads at different offsets need no seeking;
    // EINTR is retried and a read of 0 bytes (end of file) gives false.
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Byte order of the ELF file being read.
struct ElfOrder {
    // get widens every field to 64 bits and reverses the bytes of 2-, 4- and 8-byte fields when
    // swap is set.
    bool swap = false;
    template <class T>
    std::uint64_t get(T v) const
    {
        if (!swap) return v;
        if constexpr (sizeof(T) == 2) return __builtin_bswap16(v);
        if constexpr (sizeof(T) == 4) return __builtin_bswap32(v);
        if constexpr (sizeof(T) == 8) return __builtin_bswap64(v);
        return v;
    }
};

// Scans a block of ELF notes for ours.
bool findVersionNote(const std::vector<unsigned char>& notes, const ElfOrder& order, VersionNumbers& out)
{
    // Each note is a 12-byte header (name size, description size, type), then the name and the
    // description, each padded to a multiple of 4: a 13-byte name takes 16 bytes. Every size is
    // checked against the block before use, and the first malformed note ends the scan with false.
    std::size_t pos = 0;
    auto align4 = [](std::size_t v) { return (v + 3) & ~std::size_t{3}; };
    while (pos + 12 <= notes.size()) {
        std::uint32_t header[3];
        std::memcpy(header, &notes[pos], 12);
        const std::size_t nameSize = static_cast<std::size_t>(order.get(header[0]));
        const std::size_t descSize = static_cast<std::size_t>(order.get(header[1]));
        const std::uint64_t type = order.get(header[2]);
        pos += 12;
        // pos is at most notes.size() here because pos + 12 fitted, so the subtraction cannot
        // wrap, unlike adding a huge nameSize to pos.
        if (nameSize > notes.size() - pos) return false;
        const std::size_t descPos = pos + align4(nameSize);
        if (descPos > notes.size() || descSize > notes.size() - descPos) return false;
        const std::string_view name(reinterpret_cast<const char*>(&notes[pos]), nameSize);
        // Only the first kNoteOwner.size() bytes of the name are compared, and the description
        // must be exactly four 32-bit numbers.
        if (type == kNoteTypeVersion && descSize == 16 && nameSize == kNoteOwner.size() + 1 &&
            name.substr(0, kNoteOwner.size()) == kNoteOwner) {
            std::uint32_t n[4];
            std::memcpy(n, &notes[descPos], 16);
            for (auto& v : n) v = static_cast<std::uint32_t>(order.get(v));
            // A number above 0xFFFF would not fit a 16-bit field; rather than being cut, it makes
            // the whole block count as having no note.
            if (std::any_of(std::begin(n), std::end(n), [](std::uint32_t v) { return v > 0xFFFF; })) {
                return false;
            }
            out = VersionNumbers{static_cast<std::uint16_t>(n[0]), static_cast<std::uint16_t>(n[1]),
                                 static_cast<std::uint16_t>(n[2]), static_cast<std::uint16_t>(n[3])};
            return true;
        }
        // The next note starts after the padded description.
        pos = descPos + align4(descSize);
    }
    return false;
}

template <class Ehdr, class Shdr, class Phdr>
bool scanElf(int fd, const ElfOrder& order, VersionNumbers& out)
{
    // Note blocks larger than 1,048,576 bytes, or empty ones, are skipped without being read.
    constexpr std::uint64_t kMaxNotes = 1 << 20;
    Ehdr eh;
    if (!readAt(fd, 0, &eh, sizeof eh)) return false;
    std::vector<unsigned char> notes;
    auto readNotes = [&](std::uint64_t offset, std::uint64_t size) {
        if (size == 0 || size > kMaxNotes) return false;
        notes.resize(static_cast<std::size_t>(size));
        // A block that reads but lacks the note gives false, so the caller goes on to the next
        // section or segment.
        return readAt(fd, offset, notes.data(), notes.size()) && findVersionNote(notes, order, out);
    };
    const std::uint64_t shnum = order.get(eh.e_shnum);
    // Section headers are tried first, and only when their entry size matches this word size's
    // Shdr; header counts of 0xff00 or more are not scanned.
    if (order.get(eh.e_shoff) != 0 && order.get(eh.e_shentsize) == sizeof(Shdr) && shnum < 0xff00) {
        for (std::uint64_t i = 0; i < shnum; ++i) {
            Shdr sh;
            // A header that cannot be read stops the section scan and falls through to the program
            // headers.
            if (!readAt(fd, order.get(eh.e_shoff) + i * sizeof sh, &sh, sizeof sh)) break;
            if (order.get(sh.sh_type) == SHT_NOTE && readNotes(order.get(sh.sh_offset), order.get(sh.sh_size))) {
                return true;
            }
        }
    }
    // A file whose section table is absent (e_shoff 0) can still give its note through PT_NOTE
    // segments.
    const std::uint64_t phnum = order.get(eh.e_phnum);
    if (order.get(eh.e_phoff) != 0 && order.get(eh.e_phentsize) == sizeof(Phdr)) {
        for (std::uint64_t i = 0; i < phnum; ++i) {
            Phdr ph;
            if (!readAt(fd, order.get(eh.e_phoff) + i * sizeof ph, &ph, sizeof ph)) break;
            if (order.get(ph.p_type) == PT_NOTE && readNotes(order.get(ph.p_offset), order.get(ph.p_filesz))) {
                return true;
            }
        }
    }
    return false;
}

// A function-local static is built on first use, and that first construction is thread-safe in
// C++11, whichever thread logs first.
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Atomic so SetLogSizeLimit may run while other threads log; LogWriter reads it once per entry.
std::atomic<std::uint64_t> logSizeLimit{0};

// Repeats after partial writes and EINTR; a write of 0 bytes counts as failure, so the loop cannot
// spin forever.
bool writeAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

// For "%A%%B%" with A unset and B set to x: "%A" is kept and i stays on the second %, so "%%" then
// reads as an empty name and keeps one "%", and "%B%" becomes x, giving "%A%x". A lone % with no
// partner ends the scan, and the rest is copied as is.
std::string expandEnvironment(const std::string& text)
{
    // %NAME% is replaced by the variable's value; an undefined one stays as written.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            i = close + 1;
        } else {
            out += '%';
            out += name;
            i = close;  // the closing % may open the next name
        }
    }
    out.append(text, i, std::string::npos);
    return out;
}

// Gives sysname, release and machine from uname, joined by spaces, then PRETTY_NAME from
// /etc/os-release in parentheses when that file has one; a failing uname gives just "Linux".
std::string operatingSystemText()
{
    utsname u{};
    if (::uname(&u) != 0) return "Linux";
    std::string text = std::string(u.sysname) + " " + u.release + " " + u.machine;
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string name = line.substr(12);
            // Only one pair of surrounding double quotes is removed; single quotes stay.
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
                name = name.substr(1, name.size() - 2);
            }
            text += " (" + name + ")";
            break;
        }
    }
    return text;
}

}  // namespace

// localtime_r avoids the shared buffer of localtime, since log entries are stamped from several
// threads; strftime returns 0 when the text does not fit the 128 bytes, and the stamp is then
// empty.
std::string DateTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
    // Like every text inside the programs, UTF-8; the log converts it back.
    const char* codeset = localeCodeset();
    return codeset ? convertText(std::string_view(buffer, n), "UTF-8", codeset) : std::string(buffer, n);
}

// The inner envOr supplies the fallback, so an empty $TEMP falls through to $TMPDIR and then to
// /tmp.
std::string TempFolder()
{
    return envOr("TEMP", envOr("TMPDIR", "/tmp"));
}

std::string RunningProgramPath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the returned length bounds the text; a failure (-1)
    // gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Each call tries to create the folder again, and trailing slashes are trimmed while a lone "/"
// stays: "/home/u/Desktop/" becomes "/home/u/Desktop".
std::string SpecialFolderPath(int folder)
{
    std::string path;
    if (folder == CSIDL_COMMON_APPDATA) {
        path = envOr("LANTERNQUILL_COMMON_APPDATA", "");
        if (path.empty()) {
            // root writes below /var/lib; other accounts use $XDG_DATA_HOME, or ~/.local/share
            // when that is unset.
            path = ::geteuid() == 0 ? std::string("/var/lib") : envOr("XDG_DATA_HOME", homeFolder() + "/.local/share");
        }
    } else if (folder == CSIDL_DESKTOPDIRECTORY) {
        path = envOr("XDG_DESKTOP_DIR", homeFolder() + "/Desktop");
    } else {
        return {};
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    makeFolders(path);
    return path;
}

std::string ToAnsiText(std::string_view utf8)
{
    const char* codeset = localeCodeset();
    return codeset ? convertText(utf8, codeset, "UTF-8") : std::string(utf8);
}

// The entry is built and converted to the locale's set outside the lock, so only the file work
// holds it; the false result of AppendLogEntry and any exception are both ignored.
void LogWriter(std::string_view relativePath, std::string_view message)
{
    try {
        const std::string folder = SpecialFolderPath(CSIDL_COMMON_APPDATA);
        std::string entry;
        // A blank message gets no time stamp or TAB and keeps only its CR LF ending.
        if (!isBlank(message)) {
            entry = DateTimeText();
            entry += '\t';
        }
        entry += message;
        entry += "\r\n";
        const std::string path = folder + "/" + std::string(relativePath);
        const std::string bytes = ToAnsiText(entry);

        // One write of the whole entry in append mode, under one process-wide
        // lock, so entries of concurrent writers never interleave, nor does a
        // rotation split them.
        std::lock_guard<std::mutex> lock(logMutex());
        AppendLogEntry(path, bytes, logSizeLimit.load());
    } catch (...) {
        // The log never fails its caller.
    }
}

void SetLogSizeLimit(std::uint64_t bytes)
{
    logSizeLimit = bytes;
}

std::uint64_t LogSizeLimit()
{
    return logSizeLimit.load();
}

bool AppendLogEntry(const std::string& path, std::string_view bytes, std::uint64_t limit)
{
    // O_APPEND puts each write at the current end of file, and O_CLOEXEC keeps the descriptor from
    // child processes.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st {};
    // With limit 1000, a 990-byte file and a 20-byte entry, 1010 > 1000 rotates first; an empty
    // file never rotates, and a failing fstat skips the check.
    if (limit > 0 && ::fstat(fd, &st) == 0 && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) + bytes.size() > limit) {
        // The full file becomes the one older generation; an entry longer
        // than the limit on its own still goes whole into a fresh file.
        ::close(fd);
        ::rename(path.c_str(), (path + ".1").c_str());
        // The file is opened again by name so the entry goes into a new file at the old path.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
    }
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    return written;
}

// The first line has no leading break and every item adds CR LF and a fresh time stamp before its
// text, so the report ends without a line break.
std::string SystemReport()
{
    auto item = [](std::string& report, const std::string& text) {
        report += "\r\n";
        report += DateTimeText();
        report += '\t';
        report += text;
    };

    char host[256] = {};
    // One byte is held back so a name cut to the buffer still ends in NUL; a failure leaves the
    // name empty.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    const std::string user = account().name;

    std::string report = std::string("Computer:  ") + host;
    item(report, "User:  " + user);
    item(report, "System directory:  /usr/lib");
    item(report, "Windows directory:  /");
    item(report, "Environment Strings:");
    // An unset variable stays as written, so this item may read "OS=%OS% " literally.
    item(report, expandEnvironment("OS=%OS% "));
    item(report, expandEnvironment("ComSpec=%ComSpec%"));
    item(report, "Operation system: " + operatingSystemText());

    const std::string program = RunningProgramPath();
    // Keeps the path up to and including its last slash; an empty path gives npos + 1, which wraps
    // to 0, so the item is just "Path: ".
    item(report, "Path: " + program.substr(0, program.rfind('/') + 1));

    VersionNumbers v;
    if (FileVersionNumbers(program, v)) {
        item(report, "Version: " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                         std::to_string(v.release) + "." + std::to_string(v.build));
    } else {
        item(report, "Version: unknown");
    }
    return report;
}

// The numbers go through a local copy so the caller's values change only on success; a file
// without the ELF magic, or of another class, gives false.
bool FileVersionNumbers(const std::string& path, VersionNumbers& numbers)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool found = false;
    unsigned char ident[EI_NIDENT];
    if (readAt(fd, 0, ident, sizeof ident) && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
        ElfOrder order;
        // Swap when the file's byte order differs from the host's: a big-endian file on a
        // little-endian host gives true != false, so swap is set.
        order.swap = (ident[EI_DATA] == ELFDATA2MSB) != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
        VersionNumbers read;
        if (ident[EI_CLASS] == ELFCLASS64) {
            found = scanElf<Elf64_Ehdr, Elf64_Shdr, Elf64_Phdr>(fd, order, read);
        } else if (ident[EI_CLASS] == ELFCLASS32) {
            found = scanElf<Elf32_Ehdr, Elf32_Shdr, Elf32_Phdr>(fd, order, read);
        }
        if (found) numbers = read;
    }
    ::close(fd);
    return found;
}

}  // namespace lq
