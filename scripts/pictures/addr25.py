# The address rows' small action icons: a pencil for editing and a bin for deleting, grey line art.
import cairo

GREY = (0.45, 0.45, 0.45)


def pen(cr, width=1.3):
    cr.new_path()
    cr.set_source_rgb(*GREY)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def pencil(cr):
    pen(cr)
    cr.move_to(3.5, 12.5)
    cr.line_to(4, 10)
    cr.line_to(11, 3)
    cr.line_to(13, 5)
    cr.line_to(6, 12)
    cr.close_path()
    cr.stroke()
    pen(cr)
    cr.move_to(9.5, 4.5)
    cr.line_to(11.5, 6.5)
    cr.stroke()


def bin_(cr):
    pen(cr)
    cr.move_to(2.5, 4.5)
    cr.line_to(13.5, 4.5)
    cr.stroke()
    pen(cr)
    cr.move_to(6, 4.5)
    cr.line_to(6.5, 2.5)
    cr.line_to(9.5, 2.5)
    cr.line_to(10, 4.5)
    cr.stroke()
    pen(cr)
    cr.move_to(4, 4.5)
    cr.line_to(5, 13.5)
    cr.line_to(11, 13.5)
    cr.line_to(12, 4.5)
    cr.stroke()
    for x in (6.8, 9.2):
        pen(cr, 1)
        cr.move_to(x, 7)
        cr.line_to(x, 11.5)
        cr.stroke()


def draw(picture):
    picture("icon_eidt", 16, 16, pencil)
    picture("icon_shopping_delete", 16, 16, bin_)
