#pragma once

#include "common/Unitverosinfo.h"

// The running client's version: the version note of its own file, or the
// version it was built as when the file carries none.
class ProgramVersion {
public:
    static lq::VersionNumbers numbers();
};
