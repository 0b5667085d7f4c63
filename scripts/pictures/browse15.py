# The goods browsing views' pictures: the marked look of a word button (a white face with a red
# edge, stretched from the middle like the grey one), the line over the filter panel's Reset and Done
# bar, the circular arrow that turns as a pull goes past the last picture of the image preview, and
# the stand-in shown while a goods picture loads or when it cannot be had.
import math

RED = (0.996, 0.173, 0.133)
LINE_GREY = (0.88, 0.88, 0.88)
WHITE = (1, 1, 1)
PLACEHOLDER_FACE = (0.93, 0.93, 0.93)
PLACEHOLDER_MARK = (0.8, 0.8, 0.8)


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def word_selected(cr):
    rounded_rect(cr, 0.25, 0.25, 11.5, 11.5, 4)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*RED)
    cr.set_line_width(0.5)
    cr.stroke()


def bar_line(cr):
    # Stretched across the bar: a hairline on top of a softer one.
    cr.set_source_rgb(*LINE_GREY)
    cr.rectangle(0, 0, 4, 1)
    cr.fill()
    cr.set_source_rgba(LINE_GREY[0], LINE_GREY[1], LINE_GREY[2], 0.4)
    cr.rectangle(0, 1, 4, 1)
    cr.fill()


def circular_arrow(cr):
    # Three quarters of a ring, its head pointing back the way the pull comes from.
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.set_line_cap(1)   # round
    cr.arc(12, 12, 8, -math.pi / 2, math.pi)
    cr.stroke()
    cr.move_to(12, 0.5)
    cr.line_to(17, 4)
    cr.line_to(12, 7.5)
    cr.close_path()
    cr.fill()


def no_picture(cr):
    cr.set_source_rgb(*PLACEHOLDER_FACE)
    cr.rectangle(0, 0, 100, 100)
    cr.fill()
    cr.set_source_rgb(*PLACEHOLDER_MARK)
    cr.set_line_width(3)
    rounded_rect(cr, 25, 30, 50, 40, 4)
    cr.stroke()
    cr.arc(40, 43, 5, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(28, 67)
    cr.line_to(45, 52)
    cr.line_to(55, 60)
    cr.line_to(62, 54)
    cr.line_to(72, 67)
    cr.close_path()
    cr.fill()


def draw(picture):
    picture("icon_login_line", 4, 2, bar_line)
    picture("icon_circular_arrow", 24, 24, circular_arrow)
    picture("no_picture", 100, 100, no_picture)
