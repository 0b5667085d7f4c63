#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRefreshViewClass.h"
#include "KZLibraries/KZRefreshViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

// What the list's parts were told, in order: the delegate's requests and the header's state changes
// (a state repeated on consecutive scroll steps is noted once).
inline std::vector<std::string>& listLog() {
    static std::vector<std::string> log;
    return log;
}

inline void noteInListLog(const std::string& entry) {
    auto& log = listLog();
    if (log.empty() || log.back() != entry) log.push_back(entry);
}

// A header class of the tests, with class operations of its own so that the extension's use of them
// shows: it must be pulled 60 points and is 70 high.
class RecordingRefreshHeader : public UIView, public KZRefreshViewDelegate {
public:
    static constexpr const char* kName = "RecordingRefreshHeader";
    static CGFloat dragDistance() { return 60; }
    static CGFloat contentHeight() { return 70; }

    void canRefresh() override { noteInListLog("canRefresh"); }
    void willRefresh() override { noteInListLog("willRefresh"); }
    void inRefresh() override { noteInListLog("inRefresh"); }
    void endRefresh() override { noteInListLog("endRefresh"); }
    void cancelRefresh() override { noteInListLog("cancelRefresh"); }
};

// A list screen as the extension expects one: it forwards scrolling and drag releases, answers whether
// it is loading (or does not answer at all), and from a request on reports loading until told
// otherwise.
class RecordingListDelegate : public KZScrollViewDelegate {
public:
    void scrollViewDidScroll(UIScrollView& scrollView) override { KZLibraries::detectScrolling(scrollView); }
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override { KZLibraries::detectDragging(scrollView); }
    std::optional<bool> scrollViewIsLoading(UIScrollView&) override {
        if (!answersLoading) return std::nullopt;
        return loading;
    }
    void scrollViewDidRefresh(UIScrollView&) override {
        refreshTimes.push_back(NSDate::date().timeIntervalSince1970);
        noteInListLog("didRefresh");
        if (loadsOnRequest) loading = true;
    }
    void scrollViewDidShowMore(UIScrollView&) override {
        ++showMores;
        noteInListLog("didShowMore");
        if (loadsOnRequest) loading = true;
    }

    bool answersLoading = true;
    bool loading = false;
    bool loadsOnRequest = true;
    std::vector<double> refreshTimes;
    int showMores = 0;
};

// A 320 × 568 list of 1000 points of content on screen through the UI driver, on a manual clock.
class ListRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        listLog().clear();
        KZRefreshViewClass::registerClass<RecordingRefreshHeader>(RecordingRefreshHeader::kName);
        scrollView->setContentSize(CGSizeMake(320, 1000));
        scrollView->setDelegate(delegate);
        driver.showView(scrollView);
    }

    // A finger pulls the content down by `distance` (or pushes it up, negative) and lifts at rest.
    void pull(CGFloat distance, int steps = 1) { driver.drag(scrollView, CGPointMake(0, distance), steps); }
    double now() const { return NSDate::date().timeIntervalSince1970; }

    TestHome home;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIScrollView> scrollView = make<UIScrollView>(&UIScrollView::initWithFrame,
                                                                  CGRectMake(0, 0, 320, 568));
    std::shared_ptr<RecordingListDelegate> delegate = std::make_shared<RecordingListDelegate>();
    UIDriver driver;
};
