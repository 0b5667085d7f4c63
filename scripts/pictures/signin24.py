# The sign-in screens' pictures: the icons at the left of the phone, password and code fields, the red
# bar under the chosen login tab, the consent box ticked and not, the eye that shows or hides a new
# password, and the thin grey frame of the store chooser's store buttons.
import math

import cairo
from _shapes import rounded_rect

RED = (0.996, 0.173, 0.133)
ICON_GREY = (0.6, 0.6, 0.6)
BOX_GREY = (0.72, 0.72, 0.72)
FRAME_GREY = (0.86, 0.86, 0.86)
WHITE = (1, 1, 1)


def stroke_style(cr, colour, width=1.4):
    cr.new_path()
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def tab_bar(cr):
    # The chosen tab's background, stretched over the tab from its clear middle row: clear above, a
    # red bar along the bottom edge.
    cr.set_source_rgb(*RED)
    cr.rectangle(0, 4, 4, 2)
    cr.fill()


def user(cr):
    stroke_style(cr, ICON_GREY)
    cr.arc(10, 7, 3.6, 0, 2 * math.pi)
    cr.stroke()
    cr.new_path()
    cr.arc(10, 19, 7, math.pi * 1.1, math.pi * 1.9)
    cr.stroke()


def lock(cr):
    stroke_style(cr, ICON_GREY)
    rounded_rect(cr, 4, 9, 12, 9, 1.5)
    cr.stroke()
    cr.new_path()
    cr.arc(10, 8, 3.8, math.pi, 2 * math.pi)
    cr.line_to(13.8, 9)
    cr.move_to(6.2, 8)
    cr.line_to(6.2, 9)
    cr.stroke()
    cr.arc(10, 13, 1.2, 0, 2 * math.pi)
    cr.set_source_rgb(*ICON_GREY)
    cr.fill()


def verification(cr):
    # A shield with a tick.
    stroke_style(cr, ICON_GREY)
    cr.move_to(10, 2.5)
    cr.line_to(16, 5)
    cr.curve_to(16, 11, 14, 15.5, 10, 17.5)
    cr.curve_to(6, 15.5, 4, 11, 4, 5)
    cr.close_path()
    cr.stroke()
    stroke_style(cr, ICON_GREY)
    cr.move_to(7, 9.5)
    cr.line_to(9.2, 11.8)
    cr.line_to(13, 7.6)
    cr.stroke()


def box_empty(cr):
    rounded_rect(cr, 1.5, 1.5, 13, 13, 2)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*BOX_GREY)
    cr.set_line_width(1)
    cr.stroke()


def box_ticked(cr):
    rounded_rect(cr, 1.5, 1.5, 13, 13, 2)
    cr.set_source_rgb(*RED)
    cr.fill()
    stroke_style(cr, WHITE, 1.6)
    cr.move_to(4.5, 8.2)
    cr.line_to(7, 10.8)
    cr.line_to(11.8, 5.4)
    cr.stroke()


def eye(crossed):
    def draw(cr):
        stroke_style(cr, ICON_GREY)
        cr.move_to(2, 10)
        cr.curve_to(6, 4, 14, 4, 18, 10)
        cr.curve_to(14, 16, 6, 16, 2, 10)
        cr.close_path()
        cr.stroke()
        cr.arc(10, 10, 2.6, 0, 2 * math.pi)
        cr.set_source_rgb(*ICON_GREY)
        cr.fill()
        if crossed:
            stroke_style(cr, ICON_GREY)
            cr.move_to(4, 16)
            cr.line_to(16, 4)
            cr.stroke()
    return draw


def light_frame(cr):
    # 12 × 12, stretched from the middle: a thin light grey edge with softened corners.
    rounded_rect(cr, 0.5, 0.5, 11, 11, 2)
    cr.set_source_rgb(*FRAME_GREY)
    cr.set_line_width(1)
    cr.stroke()


def draw(picture):
    picture("icon_login_arrow", 4, 6, tab_bar)
    picture("icon_login_user", 20, 20, user)
    picture("icon_login_lock", 20, 20, lock)
    picture("icon_login_verification", 20, 20, verification)
    picture("icon_box_nocheck", 16, 16, box_empty)
    picture("icon_box_check", 16, 16, box_ticked)
    picture("icon_password_hide", 20, 20, eye(True))
    picture("icon_password_show", 20, 20, eye(False))
    picture("frame_border_light_gray", 12, 12, light_frame)
