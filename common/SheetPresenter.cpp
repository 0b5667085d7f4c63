/*
 * Runs a sheet through its stages, Hidden, Showing, Shown, Dismissing and back to Hidden, as two
 * chained animations each way. The stage is the arbiter: each entry point checks it before
 * starting, and the showing's completions check it again, so a dismissal in mid-showing turns them
 * into no-ops. The touch block is taken when a showing starts and released when the sheet is fully
 * shown or fully gone. The callbacks hold weak references, so an animation keeps neither the sheet
 * nor its presenter alive.
 */
#include "common/SheetPresenter.h"

#include "KZLibraries/KZTweenUtils.h"
#include "common/ShownPanels.h"
#include "platform/uikit/UIView.h"

bool SheetPresenter::show(const std::shared_ptr<UIView>& sheet, const std::shared_ptr<KZView>& card,
                          const std::shared_ptr<UIView>& window) {
    if (!sheet || !card || !window || stage_ != Stage::Hidden) return false;
    window->addSubview(sheet);
    stage_ = Stage::Showing;
    touchBlock_.begin();
    sheet_ = sheet;
    card_ = card;
    // The registered closure looks up the sheet and card when it is called and passes no `hidden`
    // callback, so a link's dismissal reports nothing to the sheet's owner.
    ShownPanels::add(sheet, [weakPresenter = weak_from_this()] {
        const auto presenter = weakPresenter.lock();
        const auto shown = presenter ? presenter->sheet_.lock() : nullptr;
        if (shown) presenter->dismiss(shown, presenter->card_.lock());
    });

    // The window keeps the sheet while it is shown; the animations only look in on it.
    const std::weak_ptr<SheetPresenter> weakSelf = weak_from_this();
    const std::weak_ptr<UIView> weakSheet = sheet;
    const std::weak_ptr<KZView> weakCard = card;
    UIView::animateWithDuration(
        backdropDuration_,
        [weakSheet] {
            if (const auto shown = weakSheet.lock()) shown->setAlpha(1);
        },
        [weakSelf, weakSheet, weakCard](bool) {
            const auto self = weakSelf.lock();
            const auto held = weakSheet.lock();
            const auto grown = weakCard.lock();
            // A dismissal that came first has the card now.
            if (!self || !held || !grown || self->stage_ != Stage::Showing) return;
            // The card starts only once the backdrop is in, so touches come back after both
            // durations: with 0.2 s and 0.3 s, about 0.5 s after the call.
            growCard(*grown, self->smallCardScale_, CGPointZero, self->cardDuration_, [weakSelf, weakSheet] {
                const auto presenter = weakSelf.lock();
                // If a dismissal began while the card was growing, the stage is already
                // Dismissing; ending the block here would let touches through in the middle of the
                // way out.
                if (!presenter || !weakSheet.lock() || presenter->stage_ != Stage::Showing) return;
                presenter->stage_ = Stage::Shown;
                presenter->touchBlock_.endAll();
            });
        });
    return true;
}

bool SheetPresenter::dismiss(const std::shared_ptr<UIView>& sheet, const std::shared_ptr<KZView>& card,
                             std::function<void()> hidden) {
    // A second dismissal returns false and its `hidden` is dropped; only the first one's runs.
    if (!sheet || !card || stage_ == Stage::Hidden || stage_ == Stage::Dismissing) return false;
    stage_ = Stage::Dismissing;
    ShownPanels::remove(*sheet);
    // One level held from the start of a showing to its end, whichever way it ends.
    if (!touchBlock_.isHeld()) touchBlock_.begin();

    const std::weak_ptr<SheetPresenter> weakSelf = weak_from_this();
    const std::weak_ptr<UIView> weakSheet = sheet;
    shrinkCard(*card, smallCardScale_, CGPointZero, cardDuration_, [weakSelf, weakSheet, hidden = std::move(hidden)] {
        const auto self = weakSelf.lock();
        if (!self || !weakSheet.lock()) return;
        UIView::animateWithDuration(
            self->backdropDuration_,
            [weakSheet] {
                if (const auto going = weakSheet.lock()) going->setAlpha(0);
            },
            [weakSelf, weakSheet, hidden](bool) {
                const auto presenter = weakSelf.lock();
                const auto gone = weakSheet.lock();
                if (!presenter || !gone) return;
                // Held until the end of this call: leaving the window lets go of the sheet.
                gone->removeFromSuperview();
                // The stage is Hidden before `hidden` runs, so the callback sees a finished
                // dismissal.
                presenter->stage_ = Stage::Hidden;
                if (hidden) hidden();
                // Also what a grow cut short by this dismissal still held.
                presenter->touchBlock_.endAll();
            });
    });
    return true;
}

void SheetPresenter::growCard(KZView& card, double smallScale, CGPoint translation, double duration,
                              KZView::CompletedBlock done) {
    // The target scale comes first and the starting scale second; the shrink swaps them. Passing
    // the same translation twice keeps the card at its offset while it scales. The back easing
    // overshoots: the card grows slightly past full size, then settles.
    card.animationToScale(CGPointMake(1, 1), CGPointMake(smallScale, smallScale), 0, 0, translation, translation, 1,
                          static_cast<float>(duration), KZTweenUtils::BackEaseOut, std::move(done));
}

void SheetPresenter::shrinkCard(KZView& card, double smallScale, CGPoint translation, double duration,
                                KZView::CompletedBlock done) {
    card.animationToScale(CGPointMake(smallScale, smallScale), CGPointMake(1, 1), 0, 0, translation, translation, 0,
                          static_cast<float>(duration), KZTweenUtils::BackEaseIn, std::move(done));
}
