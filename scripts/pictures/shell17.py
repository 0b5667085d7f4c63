# The start-up screens' pictures: the launch image the splash shows while the start configuration is
# awaited, the four welcome pages of the first launch (one set per screen height: 568 and 667 points,
# and a shorter set for any other screen, centred over the page colour), the built-in tab sprite
# (home, coupons, cart, account; each cell an icon over its word, grey when normal and red when
# selected, since the strip's buttons carry no titles of their own) and the white navigation-bar
# background.
import math

import cairo
from _shapes import rounded_rect as rounded, text_centred

DARK = (0.196, 0.196, 0.196)
GREY = (0.6, 0.6, 0.6)
RED = (0.996, 0.173, 0.133)        # the style guide's red text colour
WHITE = (1, 1, 1)
ACCENT = (0.988, 0.504, 0.344)     # the theme colour
FIRST_PAGE = (0xCA / 255, 0xE8 / 255, 0xF2 / 255)
LATER_PAGE = (0xFB / 255, 0xF4 / 255, 0xD7 / 255)

CELL_W, CELL_H = 64, 49


def stroke_style(cr, colour, width=1.6):
    cr.new_path()
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


# Tab icons, drawn in a 24-point square whose top left is (x, y).
def icon_home(cr, x, y, colour):
    stroke_style(cr, colour)
    cr.move_to(x + 2, y + 12)
    cr.line_to(x + 12, y + 3)
    cr.line_to(x + 22, y + 12)
    cr.stroke()
    cr.move_to(x + 5, y + 10)
    cr.line_to(x + 5, y + 21)
    cr.line_to(x + 19, y + 21)
    cr.line_to(x + 19, y + 10)
    cr.stroke()
    cr.rectangle(x + 10, y + 14, 4, 7)
    cr.stroke()


def icon_coupon(cr, x, y, colour):
    stroke_style(cr, colour)
    cr.move_to(x + 2, y + 6)
    cr.line_to(x + 22, y + 6)
    cr.line_to(x + 22, y + 10)
    cr.arc_negative(x + 22, y + 12, 2, -math.pi / 2, math.pi / 2)
    cr.line_to(x + 22, y + 18)
    cr.line_to(x + 2, y + 18)
    cr.line_to(x + 2, y + 14)
    cr.arc_negative(x + 2, y + 12, 2, math.pi / 2, -math.pi / 2)
    cr.close_path()
    cr.stroke()
    cr.set_dash([1.5, 1.5])
    cr.move_to(x + 15, y + 7.5)
    cr.line_to(x + 15, y + 16.5)
    cr.stroke()
    cr.set_dash([])
    text_centred(cr, "¥", x + 8.5, y + 15.5, 8, colour, bold=True)


def icon_cart(cr, x, y, colour):
    stroke_style(cr, colour)
    cr.move_to(x + 1.5, y + 4)
    cr.line_to(x + 5, y + 4)
    cr.line_to(x + 8, y + 16)
    cr.line_to(x + 19, y + 16)
    cr.line_to(x + 21.5, y + 8)
    cr.line_to(x + 6.2, y + 8)
    cr.stroke()
    for cx in (9.5, 17.5):
        cr.arc(x + cx, y + 20, 1.6, 0, 2 * math.pi)
        cr.fill()


