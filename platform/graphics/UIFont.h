#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/graphics/CGGeometry.h"

typedef struct _PangoFontDescription PangoFontDescription;

// A face at a size. The app asks for faces by the phone's names ("PingFangSC-Light", "Helvetica-Bold",
// the system font); each name maps to an installed family through fontconfig: the PingFang faces to
// WenQuanYi Micro Hei, the Helvetica and system faces to Liberation Sans (with WenQuanYi for Chinese
// characters). Metrics are in points: the ascender is above the baseline, the descender below it and
// negative, and the line height is their distance, the height of one laid-out line.
class UIFont {
public:
    // nullptr for a name this platform does not know, as on the phone.
    static std::shared_ptr<UIFont> fontWithName(const std::string& name, CGFloat size);
    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);

    std::shared_ptr<UIFont> fontWithSize(CGFloat size) const;

    // Sets the calling thread's text system up now: the installed fonts' configuration is then read
    // on a thread of its own (about ten milliseconds) while the caller goes on, and the first font
    // measured or text laid out on this thread waits only for what is left of it.
    static void beginLoadingFonts();

    const std::string& fontName() const { return fontName_; }
    CGFloat pointSize() const { return pointSize_; }
    CGFloat ascender() const { return face().ascender; }
    CGFloat descender() const { return face().descender; }
    CGFloat lineHeight() const { return face().ascender - face().descender; }
    // The installed family that Latin text in this font is drawn with.
    const std::string& faceFamily() const { return face().family; }

    const PangoFontDescription* pangoDescription() const { return description_.get(); }
    // The description as text: two fonts with the same one draw alike.
    const std::string& descriptionText() const { return descriptionText_; }

    // For the factories above (and make_shared); takes over the description.
    UIFont(std::string fontName, CGFloat pointSize, PangoFontDescription* description);

private:
    struct DescriptionFree {
        void operator()(PangoFontDescription* description) const;
    };

    // What loading the face tells; nothing for a face that does not load.
    struct Face {
        CGFloat ascender = 0;
        CGFloat descender = 0;
        std::string family;
    };
    const Face& face() const;

    std::string fontName_;
    CGFloat pointSize_ = 0;
    std::unique_ptr<PangoFontDescription, DescriptionFree> description_;
    std::string descriptionText_;
    mutable std::once_flag faceLoaded_;
    mutable Face face_;
};
