#pragma once

#include <string>
#include <string_view>

// Rules of a page's text that the app and the page process both apply, so that what one writes the
// other finds.
class WebText {
public:
    // The text with each run of white space (space, tab, line feed, carriage return, form feed) made
    // one space, and none at its start or end: a link's text as the page gives it, and as a link is
    // asked for by its text.
    static std::string collapsedWhiteSpace(std::string_view text);
};
