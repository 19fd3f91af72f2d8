"""Shared helpers for the asset generators.

Pictures are held as float32 arrays of shape (h, w, 4): linear-light RGB,
premultiplied by alpha. Everything is composited in linear light and encoded
to 8-bit sRGB only when a file is written, so the same sources always give the
same bytes.
"""

import os
import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_SANS = os.path.join(FONT_DIR, "DejaVuSans.ttf")
FONT_SANS_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
FONT_CONDENSED_BOLD = os.path.join(FONT_DIR, "DejaVuSansCondensed-Bold.ttf")
FONT_SERIF_BOLD = os.path.join(FONT_DIR, "DejaVuSerif-Bold.ttf")


# ---------------------------------------------------------------- colour ----

def srgb_to_linear(c):
    c = np.asarray(c, dtype=np.float32)
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4).astype(np.float32)


def linear_to_srgb(c):
    c = np.clip(np.asarray(c, dtype=np.float32), 0.0, 1.0)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * np.power(c, 1 / 2.4) - 0.055).astype(np.float32)


def rgb(hex_or_tuple):
    """Linear RGB of an sRGB colour given as 'RRGGBB' or 0-255 tuple."""
    if isinstance(hex_or_tuple, str):
        h = hex_or_tuple.lstrip("#")
        hex_or_tuple = tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    return srgb_to_linear(np.array(hex_or_tuple[:3], dtype=np.float32) / 255.0)


# ------------------------------------------------------------------ files ----

def load(path):
    """Reads an 8-bit sRGB PNG as a premultiplied linear picture."""
    im = Image.open(path).convert("RGBA")
    a = np.asarray(im, dtype=np.float32) / 255.0
    out = np.empty_like(a)
    out[..., 3] = a[..., 3]
    out[..., :3] = srgb_to_linear(a[..., :3]) * a[..., 3:4]
    return out


def to_image(pic, mode="RGBA"):
    a = np.clip(pic[..., 3:4], 0.0, 1.0)
    colour = np.where(a > 1e-6, pic[..., :3] / np.maximum(a, 1e-6), 0.0)
    s = linear_to_srgb(colour)
    out = np.concatenate([s, a], axis=-1)
    out = np.floor(out * 255.0 + 0.5).clip(0, 255).astype(np.uint8)
    if mode == "RGB":
        return Image.fromarray(np.ascontiguousarray(out[..., :3]), "RGB")
    out[..., :3][out[..., 3] == 0] = 0
    return Image.fromarray(out, "RGBA")


def save(pic, path, mode="RGBA"):
    """Writes a PNG with no metadata chunks, so equal pictures give equal bytes."""
    if mode == "RGB":
        pic = over(pic, solid(pic.shape[1], pic.shape[0], (0, 0, 0)))
    to_image(pic, mode).save(path, format="PNG", optimize=False, compress_level=9)


def preview(pic):
    return to_image(pic)


# ------------------------------------------------------------ primitives ----

def solid(w, h, colour_linear, alpha=1.0):
    out = np.zeros((h, w, 4), dtype=np.float32)
    out[..., :3] = np.asarray(colour_linear, dtype=np.float32) * alpha
    out[..., 3] = alpha
    return out


def layer(colour_linear, coverage):
    """A flat colour shown through a coverage mask (h, w) in 0..1."""
    cov = np.asarray(coverage, dtype=np.float32)
    out = np.empty(cov.shape + (4,), dtype=np.float32)
    out[..., :3] = cov[..., None] * np.asarray(colour_linear, dtype=np.float32)
    out[..., 3] = cov
    return out


def over(top, bottom):
    return top + bottom * (1.0 - top[..., 3:4])


def paste_over(dst, src, x, y):
    """Composites src over dst with its top-left corner at integer (x, y)."""
    h, w = src.shape[:2]
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, dst.shape[1]), min(y + h, dst.shape[0])
    if x1 <= x0 or y1 <= y0:
        return dst
    s = src[y0 - y:y1 - y, x0 - x:x1 - x]
    dst[y0:y1, x0:x1] = over(s, dst[y0:y1, x0:x1])
    return dst


