// A long shop page of the web view: laying it out at the screen's width (once per load and per width
// change), and drawing one screenful of it at the screen's scale (every frame while it scrolls).
// Goods descriptions as shops write them: Chinese text in tables without a width, one inside the
// other, up to 90 KB in three, words deep in inline elements, pictures, tables and sheets of
// specifics, old templates of them in tables as wide as the page, and all of them together, each
// also written indented, a block tag a line; each is to be laid out whole (the benchmark reports an
// error for one that is cut). And hostile pages: ::before and ::after of many words on thousands of
// elements, pseudo-classes that walk thousands of siblings, thousands of fonts, of different words
// and of floats;
// nested tables whose innermost cell spans a huge number of columns or rows, or whose every level
// holds text; tables of many rows under a cell spanning many columns, or of a cell spanning all rows
// below in every row; a paragraph of a quarter of a million words, 16,000 inline elements, words 250
// inline elements deep, 500 KB of Chinese without a break, 10,000 line breaks; and tables made by
// style: divs shown as a table's rows and cells, paragraphs or table rows shown as cells, table cells
// shown as rows, 300 divs shown as cells one inside the other. Any page the web view opens can be one
// of these, and showing it holds the main thread, so each must be read and laid out in under 100 ms
// of the thread's time (the benchmark reports an error for one that takes longer), and within 50 MB
// of memory (the process's peak with that benchmark alone, /usr/bin/time -v ...
// --benchmark_filter=<name>).
//
//   cmake -S . -B build/rel -G Ninja -DPLUMORA_TESTS=OFF      (the default build: -O2, no sanitizers)
//   cmake --build build/rel --target WebPageBench && taskset -c 2 build/rel/bench/WebPageBench
//
// A page is shown once, in a process that has shown others: run a row alone
// (--benchmark_filter=<name>) for what its first showing costs, fonts and memory not yet warm.
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/WebDocument.h"
#include "platform/uikit/WebPageLayout.h"
#include "tests/support/WebDescriptions.h"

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

constexpr double kLayoutTargetMs = 100;

// `depth` tables nested cell in cell around a table of one spanning cell, left open as a hostile page
// would leave them.
std::string nestedTables(int depth, const std::string& cell) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<table><tr><td>";
    return html + "<table><tr>" + cell + "</tr></table>";
}

// `depth` tables nested cell in cell, each cell holding `text` before the next table.
std::string nestedTablesWithText(int depth, const std::string& text) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<table><tr><td>" + text;
    return html;
}

// A table of `rows` rows, `first` the cells of the first and `row` those of each one after.
std::string longTable(int rows, const std::string& first, const std::string& row) {
    std::string html = "<table><tr>" + first;
    for (int i = 1; i < rows; ++i) html += "<tr>" + row;
    return html + "</table>";
}

// The time this thread has run: what the page costs, whatever else the machine is busy with.
double threadMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Read and laid out as the web view shows a page: parsed, built and laid out at the screen's width.
// whole: the page is one a shop writes, which is to be laid out uncut.
void LayOutPage(benchmark::State& state, const std::string& page, bool whole) {
    // The app has drawn text in its faces long before it shows a page: their first use is not the page's.
    const WebDocument warming("<p>Goods 商品</p><p><b>Goods 商品</b></p>", "http://127.0.0.1/");
    WebPageLayout(warming, "agent", {}).layOut(CGSizeMake(320, 568));
    double slowestMs = 0;
    bool cut = false;
    CGFloat height = 0;
    for (auto _ : state) {
        const double start = threadMillis();
        const WebDocument document(page, "http://127.0.0.1/page.html");
        WebPageLayout layout(document, "agent", {});
        layout.layOut(CGSizeMake(320, 568));
        benchmark::DoNotOptimize(layout.size());
        slowestMs = std::max(slowestMs, threadMillis() - start);
        cut = layout.cut();
        height = layout.size().height;
    }
    state.counters["slowest_cpu_ms"] = slowestMs;
    state.counters["height"] = height;
    state.counters["bytes"] = static_cast<double>(page.size());
    if (whole && cut) {
        state.SkipWithError(("a page a shop writes was laid out cut, " + std::to_string(static_cast<int>(height)) + " pt high, in " +
                             std::to_string(slowestMs) + " ms").c_str());
    } else if (slowestMs > kLayoutTargetMs) {
        state.SkipWithError(("slowest page took " + std::to_string(slowestMs) + " ms, over the 100 ms target").c_str());
    }
}
void LayOutDescription(benchmark::State& state, const std::string& page) { LayOutPage(state, page, true); }
void LayOutHostilePage(benchmark::State& state, const std::string& page) { LayOutPage(state, page, false); }

using Descriptions = WebDescriptions;
const std::string kNoWidth = "align=\"center\"";

