# The lottery wheel's art (backdrop, frame, lights, start button, stand, rules button, result
# mascots), the mobile-data gift page (campaign pictures, fields, close button) and the small icons of
# the membership card's information and consumption rows.
import math

from _shapes import rounded_rect, text_centred

WHITE = (1, 1, 1)
RED = (0.80, 0.10, 0.16)
DARK_RED = (0.55, 0.04, 0.10)
GOLD = (1.0, 0.80, 0.22)
YELLOW = (1.0, 0.88, 0.23)
GREY = (0.55, 0.55, 0.55)
TAU = 2 * math.pi


def backdrop(cr):
    # A warm red ground with soft rays from the wheel's middle.
    cr.set_source_rgb(*RED)
    cr.paint()
    cr.set_source_rgba(1, 1, 1, 0.06)
    for k in range(16):
        a = k * TAU / 16
        cr.move_to(160, 300)
        cr.line_to(160 + 600 * math.cos(a), 300 + 600 * math.sin(a))
        cr.line_to(160 + 600 * math.cos(a + 0.12), 300 + 600 * math.sin(a + 0.12))
        cr.close_path()
        cr.fill()


def logo(cr):
    # The chain's name on a light pill, with a gold coin before it.
    rounded_rect(cr, 0, 0, 80, 28, 14)
    cr.set_source_rgba(1, 1, 1, 0.2)
    cr.fill()
    cr.set_source_rgb(*GOLD)
    cr.arc(14, 14, 8, 0, TAU)
    cr.fill()
    text_centred(cr, "Plumora", 49, 18, 11, WHITE, bold=True, max_width=50)


def heading(cr):
    # A golden ribbon that names the page, a star at each end of its words.
    cr.set_source_rgb(*GOLD)
    cr.move_to(0, 8)
    cr.line_to(220, 8)
    cr.line_to(205, 22)
    cr.line_to(220, 36)
    cr.line_to(0, 36)
    cr.line_to(15, 22)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*DARK_RED)
    for x in (30, 190):
        star(cr, x, 22, 7, 3)
        cr.fill()
    text_centred(cr, "LUCKY WHEEL", 110, 27.5, 15, DARK_RED, bold=True, max_width=130)


def star(cr, cx, cy, outer, inner):
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        (cr.move_to if k == 0 else cr.line_to)(cx + r * math.cos(a), cy + r * math.sin(a))
    cr.close_path()


def wheel_frame(cr):
    # The rim around the wheel face (160 points across in a 300-point frame).
    c = 150
    cr.set_source_rgb(*DARK_RED)
    cr.arc(c, c, 112, 0, TAU)
    cr.fill()
    cr.set_source_rgb(*GOLD)
    cr.set_line_width(8)
    cr.arc(c, c, 106, 0, TAU)
    cr.stroke()
    cr.set_line_width(4)
    cr.arc(c, c, 82, 0, TAU)
    cr.stroke()
    cr.set_source_rgb(0.95, 0.95, 0.85)
    for k in range(16):
        a = k * TAU / 16
        cr.arc(c + 94 * math.cos(a), c + 94 * math.sin(a), 3, 0, TAU)
        cr.fill()


def wheel_lights(cr):
    # Glowing bulbs between the frame's dots; turned by 10 degrees they blink against them.
    c = 150
    for k in range(16):
        a = (k + 0.5) * TAU / 16
        x, y = c + 94 * math.cos(a), c + 94 * math.sin(a)
        cr.set_source_rgba(1, 0.95, 0.5, 0.35)
        cr.arc(x, y, 6, 0, TAU)
        cr.fill()
        cr.set_source_rgb(*YELLOW)
        cr.arc(x, y, 3, 0, TAU)
        cr.fill()


def start_button(cr):
    # A round button with a pointer at its top that marks 12 o'clock.
    cr.set_source_rgb(*GOLD)
    cr.move_to(40, 0)
    cr.line_to(52, 40)
    cr.line_to(28, 40)
    cr.close_path()
    cr.fill()
    cr.arc(40, 58, 30, 0, TAU)
    cr.fill()
    cr.set_source_rgb(*RED)
    cr.arc(40, 58, 24, 0, TAU)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.move_to(33, 48)
    cr.line_to(51, 58)
    cr.line_to(33, 68)
    cr.close_path()
    cr.fill()


def wheel_cover(cr):
    # A faint gloss over the upper half of the face.
    cr.set_source_rgba(1, 1, 1, 0.08)
    cr.arc(150, 150, 78, math.pi, TAU)
    cr.close_path()
    cr.fill()


def stand(cr):
    cr.set_source_rgb(*DARK_RED)
    cr.move_to(60, 0)
    cr.line_to(100, 0)
    cr.line_to(140, 50)
    cr.line_to(20, 50)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*GOLD)
    rounded_rect(cr, 10, 48, 140, 12, 6)
    cr.fill()


def rules_button(cr):
    rounded_rect(cr, 0, 0, 90, 30, 15)
    cr.set_source_rgba(0.35, 0.02, 0.06, 0.75)
    cr.fill_preserve()
    cr.set_source_rgb(*GOLD)
    cr.set_line_width(1)
    cr.stroke()


def plain_button(colour):
    def draw(cr):
        rounded_rect(cr, 0, 0, 12, 12, 4)
        cr.set_source_rgb(*colour)
        cr.fill()
    return draw