def with_opacity(pic, opacity):
    return pic * np.asarray(opacity, dtype=np.float32)[..., None] if np.ndim(opacity) else pic * opacity


def mask_alpha(pic, mask):
    return pic * np.asarray(mask, dtype=np.float32)[..., None]


def resize(pic, w, h):
    """Resamples a premultiplied linear picture (Lanczos, per channel)."""
    chans = []
    for c in range(4):
        im = Image.fromarray(np.ascontiguousarray(pic[..., c]), "F")
        chans.append(np.asarray(im.resize((w, h), Image.LANCZOS), dtype=np.float32))
    out = np.stack(chans, axis=-1)
    out[..., 3] = np.clip(out[..., 3], 0.0, 1.0)
    out[..., :3] = np.clip(out[..., :3], 0.0, None)
    out[..., :3] = np.minimum(out[..., :3], out[..., 3:4] * 64.0)
    return out


def grid(w, h, cx=0.0, cy=0.0):
    """Pixel-centre coordinates relative to (cx, cy)."""
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    return xs + 0.5 - cx, ys + 0.5 - cy


def disc(w, h, cx, cy, r, soft=0.7):
    x, y = grid(w, h, cx, cy)
    d = np.sqrt(x * x + y * y)
    return np.clip((r - d) / soft + 0.5, 0.0, 1.0)


def rounded_rect(w, h, x0, y0, x1, y1, radius, soft=0.7):
    x, y = grid(w, h)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    qx = np.maximum(np.abs(x - cx) - hx, 0.0)
    qy = np.maximum(np.abs(y - cy) - hy, 0.0)
    inside = np.minimum(np.maximum(np.abs(x - cx) - hx, np.abs(y - cy) - hy), 0.0)
    d = np.sqrt(qx * qx + qy * qy) + inside - radius
    return np.clip(0.5 - d / soft, 0.0, 1.0)


# ------------------------------------------------------------------ noise ----

def box_blur(a, r, axis):
    if r <= 0:
        return a
    n = a.shape[axis]
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    p = np.pad(a, pad, mode="wrap")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float32)


def blur(a, sx, sy=None):
    """Gaussian-like blur (three box passes per axis), wrapping at the edges."""
    sy = sx if sy is None else sy
    out = np.asarray(a, dtype=np.float32)
    for axis, s in ((1, sx), (0, sy)):
        if s <= 0:
            continue
        r = max(1, int(round(np.sqrt(12 * s * s / 3 + 1) / 2 - 0.5)))
        for _ in range(3):
            out = box_blur(out, r, axis)
    return out


def blur_pic(pic, s):
    return np.stack([blur(pic[..., c], s) for c in range(4)], axis=-1)


def unit_noise(a):
    a = a - a.mean()
    sd = a.std()
    return a / sd if sd > 0 else a


def brushed(w, h, seed, along=60.0, across=0.45, fine=0.5):
    """Zero-mean, unit-deviation brushing: long streaks along x."""
    rng = np.random.default_rng(seed)
    streaks = unit_noise(blur(rng.standard_normal((h, w)).astype(np.float32), along, across))
    long_waves = unit_noise(blur(rng.standard_normal((h, w)).astype(np.float32), along * 4, 6.0))
    grain = unit_noise(blur(rng.standard_normal((h, w)).astype(np.float32), 3.0, 0.3))
    return unit_noise(streaks + 0.35 * long_waves + fine * grain)


def hairlines(w, h, seed, length=140.0):
    """Zero-mean, unit-deviation hairline brushing along x: every pixel row is
    its own scratch, so the texture lives at the finest vertical frequencies,
    and each scratch fades in and out over `length` pixels."""
    rng = np.random.default_rng(seed)
    rows = rng.standard_normal((h, 1)).astype(np.float32)
    scratches = blur(rng.standard_normal((h, w)).astype(np.float32), length, 0)
    scratches = unit_noise(scratches)
    # A few deeper scratches, one row wide, that run for a long way.
    deep = (rng.random((h, 1)) < 0.06).astype(np.float32) * np.clip(
        blur(rng.standard_normal((h, w)).astype(np.float32), length * 2.5, 0) * 6.0, 0.0, 1.0)
    return unit_noise(0.6 * rows + scratches + 1.6 * deep)


