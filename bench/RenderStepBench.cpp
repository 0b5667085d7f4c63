// One scroll step of a table screen as the app's frames make it: move the content 40 points, lay out,
// render the window at the screen's scale. Reports the step's median and 99th-percentile times and the
// minor page faults a step takes; a step that has to fault in fresh pixel memory shows in both.
//
//   cmake -S . -B build/rel -G Ninja -DPLUMORA_TESTS=OFF      (the default build: -O2, no sanitizers)
//   cmake --build build/rel --target RenderStepBench && taskset -c 2 build/rel/bench/RenderStepBench
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr CGFloat kRowHeight = 568.0 / 12;   // twelve rows on the screen at a time
constexpr NSInteger kRows = 240;
constexpr CGFloat kStep = 40;

class TextRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return kRows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Goods no. " + std::to_string(p.row()) + " — autumn coat, wool blend");
        return cell;
    }
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return kRowHeight; }
};

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double threadCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void BM_TableScrollStep(benchmark::State& state) {
    auto clock = ManualClock::installNew();
    auto window = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto rows = std::make_shared<TextRows>();
    auto table = make<UITableView>(&UITableView::initWithFrame, CGRectMake(0, 0, 320, 568));
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    const CGFloat most = kRows * kRowHeight - 568;
    for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(window->renderedImage());   // cells made, fonts loaded

    std::vector<double> millis, cpuMillis;
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = minorFaults();
        const double cpuStart = threadCpuMillis();
        const auto start = std::chrono::steady_clock::now();
        CGFloat y = table->contentOffset().y + kStep;
        if (y > most) y = 0;
        table->setContentOffset(CGPointMake(0, y));
        window->layoutIfNeeded();
        auto image = window->renderedImage();
        benchmark::DoNotOptimize(image);
        image.reset();   // a frame is shown and let go
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpuMillis.push_back(threadCpuMillis() - cpuStart);
        faults += minorFaults() - faultsBefore;
    }
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p99_ms"] = percentile(millis, 0.99);
    // On a busy machine the thread's own CPU time shows the step's cost without the waits for a core.
    state.counters["cpu_p50_ms"] = percentile(cpuMillis, 0.50);
    state.counters["cpu_p99_ms"] = percentile(cpuMillis, 0.99);
    state.counters["faults_per_step"] = static_cast<double>(faults) / static_cast<double>(millis.size());
    window->setHidden(true);
    Clock::install(nullptr);
}
BENCHMARK(BM_TableScrollStep)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
