"""VU meter faces.

Each face is laid out in the space where it is finally shown (the meter's face
rectangle in the editor), so that every scale mark sits exactly where the
needle points for its level, and printed straight into the picture's own
pixels, so lettering is filtered once. The needle is linear in amplitude with full scale at +3 VU, so a
mark for v VU sits at angle theta0 + sweep * 10^((v - 3) / 20).
"""

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from common import (FONT_SANS, FONT_SANS_BOLD, Canvas, blur, grid, layer, over, rgb, rounded_rect,
                    smooth_noise, solid, shade_height, disc)

MAIN_MARKS = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3]
LABELS = {-20: "20", -10: "10", -7: "7", -5: "5", -3: "3", -2: "2", -1: "1", 0: "0", 1: "1", 2: "2",
          3: "3"}

CREAM = rgb((240, 228, 188))
INK = rgb((28, 26, 22))
RED = rgb((196, 42, 30))


def mark_angle(vu, theta0, sweep):
    return theta0 + sweep * 10.0 ** ((vu - 3.0) / 20.0)


class Geometry:
    """Where the needle lives in the face's display space (units arbitrary)."""

    def __init__(self, w, h, pivot, needle_len, theta0, sweep):
        self.w, self.h = w, h
        self.px, self.py = pivot
        self.R = needle_len
        self.theta0, self.sweep = theta0, sweep

    def at(self, theta_deg, r):
        t = np.radians(theta_deg)
        return self.px + r * np.cos(t), self.py + r * np.sin(t)


def _paper(w, h, seed, vignette=0.22, px=1.0):
    """Cream card lit from the upper left through the glass, shaded along the
    top and left edges where the bezel's lip throws its shadow. px: pixels per
    pixel of the 1x picture, so a finer card keeps the grain's size."""
    x, y = grid(w, h)
    u, v = x / w, y / h
    grain = smooth_noise(w, h, seed, 0.8 * px) * 0.010 + smooth_noise(w, h, seed + 1, 6.0 * px) * 0.008
    light = 0.10 * np.exp(-(((u - 0.22) / 0.55) ** 2 + ((v - 0.15) / 0.7) ** 2)) - 0.05 * (u + v) / 2
    edge = np.minimum(np.minimum(u, 1 - u) * (w / h), np.minimum(v, 1 - v))
    vig = 1.0 - vignette * np.clip(1.0 - edge / 0.22, 0.0, 1.0) ** 2
    lip = 1.0 - 0.28 * np.clip(1.0 - v / 0.10, 0.0, 1.0) ** 2 - 0.18 * np.clip(1.0 - u / 0.05, 0.0, 1.0) ** 2
    value = (0.93 + light + grain) * vig * lip
    return (CREAM[None, None, :] * value[..., None]).astype(np.float32)


