#include "platform/uikit/WebScriptContext.h"

#include <cstdlib>
#include <new>
#include <set>
#include <sstream>
#include <utility>

#include <duktape.h>

#include "platform/foundation/Clock.h"

// The engine is built from duktape-dev's source with the step check switched on (cmake/Duktape.cmake);
// the system library has none, and with it a looping page would hang the app.
#if !defined(DUK_USE_EXEC_TIMEOUT_CHECK)
#error "duktape must be built with DUK_USE_EXEC_TIMEOUT_CHECK (see cmake/Duktape.cmake)"
#endif

// Every allocation carries its size and its place in the context's list of live blocks.
struct alignas(std::max_align_t) WebScriptContext::Block {
    Block* previous = nullptr;
    Block* next = nullptr;
    size_t size = 0;
};

namespace {

// The browser environment the page's scripts see, built over the host's natives.
constexpr const char* kEnvironment = R"JS(
(function (window, host) {
    var location = {};
    Object.defineProperty(location, 'href', { get: host.href, set: host.navigate, enumerable: true });
    location.assign = location.replace = function (url) { host.navigate(url); };
    location.toString = function () { return host.href(); };
    var locationProperty = { get: function () { return location; }, set: host.navigate, enumerable: true };

    var body = {};
    Object.defineProperty(body, 'scrollWidth', { get: host.scrollWidth, enumerable: true });
    ['offsetWidth', 'clientWidth'].forEach(function (name) {
        Object.defineProperty(body, name, { get: host.bodyWidth, enumerable: true });
    });
    ['scrollHeight', 'offsetHeight', 'clientHeight'].forEach(function (name) {
        Object.defineProperty(body, name, { get: host.bodyHeight, enumerable: true });
    });

    var document = { title: host.title, body: body };
    Object.defineProperty(document, 'location', locationProperty);
    Object.defineProperty(window, 'location', locationProperty);
    window.document = document;
    window.navigator = { userAgent: host.userAgent };
    window.window = window;
    window.self = window;
    delete window.Duktape;
})
)JS";

struct Evaluation {
    std::string_view script;
    std::string result;
};

// Runs inside a protected call: anything thrown here ends up as a failed status, never a crash.
duk_ret_t evaluateScript(duk_context* ctx, void* argument) {
    auto& evaluation = *static_cast<Evaluation*>(argument);
    duk_eval_lstring(ctx, evaluation.script.data(), evaluation.script.size());
    if (duk_is_string(ctx, -1) || duk_is_number(ctx, -1) || duk_is_boolean(ctx, -1)) {
        duk_size_t length = 0;
        const char* text = duk_to_lstring(ctx, -1, &length);
        evaluation.result.assign(text, length);
    }
    return 0;
}

}  // namespace

// The natives behind the environment. They run inside the engine, which unwinds errors with longjmp,
// so none of them holds an object with a destructor across a call that may throw.
struct WebScriptHost {
    static WebScriptContext& contextOf(duk_context* ctx) {
        duk_memory_functions functions;
        duk_get_memory_functions(ctx, &functions);
        return *static_cast<WebScriptContext*>(functions.udata);
    }

    static duk_ret_t href(duk_context* ctx) {
        const std::string& url = contextOf(ctx).page_.URL;
        duk_push_lstring(ctx, url.data(), url.size());
        return 1;
    }

    static duk_ret_t navigate(duk_context* ctx) {
        duk_size_t length = 0;
        const char* target = duk_to_lstring(ctx, 0, &length);
        contextOf(ctx).requestedNavigation_.emplace(target, length);
        return 0;
    }

    static CGSize bodySize(duk_context* ctx) {
        const auto& size = contextOf(ctx).page_.bodySize;
        return size ? size() : CGSize{};
    }
    static duk_ret_t bodyWidth(duk_context* ctx) {
        duk_push_number(ctx, bodySize(ctx).width);
        return 1;
    }
    static duk_ret_t bodyHeight(duk_context* ctx) {
        duk_push_number(ctx, bodySize(ctx).height);
        return 1;
    }
    static duk_ret_t scrollWidth(duk_context* ctx) {
        const auto& width = contextOf(ctx).page_.scrollWidth;
        duk_push_number(ctx, width ? width() : bodySize(ctx).width);
        return 1;
    }

    static duk_ret_t setUp(duk_context* ctx, void* argument) {
        const auto& page = static_cast<WebScriptContext*>(argument)->page_;
        duk_eval_string(ctx, kEnvironment);
        duk_push_global_object(ctx);
        duk_push_object(ctx);
        const duk_function_list_entry natives[] = {
            {"href", href, 0}, {"navigate", navigate, 1}, {"bodyWidth", bodyWidth, 0}, {"bodyHeight", bodyHeight, 0},
            {"scrollWidth", scrollWidth, 0}, {nullptr, nullptr, 0}};
        duk_put_function_list(ctx, -1, natives);
        duk_push_lstring(ctx, page.title.data(), page.title.size());
        duk_put_prop_string(ctx, -2, "title");
        duk_push_lstring(ctx, page.userAgent.data(), page.userAgent.size());
        duk_put_prop_string(ctx, -2, "userAgent");
        duk_call(ctx, 2);
        return 0;
    }

    static bool interrupted(WebScriptContext& context) {
        context.instructions_ += PLUMORA_DUKTAPE_INTERRUPT_INTERVAL;
        return context.overBudget();
    }
};

extern "C" duk_bool_t plumora_duktape_exec_timeout(void* udata) {
    return WebScriptHost::interrupted(*static_cast<WebScriptContext*>(udata));
}

extern "C" duk_double_t plumora_duktape_now(void) { return Clock::current()->now() * 1000.0; }

