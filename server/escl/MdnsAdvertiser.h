#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiTimeout;

namespace lq {

// Announces the shared scanners by mDNS/DNS-SD through the Avahi daemon: one
// _uscan._tcp service per scanner with the TXT keys eSCL clients read, and
// beside it a _uscans._tcp service of the same name for the HTTPS port. Runs
// on Avahi's own thread. A name another host uses is replaced by Avahi's next
// alternative; a daemon that is missing or restarts is logged once and waited
// for, never fatal.
class MdnsAdvertiser {
public:
    struct Service {
        std::string name;      // the wanted instance name
        std::string resource;  // rs: the path of its resources, no leading slash
        std::string model;     // ty
        std::string uuid;
        std::string note;  // where the scanner stands
        bool platen = false;
        bool feeder = false;
        bool duplex = false;
    };

    // namesChanged gets the instance names as registered, whenever they
    // change (on Avahi's thread).
    explicit MdnsAdvertiser(std::function<void(std::vector<std::string>)> namesChanged);
    // Withdraws every service.
    ~MdnsAdvertiser();
    MdnsAdvertiser(const MdnsAdvertiser&) = delete;
    MdnsAdvertiser& operator=(const MdnsAdvertiser&) = delete;

    // Announces these services at port (and tlsPort; 0 = none) in place of
    // the earlier ones.
    void Publish(std::uint16_t port, std::uint16_t tlsPort, std::vector<Service> services);

    // "<scanner> @ <host>", cut to what a DNS label holds.
    static std::string InstanceName(const std::string& scanner, const std::string& host);
    // The TXT entries of a service ("key=value").
    static std::vector<std::string> TxtRecord(const Service& service, const std::string& hostFqdn, std::uint16_t port,
                                              bool tls = false);

private:
    struct Entry;
    // Avahi's callbacks, with the types Avahi declares.
    struct Callbacks;

    void Connect();
    void Register();
    void AddService(Entry& entry);
    void ResetGroups();
    void NamesChanged();
    void Note(const std::string& text, bool once);

    std::function<void(std::vector<std::string>)> namesChanged_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiTimeout* retry_ = nullptr;
    std::uint16_t port_ = 0;
    std::uint16_t tlsPort_ = 0;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::string lastNote_;
};

}  // namespace lq
