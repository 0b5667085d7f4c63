// A web page from its load to its first two screens drawn, as the web view shows it: read, styled and
// laid out in the page process (WebContentProcess), its answer drawn into tiles in the app. For each
// page: how long the app's main thread worked (its CPU time from the load to the second screen
// drawn: the longest any page may hold it, target 50 ms), how far the app's peak memory rose (target
// 50 MB), the page process's CPU time and peak memory beside them, and whether the page was cut.
//
// The pages: goods descriptions as shops write them (Chinese text in tables without a width, one
// inside the other, up to 90 KB in three, words deep in inline elements, pictures, tables and sheets
// of specifics, old templates of them in tables as wide as the page, and all of them together, each
// also written indented, a block tag a line), which are to be shown whole (a cut one is an error,
// and each is shown ten times); hostile pages (tables nested or spanning without end, a quarter of a
// million words, thousands of inline elements, line breaks, fonts, floats, ::before words and
// sibling-walking pseudo-classes, selectors that take a layout engine without end, stacked rounded
// translucent boxes); and every page of the web-page fuzz corpus. The engine rows time the page
// process's own work on a page, in this process.
//
//   scripts/bench    (a release build; or: cmake --build build/rel --target WebPageBench plumora-web-content)
//   build/rel/bench/WebPageBench --benchmark_filter=Show
//
// Beside a load (scripts/stress's, or `for i in $(seq 16); do yes >/dev/null & done`) the real pages
// are still to be shown whole: the page process's limit is ten times what the slowest takes.
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "platform/webcontent/WebPageEngine.h"
#include "tests/support/WebDescriptions.h"

namespace {

using Descriptions = WebDescriptions;
const std::string kNoWidth = "align=\"center\"";
const std::string kFullWidth = "width=\"100%\"";

constexpr double kMainThreadTargetMs = 50;
constexpr double kMemoryTargetMB = 50;
constexpr int kRealRuns = 10;

double threadMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A line of /proc/PID/status in megabytes (VmHWM, VmRSS); -1 where it cannot be read.
double statusMB(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key) + 1)) / 1024;
    }
    return -1;
}

// The peak resident memory starts again from what is resident now.
void resetPeak(pid_t pid) {
    std::ofstream clear("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/clear_refs");
    clear << "5";
}

// The CPU time a process has run, in milliseconds (its user and system time).
double processMillis(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
        if (i == 15) break;
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Shown {
    double mainMs = 0;
    double drawMs = 0;   // of it, drawing the two screens
    double appRiseMB = 0;
    double processMs = 0;
    double processPeakMB = 0;
    double height = 0;
    bool cut = false;
    uint64_t tilesCut = 0;   // not yet whole once the page settled
};

const WebPageView* shownPage(const UIView& view) {
    if (const auto* page = dynamic_cast<const WebPageView*>(&view)) return page;
    for (const auto& subview : view.subviews())
        if (const auto* page = shownPage(*subview)) return page;
    return nullptr;
}

// Shows the page in a fresh web view, as far as its first two screens drawn.
Shown show(const std::string& page) {
    auto& loop = NSRunLoop::mainRunLoop();
    auto& process = WebContentProcess::shared();
    // The process is under way before the page comes, as it is once the app has shown a page.
    if (!process.pid()) {
        auto warm = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 568));
        warm->loadHTMLString("<p>Goods 商品 <b>Goods 商品</b></p>", std::nullopt);
        loop.runUntil([&] { return !warm->isLoading(); }, 60);
        warm->renderedImage();
    }
    Shown shown;
    const pid_t pid = process.pid();
    resetPeak(0);
    resetPeak(pid);
    const double appBefore = statusMB(0, "VmRSS:");
    const double processBefore = pid ? processMillis(pid) : 0;
    const double start = threadMillis();
    auto webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 568));
    webView->loadHTMLString(page, std::nullopt);
    // Waiting for the page process takes nothing of the thread: it sleeps until the answer comes.
    while (webView->isLoading()) loop.runOnce(1.0);
    const double answered = threadMillis();
    webView->renderedImage();
    webView->scrollView()->setContentOffset(CGPointMake(0, 568));
    webView->renderedImage();
    shown.mainMs = threadMillis() - start;
    shown.drawMs = threadMillis() - answered;
    shown.appRiseMB = statusMB(0, "VmHWM:") - appBefore;
    // A process that ended on the page was started again: its time is the new one's.
    const pid_t after = process.pid();
    shown.processMs = after == pid ? processMillis(after) - processBefore : (after ? processMillis(after) : 0);
    shown.processPeakMB = after ? statusMB(after, "VmHWM:") : -1;
    if (const auto* page = shownPage(*webView); page && page->layout()) {
        shown.cut = page->layout()->cut();
        shown.height = page->layout()->size().height;
        shown.tilesCut = page->tilesUnderWay();
    }
    return shown;
}

