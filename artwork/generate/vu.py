"""VU meter faces.

Each face is drawn in the space where it is finally shown (the meter's face
rectangle in the editor), so that every scale mark sits exactly where the
needle points for its level, and is then resampled into the picture's own
pixel size. The needle is linear in amplitude with full scale at +3 VU, so a
mark for v VU sits at angle theta0 + sweep * 10^((v - 3) / 20).
"""

import numpy as np
from PIL import Image
from common import (FONT_SANS, FONT_SANS_BOLD, Canvas, blur, grid, layer, over, rgb, rounded_rect,
                    smooth_noise, solid, shade_height, disc)

MAIN_MARKS = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3]
LABELS = {-20: "20", -10: "10", -7: "7", -5: "5", -3: "3", -2: "2", -1: "1", 0: "0", 1: "1", 2: "2",
          3: "3"}
PERCENT_MARKS = [0, 20, 40, 60, 80, 100]

CREAM = rgb((240, 228, 188))
INK = rgb((28, 26, 22))
RED = rgb((196, 42, 30))


def mark_angle(vu, theta0, sweep):
    return theta0 + sweep * 10.0 ** ((vu - 3.0) / 20.0)


def percent_angle(p, theta0, sweep):
    return theta0 + sweep * (p / 100.0) * 10.0 ** (-3.0 / 20.0)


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


def _paper(w, h, seed, hotspot, vignette=0.22):
    x, y = grid(w, h)
    u, v = x / w, y / h
    grain = smooth_noise(w, h, seed, 0.8) * 0.012 + smooth_noise(w, h, seed + 1, 6.0) * 0.010
    hx, hy = hotspot
    glow = 0.13 * np.exp(-(((u - hx) / 0.45) ** 2 + ((v - hy) / 0.55) ** 2))
    edge = np.minimum(np.minimum(u, 1 - u) * (w / h), np.minimum(v, 1 - v))
    vig = 1.0 - vignette * np.clip(1.0 - edge / 0.22, 0.0, 1.0) ** 2
    top_shadow = 1.0 - 0.25 * np.clip(1.0 - v / 0.10, 0.0, 1.0) ** 2
    value = (0.92 + glow + grain) * vig * top_shadow
    return (CREAM[None, None, :] * value[..., None]).astype(np.float32)


def _scale_layers(g, ss_w, ss_h, unit, small=False):
    """Ink and red coverage masks of the printed scale, in display space
    rendered at (ss_w, ss_h) pixels; `unit` converts face units to pixels."""
    ink = Canvas(ss_w, ss_h, ss=3)
    red = Canvas(ss_w, ss_h, ss=3)
    u = unit
    t0, sw = g.theta0, g.sweep
    r_arc = 0.90 * g.R
    a_lo, a_zero, a_hi = mark_angle(-20, t0, sw), mark_angle(0, t0, sw), mark_angle(3, t0, sw)
    cx, cy = g.px * u, g.py * u

    # Main arc: thin black line up to 0 VU, a red band from 0 to +3.
    ink.arc_band(cx, cy, r_arc * u - 0.45 * u * g.R / 84, r_arc * u + 0.45 * u * g.R / 84, a_lo, a_zero)
    red.arc_band(cx, cy, r_arc * u, r_arc * u + 4.2 * u * g.R / 84, a_zero, a_hi)
    ink.arc_band(cx, cy, r_arc * u - 0.45 * u * g.R / 84, r_arc * u + 0.45 * u * g.R / 84, a_zero, a_hi)

    k = g.R / 84.0  # sizes below are tuned for the 84-unit needle of the editor's face
    for v in MAIN_MARKS:
        a = mark_angle(v, t0, sw)
        major = v in (-20, -10, -7, -5, -3, 0, 3)
        length = (7.0 if major else 4.5) * k
        width = (1.05 if major else 0.8) * k
        target = red if v > 0 else ink
        p0 = g.at(a, r_arc)
        p1 = g.at(a, r_arc + length)
        target.line((p0[0] * u, p0[1] * u), (p1[0] * u, p1[1] * u), width * u)
        lp = g.at(a, r_arc + length + 7.0 * k)
        target.text((lp[0] * u, lp[1] * u), LABELS[v], FONT_SANS_BOLD, 8.2 * k * u)
    # Sign marks beyond the ends of the scale.
    lp = g.at(a_lo - 5.5, r_arc + 9.0 * k)
    ink.text((lp[0] * u, lp[1] * u), "\u2212", FONT_SANS_BOLD, 9.5 * k * u)
    lp = g.at(a_hi + 5.0, r_arc + 9.0 * k)
    red.text((lp[0] * u, lp[1] * u), "+", FONT_SANS_BOLD, 9.5 * k * u)

    # Percentage scale inside the main arc.
    r_pct = 0.70 * g.R
    ink.arc_band(cx, cy, r_pct * u - 0.35 * u * k, r_pct * u + 0.35 * u * k,
                 percent_angle(0, t0, sw), percent_angle(100, t0, sw))
    for p in PERCENT_MARKS + [10, 30, 50, 70, 90]:
        a = percent_angle(p, t0, sw)
        length = (4.5 if p in PERCENT_MARKS else 2.8) * k
        p0, p1 = g.at(a, r_pct), g.at(a, r_pct - length)
        ink.line((p0[0] * u, p0[1] * u), (p1[0] * u, p1[1] * u), 0.7 * k * u)
        if p in (0, 50, 100):
            lp = g.at(a, r_pct - length - 5.2 * k)
            ink.text((lp[0] * u, lp[1] * u), str(p), FONT_SANS, 5.4 * k * u)
    if not small:
        lp = g.at(270.0, r_pct - 14.0 * k)
        ink.text((lp[0] * u, lp[1] * u), "%", FONT_SANS, 5.0 * k * u)

    # Legend.
    ink.text((cx, (g.py - 0.39 * g.R) * u), "VU", FONT_SANS_BOLD, 17.0 * k * u)
    return ink, red


