# The shared panels' pictures: the list refresh header (its mascot, sliding strip and backdrop), the
# share sheet's target icons, and the area picker's close cross and radio boxes.
import math
from _shapes import rounded_rect as rounded

THEME = (0.988, 0.504, 0.344)
PLUM = (0.55, 0.27, 0.60)
PLUM_DARK = (0.38, 0.17, 0.42)
LEAF = (0.36, 0.66, 0.30)
RED = (0.996, 0.173, 0.133)
WHITE = (1, 1, 1)
DARK_TEXT = (0.196, 0.196, 0.196)


def circle(cr, x, y, r):
    cr.new_sub_path()
    cr.arc(x, y, r, 0, 2 * math.pi)


def darker(colour, by=0.75):
    return tuple(c * by for c in colour)


# The refresh header

def mascot(step):
    # A walking plum: body, leaf, eyes, and legs and arms swinging through four steps.
    swing = (-1, -0.35, 1, 0.35)[step]
    bob = (0, -1, 0, -1)[step]

    def draw(cr):
        cr.set_line_cap(1)
        cr.set_line_width(2.5)
        cr.set_source_rgb(*PLUM_DARK)
        for side, direction in ((-1, swing), (1, -swing)):
            cr.move_to(18 + side * 4, 30 + bob)
            cr.line_to(18 + side * 4 + direction * 5, 39)
            cr.stroke()
        cr.set_line_width(2)
        for side, direction in ((-1, -swing), (1, swing)):
            cr.move_to(18 + side * 10, 21 + bob)
            cr.line_to(18 + side * 14, 25 + bob + direction * 3)
            cr.stroke()
        cr.set_source_rgb(*PLUM)
        circle(cr, 18, 20 + bob, 11)
        cr.fill()
        cr.set_source_rgb(*LEAF)
        cr.save()
        cr.translate(21, 8 + bob)
        cr.rotate(-0.6)
        cr.scale(5, 2.2)
        circle(cr, 0, 0, 1)
        cr.restore()
        cr.fill()
        cr.set_source_rgb(*WHITE)
        for x in (14.5, 21.5):
            circle(cr, x + swing * 0.5, 18 + bob, 2.6)
            cr.fill()
        cr.set_source_rgb(*PLUM_DARK)
        for x in (14.5, 21.5):
            circle(cr, x + 0.8 + swing * 0.5, 18.3 + bob, 1.2)
            cr.fill()
    return draw


def refresh_strip(cr):
    # One repeat of the ground under the mascot, a screen wide: a line with tufts, seamless left to
    # right.
    cr.set_source_rgb(0.86, 0.86, 0.86)
    cr.rectangle(0, 7, 320, 1)
    cr.fill()
    for start in range(0, 320, 40):
        cr.set_source_rgb(*LEAF)
        for x in (4, 17, 29):
            cr.move_to(start + x, 7)
            cr.line_to(start + x + 2, 2.5)
            cr.line_to(start + x + 4, 7)
            cr.close_path()
            cr.fill()
        cr.set_source_rgb(*THEME)
        circle(cr, start + 23, 5.5, 1.2)
        cr.fill()


def refresh_backdrop(cr):
    # Seen only on a long pull; its top row is clear, so the room above it stays empty.
    cr.set_source_rgba(*PLUM, 0.18)
    circle(cr, 30, 30, 14)
    cr.fill()
    cr.set_source_rgba(*PLUM, 0.45)
    cr.select_font_face("DejaVu Sans", 0, 1)
    cr.set_font_size(18)
    cr.move_to(52, 36)
    cr.show_text("Plumora")
    cr.set_source_rgba(*PLUM, 0.3)
    cr.rectangle(52, 42, 96, 1)
    cr.fill()


# The share sheet's targets, 44 points square

def share_icon(background, glyph, pressed):
    def draw(cr):
        rounded(cr, 0, 0, 44, 44, 10)
        cr.set_source_rgb(*(darker(background) if pressed else background))
        cr.fill()
        cr.set_source_rgba(1, 1, 1, 0.8 if pressed else 1)
        glyph(cr)
    return draw


def glyph_friends(cr):
    circle(cr, 17, 17, 5)
    cr.fill()
    circle(cr, 28, 19, 4)
    cr.fill()
    cr.move_to(8, 33)
    cr.curve_to(8, 24, 26, 24, 26, 33)
    cr.fill()
    cr.move_to(24, 31)
    cr.curve_to(25, 25, 36, 25, 36, 31)
    cr.fill()


def bubble(cr, x, y, rx, ry):
    cr.save()
    cr.translate(x, y)
    cr.scale(rx, ry)
    circle(cr, 0, 0, 1)
    cr.restore()


def glyph_wechat(cr):
    bubble(cr, 18, 19, 10, 8)
    cr.fill()
    cr.move_to(12, 24)
    cr.line_to(10, 30)
    cr.line_to(17, 26)
    cr.fill()
    cr.set_source_rgb(0.16, 0.70, 0.28)
    for x in (14, 22):
        circle(cr, x, 17, 1.5)
        cr.fill()
    cr.set_source_rgb(*WHITE)
    bubble(cr, 28, 27, 8, 6.5)
    cr.fill()
    cr.move_to(33, 31)
    cr.line_to(35, 35)
    cr.line_to(30, 32)
    cr.fill()


