#include "platform/uikit/WebTableBoxes.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

using litehtml::element;
using litehtml::style_display;

bool isRowGroup(style_display display) {
    return display == litehtml::display_table_row_group || display == litehtml::display_table_header_group ||
           display == litehtml::display_table_footer_group;
}

// What a box of this display holds: a run of anything else in it is wrapped in a box of that kind.
style_display heldIn(style_display display) {
    if (display == litehtml::display_table || display == litehtml::display_inline_table) return litehtml::display_table_row_group;
    if (isRowGroup(display)) return litehtml::display_table_row;
    if (display == litehtml::display_table_row) return litehtml::display_table_cell;
    return litehtml::display_none;
}

// What a box of this display is held in: a run of such boxes in anything else is wrapped in one.
style_display holder(style_display display) {
    if (display == litehtml::display_table_cell) return litehtml::display_table_row;
    if (display == litehtml::display_table_row) return litehtml::display_table_row_group;
    if (isRowGroup(display)) return litehtml::display_table;
    return litehtml::display_none;
}

bool isTabular(style_display display) {
    return heldIn(display) != litehtml::display_none || holder(display) != litehtml::display_none;
}

// litehtml's own test of what a run of boxes passes over: white space, a comment, what is not shown.
bool skipped(const element& e) { return e.is_space() || e.is_comment() || e.get_display() == litehtml::display_none; }

// The boxes litehtml makes among an element's children, found by doing as it does on a model of
// them: first the element's own wrapping of what it holds, then each tabular child's wrapping of
// itself and its like in what holds it, then each box made, in the order they were made, doing both.
// (litehtml does all the page's elements before any box it made, and none of that reaches beyond an
// element's children.)
class Wrapping {
public:
    explicit Wrapping(litehtml::html_tag& parent) {
        boxes_.push_back({parent.get_display(), false, -1, {}});
        for (const element::ptr& child : parent.children()) {
            boxes_[0].children.push_back(static_cast<int>(boxes_.size()));
            boxes_.push_back({child->get_display(), skipped(*child), 0, {}});
        }
        const size_t children = boxes_.size() - 1;
        wrapChildren(0);
        for (int child = 1; child <= static_cast<int>(children); ++child) wrapItself(child);
        for (size_t made = children + 1; made < boxes_.size(); ++made) {
            wrapItself(static_cast<int>(made));
            wrapChildren(static_cast<int>(made));
        }
    }

    // The boxes of the model, the parent and its children among them.
    size_t size() const { return boxes_.size(); }

    // The boxes made around the parent's child at `index`, outermost first.
    std::vector<int> around(size_t index) const {
        std::vector<int> made;
        for (int box = boxes_[index + 1].parent; box > 0; box = boxes_[box].parent) made.insert(made.begin(), box);
        return made;
    }

private:
    struct Box {
        style_display display;
        bool skipped;
        int parent;
        std::vector<int> children;
    };

    void wrapChildren(int box) {
        const style_display held = heldIn(boxes_[box].display);
        if (held == litehtml::display_none) return;
        std::vector<int> kept;
        std::vector<int> run;
        const auto flush = [&] {
            if (run.empty()) return;
            kept.push_back(make(held, box, run));
            run.clear();
        };
        const std::vector<int> children = boxes_[box].children;   // boxes made below move boxes_
        for (const int child : children) {
            const Box& it = boxes_[child];
            if (it.display == held) {
                flush();
                kept.push_back(child);
            } else if ((!it.skipped || !run.empty()) &&
                       !(held == litehtml::display_table_row_group && it.display == litehtml::display_table_caption)) {
                run.push_back(child);
            } else {
                kept.push_back(child);
            }
        }
        flush();
        boxes_[box].children = std::move(kept);
    }

