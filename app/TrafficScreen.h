#pragma once

#include <string>

// What the start-up chain hands the mobile-data gift page (TrafficViewController_iPhone, found by that
// name): the member's phone. The gift page adopts it with its own setter, and moves the chain on when
// it goes.
class TrafficScreen {
public:
    virtual ~TrafficScreen() = default;

    virtual void setPhoneNumber(const std::string& phoneNumber) = 0;
};
