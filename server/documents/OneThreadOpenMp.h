#pragma once

namespace lq {

// The program's own entries to OpenMP parallel regions, GOMP_parallel and
// GOMP_parallel_sections, in place of libgomp's in the programs linked with
// the lqonethreadopenmp target. A region of one thread, which is all the
// server lets Tesseract have (EngineThreads), still costs the runtime a team
// set up and a futex wake at its closing barrier, and Tesseract's LSTM opens
// one for every step of every text line: about 257,000 system calls a page,
// a tenth of its time. These entries run the region's body on the thread
// that starts it instead, as the runtime runs a team of one.
class OneThreadOpenMp {
public:
    // Whether the regions of every library in the process, Tesseract's
    // included, come to these entries rather than to the runtime's.
    static bool InEffect();
};

}  // namespace lq
