// The client's scanner-list session against any reply of a server, the
// offers of the job extension after the list included: the names it shows
// are whole lines, the languages offered are language names, and nothing
// else happens.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QStringList>

#include "client/sessions/ScannerListSession.h"
#include "common/JobOffers.h"
#include "fuzz/ClientRepliesHost.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("LANTERNQUILL_COMMON_APPDATA", LANTERNQUILL_FUZZ_SCRATCH "/client", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClientRepliesHost host(std::string(reinterpret_cast<const char*>(data), size));
    QStringList shown;
    ServerOffers offers;
    ScannerListSession session(
        host, "fuzz", "127.0.0.1:8900", [&](const QStringList& names) { shown = names; },
        [&](const ServerOffers& offered) { offers = offered; });
    session.run();
    for (const QString& name : shown) require(!name.contains('\n'));
    for (const QString& language : offers.languages) require(lq::JobOffers::LanguageCode(language.toStdString()));
    require(!offers.textFormat || offers.recognition());
    return 0;
}