def _hood(g, ss_w, ss_h, u):
    c = Canvas(ss_w, ss_h, ss=3)
    r = 0.27 * g.R
    c.ellipse((g.px - r) * u, (g.py - 0.55 * r) * u, (g.px + r) * u, (g.py + 1.45 * r) * u)
    return c


def face(out_w, out_h, g, seed, hotspot=(0.5, 0.85), rounded=3.0, hood=True):
    """A cream meter face printed for geometry `g`, resampled to out_w x out_h."""
    # Work at about three times the output density in display space.
    u = 3.0 * max(out_w / g.w, out_h / g.h)
    ss_w, ss_h = int(round(g.w * u)), int(round(g.h * u))
    paper = _paper(ss_w, ss_h, seed, hotspot)
    pic = np.concatenate([paper, np.ones((ss_h, ss_w, 1), np.float32)], axis=-1)
    ink, red = _scale_layers(g, ss_w, ss_h, u, small=out_w < 200)
    # Printed ink sits slightly into the paper: a faint blurred halo first.
    ink_cov, red_cov = ink.coverage(), red.coverage()
    pic = over(layer(INK, 0.92 * ink_cov), pic)
    pic = over(layer(RED, 0.95 * red_cov), pic)
    if hood:
        cov = _hood(g, ss_w, ss_h, u).coverage()
        x, y = grid(ss_w, ss_h, g.px * u, g.py * u)
        shade = 0.05 + 0.05 * np.clip(-(x * 0.4 + y) / (0.3 * g.R * u), 0, 1)
        hood_pic = layer(np.array([1.0, 1.0, 1.0], np.float32) * 0.0, cov)
        hood_pic[..., :3] = (rgb((26, 25, 23)) * (1 + 2 * shade)[..., None]) * cov[..., None]
        soft = blur(cov, 2.0 * u) * 0.35
        pic = over(layer(np.zeros(3, np.float32), soft), pic)
        pic = over(hood_pic, pic)
        # Rim light on the hood's upper edge.
        ring = np.clip(cov - blur(cov, 0.8 * u) * 1.0, 0, 1) * (y < 0)
        pic = over(layer(rgb((120, 112, 96)), ring * 0.6), pic)
    # Glass: a faint sheen across the upper left.
    x, y = grid(ss_w, ss_h)
    sheen = np.clip(1.0 - np.abs((x / ss_w) * 0.55 + (y / ss_h) - 0.28) / 0.10, 0, 1) * 0.05
    pic[..., :3] += sheen[..., None] * pic[..., 3:4]
    small_pic = np.stack([np.asarray(Image.fromarray(np.ascontiguousarray(pic[..., c]), "F")
                                     .resize((out_w, out_h), Image.LANCZOS), np.float32)
                          for c in range(4)], axis=-1)
    small_pic = np.clip(small_pic, 0.0, None)
    shape = rounded_rect(out_w, out_h, 0, 0, out_w, out_h, rounded) if rounded > 0 else 1.0
    small_pic[..., 3] = 1.0
    return (small_pic * np.asarray(shape, np.float32)[..., None] if rounded > 0 else small_pic)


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


def meter_face(w, h, alt=False):
    hotspot = (0.62, 0.9) if alt else (0.38, 0.9)
    return face(w, h, editor_face_geometry(), seed=31 if not alt else 37, hotspot=hotspot)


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
    face_pic = face(ww, wh, sub, seed=53, hotspot=(0.5, 1.0), rounded=0.0, hood=False)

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
