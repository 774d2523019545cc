/*
 * Announces each shared scanner through the Avahi daemon as _uscan._tcp and, when an HTTPS port is
 * set, _uscans._tcp, both under one name. Avahi's threaded poll runs the client, group and retry
 * callbacks on its own thread, and Publish takes the poll's lock before it touches entries_ or the
 * ports. Each scanner has an Entry with its own entry group; a name already taken on the network
 * is replaced by Avahi's alternative, and every change of names reaches namesChanged_. When the
 * daemon cannot be reached, a timeout tries again every 30 seconds.
 */
#include "server/escl/MdnsAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include "common/Unitverosinfo.h"

namespace lq {

namespace {

constexpr const char* kServiceType = "_uscan._tcp";
constexpr const char* kTlsServiceType = "_uscans._tcp";
constexpr unsigned kRetryMilliseconds = 30'000;
// A DNS label, and the longest TXT entry.
constexpr std::size_t kLongestName = 63;
constexpr std::size_t kLongestTxt = 255;

// Cut to at most `bytes` without splitting a UTF-8 sequence.
std::string Cut(std::string text, std::size_t bytes)
{
    if (text.size() <= bytes) return text;
    // Steps back past continuation bytes so the cut falls on a lead byte: with a limit of 63 and a
    // two-byte character at bytes 62 and 63, 62 bytes remain.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

// Static functions that Avahi calls with the advertiser, or an Entry, as their user data.
struct MdnsAdvertiser::Callbacks {
    static void Client(AvahiClient* client, AvahiClientState state, void* self);
    static void Group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* entry);
    static void Retry(AvahiTimeout* timeout, void* self);
};

// Entries are held by unique_ptr, so the Entry pointer given to Avahi stays valid while entries_
// grows.
struct MdnsAdvertiser::Entry {
    MdnsAdvertiser* owner = nullptr;
    Service service;
    std::string name;  // as registered (an alternative after a collision)
    AvahiEntryGroup* group = nullptr;
};

MdnsAdvertiser::MdnsAdvertiser(std::function<void(std::vector<std::string>)> namesChanged)
    : namesChanged_(std::move(namesChanged))
{
    // Without a poll no thread runs, and Publish and the destructor return at once.
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
        Note("mDNS: Avahi's event loop cannot be made; the scanners are not announced", true);
        return;
    }
    // Connecting before the poll starts lets the first client callbacks run on this thread, inside
    // avahi_client_new.
    Connect();
    avahi_threaded_poll_start(poll_);
}

MdnsAdvertiser::~MdnsAdvertiser()
{
    if (poll_ == nullptr) return;
    // The poll thread is stopped first, so no callback runs while the client and the timeout are
    // freed.
    avahi_threaded_poll_stop(poll_);
    // Freeing the client frees its groups.
    if (client_ != nullptr) avahi_client_free(client_);
    if (retry_ != nullptr) avahi_threaded_poll_get(poll_)->timeout_free(retry_);
    avahi_threaded_poll_free(poll_);
}

std::string MdnsAdvertiser::InstanceName(const std::string& scanner, const std::string& host)
{
    // The name is cut to 63 bytes, the limit of a DNS label, without splitting a character.
    return Cut(scanner + " @ " + host, kLongestName);
}

std::vector<std::string> MdnsAdvertiser::TxtRecord(const Service& service, const std::string& hostFqdn,
                                                   std::uint16_t port, bool tls)
{
    const std::string base = (tls ? "https://" : "http://") + hostFqdn + ":" + std::to_string(port);
    std::string sources = service.platen ? "platen" : "";
    // is= is "platen,adf" with both sources, "adf" for a feeder alone, and empty with neither.
    if (service.feeder) sources += sources.empty() ? "adf" : ",adf";
    std::vector<std::string> txt = {
        "txtvers=1",
        "vers=2.63",
        "rs=" + service.resource,
        "ty=" + service.model,
        "uuid=" + service.uuid,
        "pdl=image/jpeg,image/png,application/pdf",
        "cs=color,grayscale,binary",
        "is=" + sources,
        std::string("duplex=") + (service.duplex ? "T" : "F"),
        "note=" + service.note,
        "adminurl=" + base + "/",
        "representation=" + base + "/icon.png",
    };
    // Each entry is cut to 255 bytes, the limit of one TXT string.
    for (std::string& entry : txt) entry = Cut(entry, kLongestTxt);
    return txt;
}

void MdnsAdvertiser::Note(const std::string& text, bool once)
{
    // once suppresses only a repeat of the last note; any other note in between lets it be logged
    // again.
    if (once && text == lastNote_) return;
    lastNote_ = text;
    LogWriter(kServerLog, text);
}

void MdnsAdvertiser::Connect()
{
    int error = 0;
    AvahiClient* client =
        avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &Callbacks::Client, this, &error);
    if (client != nullptr) {
        client_ = client;
        return;
    }
    client_ = nullptr;
    Note(std::string("mDNS: the Avahi daemon cannot be reached (") + avahi_strerror(error) +
             "); the scanners are announced once it can",
         true);
    timeval when{};
    avahi_elapse_time(&when, kRetryMilliseconds, 0);
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    // The retry timeout is made once and moved later on each failure.
    if (retry_ == nullptr)
        retry_ = api->timeout_new(api, &when, &Callbacks::Retry, this);
    else
        api->timeout_update(retry_, &when);
}

