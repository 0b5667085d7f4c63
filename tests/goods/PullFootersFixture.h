#pragma once

#include <memory>
#include <optional>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/support/ui/WhiteScreenTest.h"

// A goods-detail page as the pull views see it: it forwards scrolling and releases to the scroll-view
// extension, is never busy, and counts the refreshes it is asked for.
class DetailPageDelegate : public KZScrollViewDelegate {
public:
    void scrollViewDidScroll(UIScrollView& scrollView) override { KZLibraries::detectScrolling(scrollView); }
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override { KZLibraries::detectDragging(scrollView); }
    std::optional<bool> scrollViewIsLoading(UIScrollView&) override { return false; }
    void scrollViewDidRefresh(UIScrollView&) override { ++refreshes; }
    void scrollViewDidShowMore(UIScrollView&) override { ++showMores; }

    int refreshes = 0;
    int showMores = 0;
};

// A 320 × 568 page of 1000 points of content on the white screen.
class PullFootersTest : public WhiteScreenTest<> {
protected:
    void SetUp() override {
        WhiteScreenTest::SetUp();
        page->setContentSize(CGSizeMake(320, 1000));
        page->setDelegate(delegate);
        root->addSubview(page);
    }

    std::shared_ptr<UIScrollView> page = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 568));
    std::shared_ptr<DetailPageDelegate> delegate = std::make_shared<DetailPageDelegate>();
};
