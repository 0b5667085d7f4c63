# The goods detail's delivery, service and merchant sections and the delivery-ways panel: the arrows
# at the right of a row, the question mark after the delivery ways' summary, the two way icons (a van
# for delivery, a shop for pick-up), the telephone of a store's service line and the place-holder of a
# merchant's logo.
import math

GREY = (0.6, 0.6, 0.6)
LIGHT_GREY = (0.85, 0.85, 0.85)
WHITE = (1, 1, 1)
RED = (0.996, 0.173, 0.133)
ORANGE = (0.988, 0.504, 0.344)
GREEN = (0.2, 0.62, 0.36)


def chevron(width, height, colour, line):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.set_line_width(line)
        cr.set_line_cap(1)   # round
        cr.set_line_join(1)  # round
        cr.move_to(line, line)
        cr.line_to(width - line, height / 2)
        cr.line_to(line, height - line)
        cr.stroke()
    return draw


def question(cr):
    cr.set_source_rgb(*GREY)
    cr.arc(6, 6, 6, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.4)
    cr.set_line_cap(1)
    cr.arc(6, 4.6, 2, math.pi, 0.35 * math.pi)
    cr.line_to(6, 7.3)
    cr.stroke()
    cr.arc(6, 9.4, 0.8, 0, 2 * math.pi)
    cr.fill()


def van(cr):
    cr.set_source_rgb(*ORANGE)
    cr.rectangle(0.5, 3, 8.5, 6.5)
    cr.fill()
    cr.move_to(9.5, 5)
    cr.line_to(12, 5)
    cr.line_to(13.5, 7.2)
    cr.line_to(13.5, 9.5)
    cr.line_to(9.5, 9.5)
    cr.close_path()
    cr.fill()
    for x in (3.5, 11):
        cr.set_source_rgb(*ORANGE)
        cr.arc(x, 11, 1.9, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.arc(x, 11, 0.8, 0, 2 * math.pi)
        cr.fill()


def shop(cr):
    cr.set_source_rgb(*GREEN)
    cr.move_to(1, 5)
    cr.line_to(2.5, 1.5)
    cr.line_to(11.5, 1.5)
    cr.line_to(13, 5)
    cr.close_path()
    cr.fill()
    cr.rectangle(2, 5.5, 10, 7.5)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.rectangle(5.5, 8, 3, 5)
    cr.fill()


def telephone(cr):
    # A handset: a curved grip between an ear piece at the top left and a mouth piece at the bottom
    # right.
    cr.set_source_rgb(*RED)
    cr.set_line_width(2.2)
    cr.set_line_cap(1)
    cr.arc_negative(11.5, 2.5, 8, 0.95 * math.pi, 0.55 * math.pi)
    cr.stroke()
    for (x, y, angle) in ((3.6, 3.4, 0.2 * math.pi), (10.6, 10.4, 0.3 * math.pi)):
        cr.save()
        cr.translate(x, y)
        cr.rotate(angle)
        cr.rectangle(-2.6, -1.6, 5.2, 3.2)
        cr.fill()
        cr.restore()


def logo_placeholder(cr):
    cr.set_source_rgb(*LIGHT_GREY)
    cr.rectangle(0, 0, 90, 30)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.arc(45, 15, 8, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*LIGHT_GREY)
    cr.rectangle(41, 11, 8, 8)
    cr.fill()


def draw(picture):
    picture("icon_extension", 8, 14, chevron(8, 14, GREY, 1.5))
    picture("icon_details_arrow", 8, 13, chevron(8, 13, GREY, 1.5))
    picture("icon_details_question", 12, 12, question)
    picture("icon_details_distribution", 14, 14, van)
    picture("icon_details_pickup", 14, 14, shop)
    picture("icon_perimeter_tel", 14, 14, telephone)
    picture("image_logo_default", 90, 30, logo_placeholder)
