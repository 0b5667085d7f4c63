#pragma once

#include <optional>
#include <string>
#include <utility>

// What a paged list's rows were asked by — the sort, filter, category, word or city the member chose —
// beside what its first page on the way is asked by. A first page asked by another key than the rows'
// means the rows go at once, with their show-more: no row of the old key stays under the controls of
// the new one, whether or not the new key's page comes, and no next page of the new key lands under
// rows of the old one. Until that page answers the list is changing its key: it waits for the page
// rather than saying it is empty. The same key asked again (a pull-down) leaves the rows as they are.
// Main thread only.
class PagedListKey {
public:
    // A first page goes out for `key`; true when the rows shown are of another key and go now.
    bool firstPageAsked(std::string key) {
        asked_ = std::move(key);
        if (!listed_) return false;
        if (*listed_ == asked_) {
            changing_ = false;
            return false;
        }
        listed_.reset();
        changing_ = true;
        keyChosenWithoutRows_ = true;
        return true;
    }
    // The first page asked last is in the list: the rows are of its key.
    void firstPageLanded() {
        listed_ = asked_;
        changing_ = false;
        keyChosenWithoutRows_ = false;
    }
    // The first page asked last was refused or not answered: the list shows how it failed.
    void firstPageFailed() { changing_ = false; }
    // The rows went for another reason (another store or member): they are of no key.
    void forget() {
        listed_.reset();
        changing_ = false;
        keyChosenWithoutRows_ = false;
    }

    bool isChanging() const { return changing_; }
    // The rows went for a key chosen over theirs, and no first page has landed since: whether that
    // page is on its way or failed (or another key's after it), the list stands under the controls the
    // key was chosen by, so that the member can choose again.
    bool isKeyChosenWithoutRows() const { return keyChosenWithoutRows_; }

private:
    std::optional<std::string> listed_;
    std::string asked_;
    bool changing_ = false;
    bool keyChosenWithoutRows_ = false;
};
