#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

// Goods descriptions as the web view is given them, in their parts: Chinese text, English words, a
// table of a piece's specifics, pictures, and the tables editors and old shop templates wrap it all
// in. For the web view's tests and its benchmark (bench/WebPageBench), which lay them out.
class WebDescriptions {
public:
    // Whole sentences of Chinese text, from the `first`, until they make `bytes`.
    static std::string chineseText(size_t bytes, size_t first = 0) {
        static const char* const kSentences[] = {
            "本款大衣采用优质羊毛混纺面料，手感柔软细腻，保暖性能出色。", "立体剪裁，修身显瘦，适合秋冬季节日常通勤穿着。",
            "面料成分：羊毛70%，聚酯纤维30%。洗涤说明：建议干洗，不可漂白，低温熨烫。",
            "温馨提示：由于拍摄光线及显示器不同，图片与实物可能存在轻微色差，请以实物为准。",
            "本店所有商品均为正品，支持七天无理由退换货，下单后四十八小时内发货。"};
        std::string text;
        for (size_t i = first; text.size() < bytes; ++i) text += kSentences[i % 5];
        return text;
    }

    // About `bytes` of it in paragraphs of three sentences.
    static std::string chineseParagraphs(size_t bytes) {
        std::string html;
        for (size_t i = 0, made = 0; made < bytes; ++i) {
            const std::string paragraph = chineseText(1, i) + chineseText(1, i + 2) + chineseText(1, i + 3);
            html += "<p>" + paragraph + "</p>";
            made += paragraph.size();
        }
        return html;
    }

    static std::string englishWords(int count) {
        static const char* const kWords[] = {"wool", "blend", "coat", "for",  "autumn", "soft",  "and",  "warm", "tailored",
                                             "fit",  "daily", "wear", "in",   "camel",  "black", "grey", "dry",  "clean"};
        std::string text;
        for (int i = 0; i < count; ++i) text += std::string(kWords[i * 7 % 18]) + " ";
        return text;
    }

    // Words in a paragraph, three inline elements deep.
    static std::string wordsInSpans(int count) { return "<p><span><span><span>" + englishWords(count) + "</span></span></span></p>"; }

    // A table of a piece's specifics: a name and some `bytes` / `rows` of Chinese text a row.
    static std::string specifics(int rows, size_t bytes) {
        std::string html = "<table border=\"1\" cellpadding=\"4\">";
        for (int row = 0; row < rows; ++row)
            html += "<tr><td>规格" + std::to_string(row) + "</td><td>" + chineseText(bytes / rows, row) + "</td></tr>";
        return html + "</table>";
    }

    // A table of specifics `columns` wide: a name, then `bytes` / (`rows` × the other columns) of text a
    // cell.
    static std::string specifics(int rows, int columns, size_t bytes) {
        std::string html = "<table border=\"1\" cellpadding=\"4\">";
        const size_t cell = bytes / static_cast<size_t>(rows * std::max(1, columns - 1));
        for (int row = 0; row < rows; ++row) {
            html += "<tr><td>规格" + std::to_string(row) + "</td>";
            for (int column = 1; column < columns; ++column) html += "<td>" + chineseText(cell, static_cast<size_t>(row + column)) + "</td>";
            html += "</tr>";
        }
        return html + "</table>";
    }

    // A sheet of specifics as a list of terms, each with a list of its details, some `bytes` of text.
    static std::string specificsSheet(size_t bytes) {
        std::string html = "<dl>";
        for (size_t i = 0, made = 0; made < bytes; ++i) {
            html += "<dt>规格 " + std::to_string(i) + "</dt><dd><ul>";
            for (size_t item = 0; item < 4; ++item) {
                const std::string text = chineseText(1, i + item);
                html += "<li>" + text + "</li>";
                made += text.size();
            }
            html += "</ul></dd>";
        }
        return html + "</dl>";
    }

    // The address of the `index`-th picture of a page: `source` with its '#' replaced by the number, so
    // that each picture is one of its own ("pictures/#.jpg"); a source without one ("about:blank", a
    // scheme that loads nothing) names every picture alike.
    static std::string pictureAddress(const std::string& source, int index) {
        const size_t at = source.find('#');
        return at == std::string::npos ? source : source.substr(0, at) + std::to_string(index) + source.substr(at + 1);
    }

    // Pictures a paragraph each, `width` × 200 as their attributes say.
    static std::string pictures(int count, int width = 300, const std::string& source = "about:blank") {
        std::string html;
        for (int i = 0; i < count; ++i)
            html += "<p><img src=\"" + pictureAddress(source, i) + "\" width=\"" + std::to_string(width) + "\" height=\"200\"></p>";
        return html;
    }

    // How a description's pictures give their size: both attributes (a box of 300 × 200 the page is
    // laid out with before the picture comes), none (the picture's own, within the column: the layout
    // waits for it), or one then the other.
    enum class Sizing { Sized, Unsized, Mixed };
    static std::string picture(const std::string& address, bool sized, int index) {
        if (sized) return "<img src=\"" + address + "\" width=\"300\" height=\"200\">";
        // Editors write an unsized picture either way.
        return index % 2 ? "<img src=\"" + address + "\" width=\"100%\">" : "<img src=\"" + address + "\" style=\"max-width:100%\">";
    }

