#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZTipsHUD.h"

// The application's short tip: the text, after an icon by type, in a white box with a thin border
// that is sized to the text at every showing and goes by itself after 2 s. Touches pass through to the
// screen underneath. Keeps the kit's show, timer, dismissal and placement; one process-wide instance
// of its own, apart from the kit's. Main thread only.
class TipsHUD_iPhone : public KZTipsHUD {
public:
    // The tip types and their icons: 0 notice, 1 warning, 2 error, 3 success; any other type is plain.
    static constexpr int kTipsTypeNotice = 0;
    static constexpr int kTipsTypeWarning = 1;
    static constexpr int kTipsTypeError = 2;
    static constexpr int kTipsTypeSuccess = 3;

    // Made on first use, with the main screen's bounds, 2 s and touches passing through.
    static std::shared_ptr<TipsHUD_iPhone> sharedHUD();
    // Between tests: the shared tip goes; the next sharedHUD() makes one anew.
    static void resetForTesting();

    // The box for the text as it stands: made on first use, resized when the text or the icon asks for
    // another size.
    std::shared_ptr<UIView> contentView() override;
    // Framed anew on every call, right of the icon when there is one.
    std::shared_ptr<UILabel> tipsLabel() override;
    // nullptr while no icon is set.
    std::shared_ptr<UIImageView> iconImageView() override;

    // Sets the text (no icon), 2 s and touches passing through on the shared tip and shows it unless
    // the text is blank; the shared tip either way.
    static std::shared_ptr<TipsHUD_iPhone> showWithTips(const std::string& tips);
    // The same with the icon of the type.
    static std::shared_ptr<TipsHUD_iPhone> showWithTips(const std::string& tips, int tipsType);

    // The icon's picture name for a type; empty for a plain tip.
    static std::string iconNameForType(int tipsType);
};
