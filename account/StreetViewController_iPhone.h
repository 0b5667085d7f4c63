#pragma once

#include <memory>
#include <string>

#include "account/StreetViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UITableView;
class UITextField;

// The streets and residential communities one store delivers to, narrowed by a typed keyword; the
// chosen one goes to the delegate (the address editor) and the screen goes back. Made with make();
// main thread only.
class StreetViewController_iPhone : public BaseViewController_iPhone,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public UITextFieldDelegate {
public:
    static constexpr CGFloat kRowHeight = 60;
    static constexpr CGFloat kSearchFieldHeight = 30;

    ~StreetViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode) { storeCode_ = storeCode; }
    std::shared_ptr<StreetViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<StreetViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // Every street of the store.
    void loadAllStreets();
    // Empty: no keyword is sent, which lists them all.
    void searchWithKeyword(const std::string& keyword);
    // "/" is taken out of the typed keyword; what is left, trimmed, is searched when not empty.
    bool textFieldShouldReturn(UITextField& textField) override;
    bool backButtonAction(UIControl* sender) override;
    // The swipe back waits while the search field has the keyboard.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // The title and detail lines of a match.
    static std::string titleForStreetInfo(const Value& streetInfo);
    static std::string detailForStreetInfo(const Value& streetInfo);

    const Value& dataSource() const { return dataSource_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }

private:
    std::string storeCode_;
    std::weak_ptr<StreetViewController_iPhoneDelegate> delegate_;
    Value dataSource_ = Value::mutableArray();
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UITextField> searchTextField_;
};
