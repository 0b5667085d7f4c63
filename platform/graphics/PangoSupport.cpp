#include "platform/graphics/PangoSupport.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace {

// A font map is not safe across threads, so each thread has its own, released with the thread.
struct ThreadTextContext {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;

    ThreadTextContext() {
        fontMap = pango_cairo_font_map_new();
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        // The app's texts are Chinese: the language picks the Han forms when fonts are chosen.
        pango_context_set_language(context, pango_language_from_string("zh-cn"));
    }
    ~ThreadTextContext() {
        g_object_unref(context);
        g_object_unref(fontMap);
    }
    ThreadTextContext(const ThreadTextContext&) = delete;
    ThreadTextContext& operator=(const ThreadTextContext&) = delete;
};

}  // namespace

PangoContext* sharedTextContext() {
    thread_local ThreadTextContext holder;
    return holder.context;
}

// GCC says AddressSanitizer is on through a macro, clang only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLUMORA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PLUMORA_ADDRESS_SANITIZER)
// Fontconfig loses one small block while it parses its configuration, once a process, on the thread
// Pango starts to load it; nothing of ours can free it. The sanitizer runtime looks these up by name
// and a program may define each once, so suppressions that other libraries need belong here too.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // The message bus library (which the desktop window's SDL starts) keeps a buffer for good as well.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