def icon_account(cr, x, y, colour):
    stroke_style(cr, colour)
    cr.arc(x + 12, y + 8, 4.5, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(x + 3, y + 22)
    cr.curve_to(x + 3, y + 15, x + 21, y + 15, x + 21, y + 22)
    cr.stroke()


TABS = ((icon_home, "Home"), (icon_coupon, "Coupons"), (icon_cart, "Cart"), (icon_account, "Me"))


def tab_sprite(cr):
    for i, (icon, word) in enumerate(TABS):
        for selected in (False, True):
            cell = 2 * i + (1 if selected else 0)
            colour = RED if selected else GREY
            x = cell * CELL_W
            icon(cr, x + (CELL_W - 24) / 2, 4, colour)
            text_centred(cr, word, x + CELL_W / 2, 42, 10, colour)


def nav_bg_white(cr):
    cr.set_source_rgb(0.972, 0.972, 0.972)
    cr.paint()


def launch_image(width, height):
    def draw(cr):
        cr.set_source_rgb(*WHITE)
        cr.paint()
        # The mark: a red rounded square holding a white "P" bag, a third down the screen.
        cx, cy = width / 2, height * 0.38
        size = 72
        cr.set_source_rgb(*RED)
        rounded(cr, cx - size / 2, cy - size / 2, size, size, 16)
        cr.fill()
        stroke_style(cr, WHITE, 4)
        cr.move_to(cx - 16, cy - 8)
        cr.line_to(cx + 16, cy - 8)
        cr.line_to(cx + 13, cy + 22)
        cr.line_to(cx - 13, cy + 22)
        cr.close_path()
        cr.stroke()
        cr.arc(cx, cy - 10, 9, math.pi, 0)
        cr.stroke()
        text_centred(cr, "Plumora", cx, cy + size / 2 + 34, 24, DARK, bold=True)
        text_centred(cr, "Stores, malls and more", cx, height - 48, 12, GREY)
    return draw


# The welcome pages: a big illustration in a circle, a headline and a line under it, and the page
# dots; the last page adds the button-like hint to start.
def art_bag(cr, cx, cy):
    stroke_style(cr, WHITE, 5)
    cr.move_to(cx - 34, cy - 20)
    cr.line_to(cx + 34, cy - 20)
    cr.line_to(cx + 28, cy + 42)
    cr.line_to(cx - 28, cy + 42)
    cr.close_path()
    cr.stroke()
    cr.arc(cx, cy - 22, 18, math.pi, 0)
    cr.stroke()


def art_coupon(cr, cx, cy):
    stroke_style(cr, WHITE, 5)
    cr.move_to(cx - 50, cy - 28)
    cr.line_to(cx + 50, cy - 28)
    cr.line_to(cx + 50, cy - 8)
    cr.arc_negative(cx + 50, cy, 8, -math.pi / 2, math.pi / 2)
    cr.line_to(cx + 50, cy + 28)
    cr.line_to(cx - 50, cy + 28)
    cr.line_to(cx - 50, cy + 8)
    cr.arc_negative(cx - 50, cy, 8, math.pi / 2, -math.pi / 2)
    cr.close_path()
    cr.stroke()
    text_centred(cr, "¥", cx - 12, cy + 14, 36, WHITE, bold=True)
    cr.set_dash([5, 5])
    cr.move_to(cx + 20, cy - 22)
    cr.line_to(cx + 20, cy + 22)
    cr.stroke()
    cr.set_dash([])


def art_store(cr, cx, cy):
    stroke_style(cr, WHITE, 5)
    cr.move_to(cx, cy + 48)
    cr.curve_to(cx - 20, cy + 20, cx - 38, cy + 2, cx - 38, cy - 16)
    cr.arc(cx, cy - 16, 38, math.pi, 0)
    cr.curve_to(cx + 38, cy + 2, cx + 20, cy + 20, cx, cy + 48)
    cr.stroke()
    cr.arc(cx, cy - 16, 13, 0, 2 * math.pi)
    cr.stroke()


def art_delivery(cr, cx, cy):
    stroke_style(cr, WHITE, 5)
    cr.rectangle(cx - 52, cy - 26, 62, 44)
    cr.stroke()
    cr.move_to(cx + 10, cy - 10)
    cr.line_to(cx + 36, cy - 10)
    cr.line_to(cx + 52, cy + 6)
    cr.line_to(cx + 52, cy + 18)
    cr.line_to(cx + 10, cy + 18)
    cr.stroke()
    for x in (cx - 32, cx + 32):
        cr.arc(x, cy + 28, 9, 0, 2 * math.pi)
        cr.stroke()


PAGES = (
    (art_bag, (0.30, 0.62, 0.80), "The whole mall, in your hand", "Browse every store of the chain"),
    (art_coupon, (0.96, 0.55, 0.25), "Coupons every day", "Take them, use them in store or online"),
    (art_store, (0.86, 0.33, 0.36), "Your nearest store", "Queue numbers, shops and offers nearby"),
    (art_delivery, RED, "Delivered from the store", "Quick delivery from a store near you"),
)


def welcome_page(index, width, height):
    art, colour, headline, line = PAGES[index]
    background = FIRST_PAGE if index == 0 else LATER_PAGE

    def draw(cr):
        cr.set_source_rgb(*background)
        cr.paint()
        cx, cy = width / 2, height * 0.36
        radius = min(width, height) * 0.3
        cr.set_source_rgb(*colour)
        cr.arc(cx, cy, radius, 0, 2 * math.pi)
        cr.fill()
        art(cr, cx, cy)
        text_y = cy + radius + 56
        text_centred(cr, headline, cx, text_y, 20, DARK, bold=True, max_width=width - 32)
        text_centred(cr, line, cx, text_y + 28, 13, GREY, max_width=width - 32)
        dots_y = height - 56
        for i in range(4):
            cr.set_source_rgb(*(colour if i == index else (0.78, 0.78, 0.78)))
            cr.arc(cx + (i - 1.5) * 16, dots_y, 4, 0, 2 * math.pi)
            cr.fill()
        if index == 3:
            cr.set_source_rgb(*colour)
            rounded(cr, cx - 70, dots_y - 66, 140, 40, 20)
            cr.fill()
            text_centred(cr, "Start shopping", cx, dots_y - 41, 15, WHITE, bold=True)
    return draw


def draw(picture):
    picture("icon_tabbar", CELL_W * 8, CELL_H, tab_sprite)
    picture("nav_bg_white", 1, 64, nav_bg_white)
    picture("LaunchImage-700-568h", 320, 568, launch_image(320, 568))
    picture("LaunchImage-800-667h", 375, 667, launch_image(375, 667))
    picture("LaunchImage-700", 320, 480, launch_image(320, 480))
    for (suffix, width, height) in (("_568h", 320, 568), ("_750h", 375, 667), ("", 320, 480)):
        for index in range(4):
            picture("guide%02d%s" % (index + 1, suffix), width, height, welcome_page(index, width, height))
