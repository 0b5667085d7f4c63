# The goods detail's sections: the five coloured coupon tickets of the coupon row, the merchant page's
# coupon ticket (bright while it can be taken, dim once gone), the favourite heart of the
# quick-delivery name section (outline, and filled once chosen) and the stretchable outlined
# background of its add-to-cart button.
import math
from _shapes import rounded_rect

WHITE = (1, 1, 1)
RED = (0.996, 0.173, 0.133)
TICKETS = {
    "bg_details_red": (0.957, 0.263, 0.212),
    "bg_details_yellow": (0.976, 0.659, 0.145),
    "bg_details_pink": (0.953, 0.408, 0.592),
    "bg_details_blue": (0.2, 0.6, 0.957),
    "bg_details_green": (0.184, 0.725, 0.455),
}
SHOP_TICKET = (0.984, 0.349, 0.259)
SHOP_TICKET_GONE = (0.76, 0.76, 0.76)
HEART_GREY = (0.55, 0.55, 0.55)


def ticket(colour, width, height, notch):
    # A ticket with a round bite out of each end, as torn from a roll.
    def draw(cr):
        cr.set_source_rgb(*colour)
        rounded_rect(cr, 0, 0, width, height, 2)
        cr.fill()
        cr.set_operator(0)   # clear: the bites are transparent
        for x in (0, width):
            cr.arc(x, height / 2, notch, 0, 2 * math.pi)
            cr.fill()
    return draw


def heart_path(cr):
    cr.move_to(10, 17)
    cr.curve_to(2, 11.5, 1.5, 6.5, 4, 4.5)
    cr.curve_to(6.5, 2.5, 9, 3.5, 10, 6)
    cr.curve_to(11, 3.5, 13.5, 2.5, 16, 4.5)
    cr.curve_to(18.5, 6.5, 18, 11.5, 10, 17)
    cr.close_path()


def heart_outline(cr):
    cr.set_source_rgb(*HEART_GREY)
    cr.set_line_width(1.4)
    cr.set_line_join(1)   # round
    heart_path(cr)
    cr.stroke()


def heart_filled(cr):
    cr.set_source_rgb(*RED)
    heart_path(cr)
    cr.fill()


def outlined_button(cr):
    # 12 × 12 with corners of 4, white inside a red edge: stretched from the middle.
    rounded_rect(cr, 0.5, 0.5, 11, 11, 4)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*RED)
    cr.set_line_width(1)
    cr.stroke()


def draw(picture):
    for name, colour in TICKETS.items():
        picture(name, 69, 26, ticket(colour, 69, 26, 3))
    picture("bg_shop_coupon_default", 115, 54, ticket(SHOP_TICKET, 115, 54, 4))
    picture("bg_shop_coupon_disabled", 115, 54, ticket(SHOP_TICKET_GONE, 115, 54, 4))
    picture("icon_collection", 20, 20, heart_outline)
    picture("icon_collection_selected", 20, 20, heart_filled)
    picture("bt_colorcode_selected", 12, 12, outlined_button)