void report(benchmark::State& state, const std::vector<Shown>& runs, const std::string& page, bool whole) {
    Shown worst;
    int cut = 0;
    uint64_t tilesCut = 0;
    for (const Shown& run : runs) {
        tilesCut += run.tilesCut;
        worst.mainMs = std::max(worst.mainMs, run.mainMs);
        worst.drawMs = std::max(worst.drawMs, run.drawMs);
        worst.appRiseMB = std::max(worst.appRiseMB, run.appRiseMB);
        worst.processMs = std::max(worst.processMs, run.processMs);
        worst.processPeakMB = std::max(worst.processPeakMB, run.processPeakMB);
        cut += run.cut;
    }
    state.counters["main_ms"] = worst.mainMs;
    state.counters["draw_ms"] = worst.drawMs;
    state.counters["app_rise_MB"] = worst.appRiseMB;
    state.counters["process_ms"] = worst.processMs;
    state.counters["process_peak_MB"] = worst.processPeakMB;
    state.counters["cut"] = cut;
    state.counters["tiles_cut"] = static_cast<double>(tilesCut);
    state.counters["runs"] = static_cast<double>(runs.size());
    state.counters["height"] = runs.empty() ? 0 : runs.back().height;
    state.counters["KB"] = static_cast<double>(page.size()) / 1024;
    if (whole && tilesCut > 0) {
        state.SkipWithError(("a page a shop writes was drawn without all of it in " + std::to_string(tilesCut) + " tiles").c_str());
    } else if (whole && cut > 0) {
        state.SkipWithError(("a page a shop writes was cut in " + std::to_string(cut) + " of " + std::to_string(runs.size()) + " runs").c_str());
    } else if (worst.mainMs > kMainThreadTargetMs) {
        state.SkipWithError(("held the main thread " + std::to_string(worst.mainMs) + " ms, over the 50 ms target").c_str());
    } else if (worst.appRiseMB > kMemoryTargetMB) {
        state.SkipWithError(("the app's memory rose " + std::to_string(worst.appRiseMB) + " MB, over the 50 MB target").c_str());
    }
}

void ShowPage(benchmark::State& state, const std::string& page, bool whole) {
    std::vector<Shown> runs;
    for (auto _ : state) {
        for (int i = 0; i < (whole ? kRealRuns : 1); ++i) runs.push_back(show(page));
    }
    report(state, runs, page, whole);
}
void ShowDescription(benchmark::State& state, const std::string& page) { ShowPage(state, page, true); }
void ShowHostilePage(benchmark::State& state, const std::string& page) { ShowPage(state, page, false); }

// The page process's work on a page, in this process: read, styled, laid out at the screen's width
// and written down as its drawing list.
void LayOutInEngine(benchmark::State& state, const std::string& page) {
    WebPageRequest request;
    request.URL = "http://127.0.0.1/page.html";
    request.html = page;
    request.viewportWidth = 320;
    request.viewportHeight = 568;
    bool cut = false;
    size_t operations = 0;
    for (auto _ : state) {
        ++request.page;
        WebPageEngine engine(request);
        const WebPageAnswer answer = engine.answer();
        cut = answer.cut;
        operations = answer.drawing.operations.size();
        benchmark::DoNotOptimize(answer.height);
    }
    state.counters["cut"] = cut;
    state.counters["operations"] = static_cast<double>(operations);
}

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

// Tables made by style alone: `rows` rows of divs shown as a table's rows, `first` the cells of the
// first and `row` those of each one after.
std::string styledTable(int rows, const std::string& first, const std::string& row) {
    std::string html = "<style>.t{display:table}.r{display:table-row}.c{display:table-cell}</style><div class=t>";
    html += "<div class=r>" + first + "</div>";
    for (int i = 1; i < rows; ++i) html += "<div class=r>" + row + "</div>";
    return html + "</div>";
}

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


// Boxes that are costly to draw: translucent, with rounded dashed borders, stacked.
std::string stackedBoxes(int count) {
    return "<style>b { display: block; margin: -36px 4px 0; height: 40px; border: 3px dashed rgba(0,0,255,0.5); "
           "border-radius: 12px; background: rgba(255,0,0,0.2) }</style><div style='height: 40px'></div>" +
           Descriptions::repeated("<b></b>", count);
}

struct Row {
    bool whole;
    std::string name;
    std::string page;
};

