# Order confirmation: the customs mark of the ID-card row of overseas goods, and the round minus and
# plus of the coupon purchase's quantity stepper (red while they act, grey when disabled).
import math

RED = (0.996, 0.173, 0.133)
GREY = (0.78, 0.78, 0.78)
WHITE = (1, 1, 1)


def round_sign(plus, colour):
    def draw(cr):
        cr.arc(12, 12, 11, 0, 2 * math.pi)
        cr.set_source_rgb(*colour)
        cr.set_line_width(1.2)
        cr.stroke()
        cr.set_line_width(1.8)
        cr.move_to(6.5, 12)
        cr.line_to(17.5, 12)
        if plus:
            cr.move_to(12, 6.5)
            cr.line_to(12, 17.5)
        cr.stroke()
    return draw


def customs(cr):
    # A shield with a tick: goods that pass customs in the holder's name.
    cr.move_to(10, 1.5)
    cr.line_to(18, 4.5)
    cr.line_to(18, 10)
    cr.curve_to(18, 15, 14.5, 18, 10, 19.5)
    cr.curve_to(5.5, 18, 2, 15, 2, 10)
    cr.line_to(2, 4.5)
    cr.close_path()
    cr.set_source_rgb(*RED)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.8)
    cr.move_to(6, 10.5)
    cr.line_to(9, 13.5)
    cr.line_to(14.5, 7.5)
    cr.stroke()


def draw(picture):
    picture("icon_customs", 20, 21, customs)
    picture("voucher_coupons_plus_selected", 24, 24, round_sign(True, RED))
    picture("voucher_coupons_plus_disabled", 24, 24, round_sign(True, GREY))
    picture("voucher_coupons_minus_selected", 24, 24, round_sign(False, RED))
    picture("voucher_coupons_minus_disabled", 24, 24, round_sign(False, GREY))
