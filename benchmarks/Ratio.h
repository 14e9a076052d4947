#pragma once
// Runs the program's benchmarks and then prints, for each pair, both sides
// and their ratio ("ours / baseline"), so one run gives the figure to quote.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

struct Pair {
    std::string ours;     //!< full benchmark name, "BM_ContactCacheStore/5000"
    std::string baseline; //!< full benchmark name of the bare library run
    double goal;          //!< the ratio to stay at or below; 0 when the target is a time
};

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                realMs[r.benchmark_name()] = r.real_accumulated_time * 1000.0 / double(r.iterations);
                cpuMs[r.benchmark_name()] = r.cpu_accumulated_time * 1000.0 / double(r.iterations);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realMs;
    std::map<std::string, double> cpuMs;
};

inline int run(int argc, char** argv, const std::vector<Pair>& pairs)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const Pair& p : pairs) {
        const auto a = reporter.realMs.find(p.ours);
        const auto b = reporter.realMs.find(p.baseline);
        if (a == reporter.realMs.end() || b == reporter.realMs.end() || b->second <= 0)
            continue;
        const double ca = reporter.cpuMs[p.ours], cb = reporter.cpuMs[p.baseline];
        std::printf("%s: %.2f ms (cpu %.2f); %s: %.2f ms (cpu %.2f); ratio %.2f, cpu %.2f", p.ours.c_str(), a->second,
                    ca, p.baseline.c_str(), b->second, cb, a->second / b->second, cb > 0 ? ca / cb : 0.0);
        // A goal of 0: the pair's target is a time, not a ratio.
        if (p.goal > 0)
            std::printf(" (goal <= %.2f)", p.goal);
        std::printf("\n");
    }
    return 0;
}

} // namespace benchratio
