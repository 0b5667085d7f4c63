#pragma once

class SearchPromptView_iPhone;

// Hears that the user chose a word in the search prompt; the host reads the prompt's keyword and runs
// its search.
class SearchPromptView_iPhoneDelegate {
public:
    virtual ~SearchPromptView_iPhoneDelegate() = default;

    virtual void searchPromptViewDidSelect(SearchPromptView_iPhone& /*searchPromptView*/) {}
};
