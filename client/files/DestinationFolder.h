#pragma once

#include <QString>

// The destination folder as a job finds it before connecting.
class DestinationFolder {
public:
    // True when a folder is there, or when what is there cannot be examined
    // (access denied): only a folder known to be missing is asked about.
    static bool exists(const QString& folder);
    // Creates the last level only (its parent must exist): 0, or the
    // system's error number.
    static int create(const QString& folder);
};
