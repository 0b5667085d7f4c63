#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/service_stand_in/StandInParameters.h"
#include "tools/service_stand_in/StandInRequest.h"

// The carts of the demo, one for each person, as a working service keeps them: a member's cart is the
// member's own, and beginning as the demo's cart; a person signed out has a guest cart of the device's
// own, empty until something is added to it. A request is the member's whom the app's "x-http-member"
// header names (a request without the app's headers, as the demo's own tests send, by its "user_id");
// with nobody signed in ("0", or none) it is the guest's of the device its "x-http-deviceuid" names.
// At most kMostPeople carts are kept: past that, the cart made first is forgotten (and begins again
// if its person comes back). Not safe from several threads: its owner locks.
class DemoCartsOfPeople {
public:
    static constexpr size_t kMostPeople = 1000;

    // The demo's cart, which every member's begins as.
    explicit DemoCartsOfPeople(nlohmann::ordered_json membersFirstCart) : membersFirstCart_(std::move(membersFirstCart)) {}

    // Whose cart the request is for: "member ID" or "guest DEVICE".
    static std::string personOf(const StandInRequest& request, const StandInParameters& parameters);
    static bool isGuest(const std::string& person);
    // The member a reply signs a person in as (a sign-in's or a sign-up's reply of code 200 naming its
    // "member"'s "member_id"), as personOf names one; empty for any other reply. A guest's cart goes
    // into that member's then, as a working service keeps what was put in the cart before signing in.
    static std::string memberSignedInBy(const nlohmann::ordered_json& reply);

    // The person's cart, made as it begins when first asked for.
    nlohmann::ordered_json& of(const std::string& person);

private:
    nlohmann::ordered_json membersFirstCart_;
    std::map<std::string, nlohmann::ordered_json> carts_;
    std::deque<std::string> madeInTurn_;
};
