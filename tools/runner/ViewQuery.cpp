/*
 * Builds view searches as values: a factory wraps one test and its wording through where, and a
 * refinement copies the query and changes the copy, so a query can be shared and narrowed in
 * several ways. The text factories compare against what textsOf reports for a view. Running
 * matches applies the tests alone; the subtree and the on-screen limit are only carried along, for
 * the caller to read from root and onScreenOnly.
 */
#include "tools/runner/ViewQuery.h"

#include <algorithm>
#include <utility>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Compares addresses, not titles, so a separate label placed inside a button still counts as a
// text of its own.
bool isTitleLabelOfItsButton(const UILabel& label) {
    const auto button = std::dynamic_pointer_cast<UIButton>(label.superview());
    return button && button->titleLabel().get() == &label;
}

}  // namespace

ViewQuery ViewQuery::text(std::string text) {
    // The wording is made before the lambda's capture moves the text away; swapped, it would quote
    // a moved-from string.
    auto description = "text " + quoted(text);
    return where([text = std::move(text)](const UIView& view) {
        const auto texts = textsOf(view);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }, std::move(description));
}

ViewQuery ViewQuery::textContaining(std::string part) {
    auto description = "text containing " + quoted(part);
    return where([part = std::move(part)](const UIView& view) {
        const auto texts = textsOf(view);
        // An empty part is found in every string, so it matches any view for which textsOf gives
        // at least one entry.
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(part) != std::string::npos; });
    }, std::move(description));
}

ViewQuery ViewQuery::tag(NSInteger tag) {
    return where([tag](const UIView& view) { return view.tag() == tag; }, "tag " + std::to_string(tag));
}

ViewQuery ViewQuery::identifier(std::string accessibilityIdentifier) {
    auto description = "identifier " + quoted(accessibilityIdentifier);
    return where([id = std::move(accessibilityIdentifier)](const UIView& view) {
        return view.accessibilityIdentifier() == id;
    }, std::move(description));
}

ViewQuery ViewQuery::where(Test test, std::string description) { return ViewQuery().andWhere(std::move(test), std::move(description)); }

ViewQuery ViewQuery::within(const std::shared_ptr<UIView>& root) const {
    ViewQuery refined = *this;
    refined.root_ = root;
    return refined;
}

ViewQuery ViewQuery::within(const std::shared_ptr<UIViewController>& controller) const {
    // A null controller leaves root_ null, the same state as a query that was never given a
    // subtree.
    return within(controller ? controller->view() : nullptr);
}

ViewQuery ViewQuery::andWhere(Test test, std::string description) const {
    ViewQuery refined = *this;
    refined.tests_.push_back(std::move(test));
    refined.descriptions_.push_back(std::move(description));
    return refined;
}

ViewQuery ViewQuery::includingOffscreen() const {
    ViewQuery refined = *this;
    refined.onScreenOnly_ = false;
    return refined;
}

bool ViewQuery::matches(const UIView& view) const {
    // Tests are joined by "and" and stop at the first that fails; with none, every view matches.
    return std::all_of(tests_.begin(), tests_.end(), [&](const Test& test) { return test(view); });
}

std::string ViewQuery::description() const {
    std::string text;
    // Tag 3 refined by an unnamed test reads "tag 3 and a test on screen".
    for (const auto& part : descriptions_) text += (text.empty() ? "" : " and ") + part;
    if (text.empty()) text = "any view";
    if (root_) text += " within the given view";
    text += onScreenOnly_ ? " on screen" : " anywhere";
    return text;
}

std::vector<std::string> ViewQuery::textsOf(const UIView& view) {
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        // Returning here also keeps the title label from reaching the accessibility label fallback
        // below.
        if (isTitleLabelOfItsButton(*label)) return {};
        return {label->attributedText().string()};
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        // An attributed title wins over a plain one, so only one of the two is reported.
        if (const auto attributed = button->currentAttributedTitle()) return {attributed->string()};
        if (const auto title = button->currentTitle()) return {*title};
        return {};
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        // The field's text is listed even when empty, while an empty placeholder is left out.
        std::vector<std::string> texts{field->text()};
        if (auto placeholder = field->attributedPlaceholder().string(); !placeholder.empty()) {
            texts.push_back(std::move(placeholder));
        }
        return texts;
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view)) return {textView->text()};
    // A view that draws its text itself (the kit's label) names it in its accessibility label.
    if (!view.accessibilityLabel().empty()) return {view.accessibilityLabel()};
    return {};
}
