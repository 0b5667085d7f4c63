#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"

class UIView;
class UIViewController;

// What a UI driver looks for: a text a view shows, a tag, an accessibility identifier or any test of
// the view, optionally within one view's subtree. By default only views on screen match; a query can
// reach hidden and scrolled-away views too.
class ViewQuery {
public:
    using Test = std::function<bool(const UIView&)>;

    // Every view.
    ViewQuery() = default;

    // The whole text the view shows (see textsOf), or a part of it.
    static ViewQuery text(std::string text);
    static ViewQuery textContaining(std::string part);
    static ViewQuery tag(NSInteger tag);
    static ViewQuery identifier(std::string accessibilityIdentifier);
    static ViewQuery where(Test test, std::string description = "a test");

    // Refinements, each a new query.
    ViewQuery within(const std::shared_ptr<UIView>& root) const;
    // The controller's view (loading it).
    ViewQuery within(const std::shared_ptr<UIViewController>& controller) const;
    ViewQuery andWhere(Test test, std::string description = "a test") const;
    ViewQuery includingOffscreen() const;

    bool matches(const UIView& view) const;
    const std::shared_ptr<UIView>& root() const { return root_; }
    bool onScreenOnly() const { return onScreenOnly_; }
    // For failure messages: "text \"Buy\" on screen".
    std::string description() const;

    // The texts a view shows to a person: a label's text, a button's current title, a text field's
    // text and its placeholder, a text view's text, and the accessibility label of any other view (where
    // the kit's label names the text it draws). None for a button's own title label, so that a title is
    // found once, as the button.
    static std::vector<std::string> textsOf(const UIView& view);

private:
    std::vector<Test> tests_;
    std::vector<std::string> descriptions_;
    std::shared_ptr<UIView> root_;
    bool onScreenOnly_ = true;
};