    void wrapItself(int box) {
        const style_display wanted = holder(boxes_[box].display);
        const int parent = boxes_[box].parent;
        if (wanted == litehtml::display_none || boxes_[parent].display == wanted) return;
        std::vector<int>& siblings = boxes_[parent].children;
        size_t first = 0;
        while (siblings[first] != box) ++first;
        size_t last = first;
        const auto alike = [&](int sibling) {
            return boxes_[sibling].skipped || boxes_[sibling].display == boxes_[box].display;
        };
        while (first > 0 && alike(siblings[first - 1])) --first;
        while (last + 1 < siblings.size() && alike(siblings[last + 1])) ++last;
        const std::vector<int> run(siblings.begin() + static_cast<long>(first), siblings.begin() + static_cast<long>(last) + 1);
        const int made = make(wanted, parent, run);
        std::vector<int>& around = boxes_[parent].children;
        around.erase(around.begin() + static_cast<long>(first), around.begin() + static_cast<long>(last) + 1);
        around.insert(around.begin() + static_cast<long>(first), made);
    }

    int make(style_display display, int parent, const std::vector<int>& run) {
        const int made = static_cast<int>(boxes_.size());
        boxes_.push_back({display, false, parent, run});
        for (const int child : run) boxes_[child].parent = made;
        return made;
    }

    std::vector<Box> boxes_;   // the parent, its children in order, then the boxes made
};

// An element taken out of the page stays among the tabular elements litehtml will go through to make
// their boxes; shown as nothing, it is passed over. (Its display is held where only litehtml's own
// classes reach it.)
class Hidden : public litehtml::html_tag {
public:
    static void hide(element& e) {
        if (auto* tag = dynamic_cast<litehtml::html_tag*>(&e); tag && isTabular(tag->get_display()))
            tag->*(&Hidden::m_display) = litehtml::display_none;
        for (size_t i = 0; i < e.get_children_count(); ++i) hide(*e.get_child(static_cast<int>(i)));
    }
};

class Bounding {
public:
    explicit Bounding(long work) : left_(work) {}

    // Counts the boxes made among the element's children and in what they hold, `depth` the
    // elements around the element; false once the page stopped there.
    bool take(element& e, int depth) {
        auto* tag = dynamic_cast<litehtml::html_tag*>(&e);
        if (!tag || tag->children().empty()) return true;
        auto& children = tag->children();
        // Most elements neither are tabular nor hold anything that is: a paragraph of thousands of
        // words is gone through without a model.
        const auto tabular = [](const element::ptr& child) { return isTabular(child->get_display()); };
        std::optional<Wrapping> wrapping;
        if (isTabular(tag->get_display()) || std::any_of(children.begin(), children.end(), tabular)) wrapping.emplace(*tag);
        std::vector<bool> counted(wrapping ? wrapping->size() : 0);   // a box shared by a run counts once
        for (size_t i = 0; i < children.size(); ++i) {
            const std::vector<int> around = wrapping ? wrapping->around(i) : std::vector<int>{};
            long cost = 0;
            for (size_t level = 0; level < around.size(); ++level) {
                if (!counted[static_cast<size_t>(around[level])]) cost += 20 + 2 * (depth + 1 + static_cast<long>(level)) / 5;
            }
            if (cost > left_) return stop(children, i);
            for (const int box : around) counted[static_cast<size_t>(box)] = true;
            left_ -= cost;
            work_ += cost;
            if (!take(*children[i], depth + 1 + static_cast<int>(around.size()))) return stop(children, i + 1);
        }
        return true;
    }

    long work() const { return work_; }
    bool leftOut() const { return leftOut_; }

private:
    bool stop(litehtml::elements_vector& children, size_t from) {
        for (size_t i = from; i < children.size(); ++i) Hidden::hide(*children[i]);
        leftOut_ = leftOut_ || from < children.size();
        children.erase(children.begin() + static_cast<long>(from), children.end());
        return false;
    }

    long left_;
    long work_ = 0;
    bool leftOut_ = false;
};

}  // namespace

WebTableBoxes::Bound WebTableBoxes::bound(const litehtml::element::ptr& root, long work) {
    if (!root) return {};
    Bounding bounding(work);
    bounding.take(*root, 0);
    return {bounding.work(), bounding.leftOut()};
}
