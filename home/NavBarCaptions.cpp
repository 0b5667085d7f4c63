/*
 * Reads a navigation item's captions and icon address from its record; scan goes through the same
 * reading to tell which captions a list holds.
 */
#include "home/NavBarCaptions.h"

NavBarCaptions NavBarCaptions::ofPicture(const Value& picture) {
    if (picture["text"]) return NavBarCaptions{picture["text"].stringValue(), std::string()};
    return NavBarCaptions{picture["title"].stringValue(), picture["desc"].stringValue()};
}

std::string NavBarCaptions::iconAddress(const Value& picture) {
    return picture["img"] ? picture["img"].stringValue() : picture["image"].stringValue();
}

void NavBarCaptions::scan(const Value& pictures, bool& hasTitle, bool& hasDesc) {
    hasTitle = hasDesc = false;
    // A value that is no array leaves both flags false; the loop ends once both are true.
    for (NSUInteger i = 0; pictures.isArray() && i < pictures.count() && !(hasTitle && hasDesc); ++i) {
        const NavBarCaptions captions = ofPicture(pictures[i]);
        hasTitle = hasTitle || !captions.title.empty();
        hasDesc = hasDesc || !captions.desc.empty();
    }
}