def mascot(happy):
    # A round little face; it smiles for a prize and looks down for none.
    def draw(cr):
        cr.set_source_rgb(*(GOLD if happy else (0.85, 0.85, 0.85)))
        cr.arc(50, 42, 34, 0, TAU)
        cr.fill()
        cr.set_source_rgb(*DARK_RED)
        cr.arc(38, 36, 4, 0, TAU)
        cr.fill()
        cr.arc(62, 36, 4, 0, TAU)
        cr.fill()
        cr.set_line_width(4)
        if happy:
            cr.arc(50, 46, 14, 0.2, math.pi - 0.2)
        else:
            cr.arc_negative(50, 62, 12, -0.4, math.pi + 0.4)
        cr.stroke()
    return draw


def gift_icon(cr):
    cr.set_source_rgb(*RED)
    cr.rectangle(3, 9, 16, 11)
    cr.fill()
    cr.rectangle(2, 6, 18, 4)
    cr.fill()
    cr.set_source_rgb(*GOLD)
    cr.rectangle(10, 6, 2, 14)
    cr.fill()


def campaign(one_tap):
    # The gift page's picture: a phone with data waves; the one-tap picture carries its round button
    # where the page's invisible one lies (30 % across, 63 % down, 36 % of the width wide).
    w, h = 256, 380

    def draw(cr):
        rounded_rect(cr, 0, 0, w, h, 14)
        cr.set_source_rgb(*RED)
        cr.fill()
        cr.set_source_rgb(*GOLD)
        rounded_rect(cr, 98, 40, 60, 104, 10)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        rounded_rect(cr, 104, 50, 48, 80, 4)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(5)
        for k, r in enumerate((24, 40, 56)):
            cr.set_source_rgba(1, 1, 1, 0.9 - 0.25 * k)
            cr.arc(128, 92, r + 40, -2.4, -0.74)
            cr.stroke()
        cr.set_source_rgb(*GOLD)
        rounded_rect(cr, 40, 170, 176, 40, 20)
        cr.fill()
        cr.set_source_rgb(*RED)
        for k in range(4):
            star(cr, 80 + 32 * k, 190, 9, 4)
            cr.fill()
        if one_tap:
            side = 0.36 * w
            cx, cy = 0.30 * w + side / 2, 0.63 * h + side / 2
            cr.set_source_rgb(*GOLD)
            cr.arc(cx, cy, side / 2, 0, TAU)
            cr.fill()
            cr.set_source_rgb(*RED)
            cr.move_to(cx - 12, cy - 16)
            cr.line_to(cx + 16, cy)
            cr.line_to(cx - 12, cy + 16)
            cr.close_path()
            cr.fill()
    return draw


def close_icon(cr):
    cr.set_source_rgba(1, 1, 1, 0.9)
    cr.set_line_width(2)
    cr.arc(20, 20, 15, 0, TAU)
    cr.stroke()
    cr.move_to(13, 13)
    cr.line_to(27, 27)
    cr.move_to(27, 13)
    cr.line_to(13, 27)
    cr.stroke()


def row_icon(kind):
    # The card page's row icons: a small grey sign of what the row holds.
    def draw(cr):
        cr.set_source_rgb(*GREY)
        cr.set_line_width(1.5)
        if kind == "integral":
            star(cr, 8, 8.5, 7, 3)
            cr.fill()
        elif kind == "time":
            cr.arc(8, 8, 6.5, 0, TAU)
            cr.stroke()
            cr.move_to(8, 4)
            cr.line_to(8, 8)
            cr.line_to(11, 10)
            cr.stroke()
        elif kind == "balance":
            rounded_rect(cr, 1.5, 3.5, 13, 10, 2)
            cr.stroke()
            cr.rectangle(10, 7, 4.5, 3)
            cr.fill()
        elif kind == "amount":
            cr.arc(8, 8, 6.5, 0, TAU)
            cr.stroke()
            cr.move_to(5, 5)
            cr.line_to(8, 8.5)
            cr.line_to(11, 5)
            cr.move_to(8, 8.5)
            cr.line_to(8, 12.5)
            cr.move_to(5.5, 9.5)
            cr.line_to(10.5, 9.5)
            cr.stroke()
        elif kind == "stores":
            cr.move_to(1.5, 6)
            cr.line_to(8, 1.5)
            cr.line_to(14.5, 6)
            cr.stroke()
            cr.rectangle(3, 6, 10, 8.5)
            cr.stroke()
    return draw


def draw(picture):
    picture("image_lotterydraw_bg", 320, 568, backdrop)
    picture("image_lotterydraw_logo", 80, 28, logo)
    picture("image_lotterydraw_text", 220, 44, heading)
    picture("image_lotterydraw_01", 300, 300, wheel_frame)
    picture("image_lotterydraw_02", 300, 300, wheel_lights)
    picture("image_lotterydraw_03", 80, 90, start_button)
    picture("image_lotterydraw_up", 300, 300, wheel_cover)
    picture("image_lotterydraw_down", 160, 60, stand)
    picture("image_lotterydraw_04", 90, 30, rules_button)
    picture("image_lotterydraw_pimbo", 100, 80, mascot(False))
    picture("traffic_pimbo", 100, 80, mascot(True))
    picture("bt_lotterydraw_row", 12, 12, plain_button(RED))
    picture("traffic_bt_white01", 12, 12, plain_button(WHITE))
    picture("traffic_bt_white02", 12, 12, plain_button(WHITE))
    picture("traffic_bt_white03", 12, 12, plain_button(WHITE))
    picture("icon_myprize", 22, 22, gift_icon)
    picture("traffic_bg_01", 256, 380, campaign(False))
    picture("traffic_bg_02", 256, 380, campaign(True))
    picture("icon_traffic_close", 40, 40, close_icon)
    for name in ("integral", "time", "balance"):
        picture("icon_information_" + name, 16, 16, row_icon(name))
    for name in ("amount", "integral", "stores", "time"):
        picture("icon_consumption_" + name, 16, 16, row_icon(name))
