/*
 * Wraps the *at system calls so each name is taken relative to one held directory descriptor,
 * which is the current directory by default. A symbolic link in the last part of a name is never
 * followed. Create removes whatever is there before making the file with O_EXCL.
 */
#include "server/imagefiles/FileFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lq {

// The header's default of -100 must be AT_FDCWD.
static_assert(AT_FDCWD == -100, "FileFolder's default stands for AT_FDCWD");

void FileFolder::Use(int folder)
{
    folder_ = folder < 0 ? AT_FDCWD : folder;
}

int FileFolder::Open(const std::string& name, int flags) const
{
    return ::openat(folder_, name.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC);
}

int FileFolder::Create(const std::string& name, int flags) const
{
    // Removal counts as done when nothing was there. O_EXCL then fails with EEXIST if something
    // reappears before the open, and 0666 is narrowed by the umask.
    if (!Remove(name)) return -1;
    return ::openat(folder_, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool FileFolder::Remove(const std::string& name) const
{
    return ::unlinkat(folder_, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool FileFolder::Rename(const std::string& from, const std::string& to) const
{
    return ::renameat(folder_, from.c_str(), folder_, to.c_str()) == 0;
}

bool FileFolder::Truncate(const std::string& name, long long size) const
{
    const int fd = Open(name, O_WRONLY);
    if (fd < 0) return false;
    const bool cut = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    return ::close(fd) == 0 && cut;
}

bool FileFolder::IsDirectory(const std::string& name) const
{
    struct stat st {};
    return ::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

long long FileFolder::Size(const std::string& name) const
{
    struct stat st {};
    if (::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace lq
