# The order list and order detail: a merchant's shop mark, the dots of goods not shown, the marks of
# the state, logistics and payment-countdown rows, the envelope edge around an address, and the
# two halves of the online/store segment pair.
import math

from _shapes import rounded_rect

DARK = (0.20, 0.20, 0.20)
GREY = (0.60, 0.60, 0.60)
PALE = (0.85, 0.85, 0.85)
RED = (0.996, 0.173, 0.133)
BLUE = (0.30, 0.55, 0.85)
WHITE = (1, 1, 1)


def shop_mark(cr):
    # A merchant's stall: an awning over a counter, in grey beside the chain's red mark.
    cr.set_source_rgb(*GREY)
    cr.set_line_width(1.3)
    cr.set_line_join(1)
    cr.move_to(2, 6.5)
    cr.line_to(3.5, 2)
    cr.line_to(12.5, 2)
    cr.line_to(14, 6.5)
    cr.stroke()
    for x in (2, 6, 10):
        cr.arc(x + 2, 6.5, 2, 0, math.pi)
        cr.stroke()
    cr.rectangle(3, 8.5, 10, 5.5)
    cr.stroke()


def omit_dot(cr):
    cr.set_source_rgb(*GREY)
    cr.arc(2.5, 2.5, 1.6, 0, 2 * math.pi)
    cr.fill()


def order_state(cr):
    # A receipt with its lines.
    cr.set_source_rgb(*RED)
    cr.set_line_width(1.3)
    rounded_rect(cr, 3, 1.5, 12, 15, 1.5)
    cr.stroke()
    for y in (6, 9, 12):
        cr.move_to(6, y)
        cr.line_to(12, y)
    cr.stroke()


def order_logistics(cr):
    # A delivery van.
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(1.3)
    cr.set_line_join(1)
    cr.rectangle(1.5, 4, 10, 8)
    cr.stroke()
    cr.move_to(11.5, 6.5)
    cr.line_to(15, 6.5)
    cr.line_to(17, 9.5)
    cr.line_to(17, 12)
    cr.line_to(11.5, 12)
    cr.stroke()
    for x in (5, 14):
        cr.arc(x, 13.5, 1.8, 0, 2 * math.pi)
        cr.fill()


def clock(cr):
    # Drawn white; the countdown tints it to its text colour.
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.3)
    cr.arc(7, 7, 5.5, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(7, 3.8)
    cr.line_to(7, 7)
    cr.line_to(9.5, 8.5)
    cr.stroke()


def envelope_edge(cr):
    # One period of an airmail edge: a red and a blue slanted bar; tiled along the address.
    cr.set_source_rgb(1, 1, 1)
    cr.rectangle(0, 0, 24, 3)
    cr.fill()
    for x, colour in ((0, RED), (12, BLUE)):
        cr.set_source_rgb(*colour)
        cr.move_to(x + 2, 3)
        cr.line_to(x + 5, 0)
        cr.line_to(x + 11, 0)
        cr.line_to(x + 8, 3)
        cr.close_path()
        cr.fill()


def segment(left, selected):
    def draw(cr):
        w, h, r = 96, 30, 4
        cr.new_sub_path()
        if left:
            cr.move_to(w, 0.5)
            cr.line_to(r + 0.5, 0.5)
            cr.arc_negative(r + 0.5, r + 0.5, r, -math.pi / 2, math.pi)
            cr.line_to(0.5, h - r - 0.5)
            cr.arc_negative(r + 0.5, h - r - 0.5, r, math.pi, math.pi / 2)
            cr.line_to(w, h - 0.5)
        else:
            cr.move_to(0, 0.5)
            cr.line_to(w - r - 0.5, 0.5)
            cr.arc(w - r - 0.5, r + 0.5, r, -math.pi / 2, 0)
            cr.line_to(w - 0.5, h - r - 0.5)
            cr.arc(w - r - 0.5, h - r - 0.5, r, 0, math.pi / 2)
            cr.line_to(0, h - 0.5)
        cr.close_path()
        cr.set_source_rgb(*(RED if selected else WHITE))
        cr.fill_preserve()
        cr.set_source_rgb(*RED)
        cr.set_line_width(1)
        cr.stroke()
    return draw


def draw(picture):
    picture("icon_shops", 16, 16, shop_mark)
    picture("icon_order_omit", 5, 5, omit_dot)
    picture("icon_order_state", 18, 18, order_state)
    picture("icon_order_logistics", 19, 17, order_logistics)
    picture("icon_time", 14, 14, clock)
    picture("image_address", 24, 3, envelope_edge)
    for left, side in ((True, "left"), (False, "right")):
        picture("tab_red_%s_default" % side, 96, 30, segment(left, False))
        picture("tab_red_%s_selected" % side, 96, 30, segment(left, True))
