"""Flat metal surfaces: the champagne faceplate and the black rack strip."""

import numpy as np
from common import (blur, brushed, disc, grid, hairlines, layer, over, paste_over, rgb, rounded_rect,
                    shade_height, smooth_noise)
from screws import screw_head


def _brushed_surface(w, h, seed, base, streak_depth, sheen_x, sheen_gain, tint_shift=0.0):
    """Brushed metal lit by a soft box: brushing modulates brightness, and the
    box's reflection is smeared across the grooves into a broad vertical sheen."""
    x, y = grid(w, h)
    u, v = x / w, y / h
    strokes = brushed(w, h, seed)
    lighting = 1.06 - 0.10 * u - 0.08 * v
    sheen = sheen_gain * np.exp(-((u - sheen_x) / 0.22) ** 2) * (1.0 - 0.35 * v)
    sheen = sheen * (1.0 + 0.8 * streak_depth * strokes)
    blotch = smooth_noise(w, h, seed + 7, max(w, h) / 14.0)
    colour = np.asarray(base, dtype=np.float32)[None, None, :]
    value = (lighting * (1.0 + streak_depth * strokes + 0.015 * blotch))[..., None]
    out = colour * value + sheen[..., None] * np.array([1.0, 0.97, 0.90 - tint_shift], np.float32)
    return out.astype(np.float32)


def _edge_bevel(w, h, radius, width, light=0.35, dark=0.45):
    """Highlight along the top and left edge, shadow along the bottom and right."""
    x, y = grid(w, h)
    dist = np.minimum(np.minimum(x, w - x), np.minimum(y, h - y))
    band = np.clip(1.0 - dist / width, 0.0, 1.0) ** 1.5
    side = np.where((x < width * 3) | (y < width * 3), 1.0, 0.0)
    side = np.where((w - x < width * 3) | (h - y < width * 3), -1.0, side)
    return 1.0 + band * np.where(side > 0, light, np.where(side < 0, -dark, 0.0))


def _hole(pic, cx, cy, r_hole, r_chamfer, metal, inner_colour, slot=1.0):
    """A drilled screw hole with a chamfered rim, lit from the upper left.
    `slot` > 1 stretches it horizontally into a rack-ear slot."""
    h, w = pic.shape[:2]
    x, y = grid(w, h, cx, cy)
    xs = np.where(np.abs(x) > (slot - 1) * r_hole, np.abs(x) - (slot - 1) * r_hole, 0.0) * np.sign(x)
    d = np.sqrt(xs * xs + y * y)
    # Chamfer: a cone falling towards the hole; its slope faces away from the centre.
    chamfer = np.clip((r_chamfer - d) / (r_chamfer - r_hole), 0.0, 1.0)
    height = -chamfer * (r_chamfer - r_hole) * 0.9
    lam = shade_height(height, 1.0)
    ring = np.clip((r_chamfer + 0.5 - d), 0.0, 1.0) * (d > r_hole - 0.5)
    metal_lit = metal * lam[..., None]
    pic[..., :3] = pic[..., :3] * (1 - ring[..., None]) + metal_lit * ring[..., None] * pic[..., 3:4]
    # Hole: dark, with light falling onto the far (lower right) wall.
    inside = np.clip(r_hole - d + 0.5, 0.0, 1.0)
    wall = np.clip((xs * 0.55 + y * 0.65) / r_hole, 0.0, 1.0) ** 2
    depth_shade = 0.35 + 0.65 * np.clip(d / r_hole, 0, 1) ** 3
    colour = inner_colour[None, None, :] * (0.25 + 1.6 * wall * depth_shade)[..., None]
    pic[..., :3] = pic[..., :3] * (1 - inside[..., None]) + colour * inside[..., None] * pic[..., 3:4]
    return pic


def _hairline_surface(w, h, seed, base, depth, sheen_x, sheen_gain):
    """Finely brushed metal: one-pixel hairlines of low contrast, a faint
    large-scale unevenness, and the soft box's reflection smeared across the
    grooves into a broad vertical sheen in which the hairlines show more."""
    x, y = grid(w, h)
    u, v = x / w, y / h
    lines = hairlines(w, h, seed)
    lighting = 1.05 - 0.08 * u - 0.07 * v
    uneven = 0.008 * smooth_noise(w, h, seed + 7, max(w, h) / 10.0)
    sheen = sheen_gain * np.exp(-((u - sheen_x) / 0.24) ** 2) * (1.0 - 0.3 * v)
    value = lighting * (1.0 + depth * lines + uneven)
    out = np.asarray(base, np.float32)[None, None, :] * value[..., None]
    out += (sheen * (1.0 + 2.5 * depth * lines))[..., None] * np.array([1.0, 0.97, 0.90], np.float32)
    return out.astype(np.float32)


# The editor outlines the plate with 7-unit corners and stretches the 950-pixel
# picture over 1510 units, so the picture's corners are 7 * 950 / 1510 pixels.
PLATE_CORNER = 7.0 * 950.0 / 1510.0


def faceplate(w, h, seed=11, holes=True, px=1.0):
    """Brushed champagne aluminium held by a screw in each corner. px: pixels per
    pixel of the 1x picture, for the sharper sets (the bevel and screws keep their look)."""
    base = rgb((201, 189, 158))
    surf = _hairline_surface(w, h, seed, base, 0.022, 0.30, 0.045)
    surf *= _edge_bevel(w, h, 6 * px, 2.2 * px)[..., None]
    shape = rounded_rect(w, h, 0, 0, w, h, PLATE_CORNER * w / 950.0)
    pic = np.concatenate([surf * shape[..., None], shape[..., None]], axis=-1).astype(np.float32)
    if holes:
        m = 0.024 * w
        for i, cx in enumerate((m, w - m)):
            for j, cy in enumerate((m, h - m)):
                pic = _hole(pic, cx, cy, 0.0075 * w, 0.0115 * w, base * 0.95, rgb((40, 36, 30)))
                # Each screw sits a little differently in its hole.
                size = int(round(0.0075 * w * 2 + 8 * px))
                head = screw_head(size, seed=90 + 2 * i + j, slot_angle=20.0 + 37.0 * (2 * i + j))
                pic = paste_over(pic, head, int(round(cx - size / 2)), int(round(cy - size / 2)))
    return pic


def rack_panel(w, h, seed=23, holes=True, px=1.0):
    """Black brushed aluminium strip with a slotted screw hole in each corner."""
    base = rgb((32, 33, 33))
    surf = _brushed_surface(w, h, seed, base, 0.14, 0.62, 0.012, tint_shift=-0.05)
    surf *= _edge_bevel(w, h, 4 * px, 1.8 * px, light=0.9, dark=0.5)[..., None]
    shape = rounded_rect(w, h, 0, 0, w, h, 4.0 * px)
    pic = np.concatenate([surf * shape[..., None], shape[..., None]], axis=-1).astype(np.float32)
    if holes:
        mx, my = 0.026 * w, 0.15 * h
        for cx in (mx, w - mx):
            for cy in (my, h - my):
                pic = _hole(pic, cx, cy, 0.0062 * w, 0.0092 * w, base * 2.6, rgb((6, 6, 6)), slot=1.7)
    return pic