std::vector<Row> rows() {
    std::vector<Row> all = {
        {true, "chinese_8k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(8 * 1024))},
        {true, "chinese_18k_in_2_tables", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::chineseParagraphs(18 * 1024))},
        {true, "chinese_90k_in_1_table", Descriptions::inLayoutTables(kNoWidth, 1, Descriptions::chineseParagraphs(90 * 1024))},
        {true, "specifics_40_rows_10k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::specifics(40, 10 * 1024))},
        {true, "words_8000_in_spans", Descriptions::wordsInSpans(8000)},
        {true, "pictures_200", Descriptions::pictures(200)},
        {true, "specifics_100_rows", Descriptions::specifics(100, 12 * 1024)},
        {true, "together", Descriptions::together(kNoWidth)},
        {true, "chinese_30k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(30 * 1024))},
        {true, "chinese_60k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(60 * 1024))},
        {true, "chinese_90k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(90 * 1024))},
        {true, "chinese_90k_in_2_tables", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::chineseParagraphs(90 * 1024))},
        {true, "template_30k_specifics_pictures_in_3_full_width_tables", Descriptions::shopTemplate(kFullWidth)},
        {true, "template_40k_specifics_100_rows_pictures_200_in_2_full_width_tables", Descriptions::inLayoutTables(kFullWidth, 2, Descriptions::chineseParagraphs(40 * 1024) + Descriptions::specifics(100, 12 * 1024) + Descriptions::pictures(200))},
        {true, "specifics_40x6_in_3_full_width_tables", Descriptions::inLayoutTables(kFullWidth, 3, Descriptions::specifics(40, 6, 12 * 1024))},
        {true, "specifics_100x8", Descriptions::specifics(100, 8, 24 * 1024)},
        {true, "specifics_sheet_60k", Descriptions::specificsSheet(60 * 1024)},
        {true, "indented_chinese_8k_in_3_tables", Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(8 * 1024)))},
        {true, "indented_chinese_90k_in_3_tables", Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(90 * 1024)))},
        {true, "indented_specifics_40_rows_10k_in_3_tables", Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::specifics(40, 10 * 1024)))},
        {true, "indented_words_8000_in_spans", Descriptions::indented(Descriptions::wordsInSpans(8000))},
        {true, "indented_pictures_200", Descriptions::indented(Descriptions::pictures(200))},
        {true, "indented_specifics_100_rows", Descriptions::indented(Descriptions::specifics(100, 12 * 1024))},
        {true, "indented_together", Descriptions::indented(Descriptions::together(kNoWidth))},
        {true, "indented_template_30k_specifics_pictures_in_3_full_width_tables", Descriptions::indented(Descriptions::shopTemplate(kFullWidth))},
        {true, "indented_specifics_40x6_in_3_full_width_tables", Descriptions::indented(Descriptions::inLayoutTables(kFullWidth, 3, Descriptions::specifics(40, 6, 12 * 1024)))},
        {true, "indented_specifics_100x8", Descriptions::indented(Descriptions::specifics(100, 8, 24 * 1024))},
        {true, "indented_specifics_sheet_60k", Descriptions::indented(Descriptions::specificsSheet(60 * 1024))},
        {false, "depth8_colspan99999", nestedTables(8, "<th colspan=\"99999\">h</th>")},
        {false, "depth10_colspan1000", nestedTables(10, "<th colspan=\"1000\">h</th>")},
        {false, "depth8_rowspan99999", nestedTables(8, "<td rowspan=\"99999\">h</td>")},
        {false, "depth21_words", nestedTablesWithText(21, "Goods detail, wool blend 秋季新款 a b c")},
        {false, "depth21_list_words", nestedTablesWithText(21, "<ul><li>a b c d e f g h i j k l m n o")},
        {false, "colspan1000_rows_800", longTable(801, "<td colspan=\"1000\"></td>", "")},
        {false, "colspan1000_rows_16000", longTable(16001, "<td colspan=\"1000\"></td>", "")},
        {false, "rowspan_rows_800", longTable(800, "<td rowspan=\"65534\">", "<td rowspan=\"65534\">")},
        {false, "rowspan_rows_2000", longTable(2000, "<td rowspan=\"65534\">", "<td rowspan=\"65534\">")},
        {false, "words_262144", "<p>" + Descriptions::repeated("a ", 262'144) + "</p>"},
        {false, "inline_elements_16000", "<p>" + Descriptions::repeated("<b>词</b> ", 16'000) + "</p>"},
        {false, "spans_250_words_20000", Descriptions::nested("<span>", "</span>", 250, Descriptions::repeated("w ", 20'000))},
        {false, "chinese_500k_unbroken", "<p>" + Descriptions::repeated("词", 500 * 1024 / 3) + "</p>"},
        {false, "line_breaks_10000", Descriptions::repeated("<br>", 10'000)},
        {false, "styled_colspan1000_rows_16000", styledTable(16001, "<div class=c colspan=1000></div>", "")},
        {false, "styled_colspan1000_rows_800", styledTable(801, "<div class=c colspan=1000></div>", "")},
        {false, "styled_rowspan_rows_800", styledTable(800, "<div class=c rowspan=65534></div>", "<div class=c rowspan=65534></div>")},
        {false, "styled_2000_cells_2000_rows", styledTable(2001, Descriptions::repeated("<div class=c></div>", 2000), "")},
        {false, "styled_paragraph_cells_colspan1000", "<style>p{display:table-cell}</style>" + Descriptions::repeated("<p colspan=1000></p>", 2000)},
        {false, "styled_cells_nested_300", Descriptions::nested("<div style=\"display:table-cell\">Goods detail ", "</div>", 300, "")},
        {false, "styled_rows_of_cells_16000", "<style>td{display:table-row}</style><table><tr>" + Descriptions::repeated("<td><b></b>", 16'000) + "</table>"},
        {false, "styled_row_cells_colspan1000", "<table>" + Descriptions::repeated("<tr style=\"display:table-cell\" colspan=1000></tr>", 100) + "</table>"},
        {false, "before_600_words_4000_elements", generated("b::before{content:\"" + words(600, "w") + "\"}", 4000)},
        {false, "before_200_words_4000_elements", generated("b::before{content:\"" + words(200, "w") + "\"}", 4000)},
        {false, "before_after_40_words_4000_elements", generated("b::before{content:\"" + words(40, "w") + "\"}b::after{content:\"" + words(40, "a") + "\"}", 4000)},
        {false, "nth_last_child_1000_rules_4000_siblings", siblingRules(":nth-last-child(#n+1)", 1000, 4000)},
        {false, "nth_last_of_type_only_child_99_pairs_4000_siblings", siblingRules("p:nth-last-of-type(#n+1),p:only-child", 99, 4000)},
        {false, "nth_child_199_rules_4000_siblings", siblingRules("p:nth-child(#n+1)", 199, 4000)},
        {false, "first_child_1000_rules_4000_siblings", siblingRules("p:first-child", 1000, 4000)},
        {false, "fonts_4000", fonts(4000)},
        {false, "fonts_50", fonts(50)},
        {false, "distinct_words_25000", "<p>" + words(25'000, "w") + "</p>"},
        {false, "distinct_numbers_30000", "<p>" + words(30'000, "") + "</p>"},
        {false, "floats_2000", floats(2000)},
        {false, "floats_4090", floats(4090)},
        // Selectors litehtml reads or matches without end, as the page process meets them.
        {false, "selector_6000_parts", "<style>" + Descriptions::repeated("div ", 6000) + "{ color: red }</style><p>x</p>"},
        {false, "descendants_12_of_200", "<style>x div div div div div div div div div div div div span { color: red }</style>" +
                                             Descriptions::nested("<div>", "</div>", 200, Descriptions::repeated("<span>a</span>", 50))},
        {false, "style_never_closed_22k", "<p>Goods detail</p><style>p { color: red }" +
                                              Descriptions::repeated("<p>秋季新款羊毛大衣，限时特惠。</p>", 500) +
                                              "<script>if (a) { b(); }</script>" + Descriptions::repeated("<span>x</span>", 2000)},
        {false, "stacked_boxes_4k", stackedBoxes(100)},
        {false, "stacked_boxes_38k", stackedBoxes(900)},
        {false, "empty_elements_4mb", Descriptions::repeated("<i></i>", 4 * 1024 * 1024 / 7)},
    };
    // Every page the fuzzer has kept.
    if (DIR* corpus = opendir(PLUMORA_WEB_PAGE_CORPUS)) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(corpus))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(corpus);
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            std::ifstream file(std::string(PLUMORA_WEB_PAGE_CORPUS) + "/" + name, std::ios::binary);
            all.push_back({false, "corpus_" + name, std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())});
        }
    }
    return all;
}

const bool registered = [] {
    for (const Row& row : rows()) {
        benchmark::RegisterBenchmark(("Show/" + row.name).c_str(), row.whole ? ShowDescription : ShowHostilePage, row.page)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        if (row.whole) benchmark::RegisterBenchmark(("Engine/" + row.name).c_str(), LayOutInEngine, row.page)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