def smooth_noise(w, h, seed, scale):
    rng = np.random.default_rng(seed)
    return unit_noise(blur(rng.standard_normal((h, w)).astype(np.float32), scale))


# ---------------------------------------------------------- vector drawing ----

class Canvas:
    """Supersampled coverage drawing with Pillow: draw on an L image at `ss`
    times the size, then `coverage()` gives the filtered mask at 1x."""

    def __init__(self, w, h, ss=4):
        self.w, self.h, self.ss = w, h, ss
        self.im = Image.new("L", (w * ss, h * ss), 0)
        self.d = ImageDraw.Draw(self.im)

    def s(self, v):
        return v * self.ss

    def line(self, p0, p1, width):
        self.d.line([self.s(p0[0]), self.s(p0[1]), self.s(p1[0]), self.s(p1[1])], fill=255,
                    width=max(1, int(round(self.s(width)))))

    def polygon(self, pts):
        self.d.polygon([(self.s(x), self.s(y)) for x, y in pts], fill=255)

    def ellipse(self, x0, y0, x1, y1, fill=True, width=1.0):
        box = [self.s(x0), self.s(y0), self.s(x1), self.s(y1)]
        if fill:
            self.d.ellipse(box, fill=255)
        else:
            self.d.ellipse(box, outline=255, width=max(1, int(round(self.s(width)))))

    def arc_band(self, cx, cy, r0, r1, a0, a1, steps=256):
        """Filled annular band between radii r0..r1 from screen angle a0 to a1 (degrees)."""
        angs = np.radians(np.linspace(a0, a1, steps))
        outer = [(cx + r1 * np.cos(t), cy + r1 * np.sin(t)) for t in angs]
        inner = [(cx + r0 * np.cos(t), cy + r0 * np.sin(t)) for t in angs[::-1]]
        self.polygon(outer + inner)

    def text(self, xy, txt, font_path, size, anchor="mm", rotate=0.0):
        font = ImageFont.truetype(font_path, int(round(self.s(size))))
        if rotate == 0.0:
            self.d.text((self.s(xy[0]), self.s(xy[1])), txt, fill=255, font=font, anchor=anchor)
            return
        # Rotated text: draw on a scratch tile and paste it, centred on xy.
        box = font.getbbox(txt, anchor="mm")
        tw, th = box[2] - box[0] + 8, box[3] - box[1] + 8
        tile = Image.new("L", (tw * 2, th * 2 + tw), 0)
        ImageDraw.Draw(tile).text((tile.width / 2, tile.height / 2), txt, fill=255, font=font, anchor="mm")
        tile = tile.rotate(rotate, resample=Image.BICUBIC, expand=True)
        self.im.paste(255, (int(self.s(xy[0]) - tile.width / 2), int(self.s(xy[1]) - tile.height / 2)), tile)

    def coverage(self):
        small = self.im.resize((self.w, self.h), Image.BOX)
        return np.asarray(small, dtype=np.float32) / 255.0


# -------------------------------------------------------------- lighting ----

LIGHT_DIR = np.array([-0.42, -0.52, 0.74], dtype=np.float32)  # towards the key light, y down
LIGHT_DIR = LIGHT_DIR / np.linalg.norm(LIGHT_DIR)


def shade_height(height, strength=1.0, light=LIGHT_DIR):
    """Lambert factor of a height field (pixels) lit by the studio key light,
    normalised so a flat surface gives 1."""
    gy, gx = np.gradient(height.astype(np.float32))
    nx, ny, nz = -gx * strength, -gy * strength, np.ones_like(gx)
    inv = 1.0 / np.sqrt(nx * nx + ny * ny + nz * nz)
    lam = (nx * light[0] + ny * light[1] + nz * light[2]) * inv
    return np.clip(lam / light[2], 0.0, None)
