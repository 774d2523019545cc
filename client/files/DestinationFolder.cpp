/*
 * Checks for and creates a job's destination folder through POSIX stat and mkdir, passing each
 * path in the file system's encoding from QFile::encodeName.
 */
#include "client/files/DestinationFolder.h"

#include <sys/stat.h>

#include <QFile>

#include <cerrno>

bool DestinationFolder::exists(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0) return S_ISDIR(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

int DestinationFolder::create(const QString& folder)
{
    return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 ? 0 : errno;
}
