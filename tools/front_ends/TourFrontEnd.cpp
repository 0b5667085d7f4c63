/*
 * Runs a tour without a window, either as asked by options or as the default for an empty command
 * line. Two entries are registered at start-up, one of each Kind. claim() settles whether the
 * arguments are for this front end and stores the tour's path and the picture folder, which run()
 * then uses.
 */
#include "tools/front_ends/TourFrontEnd.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "tools/runner/Tour.h"
#include "tools/runner/TourRunner.h"

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE", moving i past it; nothing when the
// argument is not that option, and the empty text when its value is missing.
std::optional<std::string> option(const std::vector<std::string>& arguments, size_t& i, const std::string& name) {
    // On the "--name VALUE" form i is left on the value, so the caller's own ++i goes on to the
    // next option: with "--tour a --shots b" it steps from 0 to 1, then from 2 to 3.
    const std::string& argument = arguments[i];
    if (argument == name) {
        if (i + 1 >= arguments.size()) return std::string();
        return arguments[++i];
    }
    // The "=" is part of the match, so a longer name that merely begins the same, such as
    // "--tours", is not taken for the option.
    if (argument.starts_with(name + "=")) return argument.substr(name.size() + 1);
    return std::nullopt;
}

// The initializer runs for its effect, during static initialization; the value itself is not read.
[[maybe_unused]] const bool registered = [] {
    UIApplicationFrontEnd::registerFrontEnd(UIApplicationFrontEnd::kRankTour, [] {
        return std::make_unique<TourFrontEnd>(TourFrontEnd::Kind::Explicit);
    });
    UIApplicationFrontEnd::registerFrontEnd(UIApplicationFrontEnd::kRankDefaultTour, [] {
        return std::make_unique<TourFrontEnd>(TourFrontEnd::Kind::Default);
    });
    return true;
}();

}  // namespace

TourFrontEnd::TourFrontEnd(Kind kind) : kind_(kind) {
    // A variable that is set but empty counts as unset. A "--shots" option replaces this choice
    // later, in claim().
    const char* chosen = std::getenv("PLUMORA_SCREENSHOTS");
    shotsDirectory_ = chosen && *chosen ? chosen : "tour-shots";
}

// The first pass only looks for a tour option; once one is found, every argument must fit. So "x"
// alone is declined and left to others, while "--shots out x" is malformed. "--shots out" by
// itself is taken and runs the default tour.
UIApplicationFrontEnd::Claim TourFrontEnd::claim(const std::vector<std::string>& arguments, std::string& error) {
    if (kind_ == Kind::Default) return arguments.empty() ? Claim::Taken : Claim::Declined;

    bool mine = false;
    for (const auto& argument : arguments) {
        if (argument == "--tour" || argument.starts_with("--tour=") || argument == "--shots" ||
            argument.starts_with("--shots=")) {
            mine = true;
        }
    }
    if (!mine) return Claim::Declined;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (auto tour = option(arguments, i, "--tour")) {
            // Empty covers both "--tour" as the last argument and "--tour=" with nothing after it.
            if (tour->empty()) {
                error = "--tour needs a file";
                return Claim::Malformed;
            }
            tourPath_ = *tour;
        } else if (auto shots = option(arguments, i, "--shots")) {
            if (shots->empty()) {
                error = "--shots needs a folder";
                return Claim::Malformed;
            }
            shotsDirectory_ = *shots;
        } else {
            error = "a tour does not take " + arguments[i];
            return Claim::Malformed;
        }
    }
    return Claim::Taken;
}

int TourFrontEnd::run(UIApplication& application) {
    std::string error;
    // The path is empty for the default kind and when only "--shots" was given; the built-in
    // tour's text is parsed then.
    const std::optional<Tour> tour = tourPath_.empty() ? Tour::parse(defaultTour(), error) : Tour::read(tourPath_, error);
    if (!tour) {
        std::fprintf(stderr, "tour: %s\n", error.c_str());
        return 1;
    }
    TourRunner runner(shotsDirectory_);
    if (!runner.run(application, *tour, error)) {
        std::fprintf(stderr, "tour stopped at %s\n", error.c_str());
        return 1;
    }
    std::printf("tour done: %zu shots in %s\n", runner.shotsWritten().size(), shotsDirectory_.c_str());
    return 0;
}

std::string TourFrontEnd::usage() const {
    return kind_ == Kind::Explicit ? "[--tour FILE] [--shots DIR]" : "(no arguments, no display: the default tour)";
}
