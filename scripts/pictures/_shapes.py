# Shapes the picture modules share.
import math

import cairo


def rounded_rect(cr, x, y, w, h, r):
    """A closed sub-path: the rectangle with its corners rounded by r."""
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def text_centred(cr, text, x, y, size, colour, bold=False, max_width=None):
    """Text centred on x with its baseline at y."""
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    extents = cr.text_extents(text)
    if max_width and extents.width > max_width:
        # A narrow space gets smaller text rather than text cut at both edges.
        cr.set_font_size(size * max_width / extents.width)
        extents = cr.text_extents(text)
    cr.move_to(x - extents.width / 2 - extents.x_bearing, y)
    cr.set_source_rgb(*colour)
    cr.show_text(text)
