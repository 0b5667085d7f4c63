// A long shop page of the web view: laying it out at the screen's width (once per load and per width
// change), and drawing one screenful of it at the screen's scale (every frame while it scrolls).
//
//   cmake -S . -B build/rel -G Ninja -DPLUMORA_TESTS=OFF      (the default build: -O2, no sanitizers)
//   cmake --build build/rel --target WebPageBench && taskset -c 2 build/rel/bench/WebPageBench
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/WebDocument.h"
#include "platform/uikit/WebPageLayout.h"

namespace {

// Two hundred goods, each a heading, a line of Chinese and Latin text, a price table and a link.
std::string shopPage() {
    std::string html = R"(<html><head><style>
        body { font-size: 14px; color: #333 } h3 { margin: 8px 0; color: #c00 }
        .goods { border-bottom: 1px solid #ddd; padding: 6px 0 } td { padding: 2px 6px }
        </style></head><body>)";
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        html += "<div class='goods'><h3>Goods " + n + " 秋季新款羊毛大衣</h3><p>Autumn coat, wool blend, 限时特惠 " + n +
                "</p><table><tr><td>价格</td><td>¥" + n + "9.00</td></tr></table><a href='/goods/" + n + "'>详情 Details</a></div>";
    }
    return html + "</body></html>";
}

void LayOut(benchmark::State& state) {
    const WebDocument document(shopPage(), "http://127.0.0.1/shop.html");
    for (auto _ : state) {
        WebPageLayout layout(document, "agent", {});
        layout.layOut(CGSizeMake(320, 568));
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(LayOut)->Unit(benchmark::kMillisecond);

void DrawScreenful(benchmark::State& state) {
    const WebDocument document(shopPage(), "http://127.0.0.1/shop.html");
    WebPageLayout layout(document, "agent", {});
    layout.layOut(CGSizeMake(320, 568));
    CGContext context(CGSizeMake(320, 568), true, 2);
    CGFloat top = 0;
    for (auto _ : state) {
        context.saveGState();
        context.translateCTM(0, -top);
        layout.draw(context, CGRectMake(0, top, 320, 568));
        context.restoreGState();
        top = top + 40 > layout.size().height - 568 ? 0 : top + 40;
    }
}
BENCHMARK(DrawScreenful)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
