#pragma once

#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/CGGeometry.h"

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
// The budget is counted twice. Instructions make it exact, so a runaway loop stops at the same
// point on every machine; real time (not the app's clock, which stands still while a script runs)
// catches a loop whose every turn calls a costly builtin, which the instruction count hardly sees.
// The engine looks at both every 1024 instructions, and an allocation checks the time too; a single
// builtin call that works long without allocating (a search of millions of array holes) still runs
// to its end first.
class WebScriptContext {
public:
    struct Page {
        std::string URL;
        std::string title;
        std::string userAgent;
        std::function<CGSize()> bodySize;   // read whenever a script asks, so it follows the view's width
    };

    explicit WebScriptContext(Page page);
    ~WebScriptContext();
    WebScriptContext(const WebScriptContext&) = delete;
    WebScriptContext& operator=(const WebScriptContext&) = delete;

    // Runs the script and gives its value as the phone's web view does: a string as it is, a number
    // as a script would print it, a boolean as "true" or "false"; anything else (undefined, null, an
    // object), an error or a stopped script gives the empty text. Global variables stay for later.
    std::string evaluate(std::string_view script);

    // The target of the last assignment to location by a script, as written; taking it forgets it.
    std::optional<std::string> takeRequestedNavigation();

    // Each far beyond what a page's own scripts take. The memory is the phone's limit for a page's
    // script allocations.
    static constexpr long instructionBudget = 10'000'000;
    static constexpr std::chrono::milliseconds timeBudget{1000};
    static constexpr size_t memoryCap = 10u << 20;

private:
    friend struct WebScriptHost;
    struct Block;

    bool enter(int (*call)(duk_hthread*, void*), void* argument);
    bool overBudget();
    bool mayGrow(size_t more);
    void abandonHeap();

    static void* allocate(void* self, size_t size);
    static void* reallocate(void* self, void* pointer, size_t size);
    static void release(void* self, void* pointer);
    static void onFatal(void* self, const char* message);

    Page page_;
    duk_hthread* heap_ = nullptr;
    std::optional<std::string> requestedNavigation_;
    long instructions_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool stopped_ = false;      // over budget: stays so until the evaluation has unwound
    unsigned allocations_ = 0;
    size_t allocated_ = 0;
    Block* blocks_ = nullptr;   // every live allocation, so that an abandoned heap can be freed
    bool inside_ = false;
    std::jmp_buf escape_;
};
