# The home page's pictures: the white bar buttons over the red bar (back, scan, messages), the
# rounded tab buttons of grouped goods modules (white with a grey edge, and red when chosen) and the
# dotted line either side of a goods module's heading, dense at the heading and thinning outwards.
import math

import cairo

WHITE = (1, 1, 1)
RED = (0.996, 0.173, 0.133)   # the style guide's red text colour
EDGE = (0.855, 0.855, 0.855)
DOT = (0.7, 0.7, 0.7)


def line_art(cr, colour, width):
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def back_light(cr):
    line_art(cr, WHITE, 2)
    cr.move_to(14, 4)
    cr.line_to(7, 11)
    cr.line_to(14, 18)
    cr.stroke()


def scan(cr):
    # Four corners of a frame and the scanning line across it.
    line_art(cr, WHITE, 1.6)
    for (x, y, dx, dy) in ((3, 3, 1, 1), (19, 3, -1, 1), (3, 19, 1, -1), (19, 19, -1, -1)):
        cr.move_to(x, y + 5 * dy)
        cr.line_to(x, y)
        cr.line_to(x + 5 * dx, y)
        cr.stroke()
    cr.move_to(5, 11)
    cr.line_to(17, 11)
    cr.stroke()


def message(cr):
    # A speech bubble with three dots.
    line_art(cr, WHITE, 1.6)
    r = 3
    x0, y0, x1, y1 = 2.5, 3.5, 19.5, 15.5
    cr.new_sub_path()
    cr.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
    cr.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
    cr.line_to(9, y1)
    cr.line_to(5.5, 19)
    cr.line_to(6, y1)
    cr.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
    cr.arc(x0 + r, y0 + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()
    cr.stroke()
    for x in (7, 11, 15):
        cr.arc(x, 9.5, 1.1, 0, 2 * math.pi)
        cr.fill()


def rounded(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def circle_default(cr):
    rounded(cr, 0.5, 0.5, 25, 25, 12.5)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*EDGE)
    cr.set_line_width(1)
    cr.stroke()


def circle_selected(cr):
    rounded(cr, 0, 0, 26, 26, 13)
    cr.set_source_rgb(*RED)
    cr.fill()


def line_dot(cr):
    # Laid with its right end at the heading: the last 3 points stay as they are, the rest repeats.
    cr.set_source_rgb(*DOT)
    for x in range(0, 30, 3):
        cr.arc(x + 1, 1.5, 0.75, 0, 2 * math.pi)
        cr.fill()


def draw(picture):
    picture("icon_nav_back_light", 22, 22, back_light)
    picture("icon_scan", 22, 22, scan)
    picture("icon_message", 22, 22, message)
    picture("bt_circle_default", 26, 26, circle_default)
    picture("bt_circle_selected", 26, 26, circle_selected)
    picture("image_line_dot", 30, 3, line_dot)
