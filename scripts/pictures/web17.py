# The web page screen's pictures: its navigation-bar buttons (close, cart, share, search; dark on the
# white bar), the magnifier inside the search field and the field's stretchable white background with
# a thin grey edge, the flame before the search prompt's hot-list headers, and the picture shared with
# a page that names none of its own.
import math

import cairo

DARK = (0.196, 0.196, 0.196)   # the style guide's dark text colour, 0x323232
GREY = (0.6, 0.6, 0.6)
EDGE = (0.855, 0.855, 0.855)   # 0xDADADA
RED = (0.996, 0.173, 0.133)
ORANGE = (1, 0.59, 0.1)
WHITE = (1, 1, 1)


def line_art(cr, colour, width):
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def nav_close(cr):
    line_art(cr, DARK, 2)
    cr.move_to(5, 5)
    cr.line_to(17, 17)
    cr.move_to(17, 5)
    cr.line_to(5, 17)
    cr.stroke()


def nav_shopcar(cr):
    line_art(cr, DARK, 1.6)
    cr.move_to(2, 4)
    cr.line_to(5, 4)
    cr.line_to(7.5, 14.5)
    cr.line_to(18, 14.5)
    cr.line_to(20, 7)
    cr.line_to(6, 7)
    cr.stroke()
    for x in (9, 17):
        cr.arc(x, 18, 1.6, 0, 2 * math.pi)
        cr.fill()


def nav_share(cr):
    line_art(cr, DARK, 1.6)
    cr.move_to(7, 10)
    cr.line_to(4, 10)
    cr.line_to(4, 19)
    cr.line_to(18, 19)
    cr.line_to(18, 10)
    cr.line_to(15, 10)
    cr.stroke()
    cr.move_to(11, 14)
    cr.line_to(11, 3)
    cr.move_to(7, 7)
    cr.line_to(11, 3)
    cr.line_to(15, 7)
    cr.stroke()


def magnifier(colour, size, width):
    def draw(cr):
        line_art(cr, colour, width)
        r = size * 0.3
        c = size * 0.42
        cr.arc(c, c, r, 0, 2 * math.pi)
        cr.stroke()
        cr.move_to(c + r * 0.72, c + r * 0.72)
        cr.line_to(size * 0.85, size * 0.85)
        cr.stroke()
    return draw


def field_magnifier(cr):
    # Drawn with room on its left so that it stands off the field's edge.
    cr.translate(8, 7)
    magnifier(GREY, 16, 1.5)(cr)


def edit_bg(cr):
    cr.set_source_rgb(*WHITE)
    cr.rectangle(0, 0, 10, 10)
    cr.fill()
    cr.set_source_rgb(*EDGE)
    cr.set_line_width(1)
    cr.rectangle(0.5, 0.5, 9, 9)
    cr.stroke()


def hot(cr):
    # A flame: an orange drop with a red core.
    cr.set_source_rgb(*ORANGE)
    cr.move_to(7, 1)
    cr.curve_to(12, 6, 13, 9, 11.5, 12)
    cr.curve_to(10, 15, 4, 15, 2.5, 12)
    cr.curve_to(1, 9, 3, 6, 5, 4.5)
    cr.curve_to(5, 7, 6, 8, 7, 8)
    cr.curve_to(7.5, 6, 8, 4, 7, 1)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*RED)
    cr.arc(7, 11, 2.2, 0, 2 * math.pi)
    cr.fill()


def share_icon(cr):
    # A rounded red square with a white bag: what a shared page shows without a picture of its own.
    r = 12
    cr.new_sub_path()
    cr.arc(60 - r, r, r, -math.pi / 2, 0)
    cr.arc(60 - r, 60 - r, r, 0, math.pi / 2)
    cr.arc(r, 60 - r, r, math.pi / 2, math.pi)
    cr.arc(r, r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()
    cr.set_source_rgb(*RED)
    cr.fill()
    line_art(cr, WHITE, 3)
    cr.rectangle(16, 24, 28, 22)
    cr.stroke()
    cr.move_to(23, 24)
    cr.curve_to(23, 14, 37, 14, 37, 24)
    cr.stroke()


def draw(picture):
    picture("icon_nav_close", 22, 22, nav_close)
    picture("icon_nav_shopcar", 22, 22, nav_shopcar)
    picture("icon_nav_share", 22, 22, nav_share)
    picture("icon_search", 22, 22, magnifier(DARK, 22, 1.8))
    picture("icon_nav_search", 28, 30, field_magnifier)
    picture("eidt_bg", 10, 10, edit_bg)
    picture("icon_hot", 14, 16, hot)
    picture("share_icon", 60, 60, share_icon)