class _Print:
    """Printing in the picture's own pixels. Positions are given in the face's
    display units and mapped by (sx, sy); text is set upright and stretched by
    the inverse of the picture's own distortion, so it reads true once the
    editor stretches the picture into its face rectangle."""

    def __init__(self, w, h, sx, sy, ss=4):
        self.ink, self.red = Canvas(w, h, ss), Canvas(w, h, ss)
        self.sx, self.sy = sx, sy
        self.text_layers = {}

    def p(self, pt):
        return pt[0] * self.sx, pt[1] * self.sy

    def band(self, canvas, g, r0, r1, a0, a1, steps=256):
        angs = np.linspace(a0, a1, steps)
        outer = [self.p(g.at(a, r1)) for a in angs]
        inner = [self.p(g.at(a, r0)) for a in angs[::-1]]
        canvas.polygon(outer + inner)

    def tick(self, canvas, g, a, r0, r1, width):
        # A thin quadrilateral, so the stroke keeps its width in display space.
        t = np.radians(a)
        nx, ny = -np.sin(t) * width / 2, np.cos(t) * width / 2
        p0, p1 = g.at(a, r0), g.at(a, r1)
        canvas.polygon([self.p((p0[0] + nx, p0[1] + ny)), self.p((p1[0] + nx, p1[1] + ny)),
                        self.p((p1[0] - nx, p1[1] - ny)), self.p((p0[0] - nx, p0[1] - ny))])

    def text(self, canvas, pt, txt, font_path, size):
        """`size` in display units. Glyphs are rasterised once, hinted, at
        their final pixel size, into a text layer of the canvas's colour."""
        layer_im = self.text_layers.setdefault(id(canvas), Image.new("L", (canvas.w, canvas.h), 0))
        font = ImageFont.truetype(font_path, max(1, int(round(size * self.sy))))
        box = font.getbbox(txt, anchor="mm")
        tw, th = box[2] - box[0] + 6, box[3] - box[1] + 6
        tile = Image.new("L", (tw, th), 0)
        ImageDraw.Draw(tile).text((tw / 2, th / 2), txt, fill=255, font=font, anchor="mm")
        aspect = self.sx / self.sy
        if abs(aspect - 1.0) > 0.05:  # only a clearly distorted picture needs it
            tile = tile.resize((max(1, int(round(tw * aspect))), th), Image.LANCZOS)
        x, y = self.p(pt)
        at = (int(round(x - tile.width / 2)), int(round(y - tile.height / 2)))
        scratch = Image.new("L", layer_im.size, 0)
        scratch.paste(tile, at)
        self.text_layers[id(canvas)] = Image.fromarray(np.maximum(np.asarray(layer_im), np.asarray(scratch)))

    def coverage(self, canvas):
        """The canvas's marks with its text. Text coverage is thickened a
        little because it is blended in linear light, where thin dark strokes
        on a light card look lighter than the printed ink."""
        cov = canvas.coverage()
        if id(canvas) in self.text_layers:
            text = np.asarray(self.text_layers[id(canvas)], np.float32) / 255.0
            cov = np.maximum(cov, text ** 0.7)
        return cov


def _scale(g, pr, small_numerals):
    """The printed scale of geometry `g` on the two canvases of `pr`."""
    t0, sw = g.theta0, g.sweep
    k = g.R / 84.0  # sizes below are tuned for the 84-unit needle of the editor's face
    r_arc = 0.90 * g.R
    a_lo, a_zero, a_hi = mark_angle(-20, t0, sw), mark_angle(0, t0, sw), mark_angle(3, t0, sw)

    # Main arc: a thin black line all along, a red band over 0 .. +3.
    pr.band(pr.red, g, r_arc, r_arc + 4.2 * k, a_zero, a_hi)
    pr.band(pr.ink, g, r_arc - 0.5 * k, r_arc + 0.5 * k, a_lo, a_hi)
    label = (8.8 if small_numerals else 8.4) * k
    for v in MAIN_MARKS:
        a = mark_angle(v, t0, sw)
        major = v in (-20, -10, -7, -5, -3, 0, 3)
        length = (7.0 if major else 4.5) * k
        target = pr.red if v > 0 else pr.ink
        pr.tick(target, g, a, r_arc - 0.4 * k, r_arc + length, (1.15 if major else 0.85) * k)
        pr.text(target, g.at(a, r_arc + length + 0.75 * label), LABELS[v], FONT_SANS_BOLD, label)
    # Sign marks beyond the ends of the scale.
    pr.text(pr.ink, g.at(a_lo - 5.5, r_arc + 9.5 * k), "\u2212", FONT_SANS_BOLD, 10.0 * k)
    pr.text(pr.red, g.at(a_hi + 5.0, r_arc + 9.5 * k), "+", FONT_SANS_BOLD, 10.0 * k)
    pr.text(pr.ink, (g.px, g.py - 0.40 * g.R), "VU", FONT_SANS_BOLD, 17.0 * k)