void MdnsAdvertiser::Callbacks::Retry(AvahiTimeout*, void* self)
{
    auto* me = static_cast<MdnsAdvertiser*>(self);
    // A null time disarms the timeout until Connect arms it again.
    avahi_threaded_poll_get(me->poll_)->timeout_update(me->retry_, nullptr);
    if (me->client_ == nullptr) me->Connect();
}

void MdnsAdvertiser::Callbacks::Client(AvahiClient* client, AvahiClientState state, void* self)
{
    auto* me = static_cast<MdnsAdvertiser*>(self);
    // Called from within avahi_client_new too, before it has returned.
    me->client_ = client;
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            me->Note("mDNS: announcing the scanners through the Avahi daemon", true);
            me->Register();
            break;
        case AVAHI_CLIENT_S_COLLISION:
        // The groups are emptied but kept; when the client is running again, Register fills every
        // empty group.
        case AVAHI_CLIENT_S_REGISTERING: me->ResetGroups(); break;
        case AVAHI_CLIENT_CONNECTING: me->Note("mDNS: waiting for the Avahi daemon to run", true); break;
        case AVAHI_CLIENT_FAILURE: {
            const int error = avahi_client_errno(client);
            me->Note(std::string("mDNS: the Avahi daemon went away (") + avahi_strerror(error) +
                         "); waiting for it to come back",
                     true);
            // The groups die with the failed client, so the pointers are cleared and Register
            // makes new ones.
            for (auto& entry : me->entries_) entry->group = nullptr;
            avahi_client_free(client);
            me->client_ = nullptr;
            me->Connect();
            break;
        }
        default: break;
    }
}

void MdnsAdvertiser::Callbacks::Group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data)
{
    auto* entry = static_cast<Entry*>(data);
    MdnsAdvertiser* me = entry->owner;
    switch (state) {
        case AVAHI_ENTRY_GROUP_COLLISION: {
            char* other = avahi_alternative_service_name(entry->name.c_str());
            me->Note("mDNS: the name " + entry->name + " is taken; announcing as " + other, false);
            entry->name = other;
            avahi_free(other);
            // The group is emptied and both service types are added again under the new name,
            // which the filter then learns.
            avahi_entry_group_reset(group);
            me->AddService(*entry);
            me->NamesChanged();
            break;
        }
        case AVAHI_ENTRY_GROUP_FAILURE:
            // A failure is only logged; the entry keeps its group.
            me->Note("mDNS: announcing " + entry->name +
                         " failed: " + avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))),
                     false);
            break;
        default: break;
    }
}

void MdnsAdvertiser::Register()
{
    // Nothing is registered until the client runs and at least one port is set.
    if (client_ == nullptr || avahi_client_get_state(client_) != AVAHI_CLIENT_S_RUNNING ||
        (port_ == 0 && tlsPort_ == 0))
        return;
    for (auto& entry : entries_) {
        if (entry->group == nullptr) entry->group = avahi_entry_group_new(client_, &Callbacks::Group, entry.get());
        // Only empty groups are filled, so announcements already committed stay as they are.
        if (entry->group != nullptr && avahi_entry_group_is_empty(entry->group)) AddService(*entry);
    }
    // A name taken on the way was replaced.
    NamesChanged();
}

