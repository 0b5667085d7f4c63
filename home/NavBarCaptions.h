#pragma once

#include <string>

#include "platform/foundation/Value.h"

// The captions and icon of a navigation-bar item: a record with the key "text" has that text as its
// only caption; any other has "title" and "desc". The icon is "img" when the record has that key,
// else "image".
struct NavBarCaptions {
    std::string title;
    std::string desc;

    static NavBarCaptions ofPicture(const Value& picture);
    static std::string iconAddress(const Value& picture);
    // Whether any item of the list has a title, and any a description.
    static void scan(const Value& pictures, bool& hasTitle, bool& hasDesc);
};
