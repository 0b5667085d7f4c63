# The search list's empty picture (a magnifier over an empty page), the scan history's delete icon
# of the navigation bar (a waste bin) and the red tick of the chosen sub-category.
import math

GREY = (0.72, 0.72, 0.72)
DARK = (0.33, 0.33, 0.33)


def line_art(cr, colour, width):
    cr.set_source_rgb(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(1)
    cr.set_line_join(1)


def no_search(cr):
    line_art(cr, GREY, 3)
    cr.move_to(18, 10)
    cr.line_to(62, 10)
    cr.line_to(62, 86)
    cr.line_to(18, 86)
    cr.close_path()
    cr.stroke()
    for y in (26, 38, 50):
        cr.move_to(28, y)
        cr.line_to(52, y)
        cr.stroke()
    cr.arc(60, 66, 14, 0, 2 * math.pi)
    cr.set_source_rgb(1, 1, 1)
    cr.fill_preserve()
    line_art(cr, GREY, 4)
    cr.stroke()
    cr.move_to(70, 76)
    cr.line_to(84, 90)
    cr.stroke()


def delete(cr):
    line_art(cr, DARK, 1.4)
    cr.move_to(3, 6)
    cr.line_to(19, 6)
    cr.stroke()
    cr.move_to(8.5, 6)
    cr.line_to(8.5, 3.5)
    cr.line_to(13.5, 3.5)
    cr.line_to(13.5, 6)
    cr.stroke()
    cr.move_to(5, 8)
    cr.line_to(6.2, 19)
    cr.line_to(15.8, 19)
    cr.line_to(17, 8)
    cr.stroke()
    for x in (9, 13):
        cr.move_to(x, 10)
        cr.line_to(x, 16.5)
        cr.stroke()


def tick(cr):
    line_art(cr, (0.996, 0.173, 0.133), 1.6)
    cr.move_to(2.5, 8)
    cr.line_to(6, 11.5)
    cr.line_to(13.5, 4)
    cr.stroke()


def draw(picture):
    picture("icon_nosearch", 96, 96, no_search)
    picture("icon_nav_delete", 22, 22, delete)
    picture("icon_screening_selected", 16, 16, tick)
