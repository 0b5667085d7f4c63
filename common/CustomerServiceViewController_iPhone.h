#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/WebViewController_iPhone.h"

// The customer-service chat about one goods item: the chat page of an outside chat service, told the
// goods page the chat is about and, for a signed-in member, a signed block of the member's details.
// One instance is shared and outlives its leaving the screen by three minutes, so that a member who
// comes back to the same goods finds the same conversation.
//
// Take it with sharedCustomerServiceController(), set goodsId before its view loads, push it. Main
// thread only.
class CustomerServiceViewController_iPhone : public WebViewController_iPhone, public WebViewController_iPhoneDelegate {
public:
    // How long the shared chat lives on once it has left the screen.
    static constexpr double kLingerDuration = 180;

    ~CustomerServiceViewController_iPhone() override;
    void init() override;
    void didReceiveMemoryWarning() override;
    // The web screen's views, then the chat address, built once.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Every address may load (special links are still routed first); loads are not reported.
    std::optional<bool> shouldStartLoadWithUrl(WebViewController_iPhone& controller, const std::string& url) override;
    void webViewControllerDidLoadSuccess(WebViewController_iPhone& controller) override;
    using WebViewController_iPhone::didFailLoadWithError;
    void didFailLoadWithError(WebViewController_iPhone& controller, const NSError& error) override;

    // The member's details for the chat service, signed, as one encoded text.
    std::string servicesInfoString() const;

    // The one chat, made on first use.
    static std::shared_ptr<CustomerServiceViewController_iPhone> sharedCustomerServiceController();
    // Lets the shared chat go; the next sharedCustomerServiceController() makes a new one.
    void distoryViewController();

    int64_t goodsId() const { return goodsId_; }
    void setGoodsId(int64_t goodsId) { goodsId_ = goodsId; }

private:
    std::string chatAddress() const;

    int64_t goodsId_ = 0;
};
