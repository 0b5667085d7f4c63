/*
 * Checks the two pop-ups that show a member card number as a QR code, in motion, layout and
 * drawing. Tests of motion go through showPopUp, which leaves the window as the sole owner, and
 * then pump time through growing and shrinking while touches are blocked; tests of layout make a
 * view without showing it and read its label and image straight after the setters. The last test
 * joins both halves by saving the screen and decoding the picture. Timing matters throughout: the
 * amounts pumped are chosen to land inside or beyond an animation.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZView.h"
#include "coupons/CouponVIPCardQRCodeView_iPhone.h"
#include "coupons/VIPCardQRCodeView_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/coupons/CouponViewFixture.h"
#include "tests/coupons/QRCodeReading.h"

namespace {

class CardQRCodeViewTest : public CouponViewFixture {
protected:
    void SetUp() override {
        CouponViewFixture::SetUp();
        auto screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
        // A white screen behind the pop-ups gives the dimming a known starting colour, which the
        // saved picture is later measured against.
        screen->setBackgroundColor(UIColor::whiteColor());
        driver.showView(screen);
    }

    // As the callers do: made with any frame, given the number, shown and let go.
    template <class View>
    std::weak_ptr<View> showPopUp(const std::string& number, NSInteger grade = 2) {
        // The small, shifted frame is deliberately unlike the window, so a pop-up that kept it
        // would fail the frame check.
        auto view = make<View>(&UIView::initWithFrame, CGRectMake(10, 10, 10, 10));
        // The grade exists on the coupon view alone; if constexpr keeps the call from being
        // compiled for the other type.
        if constexpr (std::is_same_v<View, CouponVIPCardQRCodeView_iPhone>) view->setVIPCardType(grade);
        view->setVIPCardNo(number);
        view->show();
        // The local shared pointer ends here, so the weak pointer returned stays valid just as
        // long as something else, namely the window, holds the view.
        return view;
    }
    bool touchesBlocked() const { return app.isIgnoringInteractionEvents(); }
};

TEST_F(CardQRCodeViewTest, BothGrowInWithTouchesHeldAndShrinkOutTheSameWay) {
    for (int coupon : {0, 1}) {
        SCOPED_TRACE(coupon);
        // Locking keeps the view alive for the whole turn, so it can still be read after it has
        // left the window. Both kinds are held as their common base, and one set of checks serves
        // the two.
        std::shared_ptr<QRCodePopUpView> view = coupon ? std::shared_ptr<QRCodePopUpView>(showPopUp<CouponVIPCardQRCodeView_iPhone>("8812345").lock())
                                                       : std::shared_ptr<QRCodePopUpView>(showPopUp<VIPCardQRCodeView_iPhone>("8812345").lock());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 568)) << "the window's bounds, whatever the frame";
        EXPECT_EQ(view->superview(), driver.window());
        EXPECT_TRUE(touchesBlocked());
        EXPECT_DOUBLE_EQ(view->containerView()->alpha(), 0);
        // After 0.23 + 0.15 = 0.38 seconds the card is still growing; the further 0.2 below brings
        // it to 0.58, past the end.
        driver.pump(0.23);
        driver.pump(0.15);
        EXPECT_TRUE(touchesBlocked()) << "still growing";
        EXPECT_GT(view->containerView()->transform().a, 0.3);
        driver.pump(0.2);
        EXPECT_FALSE(touchesBlocked());
        EXPECT_DOUBLE_EQ(view->containerView()->alpha(), 1);
        EXPECT_NEAR(view->containerView()->transform().a, 1, 1e-6);

        ASSERT_TRUE(driver.tap(view->closeButton()));
        EXPECT_TRUE(touchesBlocked());
        // By 0.35 seconds the card has faded out, but the view is still in the window and touches
        // are still blocked. Both end together by 0.35 + 0.25 = 0.6 seconds.
        driver.pump(0.35);
        EXPECT_DOUBLE_EQ(view->containerView()->alpha(), 0);
        EXPECT_TRUE(touchesBlocked());
        EXPECT_EQ(view->superview(), driver.window());
        driver.pump(0.25);
        EXPECT_EQ(view->superview(), nullptr);
        EXPECT_FALSE(touchesBlocked());
        const std::weak_ptr<QRCodePopUpView> weak = view;
        // Releases the last reference held by the test; anything else still holding the view would
        // keep the weak pointer alive.
        view.reset();
        EXPECT_TRUE(weak.expired()) << "the window held it only while it was shown";
    }
}

TEST_F(CardQRCodeViewTest, OnlyTheCouponPopUpClosesByItsBackdrop) {
    auto card = showPopUp<VIPCardQRCodeView_iPhone>("8812345");
    driver.pump(1);
    // The point lies near the top of the 568-point window, above the card and so on the backdrop.
    // The tap lands, but this pop-up has to stay.
    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 30)));
    driver.pump(1);
    EXPECT_FALSE(card.expired());
    EXPECT_EQ(card.lock()->superview(), driver.window());
    // Taken out by hand so that it does not lie in the window with the coupon pop-up and receive
    // its taps.
    card.lock()->removeFromSuperview();

    auto coupon = showPopUp<CouponVIPCardQRCodeView_iPhone>("8812345");
    driver.pump(1);
    // Inside the card nothing closes it; outside it does.
    EXPECT_FALSE(driver.tapAt(CGPointMake(160, 284)) && coupon.lock()->isBlockingTouches());
    driver.pump(1);
    ASSERT_FALSE(coupon.expired());
    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 30)));
    driver.pump(1);
    EXPECT_TRUE(coupon.expired());
    EXPECT_FALSE(touchesBlocked());
}

TEST_F(CardQRCodeViewTest, APopUpThatGoesEarlyLiftsOnlyItsOwnBlock) {
    // Someone else's block stays whatever the pop-ups do.
    app.beginIgnoringInteractionEvents();
    {
        auto early = showPopUp<CouponVIPCardQRCodeView_iPhone>("8812345");
        driver.pump(0.1);
        // Dismissed 0.1 seconds in, while it is still growing, so the growing and the shrinking
        // overlap and each must account for its block once.
        early.lock()->dismiss();
        driver.pump(1);
        EXPECT_TRUE(early.expired());
        auto freed = showPopUp<VIPCardQRCodeView_iPhone>("8812345");
        driver.pump(0.3);
        // Removed without a dismissal in mid-growth. The window was its owner, so it is destroyed
        // on the spot and has to give back its block as it goes.
        freed.lock()->removeFromSuperview();
        EXPECT_TRUE(freed.expired());
        // Lets whatever was still scheduled for the destroyed view run out, which must not lift a
        // block a second time.
        driver.pump(1);
    }
    // Blocks are counted, so begin and end calls have to pair up. One end too many would already
    // have unblocked touches here, and one too few would keep them blocked after the end call
    // below.
    EXPECT_TRUE(touchesBlocked());
    app.endIgnoringInteractionEvents();
    EXPECT_FALSE(touchesBlocked());
}

TEST_F(CardQRCodeViewTest, TheCaptionNamesTheGradeAndTheNumber) {
    struct Case {
        NSInteger grade;
        std::string number;
        std::string caption;   // empty: hidden
    };
    // Sixty digits make a caption wider than the card, to reach the upper limit on the label's
    // width.
    const std::string longNumber(60, '8');
    // Grades 0 and 7 have no name, but the space before NO. stays, so the caption then starts with
    // a blank.
    const Case cases[] = {
        {2, "8812345", localized("YinCard") + " NO.8812345"},
        {1, "8812345", localized("WeiCard") + " NO.8812345"},
        {3, "8812345", localized("JinCard") + " NO.8812345"},
        {0, "8812345", " NO.8812345"},
        {7, "8812345", " NO.8812345"},
        {2, "", ""},
        {2, longNumber, localized("YinCard") + " NO." + longNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        auto view = make<CouponVIPCardQRCodeView_iPhone>(&UIView::initWithFrame, CGRectZero);
        view->setVIPCardType(c.grade);
        view->setVIPCardNo(c.number);
        const auto label = view->cardNumberLabel();
        EXPECT_EQ(label->isHidden(), c.caption.empty());
        if (c.caption.empty()) {
            // Without a number there is no code either, and no text or frame worth measuring,
            // hence the continue.
            EXPECT_EQ(view->qrcodeView()->image(), nullptr);
            continue;
        }
        EXPECT_EQ(label->text(), c.caption);
        const double card = 320 - 40;
        // The label is 16 points wider than its text but at most 280 - 10 = 270, the value the
        // long number has to give.
        const double expected = std::min(sizeWithFont(c.caption, label->font()).width + 16, card - 10);
        EXPECT_DOUBLE_EQ(label->frame().size.width, expected);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(label->frame()), card / 2);
        // Positions scale with the card: 280 * 447 / 535 puts the label at about 233.9, and the
        // code starts at 0.327 * 280 = 91.56 across and 0.32 * 280 = 89.6 down.
        EXPECT_DOUBLE_EQ(label->frame().origin.y, card * 447 / 535);
        const CGRect code = view->qrcodeView()->frame();
        EXPECT_NEAR(code.origin.x, 0.327 * card, 1e-9);
        EXPECT_NEAR(code.origin.y, 0.32 * card, 1e-9);
        EXPECT_NEAR(code.size.width, 0.347 * card, 1e-9);
        EXPECT_NEAR(code.size.height, 0.347 * card, 1e-9);
    }
    // The grade changes the caption; clearing the number hides it and the code.
    auto view = make<CouponVIPCardQRCodeView_iPhone>(&UIView::initWithFrame, CGRectZero);
    // The number comes before the grade here, the reverse of the table, so setting the grade has
    // to rebuild a caption that already exists.
    view->setVIPCardNo("8812345");
    EXPECT_EQ(view->cardNumberLabel()->text(), " NO.8812345");
    view->setVIPCardType(3);
    EXPECT_EQ(view->cardNumberLabel()->text(), localized("JinCard") + " NO.8812345");
    view->setVIPCardNo("");
    EXPECT_TRUE(view->cardNumberLabel()->isHidden());
    EXPECT_EQ(view->qrcodeView()->image(), nullptr);
}

TEST_F(CardQRCodeViewTest, TheCodeIsDrawnAtTwiceItsViewsWidthAndOnlyForANewNumber) {
    auto card = make<VIPCardQRCodeView_iPhone>(&UIView::initWithFrame, CGRectZero);
    // The card is 300 wide with 45 left free on each side, which leaves 210 for the code and 420
    // pixels for its image.
    EXPECT_EQ(card->qrcodeView()->frame(), CGRectMake(45, 45, 300 - 90, 300 - 90));
    EXPECT_EQ(card->qrcodeView()->image(), nullptr) << "no number, no code";
    card->setVIPCardNo("8812345");
    const auto first = card->qrcodeView()->image();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 2u * 210);
    card->setVIPCardNo("8812345");
    // Compares pointers: setting the same number again has to keep the very same image and not
    // draw an equal one.
    EXPECT_EQ(card->qrcodeView()->image(), first);
    card->setVIPCardNo("");
    EXPECT_EQ(card->qrcodeView()->image(), nullptr);

    auto coupon = make<CouponVIPCardQRCodeView_iPhone>(&UIView::initWithFrame, CGRectZero);
    coupon->setVIPCardNo("8812345");
    ASSERT_TRUE(coupon->qrcodeView()->image());
    // Drawn for a width of 100, so 200 pixels, although the layout test above finds the view 0.347
    // * 280 = 97.16 wide.
    EXPECT_EQ(coupon->qrcodeView()->image()->pixelWidth(), 2u * (280 - 180)) << "the width before the move";
    const auto drawn = coupon->qrcodeView()->image();
    coupon->setVIPCardNo("8812345");
    EXPECT_EQ(coupon->qrcodeView()->image(), drawn);
}

TEST_F(CardQRCodeViewTest, BothOnScreenReadBackAsTheCardNumber) {
    for (int coupon : {0, 1}) {
        SCOPED_TRACE(coupon);
        const std::string number = coupon ? "6228480012345678" : "8812004455";
        std::shared_ptr<QRCodePopUpView> view;
        if (coupon) view = showPopUp<CouponVIPCardQRCodeView_iPhone>(number).lock();
        else view = showPopUp<VIPCardQRCodeView_iPhone>(number).lock();
        // One second is past the end of the growth, so the code is saved at full size and opacity.
        driver.pump(1);
        const std::string path = driver.savePNG(coupon ? "coupon-card-qr-view" : "card-qr-view");
        const SavedScreen saved(path);
        ASSERT_TRUE(saved.loaded());
        const CGRect code = SavedScreen::frameOf(view->qrcodeView());
        const auto picture = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(picture);
        const double scale = double(picture->pixelWidth()) / picture->size().width;
        // The frame is in points and the saved screen has two pixels to a point; dividing by scale
        // turns pixels into the picture's own units. A code 210 points wide covers 420 units at
        // scale 1 and 210 at scale 2.
        const CGRect pixels = CGRectMake(code.origin.x * 2 / scale, code.origin.y * 2 / scale, code.size.width * 2 / scale,
                                         code.size.height * 2 / scale);
        EXPECT_EQ(readQRCode(picture, pixels), number);
        // Dimmed around the card.
        const Pixel corner = saved.at(5, 5);
        // The white screen would read 255 if nothing lay over it, and a fully opaque black
        // backdrop would read 0.
        EXPECT_TRUE(corner.red > 150 && corner.red < 200) << corner.red;
        // Clears the window before the next turn, so that the second picture does not show the
        // first pop-up as well.
        view->dismiss();
        driver.pump(1);
    }
}

}  // namespace
