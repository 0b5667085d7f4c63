#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIApplicationFrontEnd.h"

// The program run as a headless tour (tools/runner/TourRunner.h). Registered twice: for the explicit
// options
//     --tour FILE     the tour to run (the default tour without it)
//     --shots DIR     where its pictures go ($PLUMORA_SCREENSHOTS, else "tour-shots", without it)
// and, last of all front ends, for a program started without arguments (and no window to show), which
// runs the default tour.
class TourFrontEnd : public UIApplicationFrontEnd {
public:
    enum class Kind { Explicit, Default };

    explicit TourFrontEnd(Kind kind);

    Claim claim(const std::vector<std::string>& arguments, std::string& error) override;
    int run(UIApplication& application) override;
    std::string usage() const override;

    // The tour that launches, waits through the start-up chain, visits the home page, scrolls it, opens
    // the search prompt and then one screen of each part of the app (tools/tours/default.tour).
    static std::string_view defaultTour();

    const std::string& tourPath() const { return tourPath_; }
    const std::string& shotsDirectory() const { return shotsDirectory_; }

private:
    Kind kind_;
    std::string tourPath_;
    std::string shotsDirectory_;
};
