# The membership card of each grade (and the empty card), at the two heights the card page uses,
# the QR button of the card's number strip and the pointer of the bind guide.
import cairo
from _shapes import rounded_rect

WHITE = (1, 1, 1)
GRADES = {
    "wei": ((0.30, 0.72, 0.62), (0.18, 0.52, 0.45)),
    "yin": ((0.80, 0.82, 0.86), (0.56, 0.58, 0.64)),
    "jin": ((0.96, 0.80, 0.45), (0.80, 0.60, 0.25)),
    "no": ((0.82, 0.82, 0.82), (0.66, 0.66, 0.66)),
}


def card(top, bottom, width, height):
    def draw(cr):
        gradient = cairo.LinearGradient(0, 0, width, height)
        gradient.add_color_stop_rgb(0, *top)
        gradient.add_color_stop_rgb(1, *bottom)
        rounded_rect(cr, 0, 0, width, height, 10)
        cr.set_source(gradient)
        cr.fill()
        # A soft band and a star-like seal, so the grades read apart even in grey.
        cr.set_source_rgba(1, 1, 1, 0.18)
        cr.arc(width * 0.85, height * 0.2, height * 0.5, 0, 6.2832)
        cr.fill()
        cr.set_source_rgba(*WHITE, 0.9)
        rounded_rect(cr, 20, 22, 46, 34, 5)
        cr.fill()
    return draw


def qrcode_icon(cr):
    cr.set_source_rgb(*WHITE)
    for x, y in ((8, 8), (22, 8), (8, 22)):
        cr.rectangle(x, y, 10, 10)
        cr.set_line_width(2)
        cr.stroke()
        cr.rectangle(x + 3, y + 3, 4, 4)
        cr.fill()
    for x, y in ((23, 23), (28, 28), (23, 28), (28, 23)):
        cr.rectangle(x, y, 3, 3)
        cr.fill()


def guide_pointer(cr):
    # An arrow up to the right bar button with a bubble under it.
    cr.set_source_rgb(*WHITE)
    cr.move_to(250, 0)
    cr.line_to(262, 22)
    cr.line_to(238, 22)
    cr.close_path()
    cr.fill()
    rounded_rect(cr, 60, 22, 220, 44, 8)
    cr.fill()
    # In the bubble, without words so that it reads in any language: a card, an arrow, and the card
    # joined to the account by a plus.
    gold = GRADES["jin"][1]
    rounded_rect(cr, 112, 30, 42, 28, 4)
    cr.set_source_rgb(*GRADES["jin"][0])
    cr.fill()
    cr.set_source_rgb(*gold)
    cr.rectangle(112, 36, 42, 5)
    cr.fill()
    cr.set_line_width(3)
    cr.move_to(164, 44)
    cr.line_to(186, 44)
    cr.stroke()
    cr.move_to(192, 44)
    cr.line_to(183, 38)
    cr.line_to(183, 50)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(0.86, 0.16, 0.16)
    cr.arc(212, 44, 12, 0, 6.283185307179586)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.rectangle(205, 42.5, 14, 3)
    cr.rectangle(210.5, 37, 3, 14)
    cr.fill()


def grey_button(cr):
    # The code button's ground: light grey with a thin darker edge; stretched from its middle.
    rounded_rect(cr, 0.5, 0.5, 11, 11, 3)
    cr.set_source_rgb(0.95, 0.95, 0.95)
    cr.fill_preserve()
    cr.set_source_rgb(0.85, 0.85, 0.85)
    cr.set_line_width(1)
    cr.stroke()


def yellow_button(cr):
    # The invitation's share button: warm yellow on the red page; stretched from its middle.
    rounded_rect(cr, 0, 0, 12, 12, 4)
    cr.set_source_rgb(1.0, 0.80, 0.0)
    cr.fill()


def empty_prizes(cr):
    # A grey gift box for the empty prize list.
    grey = (0.78, 0.78, 0.78)
    cr.set_source_rgb(*grey)
    rounded_rect(cr, 18, 44, 64, 44, 4)
    cr.fill()
    rounded_rect(cr, 12, 30, 76, 16, 3)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.rectangle(46, 30, 8, 58)
    cr.fill()
    cr.set_source_rgb(*grey)
    cr.set_line_width(5)
    cr.arc(40, 22, 9, 0, 6.2832)
    cr.stroke()
    cr.arc(60, 22, 9, 0, 6.2832)
    cr.stroke()


def draw(picture):
    picture("icon_myprize_default", 100, 100, empty_prizes)
    picture("traffic_bt_yellow", 12, 12, yellow_button)
    picture("bt_grey_logon_default", 12, 12, grey_button)
    for grade, (top, bottom) in GRADES.items():
        picture("image_card_" + grade, 300, 190, card(top, bottom, 300, 190))
        picture("image_card_" + grade + "_750h", 300, 190, card(top, bottom, 300, 190))
    picture("icon_card_qrcode", 40, 40, qrcode_icon)
    picture("image_card_float", 300, 66, guide_pointer)
