/*
 * Builds one OpenMP region of each shape the tests check and records, for every body, iteration or
 * section that runs, the part's name, the thread it ran on, and the thread number and team size
 * OpenMP reports there. Each Run function owns a fresh vector and passes it by reference into its
 * region. It returns the vector only after the region's closing barrier, so every visit is in it,
 * in the order the visits were recorded.
 */
#include "tests/documents/OpenMpRegions.h"

#include <omp.h>

namespace lq::test {
namespace {

// The named critical section makes each push_back run alone; without it, a team of several threads
// would append to the one vector at the same time.
void Visit(std::vector<RegionVisit>& visits, const std::string& part)
{
    // Under a real team several threads come here at once.
#pragma omp critical(lq_region_visits)
    visits.push_back({part, std::this_thread::get_id(), omp_get_thread_num(), omp_get_num_threads()});
}

}  // namespace

std::vector<RegionVisit> RunParallel(int threads)
{
    std::vector<RegionVisit> visits;
#pragma omp parallel num_threads(threads)
    Visit(visits, "body");
    return visits;
}

std::vector<RegionVisit> RunParallelFor(int threads)
{
    std::vector<RegionVisit> visits;
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int i = 0; i < 6; ++i) Visit(visits, std::to_string(i));
    return visits;
}

std::vector<RegionVisit> RunParallelSections(int threads)
{
    std::vector<RegionVisit> visits;
#pragma omp parallel sections num_threads(threads)
    {
#pragma omp section
        Visit(visits, "first");
#pragma omp section
        Visit(visits, "second");
#pragma omp section
        Visit(visits, "third");
    }
    return visits;
}

std::vector<RegionVisit> RunNestedParallelSections(int threads)
{
    std::vector<RegionVisit> visits;
#pragma omp parallel sections num_threads(threads)
    {
#pragma omp section
        {
            Visit(visits, "outer first");
#pragma omp parallel sections num_threads(threads)
            {
#pragma omp section
                Visit(visits, "inner first");
#pragma omp section
                Visit(visits, "inner second");
            }
        }
#pragma omp section
        Visit(visits, "outer second");
    }
    return visits;
}

}  // namespace lq::test
