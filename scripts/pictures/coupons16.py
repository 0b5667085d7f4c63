# Coupon tickets and their stamps, the take and action buttons of a ticket, the picture that flies
# to the my-coupons button, the QR code row's frame and stamps, and the membership card that carries
# a coupon's QR code.
import math

import cairo
from _shapes import rounded_rect

RED = (0.996, 0.173, 0.133)
DARK_RED = (0.80, 0.12, 0.09)
PINK = (1.0, 0.93, 0.92)
GREY = (0.70, 0.70, 0.70)
LIGHT_GREY = (0.86, 0.86, 0.86)
PLACEHOLDER = (0.80, 0.80, 0.80)
EDGE = (0.88, 0.88, 0.88)
THEME = (0.988, 0.504, 0.344)
WHITE = (1, 1, 1)
GOLD_TOP = (0.96, 0.80, 0.45)
GOLD_BOTTOM = (0.80, 0.60, 0.25)
SILVER = (0.72, 0.74, 0.78)
GOLD = (0.90, 0.70, 0.25)
MICRO = (0.30, 0.72, 0.62)


def ticket(cr):
    # White paper with a thin edge; stretched from its middle.
    rounded_rect(cr, 0.5, 0.5, 23, 23, 4)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*EDGE)
    cr.set_line_width(1)
    cr.stroke()


def own_ticket(cr):
    # The owned coupon's header: the same paper under a band of the theme colour.
    ticket(cr)
    cr.save()
    rounded_rect(cr, 0.5, 0.5, 23, 23, 4)
    cr.clip()
    cr.set_source_rgb(*THEME)
    cr.rectangle(0, 0, 24, 3)
    cr.fill()
    cr.restore()


def button(colour):
    def draw(cr):
        rounded_rect(cr, 0, 0, 24, 24, 4)
        cr.set_source_rgb(*colour)
        cr.fill()
    return draw


def bracket(cr):
    rounded_rect(cr, 0.5, 0.5, 11, 15, 3)
    cr.set_source_rgb(*PINK)
    cr.fill_preserve()
    cr.set_source_rgb(*RED)
    cr.set_line_width(1)
    cr.stroke()


def card_icon(colour):
    def draw(cr):
        rounded_rect(cr, 1, 4, 18, 14, 2.5)
        cr.set_source_rgb(*colour)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.rectangle(3.5, 12.5, 8, 1.5)
        cr.fill()
        cr.arc(14.5, 8.5, 2, 0, 2 * math.pi)
        cr.fill()
    return draw


def stamp(word, colour, size=80):
    # A round rubber stamp, tilted, with its word across the middle.
    def draw(cr):
        c = size / 2
        cr.translate(c, c)
        cr.rotate(-math.pi / 9)
        # A light disc under the ink, so that the stamp reads over a QR code too.
        cr.set_source_rgba(1, 1, 1, 0.6)
        cr.arc(0, 0, c - 2, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgba(*colour, 0.85)
        cr.set_line_width(3)
        cr.arc(0, 0, c - 3, 0, 2 * math.pi)
        cr.stroke()
        cr.set_line_width(1)
        cr.arc(0, 0, c - 8, 0, 2 * math.pi)
        cr.stroke()
        cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        font_size = 15
        cr.set_font_size(font_size)
        extents = cr.text_extents(word)
        while extents.width > size - 22 and font_size > 8:
            font_size -= 1
            cr.set_font_size(font_size)
            extents = cr.text_extents(word)
        cr.rectangle(-c + 6, -extents.height / 2 - 5, size - 12, extents.height + 10)
        cr.stroke()
        cr.move_to(-extents.width / 2 - extents.x_bearing, -extents.height / 2 - extents.y_bearing)
        cr.show_text(word)
    return draw


def coupon_placeholder(cr):
    rounded_rect(cr, 1, 1, 58, 58, 4)
    cr.set_source_rgb(*LIGHT_GREY)
    cr.set_line_width(2)
    cr.stroke()
    small_ticket(cr, 14, 20, 32, 20, PLACEHOLDER)


def small_ticket(cr, x, y, w, h, colour):
    # A ticket with a bite out of each side and a dashed tear line.
    cr.set_source_rgb(*colour)
    cr.new_path()
    cr.move_to(x, y)
    cr.line_to(x + w, y)
    cr.line_to(x + w, y + h / 2 - 3)
    cr.arc_negative(x + w, y + h / 2, 3, -math.pi / 2, math.pi / 2)
    cr.line_to(x + w, y + h)
    cr.line_to(x, y + h)
    cr.line_to(x, y + h / 2 + 3)
    cr.arc_negative(x, y + h / 2, 3, math.pi / 2, -math.pi / 2)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1)
    cr.set_dash([2, 2])
    cr.move_to(x + w * 0.65, y + 2)
    cr.line_to(x + w * 0.65, y + h - 2)
    cr.stroke()
    cr.set_dash([])


