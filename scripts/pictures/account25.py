# The account tab's pictures: the red header backdrop with soft circles, the default avatar, the
# envelope of the message button, the four order-state icons and the menu rows' small icons.
import math

import cairo
from _shapes import rounded_rect

RED = (0.996, 0.173, 0.133)
DARK_RED = (0.80, 0.10, 0.10)
GREY = (0.45, 0.45, 0.45)
WHITE = (1, 1, 1)


def pen(cr, colour, width=1.4):
    cr.new_path()
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def header(cr):
    gradient = cairo.LinearGradient(0, 0, 320, 200)
    gradient.add_color_stop_rgb(0, *RED)
    gradient.add_color_stop_rgb(1, *DARK_RED)
    cr.set_source(gradient)
    cr.rectangle(0, 0, 320, 200)
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.08)
    for x, y, r in ((40, 30, 60), (280, 170, 80), (200, 20, 30)):
        cr.arc(x, y, r, 0, 2 * math.pi)
        cr.fill()


def avatar(cr):
    cr.set_source_rgb(0.93, 0.93, 0.93)
    cr.arc(36, 36, 36, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.75, 0.75, 0.75)
    cr.arc(36, 28, 13, 0, 2 * math.pi)
    cr.fill()
    cr.arc(36, 70, 26, math.pi, 2 * math.pi)
    cr.fill()


def envelope(cr):
    pen(cr, WHITE, 1.6)
    rounded_rect(cr, 9, 12, 22, 16, 2)
    cr.stroke()
    pen(cr, WHITE, 1.6)
    cr.move_to(10, 13)
    cr.line_to(20, 21)
    cr.line_to(30, 13)
    cr.stroke()


def wallet(cr):
    pen(cr, GREY)
    rounded_rect(cr, 2, 5, 18, 13, 2)
    cr.stroke()
    pen(cr, GREY)
    cr.rectangle(13, 9, 7, 5)
    cr.stroke()


def truck(cr):
    pen(cr, GREY)
    cr.rectangle(1, 5, 12, 10)
    cr.stroke()
    pen(cr, GREY)
    cr.move_to(13, 8)
    cr.line_to(18, 8)
    cr.line_to(21, 12)
    cr.line_to(21, 15)
    cr.line_to(13, 15)
    cr.stroke()
    for x in (5, 17):
        pen(cr, GREY)
        cr.arc(x, 17, 2, 0, 2 * math.pi)
        cr.stroke()


def parcel(cr):
    pen(cr, GREY)
    cr.rectangle(3, 6, 16, 13)
    cr.stroke()
    pen(cr, GREY)
    cr.move_to(3, 6)
    cr.line_to(7, 2)
    cr.line_to(15, 2)
    cr.line_to(19, 6)
    cr.move_to(11, 2)
    cr.line_to(11, 10)
    cr.stroke()


def refund(cr):
    pen(cr, GREY)
    cr.arc(11, 11, 8, math.pi * 0.2, math.pi * 1.8)
    cr.stroke()
    pen(cr, GREY)
    cr.move_to(16, 4)
    cr.line_to(19, 6)
    cr.line_to(16, 9)
    cr.stroke()
    pen(cr, GREY)
    cr.move_to(8, 11)
    cr.line_to(14, 11)
    cr.stroke()


def menu_icon(colour, shape):
    def draw_fn(cr):
        cr.set_source_rgb(*colour)
        rounded_rect(cr, 1, 1, 18, 18, 4)
        cr.fill()
        pen(cr, WHITE, 1.3)
        shape(cr)
        cr.stroke()
    return draw_fn


def list_lines(cr):
    for y in (6, 10, 14):
        cr.move_to(5, y)
        cr.line_to(15, y)


def ticket(cr):
    cr.rectangle(4, 6, 12, 8)
    cr.move_to(10, 6)
    cr.line_to(10, 14)


def card(cr):
    cr.rectangle(4, 6, 12, 9)
    cr.move_to(4, 9)
    cr.line_to(16, 9)


def phone(cr):
    cr.move_to(6, 5)
    cr.curve_to(6, 12, 8, 14, 15, 15)


def heart(cr):
    cr.move_to(10, 15)
    cr.curve_to(2, 9, 6, 3, 10, 7)
    cr.curve_to(14, 3, 18, 9, 10, 15)


