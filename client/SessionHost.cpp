/*
 * Sends this program's four version numbers to the server and passes the server's verdict to
 * versionVerdict before returning it.
 */
#include "SessionHost.h"

#include "ProgramVersion.h"
#include "VersionExchange.h"

std::int32_t SessionHost::CheckVersion(lq::ByteStream& stream)
{
    const lq::VersionNumbers numbers = ProgramVersion::numbers();
    const std::int32_t verdict =
        lq::VersionExchange::offer(stream, {numbers.major, numbers.minor, numbers.release, numbers.build});
    versionVerdict(verdict);
    return verdict;
}