void MdnsAdvertiser::AddService(Entry& entry)
{
    // The daemon's full host name goes into the adminurl and representation URLs; "localhost"
    // stands in when there is none.
    const char* fqdn = avahi_client_get_host_name_fqdn(client_);
    const auto record = [&](std::uint16_t port, bool tls) {
        AvahiStringList* txt = nullptr;
        for (const std::string& item : TxtRecord(entry.service, fqdn != nullptr ? fqdn : "localhost", port, tls))
            txt = avahi_string_list_add(txt, item.c_str());
        // Entries are added at the front; txtvers goes first.
        return avahi_string_list_reverse(txt);
    };
    int result;
    for (;;) {
        // Both types under one name in one group: a name taken renames both.
        result = 0;
        for (const auto& [type, port] : {std::pair{kServiceType, port_}, std::pair{kTlsServiceType, tlsPort_}}) {
            // A port of 0 skips its type, and after a failure nothing more is added in this pass.
            if (port == 0 || result < 0) continue;
            AvahiStringList* txt = record(port, type == kTlsServiceType);
            result = avahi_entry_group_add_service_strlst(entry.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                          static_cast<AvahiPublishFlags>(0), entry.name.c_str(), type,
                                                          nullptr, nullptr, port, txt);
            avahi_string_list_free(txt);
        }
        // A collision while adding, unlike one after commit, is handled here: rename, empty the
        // group and add both types again.
        if (result != AVAHI_ERR_COLLISION) break;
        char* other = avahi_alternative_service_name(entry.name.c_str());
        Note("mDNS: the name " + entry.name + " is taken; announcing as " + other, false);
        entry.name = other;
        avahi_free(other);
        avahi_entry_group_reset(entry.group);
    }
    if (result < 0) {
        Note("mDNS: " + entry.name + " cannot be announced: " + avahi_strerror(result), false);
        return;
    }
    // Collisions found after the commit arrive later through the Group callback.
    avahi_entry_group_commit(entry.group);
}

void MdnsAdvertiser::ResetGroups()
{
    for (auto& entry : entries_) {
        if (entry->group != nullptr) avahi_entry_group_reset(entry->group);
    }
}

void MdnsAdvertiser::NamesChanged()
{
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(entry->name);
    if (namesChanged_) namesChanged_(std::move(names));
}

void MdnsAdvertiser::Publish(std::uint16_t port, std::uint16_t tlsPort, std::vector<Service> services)
{
    if (poll_ == nullptr) return;
    // The poll's lock keeps the callbacks on the poll thread away from entries_ and the ports
    // while they change.
    avahi_threaded_poll_lock(poll_);
    // Each entry's service keeps the name it was published with, so a scanner that Avahi renamed
    // still counts as unchanged.
    bool same = port == port_ && tlsPort == tlsPort_ && services.size() == entries_.size();
    for (std::size_t i = 0; same && i < services.size(); ++i) {
        const Service& a = services[i];
        const Service& b = entries_[i]->service;
        same = a.name == b.name && a.resource == b.resource && a.model == b.model && a.uuid == b.uuid &&
               a.platen == b.platen && a.feeder == b.feeder && a.duplex == b.duplex;
    }
    if (!same) {
        for (auto& entry : entries_) {
            // Freeing a group withdraws what it announced.
            if (entry->group != nullptr) avahi_entry_group_free(entry->group);
        }
        entries_.clear();
        port_ = port;
        tlsPort_ = tlsPort;
        for (Service& service : services) {
            auto entry = std::make_unique<Entry>();
            entry->owner = this;
            entry->name = service.name;
            entry->service = std::move(service);
            entries_.push_back(std::move(entry));
        }
        // The new names are reported at once; Register reports them again if a collision renames
        // any of them.
        NamesChanged();
        Register();
    }
    avahi_threaded_poll_unlock(poll_);
}

}  // namespace lq
