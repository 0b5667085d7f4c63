#pragma once

class RestaurantDetailView_iPhone;

// What a restaurant's information view tells its host; optional.
class RestaurantDetailView_iPhoneDelegate {
public:
    virtual ~RestaurantDetailView_iPhoneDelegate() = default;
    // The address was touched.
    virtual void restaurantDetailViewDidPressAddress(RestaurantDetailView_iPhone& /*view*/) {}
};
