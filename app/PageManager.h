#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// The one router that turns an in-app link into a screen. Home modules, banners, web pages, pushes,
// the pop-up advert and addresses of the app's own scheme all arrive as a special-link record, a
// dictionary whose "type" names the target and whose other keys fill it. The router shows the target
// in the tab bar shell: it switches tabs, pops back to a screen already on the stack, pushes a new
// screen, lays the SKU chooser over the shell, or opens the film-ticket pages and the restaurant
// queueing section. A type it does not know opens nothing. Screens of other features are made by
// class name; one that is not in the program opens nothing. A record it routes first dismisses the
// sheets shown over the window (a screen's area chooser), which would cover whatever it opens.
//
// It keeps no state: each record is handled at once, and one that needs a member while nobody is
// signed in is dropped once the login screen shows. Main thread only.
class PageManager {
public:
    // The one router, made on first use, for the whole run.
    static const std::shared_ptr<PageManager>& sharedManager();

    // The record of a special link: any address whose text holds "downloadPage/view/download.html",
    // with the record's pairs in its query ("type=good&goods_id=12"). Nil for any other address (and
    // for none); an empty record for a special link without pairs.
    Value specialLinkInfoWithLink(const std::optional<NSURL>& link) const;

    // Routes the record at once.
    void processSpecialLinkWithInfo(const Value& info);

    // The film-ticket pages for the signed-in member, who is identified to the film service by a
    // signed block of data. Only pages of the film service's own host get that block; any other
    // address opens nothing.
    void enterFilmsTicketsSystem(const std::string& filmPageAddress);

    // The restaurant queueing section for the signed-in member: nearby restaurants and the member's
    // queue numbers, as two tabs of a shell of their own pushed onto the selected tab.
    void enterQueueSystem();
};
