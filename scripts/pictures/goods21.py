# The goods detail's own pictures: the shop and cart icons of its bottom bar, the stretchable yellow
# background of its add-to-cart button (plain and pressed) and the telephone of the menu's service row.
import math
from _shapes import rounded_rect

DARK = (0.33, 0.33, 0.33)
WHITE = (1, 1, 1)
YELLOW = (1.0, 0.82, 0.16)
YELLOW_PRESSED = (0.90, 0.70, 0.08)


def line_art(cr, colour, width):
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(1)
    cr.set_line_join(1)


def shop(cr):
    # A shop front: an awning of four scallops over a wall with a door.
    line_art(cr, DARK, 1.4)
    cr.move_to(3, 8)
    cr.line_to(4.5, 3.5)
    cr.line_to(17.5, 3.5)
    cr.line_to(19, 8)
    cr.stroke()
    for i in range(4):
        x = 3 + i * 4
        cr.arc(x + 2, 8, 2, 0, math.pi)
        cr.stroke()
    cr.move_to(4.5, 10.5)
    cr.line_to(4.5, 18.5)
    cr.line_to(17.5, 18.5)
    cr.line_to(17.5, 10.5)
    cr.stroke()
    cr.move_to(9, 18.5)
    cr.line_to(9, 13.5)
    cr.line_to(13, 13.5)
    cr.line_to(13, 18.5)
    cr.stroke()


def cart(cr):
    line_art(cr, DARK, 1.4)
    cr.move_to(2, 4)
    cr.line_to(5, 4)
    cr.line_to(7.2, 14)
    cr.line_to(17, 14)
    cr.line_to(19, 7)
    cr.line_to(5.9, 7)
    cr.stroke()
    for x in (8.5, 15.5):
        cr.arc(x, 17.5, 1.5, 0, 2 * math.pi)
        cr.fill()


def button(fill):
    # 12 × 12 with corners of 4: stretched from the middle, the corners stay round at any size.
    def draw(cr):
        rounded_rect(cr, 0.25, 0.25, 11.5, 11.5, 4)
        cr.set_source_rgb(*fill)
        cr.fill()
    return draw


def telephone(cr):
    # A handset, drawn as a thick curved stroke with a round ear and mouth piece.
    line_art(cr, WHITE, 3.2)
    cr.arc(9, 9, 6.5, math.pi * 0.75, math.pi * 1.75)
    cr.stroke()
    cr.set_line_width(1)
    for angle in (math.pi * 0.75, math.pi * 1.75):
        x = 9 + 6.5 * math.cos(angle)
        y = 9 + 6.5 * math.sin(angle)
        cr.arc(x, y, 2.4, 0, 2 * math.pi)
        cr.fill()


def draw(picture):
    picture("icon_details_shop", 22, 22, shop)
    picture("icon_goods_details_shopcar", 22, 22, cart)
    picture("bt_yellow_default", 12, 12, button(YELLOW))
    picture("bt_yellow_pressed", 12, 12, button(YELLOW_PRESSED))
    picture("icon_details_tel", 18, 18, telephone)
