# Pictures of the quick-delivery home and its address search: the pin before the delivery address in
# the bar, the scan button's frame of corners, the small arrow beside the city (drawn pointing
# up; the city button flips it to point down), and the located row's target.
import math

RED = (0.996, 0.173, 0.133)          # the style guide's red text colour
DARK = (0.2, 0.2, 0.2)               # the style guide's dark text colour


def pin(cr):
    # A map pin: a round head tapering to a point, with a white hole.
    cr.set_source_rgb(*RED)
    cr.arc(7, 6, 5.5, math.pi * 0.82, math.pi * 2.18)
    cr.line_to(7, 16)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(1, 1, 1)
    cr.arc(7, 6, 2.2, 0, 2 * math.pi)
    cr.fill()


def scan(cr):
    # Four corners of a viewfinder and the scanning line across it.
    cr.set_source_rgb(*DARK)
    cr.set_line_width(1.6)
    arm = 5
    for x, y, dx, dy in ((2, 2, 1, 1), (18, 2, -1, 1), (2, 18, 1, -1), (18, 18, -1, -1)):
        cr.move_to(x + dx * arm, y)
        cr.line_to(x, y)
        cr.line_to(x, y + dy * arm)
        cr.stroke()
    cr.set_line_width(1.4)
    cr.move_to(4, 10)
    cr.line_to(16, 10)
    cr.stroke()


def arrow_up(cr):
    cr.set_source_rgb(*DARK)
    cr.move_to(3, 7.5)
    cr.line_to(7.5, 2.5)
    cr.line_to(12, 7.5)
    cr.close_path()
    cr.fill()


def target(cr):
    # The located position: a ring with its cross hairs and a filled centre.
    cr.set_source_rgb(*RED)
    cr.set_line_width(1.5)
    cr.arc(9, 9, 5.5, 0, 2 * math.pi)
    cr.stroke()
    for x0, y0, x1, y1 in ((9, 0.5, 9, 3.5), (9, 14.5, 9, 17.5), (0.5, 9, 3.5, 9), (14.5, 9, 17.5, 9)):
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()
    cr.arc(9, 9, 2.2, 0, 2 * math.pi)
    cr.fill()


def draw(picture):
    picture("icon_molvanehome_address", 14, 17, pin)
    picture("icon_molvanehome_scan", 20, 20, scan)
    picture("icon_price_selected", 15, 10, arrow_up)
    picture("icon_gps", 18, 18, target)
