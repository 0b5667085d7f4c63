#pragma once

#include <optional>

#include "platform/uikit/UIScrollViewDelegate.h"

class UIScrollView;

// What a list screen answers, as its scroll view's delegate, to the pull-down refresh and show-more of
// the scroll-view extension (UIScrollView+KZLibraries). The extension finds these methods by casting
// the scroll view's delegate to this class; a delegate that is not one answers nothing.
class KZScrollViewDelegate : public virtual UIScrollViewDelegate {
public:
    // Load the first page again.
    virtual void scrollViewDidRefresh(UIScrollView&) {}
    // Load the next page.
    virtual void scrollViewDidShowMore(UIScrollView&) {}
    // YES while a load runs. Without an answer no refresh and no show-more ever starts.
    virtual std::optional<bool> scrollViewIsLoading(UIScrollView&) { return std::nullopt; }
};
