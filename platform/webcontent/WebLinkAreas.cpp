#include "platform/webcontent/WebLinkAreas.h"

#include <algorithm>

namespace {

using Rect = WebDrawingList::Rect;

// The grid what is painted is found by: a cell is a band's height square, as long as a phone's page
// shows a few of them.
constexpr int64_t kCell = 256;

int64_t right(const Rect& r) { return int64_t{r.x} + r.width; }
int64_t bottom(const Rect& r) { return int64_t{r.y} + r.height; }
bool isEmpty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// The part of a that lies in b; empty where they do not meet.
Rect intersection(const Rect& a, const Rect& b) {
    const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int64_t r = std::min(right(a), right(b)), d = std::min(bottom(a), bottom(b));
    if (r <= left || d <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(r - left), static_cast<int32_t>(d - top)};
}

// The least rectangle holding both.
Rect bounds(const Rect& a, const Rect& b) {
    const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(std::max(right(a), right(b)) - left),
            static_cast<int32_t>(std::max(bottom(a), bottom(b)) - top)};
}

bool meet(const Rect& a, const Rect& b) { return !isEmpty(intersection(a, b)); }

bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && right(inner) <= right(outer) && bottom(inner) <= bottom(outer);
}

// What is left of each of the pieces once `over` covers them.
std::vector<Rect> uncovered(const std::vector<Rect>& pieces, const Rect& over) {
    std::vector<Rect> left;
    for (const Rect& piece : pieces) {
        const Rect covered = intersection(piece, over);
        if (isEmpty(covered)) {
            left.push_back(piece);
            continue;
        }
        // Above and below what covers it, across its whole width; beside it, only as high as it.
        if (covered.y > piece.y) left.push_back({piece.x, piece.y, piece.width, covered.y - piece.y});
        if (bottom(covered) < bottom(piece))
            left.push_back({piece.x, static_cast<int32_t>(bottom(covered)), piece.width, static_cast<int32_t>(bottom(piece) - bottom(covered))});
        if (covered.x > piece.x) left.push_back({piece.x, covered.y, covered.x - piece.x, covered.height});
        if (right(covered) < right(piece))
            left.push_back({static_cast<int32_t>(right(covered)), covered.y, static_cast<int32_t>(right(piece) - right(covered)), covered.height});
    }
    return left;
}

}  // namespace

WebLinkAreas::WebLinkAreas(const std::vector<WebPageAnswer::Link>& links, WebDrawingList::Rect page) : page_(page) {
    for (uint32_t i = 0; i < links.size(); ++i) links_.try_emplace(links[i].href, i);
}

uint32_t WebLinkAreas::linkNamed(const std::string& href) const {
    const auto found = links_.find(href);
    return found == links_.end() ? kNoLink : found->second;
}

template <typename Visit>
void WebLinkAreas::forEachCell(const WebDrawingList::Rect& area, Visit&& visit) {
    // Areas lie within the page: no coordinate is negative.
    const int64_t firstColumn = area.x / kCell, lastColumn = (right(area) - 1) / kCell;
    const int64_t firstRow = area.y / kCell, lastRow = (bottom(area) - 1) / kCell;
    for (int64_t row = firstRow; row <= lastRow; ++row)
        for (int64_t column = firstColumn; column <= lastColumn; ++column)
            visit((static_cast<Cell>(row) << 32) | static_cast<Cell>(column));
}

void WebLinkAreas::index(uint32_t painted) {
    forEachCell(painted_[painted].area, [&](Cell cell) {
        auto& there = grid_[cell];
        if (there.empty() || there.back() != painted) there.push_back(painted);
    });
}

bool WebLinkAreas::coversALink(const WebDrawingList::Rect& area) const {
    // Only the part of it where links lie is looked at: a page's boxes around its links are painted
    // before them, over no link yet.
    const Rect where = intersection(area, linkBounds_);
    if (isEmpty(where)) return false;
    bool covers = false;
    forEachCell(where, [&](Cell cell) {
        if (covers) return;
        const auto found = grid_.find(cell);
        if (found == grid_.end()) return;
        for (const uint32_t before : found->second) {
            if (painted_[before].link != kNoLink && meet(painted_[before].area, area)) {
                covers = true;
                return;
            }
        }
    });
    return covers;
}

void WebLinkAreas::paint(uint32_t link, const WebDrawingList::Rect& area) {
    const Rect shown = intersection(area, page_);
    if (isEmpty(shown)) return;
    if (link == kNoLink && !coversALink(shown)) return;
    // What the link's own areas painted just before hold adds nothing; the next word of a line joins
    // the area of the words before it.
    for (auto last = painted_.rbegin(); last != painted_.rend() && last->link == link; ++last)
        if (contains(last->area, shown)) return;
    if (!painted_.empty()) {
        Painted& last = painted_.back();
        if (last.link == link && last.area.y == shown.y && last.area.height == shown.height && shown.x >= last.area.x &&
            shown.x <= right(last.area)) {
            last.area.width = static_cast<int32_t>(std::max(right(last.area), right(shown)) - last.area.x);
            index(static_cast<uint32_t>(painted_.size() - 1));
            if (link != kNoLink) linkBounds_ = bounds(linkBounds_, last.area);
            return;
        }
    }
    painted_.push_back({link, shown});
    index(static_cast<uint32_t>(painted_.size() - 1));
    if (link != kNoLink) linkBounds_ = isEmpty(linkBounds_) ? shown : bounds(linkBounds_, shown);
}

std::vector<WebPageAnswer::LinkArea> WebLinkAreas::reached(size_t most) const {
    std::vector<WebPageAnswer::LinkArea> areas;
    std::vector<uint32_t> over;
    for (uint32_t i = 0; i < painted_.size() && areas.size() < most; ++i) {
        const Painted& painted = painted_[i];
        if (painted.link == kNoLink) continue;
        // What was painted over it after it, other than its own link.
        over.clear();
        forEachCell(painted.area, [&](Cell cell) {
            for (const uint32_t after : grid_.at(cell))
                if (after > i && painted_[after].link != painted.link && meet(painted_[after].area, painted.area))
                    over.push_back(after);
        });
        std::sort(over.begin(), over.end());
        over.erase(std::unique(over.begin(), over.end()), over.end());
        std::vector<Rect> pieces{painted.area};
        for (const uint32_t after : over) {
            pieces = uncovered(pieces, painted_[after].area);
            if (pieces.empty()) break;
        }
        for (const Rect& piece : pieces) {
            if (areas.size() >= most) break;
            areas.push_back({painted.link, piece});
        }
    }
    return areas;
}
