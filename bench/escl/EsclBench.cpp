// Times GET ScannerCapabilities against a running server: many requests on
// one kept-alive connection, and as many on a connection each (as
// sane-airscan makes them). Prints the median, 95th percentile and the
// slowest, in milliseconds.
//   escl_bench --port P [--requests N] [--path /eSCL]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/escl/HttpTestClient.h"

namespace {

struct Figures {
    double median = 0;
    double p95 = 0;
    double slowest = 0;
};

Figures Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    Figures f;
    f.median = times[times.size() / 2];
    f.p95 = times[times.size() * 95 / 100];
    f.slowest = times.back();
    return f;
}

bool Time(lqtest::HttpTestClient& client, const std::string& path, std::vector<double>& times)
{
    const auto start = std::chrono::steady_clock::now();
    const auto res = client.Get(path);
    const auto end = std::chrono::steady_clock::now();
    if (!res || res->status != 200 || res->body.find("ScannerCapabilities") == std::string::npos) return false;
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    int requests = 1000;
    std::string path = "/eSCL";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--requests") == 0) requests = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--path") == 0) path = argv[i + 1];
    }
    if (port <= 0 || requests <= 0) {
        std::fprintf(stderr, "usage: escl_bench --port P [--requests N] [--path /eSCL]\n");
        return 2;
    }
    path += "/ScannerCapabilities";
    std::vector<double> kept;
    std::vector<double> fresh;
    {
        lqtest::HttpTestClient client("127.0.0.1", static_cast<std::uint16_t>(port));
        // The first request reads nothing that later ones do not; it is timed too.
        for (int i = 0; i < requests; ++i) {
            if (!Time(client, path, kept)) {
                std::fprintf(stderr, "escl_bench: request %d failed\n", i);
                return 1;
            }
        }
    }
    for (int i = 0; i < requests; ++i) {
        lqtest::HttpTestClient client("127.0.0.1", static_cast<std::uint16_t>(port));
        if (!Time(client, path, fresh)) {
            std::fprintf(stderr, "escl_bench: request %d on a new connection failed\n", i);
            return 1;
        }
    }
    for (const auto& [name, times] : {std::pair<const char*, std::vector<double>&>{"kept_alive", kept},
                                      std::pair<const char*, std::vector<double>&>{"new_connection", fresh}}) {
        const Figures f = Summarise(times);
        std::printf("%s median_ms %.3f p95_ms %.3f max_ms %.3f\n", name, f.median, f.p95, f.slowest);
    }
    return 0;
}
