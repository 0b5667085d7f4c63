# The cart's rows and sheets: the three parts of the quantity steppers of a cart row and of the SKU
# chooser (enabled and disabled), the edit pencil, the promotion arrows, the goods picture's
# placeholder in a cart row, the quick-delivery cart button, the store mark of
# the cart panel, and the pictures of an empty cart and of a failed load.
import math

DARK = (0.20, 0.20, 0.20)
GREY = (0.72, 0.72, 0.72)
EDGE = (0.80, 0.80, 0.80)
PALE = (0.90, 0.90, 0.90)
RED = (0.996, 0.173, 0.133)
WHITE = (1, 1, 1)


def rounded_side(cr, x, y, w, h, r, left):
    # A box rounded on one side only: the stepper's outer ends.
    cr.new_sub_path()
    if left:
        cr.move_to(x + w, y)
        cr.line_to(x + r, y)
        cr.arc_negative(x + r, y + r, r, -math.pi / 2, math.pi)
        cr.line_to(x, y + h - r)
        cr.arc_negative(x + r, y + h - r, r, math.pi, math.pi / 2)
        cr.line_to(x + w, y + h)
    else:
        cr.move_to(x, y)
        cr.line_to(x + w - r, y)
        cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        cr.line_to(x + w, y + h - r)
        cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        cr.line_to(x, y + h)
    cr.close_path()


def stepper_end(width, height, left, sign_colour):
    def draw(cr):
        rounded_side(cr, 0.5, 0.5, width - 1, height - 1, 3, left)
        cr.set_source_rgb(*WHITE)
        cr.fill_preserve()
        cr.set_source_rgb(*EDGE)
        cr.set_line_width(1)
        cr.stroke()
        cr.set_source_rgb(*sign_colour)
        cr.set_line_width(1.6)
        cx, cy = width / 2, height / 2
        cr.move_to(cx - 5, cy)
        cr.line_to(cx + 5, cy)
        if not left:
            cr.move_to(cx, cy - 5)
            cr.line_to(cx, cy + 5)
        cr.stroke()
    return draw


def stepper_centre(width, height):
    def draw(cr):
        cr.set_source_rgb(*WHITE)
        cr.rectangle(0, 0.5, width, height - 1)
        cr.fill()
        cr.set_source_rgb(*EDGE)
        cr.set_line_width(1)
        for y in (0.5, height - 0.5):
            cr.move_to(0, y)
            cr.line_to(width, y)
        cr.stroke()
    return draw


def pencil(colour):
    def draw(cr):
        cr.set_source_rgb(*colour)
        cr.set_line_width(1.4)
        cr.set_line_join(1)
        cr.move_to(4, 14)
        cr.line_to(4.8, 10.6)
        cr.line_to(12.2, 3.2)
        cr.line_to(14.8, 5.8)
        cr.line_to(7.4, 13.2)
        cr.close_path()
        cr.stroke()
        cr.move_to(3, 16.3)
        cr.line_to(15, 16.3)
        cr.stroke()
    return draw


def chevron(up):
    def draw(cr):
        cr.set_source_rgb(*RED)
        cr.set_line_width(1.5)
        cr.set_line_cap(1)
        cr.set_line_join(1)
        if up:
            cr.move_to(1, 6)
            cr.line_to(6, 1.5)
            cr.line_to(11, 6)
        else:
            cr.move_to(1, 1.5)
            cr.line_to(6, 6)
            cr.line_to(11, 1.5)
        cr.stroke()
    return draw


def goods_placeholder(cr):
    cr.set_source_rgb(0.96, 0.96, 0.96)
    cr.rectangle(0, 0, 64, 64)
    cr.fill()
    cr.set_source_rgb(*EDGE)
    cr.set_line_width(1.5)
    # A shopping bag.
    cr.rectangle(20, 26, 24, 22)
    cr.stroke()
    cr.arc(32, 26, 6, math.pi, 2 * math.pi)
    cr.stroke()


