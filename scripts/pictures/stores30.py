# Pictures of the merchant home and the restaurant queueing screens: the price sort's triangles, the
# shop header's background, rating stars, the ticket card of a queue number with its state dot and
# the stamp of a number given back, the small icons of a restaurant's address, hours, telephone and
# offers, and the empty list of numbers.
import math

import cairo
from _shapes import rounded_rect

GREY = (0.7, 0.7, 0.7)
DARK_GREY = (0.55, 0.55, 0.55)
RED = (0.996, 0.173, 0.133)          # the style guide's red text colour
ORANGE = (1.0, 0.62, 0.12)
GREEN = (0.0, 0.598, 0.199)          # the style guide's green text colour
WHITE = (1, 1, 1)
CARD_LINE = (0.87, 0.87, 0.87)
CARD_TOP = (0.992, 0.965, 0.953)


def triangles(up, down):
    def draw(cr):
        # A small pair: up over down, each grey unless chosen.
        cr.set_source_rgb(*up)
        cr.move_to(1, 5)
        cr.line_to(4.5, 1)
        cr.line_to(8, 5)
        cr.close_path()
        cr.fill()
        cr.set_source_rgb(*down)
        cr.move_to(1, 7)
        cr.line_to(4.5, 11)
        cr.line_to(8, 7)
        cr.close_path()
        cr.fill()
    return draw


def shop_background(cr):
    gradient = cairo.LinearGradient(0, 0, 320, 110)
    gradient.add_color_stop_rgb(0, 0.996, 0.925, 0.82)
    gradient.add_color_stop_rgb(1, 0.98, 0.84, 0.69)
    cr.set_source(gradient)
    cr.rectangle(0, 0, 320, 110)
    cr.fill()
    # Awning stripes along the top, and a faint band for the shop's name.
    for i in range(0, 16):
        cr.set_source_rgba(1, 1, 1, 0.35 if i % 2 == 0 else 0)
        cr.rectangle(i * 20, 0, 20, 12)
        cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.35)
    cr.arc(160, 55, 38, 0, 2 * math.pi)
    cr.fill()


def star(cr, cx, cy, outer, inner):
    for k in range(10):
        angle = -math.pi / 2 + k * math.pi / 5
        radius = outer if k % 2 == 0 else inner
        x, y = cx + radius * math.cos(angle), cy + radius * math.sin(angle)
        if k == 0:
            cr.move_to(x, y)
        else:
            cr.line_to(x, y)
    cr.close_path()


def stars(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        for i in range(5):
            star(cr, 6 + i * 14, 6.3, 6, 2.6)
            cr.fill()
    return draw


def state_dot(cr):
    cr.set_source_rgb(*GREEN)
    cr.arc(6, 6, 5, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.3)
    cr.move_to(3.5, 6)
    cr.line_to(5.3, 7.8)
    cr.line_to(8.6, 4.3)
    cr.stroke()


def card_top(cr):
    # Stretched from its middle: rounded top corners, a tinted band, the sides of the card.
    rounded_rect(cr, 0.5, 0.5, 39, 40, 4)
    cr.set_source_rgb(*CARD_TOP)
    cr.fill_preserve()
    cr.set_source_rgb(*CARD_LINE)
    cr.set_line_width(1)
    cr.stroke()


def card_body(cr):
    rounded_rect(cr, 0.5, -8, 39, 47.5, 4)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*CARD_LINE)
    cr.set_line_width(1)
    cr.stroke()


def stamp(cr):
    # A rubber stamp lying on the give-back button, below the number it must leave readable: wider than
    # high, slightly askew, with its words in two lines.
    cr.translate(30, 18)
    cr.rotate(-0.1)
    cr.set_source_rgba(*RED, 0.75)
    cr.set_line_width(1.8)
    rounded_rect(cr, -26, -14, 52, 28, 5)
    cr.stroke()
    cr.set_line_width(0.8)
    rounded_rect(cr, -23, -11, 46, 22, 3)
    cr.stroke()
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(8.5)
    for text, y in (("GIVEN", -1), ("BACK", 8)):
        extents = cr.text_extents(text)
        cr.move_to(-extents.width / 2 - extents.x_bearing, y)
        cr.show_text(text)


