#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where a page's styles keep white space as it came (white-space: pre, pre-wrap, pre-line or
// break-spaces), so that it is kept there and collapsed everywhere else before the layout reads it
// (WebDocument). A value that collapses it (normal, nowrap) keeps nothing.
//
// A rule's selector is not matched here: the element a rule styles is the last part of its selector,
// and every element that part names (its tag, id and classes, whatever stands around it) is taken to
// keep white space. That is more than the rule may style, never less, and the layout collapses white
// space itself where its style says so: keeping it costs only the layout's time.
class WebWhiteSpaceRules {
public:
    // Reads a style sheet's rules, those inside @media and @supports blocks included.
    void addStyleSheet(std::string_view css);

    // Whether declarations (a style attribute's, or a rule's) set white-space to a value that keeps it.
    static bool declarationsKeep(std::string_view declarations);

    // Whether a rule read may style the element. tag: its name; id and classes as its attributes
    // have them.
    bool mayKeep(std::string_view tag, std::string_view id, std::string_view classes) const;
    bool empty() const { return !everything_ && subjects_.empty(); }

private:
    // The last part of a rule's selector: the element it styles, as far as the selector names it.
    struct Subject {
        std::string tag;   // lower case; empty for any
        std::string id;
        std::vector<std::string> classes;
    };
    void addSelectors(std::string_view selectors);
    void addRules(std::string_view css, int depth);

    std::vector<Subject> subjects_;
    bool everything_ = false;   // a rule that may style any element
};
