// Acquiring and saving an A4 300 dpi colour page through the scanner library,
// side by side with scanimage writing the same page in the same format.
//
//   scanner_bench [--repetitions N] [--keep]      runs the comparison
//   scanner_bench --page FORMAT OUTPUT            one page, as the run measures it
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "server/scanner/ScannerLibrary.h"

extern char** environ;

namespace {

constexpr double kRawPageBytes = 2480.0 * 3508.0 * 3.0;
constexpr double kTimeLimit = 1.3;
constexpr double kMemoryLimit = 2.0;

struct Sample {
    double seconds = 0.0;
    long peakKilobytes = 0;
    bool ok = false;
    bool hung = false;
};

// One page the way the server stores it: open, colour, A4, 300 dpi, save.
int OnePage(const std::string& output)
{
    lq::ScannerLibrary library;
    if (!library.OpenScanner("test:0")) return 2;
    library.SetPixelType(2);
    library.SetResolution(300.0);
    library.SetPaperSize(1);
    library.SetJpegQuality(75);
    library.SetTiffCompression(2, 1);
    lq::ImageHandle image = library.AcquireImage();
    if (!image) return 3;
    return library.SaveImage(*image, output) ? 0 : 4;
}

// Runs a program to its end and measures it. A run still going after the
// deadline is killed and reported as hung: scanimage now and then hangs in
// sane_exit after the test backend cancelled its reader thread at a bad
// moment (the library guards against that, scanimage does not).
Sample RunOnce(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Sample sample;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool killed = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
                kill(child, SIGKILL);
                killed = true;
            }
        });
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_one();
        watchdog.join();
        sample.peakKilobytes = usage.ru_maxrss;
        sample.hung = killed;
        sample.ok = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return sample;
}

// A run that hung is tried again, a few times. The output file of the run
// before is removed first, outside the timing: replacing it would make the
// run pay for dropping the last 26 MB from the page cache, which varies
// with the kernel's writeback and has nothing to do with either program.
Sample Run(const std::vector<std::string>& arguments, int& hangs)
{
    Sample sample;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::error_code ignored;
        std::filesystem::remove(arguments.back(), ignored);
        sample = RunOnce(arguments);
        if (!sample.hung) break;
        ++hangs;
    }
    return sample;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Figures {
    double medianSeconds = 0.0;
    long peakKilobytes = 0;
    long long fileBytes = 0;
    bool ok = true;
};

int Compare(const std::string& self, int repetitions, bool keep)
{
    std::string folder = (std::filesystem::temp_directory_path() / "scanner-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf(
        "A4 colour page at 300 dpi from SANE's test backend (\"Color pattern\"), %d repetitions, median wall time\n"
        "of the whole program (start, open, scan, save, exit); peak memory is the process's maximum resident set.\n"
        "Raw page: 2480 x 3508 x 3 = %.0f bytes; memory limit %.0f x that = %.1f MiB.\n\n",
        repetitions, kRawPageBytes, kMemoryLimit, kMemoryLimit * kRawPageBytes / 1048576.0);
    std::printf("%-6s %-12s %12s %14s %14s\n", "format", "program", "median s", "peak MiB", "file bytes");
    bool met = true;
    for (const std::string format : {"jpg", "tif"}) {
        const std::string ours = folder + "/ours." + format;
        const std::string theirs = folder + "/scanimage." + format;
        const std::vector<std::string> scanimage = {
            "scanimage", "-d",           "test:0", "--mode",
            "Color",     "--resolution", "300",    "-l",
            "0",         "-t",           "0",      "-x",
            "210",       "-y",           "297",    "--format=" + std::string(format == "jpg" ? "jpeg" : "tiff"),
            "-o",        theirs};
        const std::vector<std::string> library = {self, "--page", format, ours};
        Figures figures[2];
        std::vector<double> times[2];
        int hangs[2] = {0, 0};
        // A first round warms the page cache and is not counted.
        Run(scanimage, hangs[0]);
        Run(library, hangs[1]);
        for (int i = 0; i < repetitions; ++i) {
            const Sample samples[2] = {Run(scanimage, hangs[0]), Run(library, hangs[1])};
            for (int k = 0; k < 2; ++k) {
                times[k].push_back(samples[k].seconds);
                figures[k].peakKilobytes = std::max(figures[k].peakKilobytes, samples[k].peakKilobytes);
                figures[k].ok = figures[k].ok && samples[k].ok;
            }
        }
        const char* names[2] = {"scanimage", "library"};
        const std::string files[2] = {theirs, ours};
        for (int k = 0; k < 2; ++k) {
            figures[k].medianSeconds = Median(times[k]);
            std::error_code ignored;
            figures[k].fileBytes = static_cast<long long>(std::filesystem::file_size(files[k], ignored));
            std::printf("%-6s %-12s %12.4f %14.1f %14lld%s", format.c_str(), names[k], figures[k].medianSeconds,
                        figures[k].peakKilobytes / 1024.0, figures[k].fileBytes,
                        figures[k].ok ? "" : "  (FAILED RUNS)");
            if (hangs[k] > 0) std::printf("  (%d hung runs killed and repeated)", hangs[k]);
            std::printf("\n");
        }
        const double ratio = figures[1].medianSeconds / figures[0].medianSeconds;
        const double memory = figures[1].peakKilobytes * 1024.0 / kRawPageBytes;
        const bool timeOk = ratio <= kTimeLimit && figures[0].ok && figures[1].ok;
        const bool memoryOk = memory < kMemoryLimit;
        std::printf(
            "%-6s time ratio library/scanimage %.2f (limit %.1f): %s; peak memory %.2f x raw page (limit %.1f): %s\n\n",
            format.c_str(), ratio, kTimeLimit, timeOk ? "met" : "NOT MET", memory, kMemoryLimit,
            memoryOk ? "met" : "NOT MET");
        met = met && timeOk && memoryOk;
    }
    if (keep) {
        std::printf("Files kept in %s\n", folder.c_str());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--page") == 0) return OnePage(argv[3]);
    int repetitions = 11;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--keep]\n", argv[0]);
            return 2;
        }
    }
    // Both programs see only SANE's test backend, through the repository's
    // configuration, unless the caller chose another.
    setenv("SANE_CONFIG_DIR", LQ_BENCH_SANE_CONFIG_DIR, 0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return Compare(self, repetitions, keep);
}
