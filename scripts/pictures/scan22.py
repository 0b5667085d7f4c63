# The scanner's pictures (the light bar icons over the camera, the green corner frame and its sweep
# line, the picture-search mode's buttons and help card) and the side filter panel's price pins and
# bars.
import math

from _shapes import rounded_rect

WHITE = (1, 1, 1)
GREEN = (0.22, 0.85, 0.45)
RED = (0.996, 0.173, 0.133)
GREY = (0.80, 0.80, 0.80)


def light_lines(cr, width=1.6):
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(width)
    cr.set_line_cap(1)
    cr.set_line_join(1)


def nav_picture(cr):
    # A photo: a frame with a mountain and a sun.
    light_lines(cr)
    rounded_rect(cr, 3, 5, 16, 13, 1.5)
    cr.stroke()
    cr.move_to(4.5, 16)
    cr.line_to(9, 11)
    cr.line_to(12, 14)
    cr.line_to(14.5, 11.5)
    cr.line_to(17.5, 15)
    cr.stroke()
    cr.arc(14.5, 8.5, 1.4, 0, 2 * math.pi)
    cr.fill()


def nav_record(cr):
    # A clock with a turning arrow: the history.
    light_lines(cr)
    cr.arc(11, 11, 7.5, math.radians(-60), math.radians(230))
    cr.stroke()
    cr.move_to(11, 7)
    cr.line_to(11, 11)
    cr.line_to(14, 13)
    cr.stroke()
    cr.move_to(3.5, 5)
    cr.line_to(5.2, 8.6)
    cr.line_to(8.6, 7)
    cr.stroke()


def scan_corner(cr):
    # Four green corners of a 40-point square, stretched to the window's frame.
    cr.set_source_rgb(*GREEN)
    for (x, y, dx, dy) in ((0, 0, 1, 1), (40, 0, -1, 1), (0, 40, 1, -1), (40, 40, -1, -1)):
        cr.rectangle(min(x, x + dx * 16), min(y, y + dy * 3), 16, 3)
        cr.rectangle(min(x, x + dx * 3), min(y, y + dy * 16), 3, 16)
        cr.fill()


def scan_line(cr):
    # A bright line fading out at both ends, with a soft glow under it.
    for i in range(270):
        t = i / 269.0
        alpha = math.sin(math.pi * t)
        cr.set_source_rgba(GREEN[0], GREEN[1], GREEN[2], alpha)
        cr.rectangle(i, 1, 1, 1.5)
        cr.fill()
        cr.set_source_rgba(GREEN[0], GREEN[1], GREEN[2], alpha * 0.3)
        cr.rectangle(i, 2.5, 1, 1.5)
        cr.fill()


def help_icon(cr):
    light_lines(cr)
    cr.arc(11, 11, 8, 0, 2 * math.pi)
    cr.stroke()
    cr.arc(11, 9, 2.6, math.radians(180), math.radians(400))
    cr.line_to(11, 13)
    cr.stroke()
    cr.arc(11, 16, 0.9, 0, 2 * math.pi)
    cr.fill()


def camera_flip(cr):
    light_lines(cr)
    rounded_rect(cr, 2, 6, 18, 12, 2)
    cr.stroke()
    cr.arc(11, 12, 3.5, math.radians(200), math.radians(340))
    cr.stroke()
    cr.arc(11, 12, 3.5, math.radians(20), math.radians(160))
    cr.stroke()
    cr.rectangle(8, 4, 6, 2)
    cr.fill()


def photo(cr):
    # The albums button's picture: two photos stacked.
    light_lines(cr, 1.8)
    rounded_rect(cr, 9, 4, 20, 16, 2)
    cr.stroke()
    rounded_rect(cr, 3, 9, 20, 16, 2)
    cr.set_source_rgb(0.25, 0.25, 0.25)
    cr.fill_preserve()
    light_lines(cr, 1.8)
    cr.stroke()
    cr.move_to(5, 23)
    cr.line_to(11, 16)
    cr.line_to(15, 20)
    cr.line_to(21, 14)
    cr.stroke()


def camera(cr):
    # The round shutter button.
    cr.set_source_rgb(*WHITE)
    cr.arc(32, 32, 30, 0, 2 * math.pi)
    cr.set_line_width(3)
    cr.stroke()
    cr.arc(32, 32, 24, 0, 2 * math.pi)
    cr.fill()


def help_card(cr):
    # How the picture search works: a phone framing a goods, then the goods found.
    cr.set_source_rgb(*WHITE)
    rounded_rect(cr, 0, 0, 220, 300, 12)
    cr.fill()
    cr.set_source_rgb(0.2, 0.2, 0.2)
    cr.set_line_width(3)
    rounded_rect(cr, 70, 30, 80, 150, 10)
    cr.stroke()
    cr.set_source_rgb(*GREEN)
    cr.rectangle(88, 70, 44, 50)
    cr.set_line_width(2)
    cr.stroke()
    cr.set_source_rgb(*RED)
    cr.arc(110, 95, 12, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.2, 0.2, 0.2)
    cr.move_to(110, 195)
    cr.line_to(110, 225)
    cr.stroke()
    cr.move_to(102, 217)
    cr.line_to(110, 227)
    cr.line_to(118, 217)
    cr.stroke()
    rounded_rect(cr, 40, 240, 140, 40, 6)
    cr.set_source_rgb(*RED)
    cr.fill()


def price_pin(cr):
    # A red drop hanging under the bar, its point up at the step, white in the middle.
    cr.set_source_rgb(*RED)
    cr.move_to(11, 0)
    cr.curve_to(17, 6, 21, 9, 21, 14)
    cr.arc(11, 14, 10, 0, math.pi)
    cr.curve_to(1, 9, 5, 6, 11, 0)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.arc(11, 14, 4, 0, 2 * math.pi)
    cr.fill()


def bar(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.rectangle(0, 0, 10, 4)
        cr.fill()
    return draw


def draw(picture):
    picture("icon_nav_picture", 22, 22, nav_picture)
    picture("icon_nav_record", 22, 22, nav_record)
    picture("qrcode_scan_corner", 40, 40, scan_corner)
    picture("qrcode_scan_line", 270, 5, scan_line)
    picture("icon_help", 22, 22, help_icon)
    picture("icon_camera_flip", 22, 22, camera_flip)
    picture("icon_photo", 32, 28, photo)
    picture("icon_camera", 64, 64, camera)
    picture("image_help", 220, 300, help_card)
    picture("price_eidt", 22, 24, price_pin)
    picture("price_eidt02", 10, 4, bar(GREY))
    picture("price_eidt03", 10, 4, bar(RED))
