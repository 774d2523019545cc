// The server's own OpenMP region entries: every region shape they take runs
// its body, each iteration or each section once, on the thread that starts
// it, and the regions of a shared library (as Tesseract's) come to them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "server/documents/OneThreadOpenMp.h"
#include "tests/documents/OpenMpRegions.h"

namespace lq::test {
namespace {

// The parts a run visited, each checked to have run on this thread alone.
std::vector<std::string> PartsOnThisThread(const std::vector<RegionVisit>& visits)
{
    std::vector<std::string> parts;
    for (const RegionVisit& visit : visits) {
        EXPECT_EQ(visit.thread, std::this_thread::get_id()) << visit.part;
        EXPECT_EQ(visit.threadNum, 0) << visit.part;
        EXPECT_EQ(visit.teamSize, 1) << visit.part;
        parts.push_back(visit.part);
    }
    return parts;
}

TEST(OneThreadOpenMp, TheProcessRegionsComeToTheProgramsOwnEntries)
{
    EXPECT_TRUE(OneThreadOpenMp::InEffect());
}

TEST(OneThreadOpenMp, EveryShapeRunsOnceOnTheCallingThread)
{
    struct Case {
        const char* shape;
        std::function<std::vector<RegionVisit>(int)> run;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"parallel", RunParallel, {"body"}},
        {"parallel for, static schedule", RunParallelFor, {"0", "1", "2", "3", "4", "5"}},
        {"parallel sections", RunParallelSections, {"first", "second", "third"}},
        {"parallel sections within a section",
         RunNestedParallelSections,
         {"outer first", "inner first", "inner second", "outer second"}},
    };
    for (const Case& c : cases) {
        // A team of one, and the fixed teams Tesseract asks for.
        for (const int threads : {1, 4, 10}) {
            SCOPED_TRACE(std::string(c.shape) + ", " + std::to_string(threads) + " threads asked");
            EXPECT_EQ(PartsOnThisThread(c.run(threads)), c.parts);
        }
    }
}

TEST(OneThreadOpenMp, SectionsOnTwoThreadsAtOnceStayEachThreadsOwn)
{
    // As two recognition workers do.
    std::atomic<int> wrong{0};
    auto work = [&wrong] {
        const std::vector<std::string> expected = {"first", "second", "third"};
        for (int i = 0; i < 2000; ++i) {
            std::vector<std::string> parts;
            for (const RegionVisit& visit : RunParallelSections(4)) {
                if (visit.thread != std::this_thread::get_id()) ++wrong;
                parts.push_back(visit.part);
            }
            if (parts != expected) ++wrong;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace lq::test
