/*
 * Starts from the built-in version numbers and lets the running program file's version note
 * replace them.
 */
#include "client/sessions/ProgramVersion.h"

lq::VersionNumbers ProgramVersion::numbers()
{
    lq::VersionNumbers version{LANTERNQUILL_VERSION_MAJOR, LANTERNQUILL_VERSION_MINOR, LANTERNQUILL_VERSION_RELEASE,
                               LANTERNQUILL_VERSION_BUILD};
    lq::FileVersionNumbers(lq::RunningProgramPath(), version);
    return version;
}
