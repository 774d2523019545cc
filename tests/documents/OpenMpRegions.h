#pragma once

#include <string>
#include <thread>
#include <vector>

namespace lq::test {

// What one run of a region's body, an iteration or a section saw.
struct RegionVisit {
    std::string part;
    std::thread::id thread;
    int threadNum = -1;  // omp_get_thread_num()
    int teamSize = 0;    // omp_get_num_threads()
};

// OpenMP regions of each shape the server's own entries take, compiled with
// OpenMP into a shared library as Tesseract's are; each asks for a team of
// `threads` and returns its visits in the order they happened.
std::vector<RegionVisit> RunParallel(int threads);
// Iterations 0 to 5 of a loop with a static schedule.
std::vector<RegionVisit> RunParallelFor(int threads);
// Sections "first", "second", "third".
std::vector<RegionVisit> RunParallelSections(int threads);
// Sections "outer first" (which holds a parallel sections region of its own,
// "inner first" and "inner second") and "outer second".
std::vector<RegionVisit> RunNestedParallelSections(int threads);

}  // namespace lq::test
