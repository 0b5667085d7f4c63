#pragma once

#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/WebScriptBudget.h"

struct duk_hthread;

// The script engine of one page (duktape): a global object that is the page's window, with the
// little of a browser's environment that the app's pages read — document.title, document.body's
// size, location (reading it gives the page's address; assigning to it, or to its href, asks for a
// navigation), navigator.userAgent — and nothing that reaches files or the network.
//
// Pages are untrusted, so every evaluation runs protected and bounded: an error ends that script
// only (as in a browser); a script that runs past its budget is stopped with an error that it cannot
// catch; a heap that would grow past its memory cap gets allocation errors instead. An internal
// failure of the engine abandons the heap (its memory is given back) and leaves the context
// answering nothing.
//
// Each evaluation has a budget of its own, except while a shared budget is open: the scripts of a
// page that is loading draw on one between them, so that a page of many looping scripts holds the
// main thread no longer than one would, and once it is spent the rest of them do not run.
//
// The budget is counted in instructions and in real time (not the app's clock, which stands still
// while a script runs). The engine looks at both every 1024 instructions, and an allocation checks
// the time too; a single builtin call that works long without allocating (a search of millions of
// array holes) still runs to its end first.
class WebScriptContext {
public:
    struct Page {
        std::string URL;
        std::string title;
        std::string userAgent;
        std::function<CGSize()> bodySize;   // read whenever a script asks, so it follows the view's width
        std::function<CGFloat()> scrollWidth;   // the page's width: the view's, or as far as its content reaches
    };

    explicit WebScriptContext(Page page, WebScriptBudget budget = {});
    ~WebScriptContext();
    WebScriptContext(const WebScriptContext&) = delete;
    WebScriptContext& operator=(const WebScriptContext&) = delete;

    // Runs the script and gives its value as the phone's web view does: a string as it is, a number
    // as a script would print it, a boolean as "true" or "false"; anything else (undefined, null, an
    // object), an error or a stopped script gives the empty text. Global variables stay for later.
    std::string evaluate(std::string_view script);

    // Whether the script is a bare name that a page's fresh engine answers with the empty text: a
    // global it does not define, or one whose value is no string, number or boolean. Apps read such
    // names of every page they show (a variable its scripts may have set), and a page that ran no
    // script can have set none, so its web view answers without setting up an engine of its own.
    // What the fresh engine defines is read off one such engine, once.
    static bool isEmptyInFreshPage(std::string_view script);

    // The target of the last assignment to location by a script, as written; taking it forgets it.
    std::optional<std::string> takeRequestedNavigation();

    // From the opening to the closing, evaluations share one budget, which starts full at the
    // opening; while it is spent an evaluation runs nothing and gives the empty text.
    void openSharedBudget();
    void closeSharedBudget();

    // The phone's limit for a page's script allocations.
    static constexpr size_t memoryCap = 10u << 20;

private:
    friend struct WebScriptHost;
    struct Block;

    bool enter(int (*call)(duk_hthread*, void*), void* argument);
    void fillBudget();
    bool overBudget();
    bool mayGrow(size_t more);
    void abandonHeap();

    static void* allocate(void* self, size_t size);
    static void* reallocate(void* self, void* pointer, size_t size);
    static void release(void* self, void* pointer);
    static void onFatal(void* self, const char* message);

    Page page_;
    WebScriptBudget budget_;
    bool budgetShared_ = false;
    duk_hthread* heap_ = nullptr;
    std::optional<std::string> requestedNavigation_;
    long instructions_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool stopped_ = false;      // over budget: stays so until the budget is filled again
    unsigned allocations_ = 0;
    size_t allocated_ = 0;
    Block* blocks_ = nullptr;   // every live allocation, so that an abandoned heap can be freed
    bool inside_ = false;
    std::jmp_buf escape_;
};
