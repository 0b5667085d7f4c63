# The cashiers, the payment success page and the refund result: the marks of the three payment ways
# (small for the cashier's rows, large for the split cashier's way buttons), the chosen way's corner
# mark, the close cross and the white success mark of the split cashier's red header, the payment
# panel's wallet, the success page's picture and the green success mark of the refund result.
import math

from _shapes import rounded_rect

WHITE = (1, 1, 1)
RED = (0.996, 0.173, 0.133)
GREEN = (0.16, 0.69, 0.29)
WECHAT_GREEN = (0.18, 0.74, 0.27)
ALIPAY_BLUE = (0.0, 0.62, 0.91)
UNION_RED = (0.85, 0.11, 0.16)
UNION_BLUE = (0.0, 0.32, 0.62)
UNION_GREEN = (0.0, 0.55, 0.45)
GREY = (0.80, 0.80, 0.80)
DARK = (0.30, 0.30, 0.30)


def wechat_mark(size):
    def draw(cr):
        s = size / 20.0
        cr.scale(s, s)
        rounded_rect(cr, 0, 0, 20, 20, 4)
        cr.set_source_rgb(*WECHAT_GREEN)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        # Two speech bubbles, the second overlapping the first.
        cr.save()
        cr.translate(8, 8.5)
        cr.scale(5.5, 4.5)
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()
        cr.fill()
        cr.move_to(5, 11.5)
        cr.line_to(4.2, 14)
        cr.line_to(7.5, 12.5)
        cr.close_path()
        cr.fill()
        cr.set_source_rgb(*WECHAT_GREEN)
        cr.arc(6, 7.5, 0.9, 0, 2 * math.pi)
        cr.fill()
        cr.arc(10, 7.5, 0.9, 0, 2 * math.pi)
        cr.fill()
        cr.save()
        cr.translate(13, 12.5)
        cr.scale(4.5, 3.6)
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()
        cr.set_source_rgb(*WECHAT_GREEN)
        cr.set_line_width(1)
        cr.stroke_preserve()
        cr.set_source_rgb(*WHITE)
        cr.fill()
    return draw


def alipay_mark(size):
    def draw(cr):
        s = size / 20.0
        cr.scale(s, s)
        rounded_rect(cr, 0, 0, 20, 20, 4)
        cr.set_source_rgb(*ALIPAY_BLUE)
        cr.fill()
        # A white coin with a yuan sign.
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(1.6)
        cr.arc(10, 10, 6, 0, 2 * math.pi)
        cr.stroke()
        cr.set_line_width(1.4)
        cr.move_to(7.5, 6.5)
        cr.line_to(10, 10)
        cr.line_to(12.5, 6.5)
        cr.move_to(10, 10)
        cr.line_to(10, 14)
        cr.move_to(7.8, 10.5)
        cr.line_to(12.2, 10.5)
        cr.move_to(7.8, 12.3)
        cr.line_to(12.2, 12.3)
        cr.stroke()
    return draw


def unionpay_mark(size):
    def draw(cr):
        s = size / 20.0
        cr.scale(s, s)
        # Three slanted cards side by side.
        for i, colour in enumerate((UNION_RED, UNION_BLUE, UNION_GREEN)):
            x = 1 + i * 6
            cr.move_to(x + 2, 3)
            cr.line_to(x + 7.5, 3)
            cr.line_to(x + 5.5, 17)
            cr.line_to(x, 17)
            cr.close_path()
            cr.set_source_rgb(*colour)
            cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(0.8)
        cr.move_to(2, 10)
        cr.line_to(18, 10)
        cr.stroke()
    return draw


def choice_mark(cr):
    # A red corner with a white tick, over the chosen way's top right.
    cr.move_to(0, 0)
    cr.line_to(30, 0)
    cr.line_to(30, 30)
    cr.close_path()
    cr.set_source_rgb(*RED)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.set_line_cap(1)
    cr.set_line_join(1)
    cr.move_to(16, 8)
    cr.line_to(19.5, 11.5)
    cr.line_to(26, 4.5)
    cr.stroke()


def close_cross(cr):
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.set_line_cap(1)
    cr.move_to(4, 4)
    cr.line_to(16, 16)
    cr.move_to(16, 4)
    cr.line_to(4, 16)
    cr.stroke()


