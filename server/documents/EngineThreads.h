#pragma once

namespace lq {

// Tesseract parallelises parts of its work with OpenMP, asking for a fixed
// team (four or ten threads) whatever the process is told through
// omp_set_num_threads; the team's threads spin while they wait, which costs
// more processor time than the work saves (and starves the scan beside it).
// The environment's OMP_THREAD_LIMIT is read once, before main, so a process
// cannot set it for itself. What a running process can set is the number of
// nested parallel levels that may be active: at 0, every parallel region
// started on the thread runs on that thread alone, its num_threads clause
// notwithstanding. (The server also has its own entries to parallel regions,
// OneThreadOpenMp, so that a region of one thread does not go through the
// runtime at all.)
class EngineThreads {
public:
    // Makes the OpenMP regions that the calling thread starts from now on run
    // on it alone. False when the process has no OpenMP runtime, so there is
    // nothing to bound.
    static bool KeepToThisThread();
};

}  // namespace lq