def clock(cr):
    cr.set_source_rgb(*DARK_GREY)
    cr.set_line_width(1.3)
    cr.arc(7, 7, 5.5, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(7, 3.8)
    cr.line_to(7, 7)
    cr.line_to(9.5, 8.5)
    cr.stroke()


def pin(cr):
    cr.set_source_rgb(*RED)
    cr.move_to(7, 13)
    cr.curve_to(2, 8, 2, 6.5, 2, 5.5)
    cr.arc(7, 5.5, 5, math.pi, 2 * math.pi)
    cr.curve_to(12, 6.5, 12, 8, 7, 13)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.arc(7, 5.5, 2, 0, 2 * math.pi)
    cr.fill()


def telephone(cr):
    cr.set_source_rgb(*RED)
    cr.arc(11, 11, 10, 0, 2 * math.pi)
    cr.set_line_width(1.2)
    cr.stroke()
    # A handset: its grip arching over, the ear and mouth pieces at both ends.
    cr.set_line_width(2.6)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.arc(11, 15, 6, math.pi * 1.15, math.pi * 1.85)
    cr.stroke()
    for cx in (5.2, 16.8):
        rounded_rect(cr, cx - 2.4, 12.2, 4.8, 3.6, 1.4)
        cr.fill()


def offer_ticket(cr):
    cr.set_source_rgb(*ORANGE)
    cr.move_to(1, 3)
    cr.line_to(13, 3)
    cr.line_to(13, 5.5)
    cr.arc_negative(13, 7, 1.5, -math.pi / 2, math.pi / 2)
    cr.line_to(13, 11)
    cr.line_to(1, 11)
    cr.line_to(1, 8.5)
    cr.arc_negative(1, 7, 1.5, math.pi / 2, -math.pi / 2)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(7)
    cr.move_to(4.3, 9.6)
    cr.show_text("%")


def empty_numbers(cr):
    # A faded queue ticket with nothing on it.
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2.5)
    cr.move_to(10, 22)
    cr.line_to(70, 22)
    cr.line_to(70, 34)
    cr.arc_negative(70, 40, 6, -math.pi / 2, math.pi / 2)
    cr.line_to(70, 58)
    cr.line_to(10, 58)
    cr.line_to(10, 46)
    cr.arc_negative(10, 40, 6, math.pi / 2, -math.pi / 2)
    cr.close_path()
    cr.stroke()
    cr.set_dash([3, 3])
    cr.move_to(28, 26)
    cr.line_to(28, 54)
    cr.stroke()
    cr.set_dash([])
    for y in (33, 40, 47):
        cr.move_to(36, y)
        cr.line_to(62, y)
        cr.stroke()


def draw(picture):
    picture("icon_triangle_default", 9, 12, triangles(GREY, GREY))
    picture("icon_triangle_selected_up", 9, 12, triangles(RED, GREY))
    picture("icon_triangle_selected_down", 9, 12, triangles(GREY, RED))
    picture("bg_shop_logo", 320, 110, shop_background)
    picture("icon_queuing_stars_default", 68, 12, stars(GREY))
    picture("icon_queuing_stars_selected", 68, 12, stars(ORANGE))
    picture("icon_queuing_state_green", 12, 12, state_dot)
    picture("icon_queuing_order_bgup", 40, 31, card_top)
    picture("icon_queuing_order_bg", 40, 40, card_body)
    picture("icon_queuing_order_cancel", 60, 36, stamp)
    picture("icon_queuing_time", 14, 14, clock)
    picture("icon_order_address", 14, 14, pin)
    picture("icon_coupon_tel", 22, 22, telephone)
    picture("icon_perimeter_coupon", 14, 14, offer_ticket)
    picture("icon_order_default", 80, 80, empty_numbers)
