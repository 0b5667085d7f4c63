# The coupon screens: the my-coupons button (empty and holding coupons), the add item, the arrows of
# the coupon tab's store and filter buttons and of the search scope, the pictures of empty coupon
# lists, the scope menu's icons, the refund progress track, the merchant's shop icon and the
# merchant coupon's ticket ground.
import math

import cairo
from _shapes import rounded_rect

RED = (0.996, 0.173, 0.133)
DARK = (0.196, 0.196, 0.196)
GREY = (0.60, 0.60, 0.60)
LIGHT_GREY = (0.80, 0.80, 0.80)
PALE = (0.90, 0.90, 0.90)
YELLOW = (1.0, 0.75, 0.10)
WHITE = (1, 1, 1)


def ticket_outline(cr, x, y, w, h, colour, width=1.6):
    # A ticket with a half-round notch in each side.
    r = h * 0.16
    cr.new_sub_path()
    cr.move_to(x, y)
    cr.line_to(x + w, y)
    cr.line_to(x + w, y + h / 2 - r)
    cr.arc_negative(x + w, y + h / 2, r, -math.pi / 2, math.pi / 2)
    cr.line_to(x + w, y + h)
    cr.line_to(x, y + h)
    cr.line_to(x, y + h / 2 + r)
    cr.arc_negative(x, y + h / 2, r, math.pi / 2, -math.pi / 2)
    cr.close_path()
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke()


def my_coupon(dot):
    def draw(cr):
        ticket_outline(cr, 3, 7, 18, 12, DARK)
        cr.set_source_rgb(*DARK)
        cr.set_line_width(1.2)
        cr.set_dash([1.5, 1.5])
        cr.move_to(9, 8.5)
        cr.line_to(9, 17.5)
        cr.stroke()
        cr.set_dash([])
        if dot:
            cr.set_source_rgb(*RED)
            cr.arc(20.5, 6, 3.5, 0, 2 * math.pi)
            cr.fill()
    return draw


def add(cr):
    cr.set_source_rgb(*DARK)
    cr.set_line_width(1.8)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(12, 5)
    cr.line_to(12, 19)
    cr.move_to(5, 12)
    cr.line_to(19, 12)
    cr.stroke()


def chevron(colour, up, width=10, height=6):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.set_line_width(1.5)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        top, bottom = (height - 1, 1) if up else (1, height - 1)
        cr.move_to(1, top)
        cr.line_to(width / 2, bottom)
        cr.line_to(width - 1, top)
        cr.stroke()
    return draw


def solid_triangle(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.move_to(1, 2)
        cr.line_to(9, 2)
        cr.line_to(5, 7)
        cr.close_path()
        cr.fill()
    return draw


def side_arrow(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.set_line_width(1.5)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.move_to(2, 2)
        cr.line_to(6, 6)
        cr.line_to(2, 10)
        cr.stroke()
    return draw


def empty_coupons(size):
    # Two stacked tickets in light grey over a soft disc.
    def draw(cr):
        c = size / 2
        cr.set_source_rgb(0.95, 0.95, 0.95)
        cr.arc(c, c, c - 1, 0, 2 * math.pi)
        cr.fill()
        w, h = size * 0.52, size * 0.30
        ticket_outline(cr, c - w / 2 + size * 0.05, c - h / 2 - size * 0.09, w, h, PALE, size / 40)
        ticket_outline(cr, c - w / 2 - size * 0.05, c - h / 2 + size * 0.07, w, h, LIGHT_GREY, size / 40)
        cr.set_source_rgb(*LIGHT_GREY)
        cr.select_font_face("sans-serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        cr.set_font_size(size * 0.14)
        extents = cr.text_extents("%")
        cr.move_to(c - size * 0.05 - extents.width / 2 - extents.x_bearing, c + size * 0.07 + extents.height / 2)
        cr.show_text("%")
    return draw


def store_icon(cr):
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.3)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(2, 7)
    cr.line_to(4, 2.5)
    cr.line_to(14, 2.5)
    cr.line_to(16, 7)
    cr.close_path()
    cr.stroke()
    cr.rectangle(3.5, 7, 11, 8)
    cr.stroke()
    cr.rectangle(7.5, 10.5, 3, 4.5)
    cr.fill()


def shops_icon(cr):
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.3)
    cr.arc(9, 7, 4.5, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(9, 16)
    cr.line_to(5.4, 9.8)
    cr.move_to(9, 16)
    cr.line_to(12.6, 9.8)
    cr.stroke()
    cr.arc(9, 7, 1.5, 0, 2 * math.pi)
    cr.fill()


def shop_icon(cr):
    cr.set_source_rgb(*RED)
    cr.set_line_width(1.1)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(1.5, 5.5)
    cr.line_to(3, 2)
    cr.line_to(11, 2)
    cr.line_to(12.5, 5.5)
    cr.close_path()
    cr.stroke()
    cr.rectangle(2.5, 5.5, 9, 6.5)
    cr.stroke()
    cr.rectangle(5.8, 8.5, 2.4, 3.5)
    cr.fill()


def track_line(colour):
    # A vertical line piece, stretched from its middle: a short stub at the top, then the line.
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.rectangle(5, 0, 2, 60)
        cr.fill()
        cr.arc(6, 6, 5, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.arc(6, 6, 2, 0, 2 * math.pi)
        cr.fill()
    return draw


def track_circle(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.arc(6, 6, 5, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.arc(6, 6, 2, 0, 2 * math.pi)
        cr.fill()
    return draw


def coupon_cell_ground(cr):
    # White paper with a light line along its bottom edge.
    cr.set_source_rgb(*WHITE)
    cr.rectangle(0, 0, 24, 24)
    cr.fill()
    cr.set_source_rgb(*PALE)
    cr.rectangle(0, 21, 24, 3)
    cr.fill()


def draw(picture):
    picture("icon_mycoupon_default", 24, 24, my_coupon(False))
    picture("icon_mycoupon_selected", 24, 24, my_coupon(True))
    picture("icon_add", 24, 24, add)
    picture("icon_arrow_down_default", 10, 6, chevron(GREY, False))
    picture("icon_arrow_up_default", 10, 6, chevron(RED, True))
    picture("icon_triangle_down_default", 10, 8, solid_triangle(GREY))
    picture("icon_extension_grey", 8, 12, side_arrow(GREY))
    picture("image_coupon_default", 120, 120, empty_coupons(120))
    picture("icon_coupon_default", 100, 100, empty_coupons(100))
    picture("icon_search_dorvinth", 18, 18, store_icon)
    picture("icon_search_shops", 18, 18, shops_icon)
    picture("icon_perimeter_shop", 14, 14, shop_icon)
    picture("refund_detail_gray", 12, 60, track_line(LIGHT_GREY))
    picture("refund_detail_red", 12, 60, track_line(RED))
    picture("refund_detail_yellow", 12, 60, track_line(YELLOW))
    picture("refund_detail_gray_circle", 12, 12, track_circle(LIGHT_GREY))
    picture("refund_detail_red_circle", 12, 12, track_circle(RED))
    picture("icon_coupon_cell_bg", 24, 24, coupon_cell_ground)