def flying_coupon(cr):
    cr.set_source_rgb(*RED)
    cr.arc(20, 20, 19, 0, 2 * math.pi)
    cr.fill()
    small_ticket(cr, 8, 13, 24, 14, WHITE)


def flying_trolley(cr):
    cr.set_source_rgb(*RED)
    cr.arc(20, 20, 19, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(10, 12)
    cr.line_to(13, 12)
    cr.line_to(16, 24)
    cr.line_to(27, 24)
    cr.line_to(29.5, 16)
    cr.line_to(14.2, 16)
    cr.stroke()
    for x in (17.5, 25.5):
        cr.arc(x, 28.5, 1.8, 0, 2 * math.pi)
        cr.fill()


def qrcode_frame(cr):
    rounded_rect(cr, 0.5, 0.5, 23, 23, 3)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*EDGE)
    cr.set_line_width(1)
    cr.stroke()


def use_hint(cr):
    cr.set_source_rgb(*GREY)
    cr.set_line_width(1.2)
    cr.arc(8, 8, 6.5, 0, 2 * math.pi)
    cr.stroke()
    cr.arc(8, 4.8, 1, 0, 2 * math.pi)
    cr.fill()
    cr.rectangle(7.3, 6.8, 1.4, 5.2)
    cr.fill()


def card_with_code_area(cr):
    # The card is drawn on a 535-unit square; the code's white field and the caption band are where
    # the view puts the code and the card's grade and number.
    side = 280
    unit = side / 535
    gradient = cairo.LinearGradient(0, 0, 0, side)
    gradient.add_color_stop_rgb(0, *GOLD_TOP)
    gradient.add_color_stop_rgb(1, *GOLD_BOTTOM)
    rounded_rect(cr, 0, 0, side, side, 14)
    cr.set_source(gradient)
    cr.fill_preserve()
    cr.clip()
    cr.set_source_rgba(1, 1, 1, 0.18)
    cr.arc(side * 0.85, side * 0.1, side * 0.35, 0, 2 * math.pi)
    cr.fill()
    code = 0.347 * side
    margin = 8
    rounded_rect(cr, 0.327 * side - margin, 0.32 * side - margin, code + 2 * margin, code + 2 * margin, 6)
    cr.set_source_rgb(*WHITE)
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.85)
    rounded_rect(cr, 30 * unit, 447 * unit, 475 * unit, 50 * unit, 12)
    cr.fill()


def draw(picture):
    picture("image_coupon_bg", 24, 24, ticket)
    picture("image_mycoupon_bg", 24, 24, own_ticket)
    picture("bt_coupon", 24, 24, button(RED))
    picture("bt_conpon_pressed", 24, 24, button(DARK_RED))
    picture("bt_coupon_gray", 24, 24, button(GREY))
    picture("image_coupon_bracket", 12, 16, bracket)
    picture("icon_coupon_detail_wei", 20, 22, card_icon(MICRO))
    picture("icon_coupon_detail_yin", 20, 22, card_icon(SILVER))
    picture("icon_coupon_detail_jin", 20, 22, card_icon(GOLD))
    picture("icon_coupon_refund", 80, 80, stamp("REFUNDED", GREY))
    picture("icon_coupon_use", 80, 80, stamp("USED", GREY))
    picture("icon_coupon_invalid", 80, 80, stamp("EXPIRED", GREY))
    picture("icon_coupon_receive", 80, 80, stamp("TAKEN", RED))
    picture("icon_coupon_grabthe", 80, 80, stamp("ALL GONE", GREY))
    picture("icon_coupon_detail_refunding", 80, 80, stamp("REFUNDING", RED))
    picture("icon_coupon_detail_refund", 80, 80, stamp("REFUNDED", GREY))
    picture("icon_coupon_detail_use", 80, 80, stamp("USED", GREY))
    picture("icon_coupon_detail_invalid", 80, 80, stamp("EXPIRED", GREY))
    picture("image_coupon_pimbo2_default", 60, 60, coupon_placeholder)
    picture("icon_float_coupon_default", 40, 40, flying_coupon)
    picture("icon_float_trolley_default", 40, 40, flying_trolley)
    picture("image_qrcode_bg", 24, 24, qrcode_frame)
    picture("icon_use", 16, 16, use_hint)
    picture("image_coupon_qrcode_bg", 280, 280, card_with_code_area)
