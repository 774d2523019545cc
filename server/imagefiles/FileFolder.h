#pragma once

#include <string>

namespace lq {

// The folder in which relative file names are taken, held by an open
// descriptor rather than by its path: a folder that is removed, renamed or
// replaced under its name afterwards is never written through, because every
// open, removal and rename goes relative to the descriptor. A symbolic link in
// the last part of a name is never followed, and new files are always created
// afresh (never written through something already there). Absolute names are
// taken as they are. By default the folder is the current directory.
class FileFolder {
public:
    // The descriptor of an open directory; the caller keeps it open while
    // it is in use. -1 stands for the current directory.
    void Use(int folder);
    int Descriptor() const { return folder_; }

    // Opens an existing file (flags without O_CREAT); -1 with errno set.
    int Open(const std::string& name, int flags) const;
    // Removes any file of that name and creates it new (O_EXCL; flags give
    // the access, e.g. O_WRONLY); -1 with errno set.
    int Create(const std::string& name, int flags) const;
    // Removes a file (never a folder); true when none is left.
    bool Remove(const std::string& name) const;
    bool Rename(const std::string& from, const std::string& to) const;
    // Cuts an existing file back to size bytes.
    bool Truncate(const std::string& name, long long size) const;
    bool IsDirectory(const std::string& name) const;
    // The size of a regular file, or -1.
    long long Size(const std::string& name) const;

private:
    int folder_ = -100;  // AT_FDCWD
};

}  // namespace lq
