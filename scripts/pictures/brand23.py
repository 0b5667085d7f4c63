# The brand street's fold arrows and the footer's shop mark, the brand page's header background, and
# the favourites' remove button and empty-state heart.
import math

from _shapes import rounded_rect

RED = (0.996, 0.173, 0.133)
GREY = (0.72, 0.72, 0.72)
DARK = (0.33, 0.33, 0.33)


def arrow(pointing_up):
    def draw(cr):
        # A white chevron on a dark round, legible on any cover picture.
        cr.arc(10, 10, 10, 0, 2 * math.pi)
        cr.set_source_rgba(0, 0, 0, 0.35)
        cr.fill()
        cr.set_source_rgb(1, 1, 1)
        cr.set_line_width(2)
        cr.set_line_cap(1)
        cr.set_line_join(1)
        if pointing_up:
            cr.move_to(5.5, 12.5)
            cr.line_to(10, 7.5)
            cr.line_to(14.5, 12.5)
        else:
            cr.move_to(5.5, 7.5)
            cr.line_to(10, 12.5)
            cr.line_to(14.5, 7.5)
        cr.stroke()
    return draw


def bottom_logo(cr):
    # A shopping bag with a line either side: the end of the street.
    cr.set_source_rgb(*GREY)
    cr.set_line_width(1)
    for x0, x1 in ((4, 40), (80, 116)):
        cr.move_to(x0, 20.5)
        cr.line_to(x1, 20.5)
        cr.stroke()
    rounded_rect(cr, 49, 12, 22, 20, 2)
    cr.set_line_width(1.8)
    cr.stroke()
    cr.arc(60, 13, 5, math.pi, 2 * math.pi)
    cr.stroke()


def brand_background(cr):
    gradient_top = (0.36, 0.16, 0.22)
    gradient_bottom = (0.62, 0.26, 0.30)
    import cairo
    g = cairo.LinearGradient(0, 0, 320, 100)
    g.add_color_stop_rgb(0, *gradient_top)
    g.add_color_stop_rgb(1, *gradient_bottom)
    cr.rectangle(0, 0, 320, 100)
    cr.set_source(g)
    cr.fill()
    # Soft rings behind the logo.
    cr.set_line_width(1)
    for r, a in ((46, 0.12), (70, 0.08), (96, 0.05)):
        cr.arc(160, 41, r, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, a)
        cr.stroke()


def heart(cr):
    cr.move_to(48, 80)
    cr.curve_to(20, 60, 8, 44, 8, 30)
    cr.curve_to(8, 16, 20, 8, 30, 8)
    cr.curve_to(38, 8, 44, 13, 48, 20)
    cr.curve_to(52, 13, 58, 8, 66, 8)
    cr.curve_to(76, 8, 88, 16, 88, 30)
    cr.curve_to(88, 44, 76, 60, 48, 80)
    cr.close_path()
    cr.set_source_rgb(0.96, 0.96, 0.96)
    cr.fill_preserve()
    cr.set_source_rgb(*GREY)
    cr.set_line_width(3)
    cr.set_line_join(1)
    cr.stroke()


def draw(picture):
    picture("icon_extension_down", 20, 20, arrow(False))
    picture("icon_extension_up", 20, 20, arrow(True))
    picture("brand_bottom_logo", 120, 40, bottom_logo)
    picture("image_brand_bg", 320, 100, brand_background)
    picture("icon_favorites_default", 96, 88, heart)
