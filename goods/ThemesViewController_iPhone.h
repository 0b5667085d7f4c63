#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ThemeScreen.h"
#include "goods/GoodsTileListViewController_iPhone.h"
#include "goods/ThemesInfoTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Value.h"

class UITableView;

// The goods of one theme in two-tile rows under the theme's banners, with a pinned sort bar (sales,
// newest, price), pull-down refresh and endless paging. Opened by name ("ThemesViewController_iPhone")
// for links of type "theme". Made with make(); main thread only; one request at a time.
class ThemesViewController_iPhone : public GoodsTileListViewController_iPhone,
                                    public ThemeScreen,
                                    public ThemesInfoTableViewCell_iPhoneDelegate {
public:
    // The next page is asked four table heights before the end.
    ThemesViewController_iPhone() : GoodsTileListViewController_iPhone(4, "Themes") {}
    void loadView() override;

    void setThemeId(int64_t themeId) override { themeId_ = themeId; }
    int64_t themeId() const { return themeId_; }

    void didSelectGoodsWithData(ThemesInfoTableViewCell_iPhone& cell, const Value& goodsData) override;

    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;

    const Value& themesList() const { return goodsList(); }

protected:
    RowCell dequeueRowCell(UITableView& tableView) override;
    std::shared_ptr<KZRequestOperation> requestPage(HomeApi& api, NSInteger page, const std::optional<std::string>& sort,
                                                    BaseModel::ResponseBlock response, BaseModel::FailureBlock failure) override;
    void takeReply(const Value& reply) override;

private:
    int64_t themeId_ = 0;
};
