#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/UITabbarController_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"

// The buying roads through the app as it starts: the shell with its built-in tabs (the real home
// page on the first), each screen reached by the taps a person makes.
class BuyRoadFixture : public WholeAppFixture {
protected:
    std::shared_ptr<HomeViewController_iPhone> showTabs() {
        shell = make<UITabbarController_iPhone>();
        shell->loadPageControllersWithConfig(Value());
        delegate->setTabBarController(shell);
        driver.showController(shell);
        settle();
        return std::dynamic_pointer_cast<HomeViewController_iPhone>(tabStack(0)->viewControllers().front());
    }
    std::shared_ptr<UINavigationController> tabStack(size_t index) const {
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers().at(index));
    }
    std::shared_ptr<UIViewController> top(size_t tab = 0) const { return tabStack(tab)->topViewController(); }

    // The back item of the screen on top, as a person leaves it.
    bool tapBack(size_t tab = 0) {
        const auto items = top(tab)->navigationItem()->leftBarButtonItems();
        if (items.empty() || !items.front()->customView()) return false;
        const bool tapped = driver.tap(items.front()->customView());
        driver.pump(UIViewController::kTransitionDuration);
        settle();
        return tapped;
    }

    // The texts of a table's rows in one section (the cell's own label), top to bottom.
    static std::vector<std::string> rowTexts(UITableView& table, NSInteger section) {
        std::vector<std::string> texts;
        if (section >= table.numberOfSections()) return texts;
        for (NSInteger row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
            texts.push_back(cell && cell->textLabel() ? cell->textLabel()->text() : "?");
        }
        return texts;
    }

    void answer(const std::string& path, const std::string& json) {
        service.on(path, [json](const StandInRequest&) { return StandInReply::json(json); });
    }
};
