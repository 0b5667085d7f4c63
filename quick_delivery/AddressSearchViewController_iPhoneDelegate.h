#pragma once

#include "platform/foundation/Value.h"

class UIViewController;

// What the delivery-address search (AddressSearchViewController_iPhone, found by that name) tells the
// screen that opened it: the record of the chosen address and its store, or that the user went back.
class AddressSearchViewController_iPhoneDelegate {
public:
    virtual ~AddressSearchViewController_iPhoneDelegate() = default;
    virtual void didSelectCityWithInfo(UIViewController& addressSearch, const Value& info) = 0;
    virtual void addressSearchViewControllerDidCancel(UIViewController& addressSearch) = 0;
};