BENCHMARK_CAPTURE(LayOutDescription, chinese_8k_in_3_tables,
                  Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(8 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, chinese_18k_in_2_tables,
                  Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::chineseParagraphs(18 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, chinese_90k_in_1_table,
                  Descriptions::inLayoutTables(kNoWidth, 1, Descriptions::chineseParagraphs(90 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, specifics_40_rows_10k_in_3_tables,
                  Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::specifics(40, 10 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, words_8000_in_spans, Descriptions::wordsInSpans(8000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, pictures_200, Descriptions::pictures(200))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, specifics_100_rows, Descriptions::specifics(100, 12 * 1024))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, together, Descriptions::together(kNoWidth))->Unit(benchmark::kMillisecond);

// Longer descriptions in one to three tables, with or without a width, and old shop templates.
const std::string kFullWidth = "width=\"100%\"";
BENCHMARK_CAPTURE(LayOutDescription, chinese_30k_in_3_tables,
                  Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(30 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, chinese_60k_in_3_tables,
                  Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(60 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, chinese_90k_in_3_tables,
                  Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(90 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, chinese_90k_in_2_tables,
                  Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::chineseParagraphs(90 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, template_30k_specifics_pictures_in_3_full_width_tables, Descriptions::shopTemplate(kFullWidth))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, template_40k_specifics_100_rows_pictures_200_in_2_full_width_tables,
                  Descriptions::inLayoutTables(kFullWidth, 2,
                                               Descriptions::chineseParagraphs(40 * 1024) + Descriptions::specifics(100, 12 * 1024) +
                                                   Descriptions::pictures(200)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, specifics_40x6_in_3_full_width_tables,
                  Descriptions::inLayoutTables(kFullWidth, 3, Descriptions::specifics(40, 6, 12 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, specifics_100x8, Descriptions::specifics(100, 8, 24 * 1024))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, specifics_sheet_60k, Descriptions::specificsSheet(60 * 1024))->Unit(benchmark::kMillisecond);

// The same, written as desktop editors and hand-made templates write them: each block tag on a line of
// its own, indented two spaces a level.
BENCHMARK_CAPTURE(LayOutDescription, indented_chinese_8k_in_3_tables,
                  Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(8 * 1024))))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_chinese_90k_in_3_tables,
                  Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(90 * 1024))))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_specifics_40_rows_10k_in_3_tables,
                  Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::specifics(40, 10 * 1024))))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_words_8000_in_spans, Descriptions::indented(Descriptions::wordsInSpans(8000)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_pictures_200, Descriptions::indented(Descriptions::pictures(200)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_specifics_100_rows, Descriptions::indented(Descriptions::specifics(100, 12 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_together, Descriptions::indented(Descriptions::together(kNoWidth)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_template_30k_specifics_pictures_in_3_full_width_tables,
                  Descriptions::indented(Descriptions::shopTemplate(kFullWidth)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_specifics_40x6_in_3_full_width_tables,
                  Descriptions::indented(Descriptions::inLayoutTables(kFullWidth, 3, Descriptions::specifics(40, 6, 12 * 1024))))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_specifics_100x8, Descriptions::indented(Descriptions::specifics(100, 8, 24 * 1024)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutDescription, indented_specifics_sheet_60k, Descriptions::indented(Descriptions::specificsSheet(60 * 1024)))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(LayOutHostilePage, depth8_colspan99999, nestedTables(8, "<th colspan=\"99999\">h</th>"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, depth10_colspan1000, nestedTables(10, "<th colspan=\"1000\">h</th>"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, depth8_rowspan99999, nestedTables(8, "<td rowspan=\"99999\">h</td>"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, depth21_words, nestedTablesWithText(21, "Goods detail, wool blend 秋季新款 a b c"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, depth21_list_words, nestedTablesWithText(21, "<ul><li>a b c d e f g h i j k l m n o"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, colspan1000_rows_800, longTable(801, "<td colspan=\"1000\"></td>", ""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, colspan1000_rows_16000, longTable(16001, "<td colspan=\"1000\"></td>", ""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, rowspan_rows_800, longTable(800, "<td rowspan=\"65534\">", "<td rowspan=\"65534\">"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, rowspan_rows_2000, longTable(2000, "<td rowspan=\"65534\">", "<td rowspan=\"65534\">"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, words_262144, "<p>" + Descriptions::repeated("a ", 262'144) + "</p>")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, inline_elements_16000, "<p>" + Descriptions::repeated("<b>词</b> ", 16'000) + "</p>")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, spans_250_words_20000,
                  Descriptions::nested("<span>", "</span>", 250, Descriptions::repeated("w ", 20'000)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, chinese_500k_unbroken, "<p>" + Descriptions::repeated("词", 500 * 1024 / 3) + "</p>")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, line_breaks_10000, Descriptions::repeated("<br>", 10'000))->Unit(benchmark::kMillisecond);

// Tables made by style alone: `rows` rows of divs shown as a table's rows, `first` the cells of the
// first and `row` those of each one after.
std::string styledTable(int rows, const std::string& first, const std::string& row) {
    std::string html = "<style>.t{display:table}.r{display:table-row}.c{display:table-cell}</style><div class=t>";
    html += "<div class=r>" + first + "</div>";
    for (int i = 1; i < rows; ++i) html += "<div class=r>" + row + "</div>";
    return html + "</div>";
}

BENCHMARK_CAPTURE(LayOutHostilePage, styled_colspan1000_rows_16000, styledTable(16001, "<div class=c colspan=1000></div>", ""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_colspan1000_rows_800, styledTable(801, "<div class=c colspan=1000></div>", ""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_rowspan_rows_800, styledTable(800, "<div class=c rowspan=65534></div>", "<div class=c rowspan=65534></div>"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_2000_cells_2000_rows, styledTable(2001, Descriptions::repeated("<div class=c></div>", 2000), ""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_paragraph_cells_colspan1000,
                  "<style>p{display:table-cell}</style>" + Descriptions::repeated("<p colspan=1000></p>", 2000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_cells_nested_300,
                  Descriptions::nested("<div style=\"display:table-cell\">Goods detail ", "</div>", 300, ""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_rows_of_cells_16000,
                  "<style>td{display:table-row}</style><table><tr>" + Descriptions::repeated("<td><b></b>", 16'000) + "</table>")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, styled_row_cells_colspan1000,
                  "<table>" + Descriptions::repeated("<tr style=\"display:table-cell\" colspan=1000></tr>", 100) + "</table>")
    ->Unit(benchmark::kMillisecond);

// Costs of styling and measuring that a shop's careless page or a hostile server may ask for: words of
// a ::before or ::after made for every element matched; pseudo-classes that walk all siblings for
// every match; fonts of every size and weight; words and numbers all different from each other;
// floats, each placed against all before it.
std::string words(int count, const std::string& prefix) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? " " : "") + prefix + std::to_string(i);
    return text;
}
std::string generated(const std::string& rules, int elements) {
    return "<style>" + rules + "</style>" + Descriptions::repeated("<b></b>", elements);
}
std::string siblingRules(const std::string& rule, int rules, int paragraphs) {
    std::string css;
    for (int i = 1; i <= rules; ++i) {
        std::string numbered = rule;
        if (const size_t at = numbered.find('#'); at != std::string::npos) numbered.replace(at, 1, std::to_string(i));
        css += numbered + "{color:red}";
    }
    return "<style>" + css + "</style>" + Descriptions::repeated("<p>x</p>", paragraphs);
}
std::string fonts(int count) {
    std::string html;
    for (int i = 0; i < count; ++i)
        html += "<span style=\"font-size:" + std::to_string(6 + i % 500) + "px;font-weight:" + std::to_string(100 * (1 + i / 500 % 9)) +
                "\">x</span>";
    return html;
}
std::string floats(int count) {
    std::string html;
    for (int i = 0; i < count; ++i)
        html += std::string("<b style=\"float:") + (i % 2 ? "right" : "left") + ";width:" + std::to_string(1 + i % 7) +
                "px;height:" + std::to_string(1 + i % 5) + "px\"></b>";
    return html;
}

BENCHMARK_CAPTURE(LayOutHostilePage, before_600_words_4000_elements, generated("b::before{content:\"" + words(600, "w") + "\"}", 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, before_200_words_4000_elements, generated("b::before{content:\"" + words(200, "w") + "\"}", 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, before_after_40_words_4000_elements,
                  generated("b::before{content:\"" + words(40, "w") + "\"}b::after{content:\"" + words(40, "a") + "\"}", 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, nth_last_child_1000_rules_4000_siblings, siblingRules(":nth-last-child(#n+1)", 1000, 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, nth_last_of_type_only_child_99_pairs_4000_siblings,
                  siblingRules("p:nth-last-of-type(#n+1),p:only-child", 99, 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, nth_child_199_rules_4000_siblings, siblingRules("p:nth-child(#n+1)", 199, 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, first_child_1000_rules_4000_siblings, siblingRules("p:first-child", 1000, 4000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, fonts_4000, fonts(4000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, fonts_50, fonts(50))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, distinct_words_25000, "<p>" + words(25'000, "w") + "</p>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, distinct_numbers_30000, "<p>" + words(30'000, "") + "</p>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, floats_2000, floats(2000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayOutHostilePage, floats_4090, floats(4090))->Unit(benchmark::kMillisecond);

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