def _mask_hood(w, h, ss=4):
    """The dark half-disc that the editor paints over the needle's root, in
    exactly its shape: 0.22 of the face wide and high, centred, its top
    0.0748 of the face's height above the bottom edge."""
    c = Canvas(w, h, ss)
    c.ellipse(0.5 * w - 0.11 * w, h - 0.0748 * h, 0.5 * w + 0.11 * w, h - 0.0748 * h + 0.22 * h)
    return c.coverage()


def face(out_w, out_h, g, seed, rounded=3.0, hood=True, glare=0.05, px=1.0):
    """A cream meter face printed for geometry `g` straight into an
    out_w x out_h picture that the editor stretches over g's rectangle. px:
    pixels per pixel of the 1x picture (the sizes given in pixels scale with it)."""
    sx, sy = out_w / g.w, out_h / g.h
    paper = _paper(out_w, out_h, seed, px=px)
    pic = np.concatenate([paper, np.ones((out_h, out_w, 1), np.float32)], axis=-1)
    pr = _Print(out_w, out_h, sx, sy)
    # Numerals must stay readable when the smallest editor shows the face at
    # about half the picture's size; the small percentage scale is left out.
    _scale(g, pr, small_numerals=g.w < 300)
    pic = over(layer(INK, 0.94 * pr.coverage(pr.ink)), pic)
    pic = over(layer(RED, 0.95 * pr.coverage(pr.red)), pic)
    if hood:
        cov = _mask_hood(out_w, out_h)
        pic = over(layer(np.zeros(3, np.float32), blur(cov, 1.2 * px) * 0.25), pic)
        pic = over(layer(rgb((8, 8, 8)), cov * 0.98), pic)
    # Glass: a faint, soft glare band from the upper left and a sheen that
    # fades towards the lower right.
    x, y = grid(out_w, out_h)
    u, v = x / out_w, y / out_h
    band = np.exp(-(((u * 0.55 + v) - 0.30) / 0.07) ** 2) * np.clip(1.2 - u, 0, 1)
    sheen = (band * glare + 0.015 * np.clip(1.0 - (u + v) / 1.4, 0, 1))
    pic[..., :3] += sheen[..., None] * pic[..., 3:4]
    if rounded > 0:
        pic = pic * rounded_rect(out_w, out_h, 0, 0, out_w, out_h, rounded * px)[..., None]
    return pic.astype(np.float32)


# The editor's face rectangle for a 258 x 164 meter (design units): the housing
# is 0.96 x 0.90 of the meter, the face 0.89 x 0.82 of the housing.
EDITOR_FACE_W = 258 * 0.96 * (1 - 2 * 0.055)
EDITOR_FACE_H = 164 * 0.90 * (1 - 2 * 0.09)
THETA0, SWEEP = 208.0, 114.0


def editor_face_geometry():
    w, h = EDITOR_FACE_W, EDITOR_FACE_H
    return Geometry(w, h, (0.5 * w, 0.9 * h), 0.39 * 0.98 * w, THETA0, SWEEP)


def sheet_face_geometry():
    # The sheet's face is stretched over the whole 258 x 164 meter.
    w, h = 258.0, 164.0
    return Geometry(w, h, (0.5 * w, 0.9 * h), 0.39 * 0.98 * w, THETA0, SWEEP)


def meter_face(w, h, alt=False, px=1.0):
    # Both meters sit under the same light; the output's card is another sheet.
    return face(w, h, editor_face_geometry(), seed=31 if not alt else 37, px=px)


def sheet_face(w, h):
    return face(w, h, sheet_face_geometry(), seed=41, rounded=4.0)


# ------------------------------------------------------------- reference ----