def tick_in_circle(size, ring, tick, filled):
    def draw(cr):
        r = size / 2.0
        if filled:
            cr.arc(r, r, r, 0, 2 * math.pi)
            cr.set_source_rgb(*ring)
            cr.fill()
        else:
            cr.arc(r, r, r - 0.75, 0, 2 * math.pi)
            cr.set_source_rgb(*ring)
            cr.set_line_width(1.5)
            cr.stroke()
        cr.set_source_rgb(*tick)
        cr.set_line_width(size / 10.0)
        cr.set_line_cap(1)
        cr.set_line_join(1)
        cr.move_to(size * 0.27, size * 0.52)
        cr.line_to(size * 0.44, size * 0.68)
        cr.line_to(size * 0.74, size * 0.35)
        cr.stroke()
    return draw


def wallet(cr):
    rounded_rect(cr, 1, 4, 16, 12, 2)
    cr.set_source_rgb(*RED)
    cr.set_line_width(1.4)
    cr.stroke()
    cr.move_to(3, 4)
    cr.line_to(12, 1.5)
    cr.line_to(13.5, 4)
    cr.stroke()
    rounded_rect(cr, 11, 8, 6, 4, 1)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.arc(13, 10, 0.9, 0, 2 * math.pi)
    cr.fill()


def paid_bag(cr):
    # A shopping bag with a large tick on it, and a few sparkles about it.
    cr.set_source_rgb(0.98, 0.93, 0.92)
    cr.arc(100, 86, 84, 0, 2 * math.pi)
    cr.fill()
    cr.set_line_join(1)
    cr.set_line_cap(1)
    # Handles.
    cr.set_source_rgb(*DARK)
    cr.set_line_width(5)
    cr.arc(100, 62, 22, math.pi, 2 * math.pi)
    cr.stroke()
    # The bag.
    cr.move_to(56, 60)
    cr.line_to(144, 60)
    cr.line_to(152, 150)
    cr.line_to(48, 150)
    cr.close_path()
    cr.set_source_rgb(*RED)
    cr.fill()
    cr.set_source_rgb(0.80, 0.10, 0.08)
    cr.rectangle(56, 60, 88, 8)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.arc(78, 64, 3, 0, 2 * math.pi)
    cr.fill()
    cr.arc(122, 64, 3, 0, 2 * math.pi)
    cr.fill()
    # The tick.
    cr.set_line_width(9)
    cr.move_to(78, 106)
    cr.line_to(94, 122)
    cr.line_to(124, 88)
    cr.stroke()
    # Sparkles.
    cr.set_source_rgb(0.99, 0.75, 0.20)
    for x, y, r in ((30, 40, 5), (172, 34, 6), (176, 124, 4), (24, 118, 4)):
        cr.move_to(x, y - r * 1.8)
        cr.line_to(x + r * 0.5, y - r * 0.5)
        cr.line_to(x + r * 1.8, y)
        cr.line_to(x + r * 0.5, y + r * 0.5)
        cr.line_to(x, y + r * 1.8)
        cr.line_to(x - r * 0.5, y + r * 0.5)
        cr.line_to(x - r * 1.8, y)
        cr.line_to(x - r * 0.5, y - r * 0.5)
        cr.close_path()
        cr.fill()
    # The ground.
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2)
    cr.move_to(36, 164)
    cr.line_to(164, 164)
    cr.stroke()


def draw(picture):
    picture("icon_weixinzhifu", 20, 20, wechat_mark(20))
    picture("icon_zhifubao", 20, 20, alipay_mark(20))
    picture("icon_yinlian", 20, 20, unionpay_mark(20))
    picture("icon_wenxin_payment", 36, 36, wechat_mark(36))
    picture("icon_zhifubao_payment", 36, 36, alipay_mark(36))
    picture("icon_yinlian_payment", 36, 36, unionpay_mark(36))
    picture("icon_payment_choice", 30, 30, choice_mark)
    picture("icon_clean", 20, 20, close_cross)
    picture("icon_success_white", 15, 15, tick_in_circle(15, WHITE, WHITE, False))
    picture("icon_determine_success", 20, 20, tick_in_circle(20, GREEN, WHITE, True))
    picture("icon_order_payment", 18, 18, wallet)
    picture("payment_succeed_pimbo", 200, 172, paid_bag)