def glyph_moments(cr):
    colours = ((0.98, 0.35, 0.30), (0.99, 0.75, 0.20), (0.35, 0.75, 0.35), (0.25, 0.55, 0.95))
    for i, colour in enumerate(colours):
        cr.set_source_rgb(*colour)
        start = i * math.pi / 2
        cr.move_to(22, 22)
        cr.arc(22, 22, 13, start, start + math.pi / 2)
        cr.close_path()
        cr.fill()
    cr.set_source_rgb(*WHITE)
    circle(cr, 22, 22, 5)
    cr.fill()


def glyph_qq(cr):
    bubble(cr, 22, 22, 9, 12)
    cr.fill()
    cr.set_source_rgb(0.1, 0.1, 0.1)
    for x in (19, 25):
        circle(cr, x, 18, 1.6)
        cr.fill()
    cr.set_source_rgb(0.99, 0.75, 0.20)
    bubble(cr, 22, 23, 3, 1.5)
    cr.fill()
    cr.set_source_rgb(0.98, 0.35, 0.30)
    cr.rectangle(14, 27, 16, 2.5)
    cr.fill()


def glyph_weibo(cr):
    bubble(cr, 20, 25, 12, 8)
    cr.fill()
    cr.set_source_rgb(0.1, 0.1, 0.1)
    circle(cr, 18, 26, 3)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.arc(30, 14, 5, -math.pi / 2, 0)
    cr.stroke()


def glyph_tencent_weibo(cr):
    cr.set_line_width(3)
    cr.set_line_cap(1)
    cr.set_line_join(1)
    cr.move_to(10, 14)
    cr.line_to(16, 31)
    cr.line_to(22, 18)
    cr.line_to(28, 31)
    cr.line_to(34, 14)
    cr.stroke()


def glyph_qzone(cr):
    cr.move_to(22, 8)
    for i in range(1, 10):
        radius = 14 if i % 2 == 0 else 6
        angle = -math.pi / 2 + i * math.pi / 5
        cr.line_to(22 + radius * math.cos(angle), 23 + radius * math.sin(angle))
    cr.close_path()
    cr.fill()


def glyph_local(cr):
    cr.rectangle(20, 9, 4, 15)
    cr.fill()
    cr.move_to(13, 21)
    cr.line_to(31, 21)
    cr.line_to(22, 30)
    cr.close_path()
    cr.fill()
    cr.rectangle(11, 33, 22, 3)
    cr.fill()


SHARE_TARGETS = (
    ("icon_dorvinth", THEME, glyph_friends),
    ("icon_weixin", (0.16, 0.70, 0.28), glyph_wechat),
    ("icon_pengyouquan", (0.95, 0.95, 0.95), glyph_moments),
    ("icon_qq", (0.14, 0.60, 0.90), glyph_qq),
    ("icon_xinlang", (0.90, 0.20, 0.15), glyph_weibo),
    ("icon_tengxunweibo", (0.20, 0.45, 0.80), glyph_tencent_weibo),
    ("icon_qzone", (0.99, 0.73, 0.10), glyph_qzone),
    ("icon_bendi", (0.55, 0.55, 0.58), glyph_local),
)


# The area picker

def clean_red(cr):
    circle(cr, 6, 6, 6)
    cr.set_source_rgb(*RED)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.4)
    cr.set_line_cap(1)
    for (x0, y0, x1, y1) in ((3.5, 3.5, 8.5, 8.5), (8.5, 3.5, 3.5, 8.5)):
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()


def radiobox(selected):
    def draw(cr):
        cr.set_line_width(1)
        circle(cr, 9, 9, 8)
        if selected:
            cr.set_source_rgb(*RED)
            cr.fill()
            cr.set_source_rgb(*WHITE)
            cr.set_line_width(1.8)
            cr.set_line_cap(1)
            cr.set_line_join(1)
            cr.move_to(5, 9.3)
            cr.line_to(8, 12.2)
            cr.line_to(13, 6.2)
            cr.stroke()
        else:
            cr.set_source_rgb(0.75, 0.75, 0.75)
            cr.stroke()
    return draw


def draw(picture):
    for i in range(4):
        picture("icon_refresh_%02d" % (i + 1), 36, 40, mascot(i))
    picture("icon_refresh_bg", 320, 8, refresh_strip)
    picture("refresh", 200, 60, refresh_backdrop)
    for name, colour, glyph in SHARE_TARGETS:
        picture(name + "_default", 44, 44, share_icon(colour, glyph, False))
        picture(name + "_pressed", 44, 44, share_icon(colour, glyph, True))
    picture("icon_searchbar_clean_red", 12, 12, clean_red)
    picture("radiobox_default", 18, 18, radiobox(False))
    picture("radiobox_selected", 18, 18, radiobox(True))
