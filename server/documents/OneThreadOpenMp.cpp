#include "server/documents/OneThreadOpenMp.h"

#include <dlfcn.h>

// A region's body runs on the calling thread, as libgomp runs it for a team
// of one: outside any team, omp_get_num_threads() is 1 and
// omp_get_thread_num() 0, so a loop's share is the whole loop, and barriers,
// single and critical constructs met there work as when orphaned.

namespace {

// The sections of the combined parallel-sections construct running on this
// thread: GCC's body asks for them one by one and ends with end_nowait.
struct Sections {
    unsigned next = 0;
    unsigned count = 0;
    bool active = false;
};
thread_local Sections sections;

template <typename F>
F Runtime(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// `#pragma omp parallel`, and `parallel for` with a static schedule.
__attribute__((visibility("default"))) void GOMP_parallel(void (*body)(void*), void* data, unsigned /*threads*/,
                                                          unsigned /*flags*/)
{
    body(data);
}

// `#pragma omp parallel sections`: every section in turn on this thread.
__attribute__((visibility("default"))) void GOMP_parallel_sections(void (*body)(void*), void* data,
                                                                   unsigned /*threads*/, unsigned count,
                                                                   unsigned /*flags*/)
{
    const Sections outer = sections;
    sections = {1, count, true};
    body(data);
    sections = outer;
}

// Sections of anything else (an orphaned sections construct, which Tesseract
// does not have) stay the runtime's.
__attribute__((visibility("default"))) unsigned GOMP_sections_next()
{
    if (sections.active) return sections.next <= sections.count ? sections.next++ : 0;
    static const auto next = Runtime<unsigned (*)()>("GOMP_sections_next");
    return next();
}

__attribute__((visibility("default"))) void GOMP_sections_end_nowait()
{
    if (sections.active) return;
    static const auto end = Runtime<void (*)()>("GOMP_sections_end_nowait");
    end();
}

}  // extern "C"

namespace lq {

bool OneThreadOpenMp::InEffect()
{
    // A library's regions reach the first definition in the process's global
    // scope: these only when the program exports them (the target's link
    // options make sure it does).
    return dlsym(RTLD_DEFAULT, "GOMP_parallel") == reinterpret_cast<void*>(&GOMP_parallel) &&
           dlsym(RTLD_DEFAULT, "GOMP_parallel_sections") == reinterpret_cast<void*>(&GOMP_parallel_sections) &&
           dlsym(RTLD_DEFAULT, "GOMP_sections_next") == reinterpret_cast<void*>(&GOMP_sections_next) &&
           dlsym(RTLD_DEFAULT, "GOMP_sections_end_nowait") == reinterpret_cast<void*>(&GOMP_sections_end_nowait);
}

}  // namespace lq