def trolley(cr, x, y, scale, colour, width):
    cr.save()
    cr.translate(x, y)
    cr.scale(scale, scale)
    cr.set_source_rgb(*colour)
    cr.set_line_width(width / scale)
    cr.set_line_cap(1)
    cr.set_line_join(1)
    cr.move_to(0, 0)
    cr.line_to(3, 0)
    cr.line_to(6, 11)
    cr.line_to(17, 11)
    cr.line_to(19.5, 3.5)
    cr.line_to(4.2, 3.5)
    cr.stroke()
    for cx in (7.5, 15.5):
        cr.arc(cx, 14.5, 1.7, 0, 2 * math.pi)
        cr.fill()
    cr.restore()


def cart_button(cr):
    cr.set_source_rgb(*RED)
    cr.arc(22.5, 22.5, 21.5, 0, 2 * math.pi)
    cr.fill()
    trolley(cr, 11.5, 14, 1.1, WHITE, 2)


def store_mark(cr):
    # A shop front with an awning.
    cr.set_source_rgb(*RED)
    cr.set_line_width(1.3)
    cr.set_line_join(1)
    cr.move_to(2, 6)
    cr.line_to(3.5, 2)
    cr.line_to(12.5, 2)
    cr.line_to(14, 6)
    cr.close_path()
    cr.stroke()
    cr.rectangle(3, 6, 10, 8)
    cr.stroke()
    cr.rectangle(6.5, 9, 3, 5)
    cr.fill()


def empty_cart(cr):
    cr.set_source_rgb(*PALE)
    cr.arc(40, 40, 39, 0, 2 * math.pi)
    cr.fill()
    trolley(cr, 17, 24, 2.2, WHITE, 3)


def no_loading(cr):
    # A cloud crossed out: the page could not be fetched.
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2)
    cr.arc(28, 40, 12, math.pi / 2, 3 * math.pi / 2)
    cr.arc(42, 28, 16, math.pi, 2 * math.pi)
    cr.arc(58, 40, 12, 3 * math.pi / 2, math.pi / 2)
    cr.close_path()
    cr.stroke()
    cr.move_to(24, 58)
    cr.line_to(62, 20)
    cr.stroke()


def draw(picture):
    picture("icon_shopping_eidtleft_selected", 28, 26, stepper_end(28, 26, True, DARK))
    picture("icon_shopping_eidtleft_default", 28, 26, stepper_end(28, 26, True, GREY))
    picture("icon_shopping_eidtcenter", 28, 26, stepper_centre(28, 26))
    picture("icon_shopping_eidtright_selected", 28, 26, stepper_end(28, 26, False, DARK))
    picture("icon_shopping_eidtright_default", 28, 26, stepper_end(28, 26, False, GREY))
    picture("icon_colorcode_eidtleft_selected", 34, 28, stepper_end(34, 28, True, DARK))
    picture("icon_colorcode_eidtleft_default", 34, 28, stepper_end(34, 28, True, GREY))
    picture("icon_colorcode_eidtcenter", 44, 28, stepper_centre(44, 28))
    picture("icon_colorcode_eidtright_selected", 34, 28, stepper_end(34, 28, False, DARK))
    picture("icon_colorcode_eidtright_default", 34, 28, stepper_end(34, 28, False, GREY))
    picture("icon_shopcar_edit", 18, 18, pencil(RED))
    picture("icon_shopcar_edit_gray", 18, 18, pencil(GREY))
    picture("icon_arrow_down_selected", 12, 8, chevron(False))
    picture("icon_arrow_up_selected", 12, 8, chevron(True))
    picture("image_shopping_default", 64, 64, goods_placeholder)
    picture("icon_tavio_shoppingcart", 45, 45, cart_button)
    picture("icon_dorvinth", 16, 16, store_mark)
    picture("icon_shopcar_default", 80, 80, empty_cart)
    picture("image_noloading", 86, 70, no_loading)
