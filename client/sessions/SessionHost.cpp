/*
 * Sends this program's version numbers to the server, shows the verdict through versionVerdict,
 * and returns it whatever it is.
 */
#include "client/sessions/SessionHost.h"

#include "client/sessions/ProgramVersion.h"
#include "common/VersionExchange.h"

lq::protocol::VersionVerdict SessionHost::CheckVersion(lq::ByteStream& stream)
{
    const lq::VersionNumbers numbers = ProgramVersion::numbers();
    const lq::protocol::VersionVerdict verdict =
        lq::VersionExchange::offer(stream, {numbers.major, numbers.minor, numbers.release, numbers.build});
    versionVerdict(verdict);
    return verdict;
}
