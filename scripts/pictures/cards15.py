# Goods cards, goods tiles and the flip countdown: the flip card's back plate, face, split cover and
# the colon between card pairs; the grey placeholder of goods pictures; the stretchable corner tag of
# sold-out or finished goods; the red cart button of a goods tile.
import math
from _shapes import rounded_rect

CARD_BACK = (0.13, 0.13, 0.13)
CARD_FACE_TOP = (0.30, 0.30, 0.30)
CARD_FACE_BOTTOM = (0.20, 0.20, 0.20)
SPLIT = (0.05, 0.05, 0.05)
COLON = (0.196, 0.196, 0.196)
PLACEHOLDER = (0.80, 0.80, 0.80)
TAG_FILL = (0.93, 0.93, 0.93)
TAG_EDGE = (0.80, 0.80, 0.80)
RED = (0.996, 0.173, 0.133)
WHITE = (1, 1, 1)


def card_back(cr):
    # A little taller than the face, so that a stack of cards shows under it.
    cr.set_source_rgb(*CARD_BACK)
    rounded_rect(cr, 0, 0, 22, 32, 3)
    cr.fill()


def card_face(cr):
    import cairo
    gradient = cairo.LinearGradient(0, 0, 0, 30)
    gradient.add_color_stop_rgb(0, *CARD_FACE_TOP)
    gradient.add_color_stop_rgb(1, *CARD_FACE_BOTTOM)
    cr.set_source(gradient)
    rounded_rect(cr, 0, 0, 22, 30, 3)
    cr.fill()


def card_cover(cr):
    # The hinge the card folds at, and a faint sheen on the upper half.
    cr.set_source_rgba(1, 1, 1, 0.06)
    rounded_rect(cr, 0, 0, 22, 15, 3)
    cr.fill()
    cr.set_source_rgb(*SPLIT)
    cr.rectangle(0, 14.5, 22, 1)
    cr.fill()


def colon(cr):
    cr.set_source_rgb(*COLON)
    for y in (11, 21):
        cr.arc(4.5, y, 1.5, 0, 2 * math.pi)
        cr.fill()


def no_picture(cr):
    # A framed landscape: sun and two hills.
    cr.set_source_rgb(*PLACEHOLDER)
    cr.set_line_width(2)
    rounded_rect(cr, 1, 1, 58, 46, 4)
    cr.stroke()
    cr.arc(44, 14, 5, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(5, 42)
    cr.line_to(21, 20)
    cr.line_to(33, 34)
    cr.line_to(40, 27)
    cr.line_to(55, 42)
    cr.close_path()
    cr.fill()


def corner_tag(cr):
    # Round on the left, square on the right where it meets the picture's edge; stretched from the middle.
    cr.new_sub_path()
    cr.arc(6, 6, 5.75, math.pi / 2, 3 * math.pi / 2)
    cr.line_to(12, 0.25)
    cr.line_to(12, 11.75)
    cr.close_path()
    cr.set_source_rgba(*TAG_FILL, 0.92)
    cr.fill_preserve()
    cr.set_source_rgb(*TAG_EDGE)
    cr.set_line_width(0.5)
    cr.stroke()


def cart(cr):
    cr.set_source_rgb(*RED)
    cr.arc(13, 13, 12, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.6)
    cr.set_line_cap(1)   # round
    cr.set_line_join(1)  # round
    cr.move_to(6.5, 8)
    cr.line_to(8.5, 8)
    cr.line_to(10.5, 16)
    cr.line_to(18, 16)
    cr.line_to(19.5, 10.5)
    cr.line_to(9.3, 10.5)
    cr.stroke()
    for x in (11.5, 17):
        cr.arc(x, 19, 1.3, 0, 2 * math.pi)
        cr.fill()


def draw(picture):
    picture("seckill_time_bg02", 22, 32, card_back)
    picture("seckill_time_bg", 22, 30, card_face)
    picture("seckill_time_cover", 22, 30, card_cover)
    picture("seckill_time_point", 9, 32, colon)
    picture("icon_molvanehome_label", 12, 12, corner_tag)
    picture("no_picture", 60, 48, no_picture)
    picture("icon_commodity_shopcar", 26, 26, cart)