def reference(w=1536, h=1024):
    """A whole meter in a black bezel with corner screws, on a clear background.
    The needle pivots at (0.5, 0.78) of the picture and sweeps 232 to 320 degrees
    with the tip at 0.96 * 0.362 of the width."""
    from screws import screw_head
    g = Geometry(w, h, (0.5 * w, 0.78 * h), 0.96 * 0.362 * w, 232.0, 88.0)
    wx0, wy0, wx1, wy1 = 0.062 * w, 0.145 * h, 0.938 * w, 0.70 * h
    ww, wh = int(wx1 - wx0), int(wy1 - wy0)
    # The face is printed in picture space, then only its window is kept.
    sub = Geometry(ww, wh, (g.px - wx0, g.py - wy0), g.R, g.theta0, g.sweep)
    face_pic = face(ww, wh, sub, seed=53, rounded=0.0, hood=False, glare=0.0)

    pic = np.zeros((h, w, 4), np.float32)
    bx0, by0, bx1, by1 = 0.028 * w, 0.05 * h, 0.972 * w, 0.95 * h
    body = rounded_rect(w, h, bx0, by0, bx1, by1, 0.035 * w, soft=1.2)
    shadow = blur(rounded_rect(w, h, bx0 + 14, by0 + 22, bx1 + 14, by1 + 22, 0.035 * w), 18.0)
    pic = over(layer(np.zeros(3, np.float32), shadow * 0.55), pic)

    # Bezel: satin black with a raised lip around the window, lit from the upper left.
    lip_outer = rounded_rect(w, h, wx0 - 34, wy0 - 34, wx1 + 34, wy1 + 34, 40, soft=1.0)
    window = rounded_rect(w, h, wx0, wy0, wx1, wy1, 14, soft=1.0)
    height = blur(body, 6.0) * 10 + blur(lip_outer, 10.0) * 16 - blur(window, 3.0) * 22
    lam = shade_height(height, 1.0)
    x, y = grid(w, h)
    texture = 1.0 + 0.10 * smooth_noise(w, h, 59, 0.7)
    base = rgb((22, 22, 21)) * (1.0 + 0.25 * (1 - y / h))[..., None] if False else rgb((22, 22, 21))
    colour = base[None, None, :] * (lam * texture * (1.05 - 0.25 * (x / w + y / h) / 2))[..., None]
    spec = np.clip(lam - 1.15, 0.0, None) ** 1.5 * 0.45
    colour = colour + spec[..., None]
    pic = over(np.concatenate([colour * body[..., None], body[..., None]], -1).astype(np.float32), pic)

    # Face in the window, shadowed by the lip along its top and left edges.
    framed = np.zeros((h, w, 4), np.float32)
    framed[int(wy0):int(wy0) + wh, int(wx0):int(wx0) + ww] = face_pic
    framed *= window[..., None]
    inner = blur(1.0 - window, 14.0) * window
    offset = np.roll(np.roll(inner, 10, axis=0), 8, axis=1)
    framed[..., :3] *= (1.0 - 0.75 * np.clip(offset * 2.2, 0, 1))[..., None]
    pic = over(framed, pic)

    # Glass sheen over the window.
    sheen = np.clip(1.0 - np.abs((x - wx0) / ww * 0.5 + (y - wy0) / wh - 0.18) / 0.07, 0, 1) * 0.06
    pic[..., :3] += (sheen * window)[..., None]

    # Maker's plate text on the lower bezel.
    c = Canvas(w, h, ss=2)
    c.text((0.5 * w, 0.84 * h), "V O R N", FONT_SANS_BOLD, 34)
    pic = over(layer(rgb((150, 140, 118)), c.coverage() * 0.75 * body), pic)

    # Corner screws.
    sr = int(0.022 * w)
    head = screw_head(2 * sr + 8, seed=61)
    for sx in (bx0 + 0.034 * w, bx1 - 0.034 * w):
        for sy in (by0 + 0.05 * h, by1 - 0.05 * h):
            from common import paste_over
            pic = paste_over(pic, head, int(sx - head.shape[1] / 2), int(sy - head.shape[0] / 2))
    return pic
