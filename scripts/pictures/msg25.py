# The real-name check's photo buttons (an "add" sign, a tick once supplied), the message box's coupon
# icon and the cart logo above the message box's sign-in prompt.
import math

import cairo
from _shapes import rounded_rect

RED = (0.996, 0.173, 0.133)
GREY = (0.70, 0.70, 0.70)
WHITE = (1, 1, 1)
GREEN = (0.20, 0.66, 0.33)


def upload_add(cr):
    cr.set_source_rgb(*GREY)
    cr.set_line_width(1.6)
    cr.arc(16, 16, 14, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_width(2)
    cr.move_to(16, 9)
    cr.line_to(16, 23)
    cr.move_to(9, 16)
    cr.line_to(23, 16)
    cr.stroke()


def upload_success(cr):
    cr.set_source_rgb(*GREEN)
    cr.arc(16, 16, 15, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2.4)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(9, 16.5)
    cr.line_to(14, 21.5)
    cr.line_to(23, 11)
    cr.stroke()


def message_coupon(cr):
    cr.set_source_rgb(1.0, 0.62, 0.20)
    cr.arc(25, 25, 25, 0, 2 * math.pi)
    cr.fill()
    # A ticket with notches on both sides and a dashed tear line.
    cr.set_source_rgb(*WHITE)
    rounded_rect(cr, 11, 16, 28, 18, 2.5)
    cr.fill()
    cr.set_operator(cairo.OPERATOR_CLEAR)
    for x in (11, 39):
        cr.arc(x, 25, 3, 0, 2 * math.pi)
        cr.fill()
    cr.set_operator(cairo.OPERATOR_OVER)
    cr.set_source_rgb(1.0, 0.62, 0.20)
    cr.set_line_width(1.2)
    cr.set_dash([2, 1.6])
    cr.move_to(30, 18)
    cr.line_to(30, 32)
    cr.stroke()
    cr.set_dash([])
    cr.move_to(15, 27.5)
    cr.set_font_size(9)
    cr.select_font_face("sans-serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.show_text("¥")


def shopcar_logo(cr):
    cr.set_source_rgb(0.85, 0.85, 0.85)
    cr.set_line_width(3)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(6, 12)
    cr.line_to(16, 12)
    cr.line_to(24, 48)
    cr.line_to(62, 48)
    cr.line_to(70, 22)
    cr.line_to(20, 22)
    cr.stroke()
    for x in (28, 58):
        cr.arc(x, 60, 5, 0, 2 * math.pi)
        cr.fill()


def draw(picture):
    picture("icon_upload_add", 32, 32, upload_add)
    picture("icon_upload_success", 32, 32, upload_success)
    picture("icon_message_coupon", 50, 50, message_coupon)
    picture("icon_shopcar_logo", 76, 70, shopcar_logo)
