# The base screen's pictures: the back arrow and the "more" dots of the navigation bar (dark on the
# white bar), the white line icons of the "more" popover's rows (cart, share, search, scan, home) on
# its dark box, the floating scroll-to-top button, and the shadow that runs down the left edge of a
# screen being swiped back (stretched to the screen's height).
import math

import cairo

DARK = (0.196, 0.196, 0.196)   # the style guide's dark text colour, 0x323232
WHITE = (1, 1, 1)


def line_art(cr, colour, width):
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def nav_back(cr):
    line_art(cr, DARK, 2)
    cr.move_to(14, 4)
    cr.line_to(7, 11)
    cr.line_to(14, 18)
    cr.stroke()


def more(cr):
    cr.set_source_rgb(*DARK)
    for x in (5, 11, 17):
        cr.arc(x, 11, 1.8, 0, 2 * math.pi)
        cr.fill()


def shopcar(cr):
    line_art(cr, WHITE, 1.4)
    cr.move_to(1.5, 3)
    cr.line_to(4, 3)
    cr.line_to(6, 12)
    cr.line_to(15, 12)
    cr.line_to(16.5, 5.5)
    cr.line_to(4.8, 5.5)
    cr.stroke()
    for x in (7, 14):
        cr.arc(x, 15, 1.3, 0, 2 * math.pi)
        cr.fill()


def share(cr):
    line_art(cr, WHITE, 1.4)
    cr.move_to(5, 9)
    cr.line_to(3, 9)
    cr.line_to(3, 16)
    cr.line_to(15, 16)
    cr.line_to(15, 9)
    cr.line_to(13, 9)
    cr.stroke()
    cr.move_to(9, 12)
    cr.line_to(9, 2.5)
    cr.stroke()
    cr.move_to(5.5, 6)
    cr.line_to(9, 2.5)
    cr.line_to(12.5, 6)
    cr.stroke()


def search(cr):
    line_art(cr, WHITE, 1.6)
    cr.arc(7.5, 7.5, 5, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(11.2, 11.2)
    cr.line_to(16, 16)
    cr.stroke()


def scan(cr):
    line_art(cr, WHITE, 1.4)
    for (x, y, dx, dy) in ((2, 2, 1, 1), (16, 2, -1, 1), (2, 16, 1, -1), (16, 16, -1, -1)):
        cr.move_to(x, y + 4 * dy)
        cr.line_to(x, y)
        cr.line_to(x + 4 * dx, y)
        cr.stroke()
    cr.move_to(3, 9)
    cr.line_to(15, 9)
    cr.stroke()


def home(cr):
    line_art(cr, WHITE, 1.4)
    cr.move_to(2, 9)
    cr.line_to(9, 2.5)
    cr.line_to(16, 9)
    cr.stroke()
    cr.move_to(4, 7.5)
    cr.line_to(4, 16)
    cr.line_to(14, 16)
    cr.line_to(14, 7.5)
    cr.stroke()
    cr.move_to(7.5, 16)
    cr.line_to(7.5, 11.5)
    cr.line_to(10.5, 11.5)
    cr.line_to(10.5, 16)
    cr.stroke()


def float_up(cr):
    cr.set_source_rgba(0, 0, 0, 0.45)
    cr.arc(20, 20, 19, 0, 2 * math.pi)
    cr.fill()
    line_art(cr, WHITE, 2.2)
    cr.move_to(13, 22)
    cr.line_to(20, 15)
    cr.line_to(27, 22)
    cr.stroke()
    cr.move_to(20, 15.5)
    cr.line_to(20, 28)
    cr.stroke()


def ctrl_shadow(cr):
    # Clear on the left, darkening towards the dragged screen's edge on the right.
    shade = cairo.LinearGradient(0, 0, 10, 0)
    shade.add_color_stop_rgba(0, 0, 0, 0, 0)
    shade.add_color_stop_rgba(1, 0, 0, 0, 0.35)
    cr.set_source(shade)
    cr.rectangle(0, 0, 10, 20)
    cr.fill()


def draw(picture):
    picture("icon_nav_back", 22, 22, nav_back)
    picture("icon_more", 22, 22, more)
    picture("icon_more_shopcar", 18, 18, shopcar)
    picture("icon_more_share", 18, 18, share)
    picture("icon_more_search", 18, 18, search)
    picture("icon_more_scan", 18, 18, scan)
    picture("icon_more_home", 18, 18, home)
    picture("icon_float_up", 40, 40, float_up)
    picture("ctrl_shadow", 10, 20, ctrl_shadow)
