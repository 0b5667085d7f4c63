# The goods browsing views' pictures: the line over the filter panel's Reset and Done bar and the
# circular arrow that turns as a pull goes past the last picture of the image preview. The marked word
# button and the goods picture's stand-in are drawn with the goods detail's and the cards' pictures.
import math

RED = (0.996, 0.173, 0.133)
LINE_GREY = (0.88, 0.88, 0.88)
WHITE = (1, 1, 1)
PLACEHOLDER_FACE = (0.93, 0.93, 0.93)
PLACEHOLDER_MARK = (0.8, 0.8, 0.8)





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




def draw(picture):
    picture("icon_login_line", 4, 2, bar_line)
    picture("icon_circular_arrow", 24, 24, circular_arrow)
