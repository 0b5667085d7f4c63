# The restaurant queueing section's tab icons: a queue ticket for the nearby restaurants and a person
# for the member's own numbers, grey when not selected and red when selected.
import math

GREY = (0.55, 0.55, 0.55)
RED = (0.996, 0.173, 0.133)


def ticket(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.set_line_width(1.6)
        cr.set_line_join(1)
        # A ticket with a notch on each side and a perforation between its stub and its body.
        cr.move_to(3, 6)
        cr.line_to(22, 6)
        cr.line_to(22, 10.5)
        cr.arc_negative(22, 12.5, 2, -math.pi / 2, math.pi / 2)
        cr.line_to(22, 19)
        cr.line_to(3, 19)
        cr.line_to(3, 14.5)
        cr.arc_negative(3, 12.5, 2, math.pi / 2, -math.pi / 2)
        cr.close_path()
        cr.stroke()
        cr.set_dash([1.2, 1.4])
        cr.move_to(9, 7.5)
        cr.line_to(9, 17.5)
        cr.stroke()
        cr.set_dash([])
        # The number on the body.
        cr.set_line_width(1.4)
        for y in (10, 12.5, 15):
            cr.move_to(12, y)
            cr.line_to(19, y)
            cr.stroke()
    return draw


def person(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.set_line_width(1.6)
        cr.new_sub_path()
        cr.arc(12.5, 8.5, 4, 0, 2 * math.pi)
        cr.stroke()
        cr.move_to(4.5, 21)
        cr.curve_to(4.5, 13.5, 20.5, 13.5, 20.5, 21)
        cr.stroke()
    return draw


def draw(picture):
    picture("icon_queuing_default", 25, 25, ticket(GREY))
    picture("icon_queuing_selected", 25, 25, ticket(RED))
    picture("icon_queuing_my_default", 25, 25, person(GREY))
    picture("icon_queuing_my_selected", 25, 25, person(RED))