WebScriptContext::WebScriptContext(Page page, WebScriptBudget budget) : page_(std::move(page)), budget_(budget) {
    heap_ = duk_create_heap(allocate, reallocate, release, this, onFatal);
    if (heap_) enter(WebScriptHost::setUp, this);
}

WebScriptContext::~WebScriptContext() {
    if (heap_) duk_destroy_heap(heap_);
    abandonHeap();
}

std::string WebScriptContext::evaluate(std::string_view script) {
    Evaluation evaluation{script, {}};
    if (!enter(evaluateScript, &evaluation)) return {};
    return std::move(evaluation.result);
}

bool WebScriptContext::isEmptyInFreshPage(std::string_view script) {
    const auto isStart = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; };
    if (script.empty() || !isStart(script.front())) return false;
    for (const char c : script)
        if (!isStart(c) && !(c >= '0' && c <= '9')) return false;
    // The language's own literals with a text, whatever the environment.
    if (script == "true" || script == "false") return false;
    // The names along the global object's chain whose values give a text (Infinity, NaN, and whatever
    // the environment sets so), one to a line.
    static const std::set<std::string, std::less<>> answering = [] {
        WebScriptContext fresh(Page{"about:blank", "", "", nullptr, nullptr});
        const std::string names = fresh.evaluate(R"JS(
(function (global) {
    var found = [];
    for (var object = global; object; object = Object.getPrototypeOf(object)) {
        Object.getOwnPropertyNames(object).forEach(function (name) {
            var kind = typeof global[name];
            if (kind === 'string' || kind === 'number' || kind === 'boolean') found.push(name);
        });
    }
    return found.join('\n');
})(this)
)JS");
        std::set<std::string, std::less<>> set;
        std::istringstream lines(names);
        for (std::string name; std::getline(lines, name);) set.insert(name);
        return set;
    }();
    return !answering.contains(script);
}

std::optional<std::string> WebScriptContext::takeRequestedNavigation() {
    return std::exchange(requestedNavigation_, std::nullopt);
}

void WebScriptContext::openSharedBudget() {
    fillBudget();
    budgetShared_ = true;
}

void WebScriptContext::closeSharedBudget() { budgetShared_ = false; }

void WebScriptContext::fillBudget() {
    instructions_ = 0;
    deadline_ = std::chrono::steady_clock::now() + budget_.time;
    stopped_ = false;
}

bool WebScriptContext::enter(int (*call)(duk_hthread*, void*), void* argument) {
    if (!heap_) return false;
    if (!budgetShared_) fillBudget();
    else if (overBudget()) return false;
    inside_ = true;
    if (setjmp(escape_) != 0) {
        // The engine gave up inside (onFatal): its heap can no longer be trusted, not even to be
        // destroyed, so its memory goes back block by block.
        inside_ = false;
        heap_ = nullptr;
        abandonHeap();
        return false;
    }
    const duk_int_t status = duk_safe_call(heap_, call, argument, 0, 1);
    duk_pop(heap_);
    inside_ = false;
    return status == DUK_EXEC_SUCCESS;
}

bool WebScriptContext::overBudget() {
    // Once over, every later look answers yes too, so a script that catches the error cannot go on.
    stopped_ = stopped_ || instructions_ > budget_.instructions || std::chrono::steady_clock::now() > deadline_;
    return stopped_;
}

bool WebScriptContext::mayGrow(size_t more) {
    if (more > memoryCap - allocated_) return false;
    // A look at the clock now and then is enough: builtins that work long allocate often.
    return !inside_ || !(stopped_ || (++allocations_ % 64 == 0 && overBudget()));
}

void WebScriptContext::abandonHeap() {
    while (blocks_) {
        Block* block = blocks_;
        blocks_ = block->next;
        std::free(block);
    }
    allocated_ = 0;
}

void* WebScriptContext::allocate(void* udata, size_t size) {
    auto& self = *static_cast<WebScriptContext*>(udata);
    if (!self.mayGrow(size)) return nullptr;
    void* memory = std::malloc(sizeof(Block) + size);
    if (!memory) return nullptr;
    auto* block = new (memory) Block{nullptr, self.blocks_, size};
    if (self.blocks_) self.blocks_->previous = block;
    self.blocks_ = block;
    self.allocated_ += size;
    return block + 1;
}

void* WebScriptContext::reallocate(void* udata, void* pointer, size_t size) {
    if (!pointer) return allocate(udata, size);
    if (size == 0) {
        release(udata, pointer);
        return nullptr;
    }
    auto& self = *static_cast<WebScriptContext*>(udata);
    Block* block = static_cast<Block*>(pointer) - 1;
    if (size > block->size && !self.mayGrow(size - block->size)) return nullptr;
    const Block links = *block;
    auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
    if (!moved) return nullptr;   // the old block stands, still linked
    if (links.previous) links.previous->next = moved;
    else self.blocks_ = moved;
    if (links.next) links.next->previous = moved;
    self.allocated_ = self.allocated_ - links.size + size;
    moved->size = size;
    return moved + 1;
}

void WebScriptContext::release(void* udata, void* pointer) {
    if (!pointer) return;
    auto& self = *static_cast<WebScriptContext*>(udata);
    Block* block = static_cast<Block*>(pointer) - 1;
    if (block->previous) block->previous->next = block->next;
    else self.blocks_ = block->next;
    if (block->next) block->next->previous = block->previous;
    self.allocated_ -= block->size;
    std::free(block);
}

void WebScriptContext::onFatal(void* udata, const char* /*message*/) {
    auto& self = *static_cast<WebScriptContext*>(udata);
    if (!self.inside_) std::abort();   // outside any evaluation there is nowhere to return to
    std::longjmp(self.escape_, 1);
}
