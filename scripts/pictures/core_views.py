# The application core's shared views: the loading pointer of the wait box and of loading screens (a
# dark one for light backgrounds, a white one for dark), the four type icons of tips and alerts, and the
# stretchable backgrounds of the alert's buttons (grey for cancel, red for confirm, each with a darker
# pressed look).
import math
from _shapes import rounded_rect

POINTER_DARK = (0.45, 0.45, 0.45)
WHITE = (1, 1, 1)
NOTICE_BLUE = (0.2, 0.629, 0.977)
WARNING_ORANGE = (1, 0.59, 0.1)
ERROR_RED = (0.996, 0.173, 0.133)
SUCCESS_GREEN = (0, 0.598, 0.199)
GREY_BUTTON = (0.93, 0.93, 0.93)
GREY_BUTTON_PRESSED = (0.82, 0.82, 0.82)
GREY_BUTTON_EDGE = (0.8, 0.8, 0.8)
RED_BUTTON = (0.996, 0.173, 0.133)
RED_BUTTON_PRESSED = (0.78, 0.12, 0.09)


def pointer(colour):
    # A short capsule; the loading view hangs it from its top edge and turns it round the centre.
    def draw(cr):
        cr.set_source_rgb(*colour)
        rounded_rect(cr, 0, 0, 3, 8, 1.5)
        cr.fill()
    return draw


def disc(colour, mark):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.arc(8, 8, 8, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(1.8)
        cr.set_line_cap(1)   # round
        cr.set_line_join(1)  # round
        mark(cr)
    return draw


def info_mark(cr):
    cr.arc(8, 4.6, 1.1, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(8, 7.3)
    cr.line_to(8, 12)
    cr.stroke()


def exclamation_mark(cr):
    cr.move_to(8, 3.8)
    cr.line_to(8, 9)
    cr.stroke()
    cr.arc(8, 11.8, 1.1, 0, 2 * math.pi)
    cr.fill()


def cross_mark(cr):
    for (x0, y0, x1, y1) in ((5, 5, 11, 11), (11, 5, 5, 11)):
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()


def tick_mark(cr):
    cr.move_to(4.5, 8.2)
    cr.line_to(7, 10.7)
    cr.line_to(11.5, 5.5)
    cr.stroke()


def button(fill, edge=None):
    # 12 × 12 with corners of 4: stretched from the middle, the corners stay round at any size.
    def draw(cr):
        rounded_rect(cr, 0.25, 0.25, 11.5, 11.5, 4)
        cr.set_source_rgb(*fill)
        if edge is None:
            cr.fill()
            return
        cr.fill_preserve()
        cr.set_source_rgb(*edge)
        cr.set_line_width(0.5)
        cr.stroke()
    return draw


def draw(picture):
    picture("loading_pointer", 3, 8, pointer(POINTER_DARK))
    picture("loading_pointer_white", 3, 8, pointer(WHITE))
    picture("icon_prompt", 16, 16, disc(NOTICE_BLUE, info_mark))
    picture("icon_caveat", 16, 16, disc(WARNING_ORANGE, exclamation_mark))
    picture("icon_wrong", 16, 16, disc(ERROR_RED, cross_mark))
    picture("icon_determine", 16, 16, disc(SUCCESS_GREEN, tick_mark))
    picture("bt_grey_default", 12, 12, button(GREY_BUTTON, GREY_BUTTON_EDGE))
    picture("bt_grey_pressed", 12, 12, button(GREY_BUTTON_PRESSED, GREY_BUTTON_EDGE))
    picture("bt_red_default", 12, 12, button(RED_BUTTON))
    picture("bt_red_pressed", 12, 12, button(RED_BUTTON_PRESSED))
