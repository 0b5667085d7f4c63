#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZThumbnail.h"
#include "home/ModuleViewClass.h"
#include "home/ModuleView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "tests/core/WebScreenFixture.h"

// Module views on a white page in front of the application's tab shell, which routes their links
// (a plain root screen on the home tab), with pictures that the service stand-in serves over HTTP.
class ModuleFixture : public WebScreenFixture {
protected:
    static constexpr CGFloat kWidth = 320;

    void SetUp() override {
        WebScreenFixture::SetUp();
        ASSERT_EQ(UIScreen::mainScreen()->bounds().size.width, kWidth);
        shell = showAppShell({make<BaseViewController_iPhone>()});
        page->setBackgroundColor(UIColor::whiteColor());
        driver.showView(page);
    }
    void TearDown() override {
        waitForPictures();
        WebScreenFixture::TearDown();
    }

    // A picture of the given colour and pixel size at "/pics/<name>.png"; its address.
    std::string picture(const std::string& name, std::shared_ptr<UIColor> colour, CGSize pixels = CGSizeMake(40, 40)) {
        const NSData png = UIImagePNGRepresentation(KZLibraries::imageWithSolidColor(colour, pixels, 1));
        const std::string path = "/pics/" + name + ".png";
        standIn.on(path, [bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
            return StandInReply::bytes(bytes, "image/png");
        });
        return standIn.url(path);
    }

    // One view per row of the module, as a table lays them out: from `top` down, each as high as the
    // class says, told its row and then given the record. Answers the views; `top` ends below them.
    std::vector<std::shared_ptr<ModuleView_iPhone>> showModule(const Value& record, CGFloat& top) {
        const auto viewClass = ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record));
        std::vector<std::shared_ptr<ModuleView_iPhone>> views;
        if (!viewClass) return views;
        for (NSUInteger row = 0; row < viewClass->moduleRowCountForData(record); ++row) {
            const double height = viewClass->moduleHeightForData(record, row);
            auto view = viewClass->makeViewWithFrame(CGRectMake(0, top, kWidth, height));
            view->setRowIndex(row);
            view->setModuleInfo(record);
            page->addSubview(view);
            view->setNeedsLayout();
            view->layoutIfNeeded();
            views.push_back(view);
            top += height;
        }
        return views;
    }
    std::vector<std::shared_ptr<ModuleView_iPhone>> showModule(const Value& record) {
        CGFloat top = 0;
        return showModule(record, top);
    }

    void waitForPictures() {
        driver.runUntil([] {
            return KZButton::downloadQueue()->operationCount() == 0 && KZImageView::downloadQueue()->operationCount() == 0 &&
                   KZThumbnail::queue()->operationCount() == 0;
        });
        driver.runUntilIdle();
    }

    // The screen on top of the home tab once a tap has had its time.
    std::shared_ptr<UIViewController> topScreen() {
        driver.pump(1);
        return stackOf(shell, 0)->topViewController();
    }
    size_t depth() const { return stackOf(shell, 0)->viewControllers().size(); }

    // The service's download page with the query.
    std::string downloadPage(const std::string& query) const {
        return standIn.baseURL() + "/v2.1/downloadPage/view/download.html?" + query;
    }

    std::shared_ptr<UIView> page = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
};

// A module record of the type whose content is `data`.
inline Value moduleRecord(const char* type, const Value& data) {
    return Value::mutableDictionary({{"type", Value(type)}, {"data", data}});
}
// A module record of the type whose pictures ("data"."data") are `pictures`.
inline Value pictureModule(const char* type, std::vector<Value> pictures) {
    return moduleRecord(type, Value::mutableDictionary({{"data", Value::mutableArray(std::move(pictures))}}));
}
