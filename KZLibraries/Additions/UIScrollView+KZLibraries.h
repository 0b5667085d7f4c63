#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"

class UIScrollView;
class UIView;

// Pull-down refresh and show-more for any scroll view (table views and a web view's scroll view
// too): a refresh header above the content and a show-more footer below it, driven by the scroll
// view's delegate and reported to it as a KZScrollViewDelegate.
//
// A list screen switches them on, forwards its scrollViewDidScroll to detectScrolling and its
// scrollViewDidEndDragging to detectDragging, answers scrollViewIsLoading (without an answer nothing
// ever starts), loads on scrollViewDidRefresh and scrollViewDidShowMore, and calls refreshCompleted
// or showMoreCompleted when the load has finished, with or without success.
//
// The settings live with the scroll view under the keys below: flags as the texts "0" and "1", the
// header and footer classes by their registered names (KZRefreshViewClass, KZShowMoreViewClass).
// The header and footer are the views of the tags below, so a scroll view has at most one of each.
// Main thread only.
namespace KZLibraries {

inline const std::string kPullDownRefreshKey = "__pull_down_refresh_key__";
inline const std::string kPullUpShowMoreKey = "__pull_up_show_more_key__";
inline const std::string kNetworkRequiredToRefreshKey = "__network_required_to_refresh_key__";
inline const std::string kRefreshClassKey = "__refresh_class_key__";
inline const std::string kShowMoreClassKey = "__show_more_class_key__";
// User defaults: when a refresh last completed, in seconds since 1970.
inline const std::string kLastRefreshDateKey = "lastRefreshDateKey";
// The inset animations, by name.
inline const std::string kStartRefreshLoadingAnimation = "StartRefreshLoading";
inline const std::string kStopRefreshLoadingAnimation = "StopRefreshLoading";

inline constexpr NSInteger kRefreshViewTag = 5231527;
inline constexpr NSInteger kShowMoreViewTag = 5221527;

// NO by default. Acts only on a change: on, the header (made from the refresh class when missing) goes
// above the content, its full height out of view; off, it is removed.
bool pullDownRefreshEnabled(const UIScrollView& scrollView);
void setPullDownRefreshEnabled(UIScrollView& scrollView, bool enabled);

// NO by default. Acts on every call: on, the footer (made from the show-more class when missing) goes
// under the content and the bottom inset makes room for it; off, it is removed and the inset is 0.
bool pullUpShowMoreEnabled(const UIScrollView& scrollView);
void setPullUpShowMoreEnabled(UIScrollView& scrollView, bool enabled);

// NO by default. YES: nothing of refresh or show-more happens while the internet cannot be reached.
bool networkRequiredToRefresh(const UIScrollView& scrollView);
void setNetworkRequiredToRefresh(UIScrollView& scrollView, bool required);

// The registered names of the header and footer classes ("KZPullDownRefreshView" and
// "KZPullUpShowMoreView" by default). A header or footer that already exists keeps its class.
std::string refreshClass(const UIScrollView& scrollView);
void setRefreshClass(UIScrollView& scrollView, const std::string& className);
std::string showMoreClass(const UIScrollView& scrollView);
void setShowMoreClass(UIScrollView& scrollView, const std::string& className);

// From the delegate's scrollViewDidScroll: the header follows the pull; near the bottom the next page
// is asked for.
void detectScrolling(UIScrollView& scrollView);
// From the delegate's scrollViewDidEndDragging: a release pulled at least the drag distance holds the
// header in view and, once that animation has finished, asks for a refresh.
void detectDragging(UIScrollView& scrollView);
// The refresh load has finished: the header goes back out of view, touches are refused meanwhile, and
// the time is remembered under kLastRefreshDateKey.
void refreshCompleted(UIScrollView& scrollView);
// The show-more load has finished.
void showMoreCompleted(UIScrollView& scrollView);

// The attached header and footer; nullptr when none.
std::shared_ptr<UIView> refreshView(UIScrollView& scrollView);
std::shared_ptr<UIView> showMoreView(UIScrollView& scrollView);

}  // namespace KZLibraries