    // A description as shops write it: about `bytes` of Chinese paragraphs with `count` pictures spread
    // among them, each in a paragraph of its own.
    static std::string withPictures(size_t bytes, int count, const std::string& source, Sizing sizing) {
        std::string html;
        int placed = 0;
        for (size_t i = 0, made = 0; made < bytes || placed < count; ++i) {
            if (made < bytes) {
                const std::string paragraph = chineseText(1, i) + chineseText(1, i + 2) + chineseText(1, i + 3);
                html += "<p>" + paragraph + "</p>";
                made += paragraph.size();
            }
            // The pictures keep up with the text.
            while (placed < count && (made >= bytes || static_cast<double>(placed) < static_cast<double>(count) * static_cast<double>(made) / static_cast<double>(bytes))) {
                const bool sized = sizing == Sizing::Sized || (sizing == Sizing::Mixed && placed % 2 == 0);
                html += "<p>" + picture(pictureAddress(source, placed), sized, placed / 2) + "</p>";
                ++placed;
            }
        }
        return html;
    }

    // A goods' picture beside its specifics, a row for each of `rows` pieces: a 150 × 150 shot and a
    // cell of its text.
    static std::string picturesBesideSpecifics(int rows, const std::string& source) {
        std::string html = "<table border=\"1\" cellpadding=\"4\">";
        for (int row = 0; row < rows; ++row)
            html += "<tr><td><img src=\"" + pictureAddress(source, row) + "\" width=\"150\" height=\"150\"></td><td>规格" +
                    std::to_string(row) + "：" + chineseText(300, static_cast<size_t>(row)) + "</td></tr>";
        return html + "</table>";
    }

    // A grid of `count` thumbnails `columns` to a row, each 72 × 72 over its name and price.
    static std::string thumbnailGrid(int count, int columns, const std::string& source) {
        std::string html = "<table width=\"100%\">";
        for (int i = 0; i < count; ++i) {
            if (i % columns == 0) html += "<tr>";
            html += "<td align=\"center\"><img src=\"" + pictureAddress(source, i) + "\" width=\"72\" height=\"72\"><br>精选好物" +
                    std::to_string(i) + "<br>¥" + std::to_string(59 + i * 7 % 200) + ".00</td>";
            if (i % columns == columns - 1 || i == count - 1) html += "</tr>";
        }
        return html + "</table>";
    }

    // Photos as a phone takes them, each a screen wide under a short paragraph.
    static std::string photoDescription(int photos, const std::string& source) {
        std::string html;
        for (int i = 0; i < photos; ++i)
            html += "<p>" + chineseText(1, static_cast<size_t>(i)) + "</p><p><img src=\"" + pictureAddress(source, i) + "\" width=\"100%\"></p>";
        return html;
    }

    // What editors and old shop templates wrap a description in: tables one inside the other.
    static std::string inLayoutTables(const std::string& attributes, int depth, const std::string& description) {
        return nested("<table " + attributes + "><tr><td>", "</td></tr></table>", depth, description);
    }

    // All of the above in one description: 8 KB of Chinese text in three tables, 8,000 words three
    // inline elements deep, 200 pictures and a 100-row table of specifics.
    static std::string together(const std::string& tableAttributes, const std::string& pictureSource = "about:blank") {
        return inLayoutTables(tableAttributes, 3, chineseParagraphs(8 * 1024)) + wordsInSpans(8000) + pictures(200, 300, pictureSource) +
               specifics(100, 12 * 1024);
    }

    // The description as desktop editors and hand-made templates write it: each block tag on a line of
    // its own, indented two spaces a level.
    static std::string indented(const std::string& html) {
        static const char* const kBlocks[] = {"table", "tbody", "tr", "td", "th", "p", "div", "ul", "ol", "li", "dl", "dt", "dd", "h3"};
        std::string out;
        int depth = 0;
        for (size_t at = 0; at < html.size();) {
            if (html[at] != '<') {
                out += html[at++];
                continue;
            }
            const size_t end = html.find('>', at);
            const std::string tag = html.substr(at, end + 1 - at);
            at = end + 1;
            const bool closing = tag[1] == '/';
            const std::string name = tag.substr(closing ? 2 : 1, tag.find_first_of(" >") - (closing ? 2 : 1));
            const bool block = std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char* b) { return name == b; });
            if (block && closing) --depth;
            if (block) out += "\n" + std::string(2 * static_cast<size_t>(std::max(depth, 0)), ' ');
            out += tag;
            if (block && !closing) ++depth;
        }
        return out + "\n";
    }

    // An old shop template: the description's text, a 40-row table of specifics and 100 pictures, in
    // three tables one inside the other.
    static std::string shopTemplate(const std::string& tableAttributes, size_t textBytes = 30 * 1024, int pictureWidth = 300,
                                    const std::string& pictureSource = "about:blank") {
        return inLayoutTables(tableAttributes, 3, chineseParagraphs(textBytes) + specifics(40, 10 * 1024) + pictures(100, pictureWidth, pictureSource));
    }

    static std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inside) {
        return repeated(open, depth) + inside + repeated(close, depth);
    }

    static std::string repeated(const std::string& part, int times) {
        std::string html;
        html.reserve(part.size() * static_cast<size_t>(times > 0 ? times : 0));
        for (int i = 0; i < times; ++i) html += part;
        return html;
    }
};
