// A small protocol client for the server and client benchmarks: runs a
// standard-mode job (modes 0 to 3) and writes the file(s) it receives, or runs scanner-list sessions one after
// another. Optionally samples the server's resident memory while it works.
//
//   lq_bench_client --port P [--scanner test:0] [--mode 0] [--format JPG]
//                   [--resolution 300] [--pixel 2] [--quality 75] --out PATH
//   lq_bench_client --port P --list N
//   ... [--watch PID]   prints the peak VmRSS of PID in kB
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "common/JobRequest.h"
#include "common/Protocol.h"
#include "common/ScannerList.h"
#include "common/SocketStream.h"
#include "common/Unitverosinfo.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"
#include "common/WireRecords.h"

namespace {

// The value after "VmRSS:" is in kB; -1 when the process or the line is gone, which std::max then
// leaves out of the peak.
long rssKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Samples a process's resident memory every 2 ms on its own thread; a pid of 0, the default,
// starts no thread, so finish returns 0 and nothing is printed.
class RssWatch {
public:
    explicit RssWatch(int pid) : pid_(pid)
    {
        if (pid_ > 0)
            thread_ = std::thread([this] {
                while (!stop_) {
                    // Only the sampling thread writes peak_, so reading and storing it in two
                    // steps loses nothing.
                    peak_ = std::max(peak_.load(), rssKb(pid_));
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
    }
    ~RssWatch() { finish(); }
    // Safe to call twice: the destructor calls it again after main has, and join only runs while
    // the thread is joinable.
    long finish()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

private:
    int pid_;
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

std::unique_ptr<lq::SocketStream> open(std::uint16_t port)
{
    auto stream = lq::SocketStream::connect("127.0.0.1", port);
    stream->configureSession();
    lq::VersionExchange::offer(*stream, lq::VersionBlock{2, 30, 0, 0});
    return stream;
}

void receiveFile(lq::ByteStream& stream, const std::string& path, std::int32_t length)
{
    // A negative length means no file follows, and no file is created.
    if (length < 0) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    // On a failed transfer the descriptor is closed and the error passed on to main.
    try {
        lq::wire::receiveFileData(stream, fd, static_cast<std::uint64_t>(length));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

int runJob(std::map<std::string, std::string>& a)
{
    auto stream = open(static_cast<std::uint16_t>(std::stoi(a["port"])));
    const int mode = std::stoi(a["mode"]);
    lq::JobRequest request;
    request.scanner = a["scanner"];
    request.resolution = std::stoi(a["resolution"]);
    request.jpegQuality = std::stoi(a["quality"]);
    request.tiffCompression = 1;
    request.pixelType = std::stoi(a["pixel"]);
    request.format = a["format"];
    request.mode = mode;
    request.write(*stream);
    // The server answers 1 once the scanner has opened.
    if (lq::wire::readInteger(*stream) != 1) {
        std::cerr << "the scanner did not open\n";
        return 1;
    }
    int files = 0;
    if (mode == 2) {
        // Each page comes as a 1, its number and its length; a length of 0 ends the loop. --out is
        // then a folder: page 3 in JPG goes to OUT/page-3.JPG.
        while (lq::wire::readInteger(*stream) == 1) {
            const std::int32_t page = lq::wire::readInteger(*stream);
            const std::int32_t length = lq::wire::readInteger(*stream);
            if (length == 0) break;
            receiveFile(*stream, a["out"] + "/page-" + std::to_string(page) + "." + a["format"], length);
            ++files;
        }
    } else {
        // Mode 3: the page numbers come first, up to the end mark.
        if (mode == 3) {
            // The page numbers are skipped unread.
            while (lq::wire::readInteger(*stream) != lq::protocol::kEndOfPages) {}
        }
        // Modes 0, 1 and 3 send one file, written to OUT itself.
        receiveFile(*stream, a["out"], lq::wire::readInteger(*stream));
        ++files;
    }
    return files > 0 ? 0 : 1;
}

// A new connection for each list. After kEndOfSession it reads until the server closes, so the
// next session starts only after the last one ended.
void runLists(std::uint16_t port, int count)
{
    for (int i = 0; i < count; ++i) {
        auto stream = open(port);
        lq::wire::writeLine(*stream, lq::protocol::kCommandToken);
        lq::wire::writeInteger(*stream, lq::protocol::C_ScannersList);
        lq::ScannerList::read(*stream, lq::ScannerList::Reading::Whole);
        lq::wire::writeInteger(*stream, lq::protocol::kEndOfSession);
        stream->flush();
        char byte;
        while (stream->read(&byte, 1) != 0) {}
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> a = {{"scanner", "test:0"}, {"mode", "0"},  {"format", "JPG"},
                                            {"resolution", "300"}, {"pixel", "2"}, {"quality", "75"},
                                            {"watch", "0"}};
    // Arguments go in pairs; a later pair overrides an earlier one, and a pair not starting with
    // "--" is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) == 0) a[argv[i] + 2] = argv[i + 1];
    }
    if (a.count("port") == 0) {
        std::cerr << "usage: lq_bench_client --port P (--out PATH | --list N) [options]\n";
        return 2;
    }
    try {
        // Sampling starts before the clock, so it covers the whole run.
        RssWatch watch(std::stoi(a["watch"]));
        const auto start = std::chrono::steady_clock::now();
        int rc = 0;
        if (a.count("list")) {
            runLists(static_cast<std::uint16_t>(std::stoi(a["port"])), std::stoi(a["list"]));
        } else {
            rc = runJob(a);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long peak = watch.finish();
        std::cout << "seconds " << seconds << "\n";
        if (peak > 0) std::cout << "peak_rss_kb " << peak << "\n";
        return rc;
    } catch (const std::exception& e) {
        std::cerr << "lq_bench_client: " << e.what() << "\n";
        return 1;
    }
}
