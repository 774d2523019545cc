/*
 * Creates a uniquely named folder under the temp folder with mkdtemp, builds paths of files inside
 * it, and on destruction deletes its entries and then the folder itself. clear removes only the
 * folder's direct entries, with unlinkat and no flags.
 */
#include "PrivateTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "Unitverosinfo.h"

namespace lq {

PrivateTempFolder::PrivateTempFolder()
{
    std::string base = TempFolder();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> pattern(base.begin(), base.end());
    const std::string_view suffix = "/lanternquill-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot create a private folder under " + base);
    }
    path_ = pattern.data();
}

PrivateTempFolder::~PrivateTempFolder()
{
    // rmdir only removes an empty folder, so the files go first.
    clear();
    ::rmdir(path_.c_str());
}

std::string PrivateTempFolder::file(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

void PrivateTempFolder::clear() const noexcept
{
    DIR* dir = ::opendir(path_.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        // readdir lists "." and "..", which must not be unlinked.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace lq
