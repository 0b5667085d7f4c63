#pragma once

#include <functional>
#include <memory>

#include "KZLibraries/KZView.h"
#include "common/TouchBlock.h"
#include "platform/graphics/CGGeometry.h"

class UIView;

// How the app's sheets come and go. A sheet is a full-screen view (its dimmed backdrop) holding a card:
// on showing, the window takes the sheet, the backdrop fades in and then the card springs up from
// small; on dismissing, the card shrinks away, the backdrop fades out and the window lets the sheet
// go. Nothing may be touched while either runs; a dismissal in the middle of a showing wins. Each
// sheet keeps its own timings and owns its presenter; the animations only look in on both.
// Main thread only.
class SheetPresenter : public std::enable_shared_from_this<SheetPresenter> {
public:
    enum class Stage { Hidden, Showing, Shown, Dismissing };

    SheetPresenter(double backdropDuration, double cardDuration, double smallCardScale)
        : backdropDuration_(backdropDuration), cardDuration_(cardDuration), smallCardScale_(smallCardScale) {}

    // Only from Hidden: false when already on its way or shown. Until its dismissal the sheet is one of
    // the shown panels a link takes away, as if closed without a choice.
    bool show(const std::shared_ptr<UIView>& sheet, const std::shared_ptr<KZView>& card, const std::shared_ptr<UIView>& window);
    // Only while showing or shown; `hidden` runs once the sheet has left the window, before touches
    // come back.
    bool dismiss(const std::shared_ptr<UIView>& sheet, const std::shared_ptr<KZView>& card,
                 std::function<void()> hidden = {});

    Stage stage() const { return stage_; }
    bool isBlockingTouches() const { return touchBlock_.isHeld(); }

    // The card's spring in and out, which the alert and the freight card make too (from half size,
    // moved by `translation`, coming in to full alpha and going out to none).
    static void growCard(KZView& card, double smallScale, CGPoint translation, double duration,
                         KZView::CompletedBlock done);
    static void shrinkCard(KZView& card, double smallScale, CGPoint translation, double duration,
                           KZView::CompletedBlock done);

private:
    double backdropDuration_ = 0;
    double cardDuration_ = 0;
    double smallCardScale_ = 1;
    Stage stage_ = Stage::Hidden;
    TouchBlock touchBlock_;
    // The sheet on its way or shown, and its card, while the window keeps them.
    std::weak_ptr<UIView> sheet_;
    std::weak_ptr<KZView> card_;
};