def gift(cr):
    cr.rectangle(5, 8, 10, 8)
    cr.move_to(10, 8)
    cr.line_to(10, 16)
    cr.move_to(4, 8)
    cr.line_to(16, 8)


def gear(cr):
    cr.arc(10, 10, 3, 0, 2 * math.pi)
    cr.new_sub_path()
    cr.arc(10, 10, 6, 0, 2 * math.pi)


def draw(picture):
    picture("image_user_bg", 320, 200, header)
    picture("image_user_head_default", 72, 72, avatar)
    picture("icon_my_message", 40, 40, envelope)
    picture("icon_order_nopayment", 22, 22, wallet)
    picture("icon_order_noshipments", 22, 22, truck)
    picture("icon_order_nogoods", 22, 22, parcel)
    picture("icon_order_noreceipt", 22, 22, refund)
    picture("icon_order", 20, 20, menu_icon((0.98, 0.55, 0.2), list_lines))
    picture("icon_coupon", 20, 20, menu_icon(RED, ticket))
    picture("icon_vip", 20, 20, menu_icon((0.85, 0.65, 0.2), card))
    picture("icon_tel", 20, 20, menu_icon((0.2, 0.6, 0.9), phone))
    picture("icon_favorites", 20, 20, menu_icon((0.95, 0.35, 0.5), heart))
    picture("icon_gift", 20, 20, menu_icon((0.6, 0.4, 0.85), gift))
    picture("icon_setting", 20, 20, menu_icon((0.5, 0.5, 0.5), gear))
    draw_sign_on(picture)
    for name, colour, shape in (("icon_personal_head", (0.98, 0.55, 0.2), gear),
                                ("icon_personal_nickname", (0.2, 0.6, 0.9), list_lines),
                                ("icon_personal_sex", (0.95, 0.35, 0.5), heart),
                                ("icon_personal_user", (0.5, 0.5, 0.5), card),
                                ("icon_personal_certification", (0.2, 0.7, 0.4), card),
                                ("icon_personal_address", (0.85, 0.65, 0.2), phone),
                                ("icon_personal_password", (0.6, 0.4, 0.85), ticket)):
        picture(name, 20, 20, menu_icon(colour, shape))


def sign_background(width, height, panel):
    def draw_fn(cr):
        gradient = cairo.LinearGradient(0, 0, 0, height)
        gradient.add_color_stop_rgb(0, 0.078, 0.137, 0.256)
        gradient.add_color_stop_rgb(1, 0.16, 0.25, 0.45)
        cr.set_source(gradient)
        cr.rectangle(0, 0, width, height)
        cr.fill()
        px, py, pw, ph = panel
        box = (px - 10, py - 12, pw + 20, ph + 24)
        # Sparkles stay where no text goes: the notice panel slides over the top (three lines of it take
        # 80 points) and shows the picture through, and the status line and button lie on the box.
        clear_top = 80
        cr.set_source_rgba(1, 0.85, 0.3, 0.9)
        drawn = 0
        i = 0
        while drawn < 14:
            x = (i * 37) % width
            y = clear_top + (i * 53) % (height * 0.5 - clear_top)
            radius = 1.2 + (i % 3) * 0.6
            i += 1
            if y - radius < clear_top or (box[0] - radius < x < box[0] + box[2] + radius and
                                          box[1] - radius < y < box[1] + box[3] + radius):
                continue
            cr.arc(x, y, radius, 0, 2 * math.pi)
            cr.fill()
            drawn += 1
        cr.set_source_rgba(1, 1, 1, 0.12)
        rounded_rect(cr, *box, 10)
        cr.fill()
    return draw_fn


def sign_button(fill):
    def draw_fn(cr):
        cr.set_source_rgb(*fill)
        rounded_rect(cr, 0, 0, 120, 36, 18)
        cr.fill()
    return draw_fn


def draw_sign_on(picture):
    picture("sign_bg-568", 320, 504, sign_background(320, 504, (58, 130, 204, 64)))
    picture("sign_bg-750", 375, 603, sign_background(375, 603, (60, 147, 248, 76)))
    picture("sign_bg", 320, 416, sign_background(320, 416, (58, 107, 204, 64)))
    picture("bt_sign_default", 120, 36, sign_button((1, 0.82, 0.25)))
    picture("bt_sign_selected", 120, 36, sign_button((0.75, 0.75, 0.75)))
