/*
 * Makes a private directory under the temporary folder with mkdtemp, keeps a descriptor open on it
 * and points the file helper at that descriptor, so files are reached relative to it rather than
 * by path. Intact and Renew compare the directory the descriptor holds with what the stored path
 * names now, by device and inode, along with its link count, owner and mode 0700. Renew empties
 * the old directory through its descriptor and creates a fresh one in its place. The destructor
 * empties the directory and removes it by path only while it is still intact.
 */
#include "server/jobs/PrivateTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/Unitverosinfo.h"

namespace lq {

PrivateTempFolder::PrivateTempFolder()
{
    create();
}

PrivateTempFolder::~PrivateTempFolder()
{
    clear();
    // Removed by name only while the name still leads to this folder.
    if (Intact()) ::rmdir(path_.c_str());
}

void PrivateTempFolder::create()
{
    std::string base = TempFolder();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // mkdtemp rewrites the six X's in place, so the pattern needs a writable, NUL-terminated
    // buffer.
    std::vector<char> pattern(base.begin(), base.end());
    const std::string_view suffix = "/lanternquill-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot create a private folder under " + base);
    }
    // O_NOFOLLOW refuses a symbolic link found at the new name. On failure the directory just made
    // is removed, and errno is saved first because rmdir may change it.
    UniqueFd fd(::open(pattern.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        ::rmdir(pattern.data());
        throw std::system_error(error, std::generic_category(), std::string("cannot open ") + pattern.data());
    }
    // The members are set only after both steps succeed, so a create that throws during Renew
    // leaves the old path and descriptor in place.
    path_ = pattern.data();
    fd_ = std::move(fd);
    files_.Use(fd_.get());
}

bool PrivateTempFolder::Intact() const
{
    struct stat held {};
    struct stat named {};
    // A link count of 0 means the held directory was unlinked. The 07777 mask drops the file-type
    // bits, so any extra permission, setuid, setgid or sticky bit fails the check. lstat compares
    // a symbolic link at the path as itself, not as its target.
    return ::fstat(fd_.get(), &held) == 0 && held.st_nlink > 0 && held.st_uid == ::geteuid() &&
           (held.st_mode & 07777) == 0700 && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

bool PrivateTempFolder::Renew(std::string& why)
{
    why.clear();
    struct stat held {};
    struct stat named {};
    // The checks run in this order, so `why` names the first one that fails.
    if (::fstat(fd_.get(), &held) != 0 || held.st_nlink == 0) {
        why = "was removed";
    } else if (::lstat(path_.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        why = "was replaced under its name";
    } else if (held.st_uid != ::geteuid() || (held.st_mode & 07777) != 0700) {
        why = "is no longer private";
    } else {
        return false;
    }
    // What this server left in the old folder goes; the folder itself is
    // left alone, since its name may lead somewhere else by now.
    clear();
    const std::string old = path_;
    create();
    // For example "/tmp/lanternquill-abc123 was removed; using /tmp/lanternquill-def456".
    why = old + " " + why + "; using " + path_;
    return true;
}

void PrivateTempFolder::RenewLogged()
{
    std::string why;
    // A create that fails in Renew throws; the error becomes a log line, and the old folder stays
    // in use.
    try {
        if (Renew(why)) LogWriter(kServerLog, "Temporary folder " + why);
    } catch (const std::exception& e) {
        LogWriter(kServerLog, std::string("Temporary folder: ") + e.what());
    }
}

void PrivateTempFolder::clear() const noexcept
{
    // A descriptor of its own, so that reading the entries starts at the first.
    const int listing = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    // unlinkat with flag 0 removes files only, so subdirectories stay; closedir also closes the
    // listing descriptor.
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ::unlinkat(fd_.get(), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace lq
