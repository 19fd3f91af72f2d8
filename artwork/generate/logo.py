"""The maker's emblem: a ring, a diamond and five level bars, drawn bright on
black. The editor turns bright into brown ink and lets black vanish."""

import numpy as np
from common import Canvas, blur, grid, layer, over, rgb, solid, shade_height

# Emblem geometry in faceplate design units (the same emblem the editor draws
# in vector form when the picture is missing), centred on (136, 98).
CENTRE = (136.0, 98.0)
STROKE = 2.464
RING_RADIUS = 26.5
DIAMOND = [(136.0, 82.63), (151.37, 98.0), (136.0, 113.37), (120.63, 98.0)]
DASHES = [(122.3548, 96.62016, 5.2258, 2.75968), (144.4194, 96.62016, 5.2258, 2.75968)]
BARS = [(119.704, 91.84, 4.368, 12.32), (126.76, 87.92, 4.368, 20.16), (133.816, 83.16, 4.368, 29.68),
        (140.872, 87.92, 4.368, 20.16), (147.928, 91.84, 4.368, 12.32)]


def _rounded_box(c, x, y, w, h, r, map_):
    (x0, y0), (x1, y1) = map_(x, y), map_(x + w, y + h)
    rr = r * (x1 - x0) / w
    c.d.rounded_rectangle([c.s(x0), c.s(y0), c.s(x1), c.s(y1)], radius=c.s(rr), fill=255)


def emblem(size=1024):
    k = size / 58.0

    def m(x, y):
        return (size / 2 + (x - CENTRE[0]) * k, size / 2 + (y - CENTRE[1]) * k)

    cx, cy = m(*CENTRE)
    r_out, r_in = (RING_RADIUS + STROKE / 2) * k, (RING_RADIUS - STROKE / 2) * k
    outer, inner = Canvas(size, size, ss=2), Canvas(size, size, ss=2)
    outer.ellipse(cx - r_out, cy - r_out, cx + r_out, cy + r_out)
    inner.ellipse(cx - r_in, cy - r_in, cx + r_in, cy + r_in)
    ring = np.clip(outer.coverage() - inner.coverage(), 0, 1)

    c = Canvas(size, size, ss=2)
    pts = [m(x, y) for x, y in DIAMOND] + [m(*DIAMOND[0])]
    for a, b in zip(pts[:-1], pts[1:]):
        c.line(a, b, STROKE * k)
        rad = STROKE * k / 2
        c.ellipse(a[0] - rad, a[1] - rad, a[0] + rad, a[1] + rad)
    for x, y, w, h in DASHES:
        _rounded_box(c, x, y, w, h, 1.37984, m)
    for x, y, w, h in BARS:
        _rounded_box(c, x, y, w, h, 2.09664, m)
    cov = np.maximum(ring, c.coverage())
    # Slight emboss so the emblem reads as polished metal; kept bright throughout.
    height = blur(cov, 3.0) * 8.0
    lam = shade_height(height, 1.0)
    value = np.clip(0.90 + 0.10 * (lam - 1.0) * 2.0, 0.82, 1.0)
    pic = solid(size, size, rgb((6, 6, 6)))
    metal = rgb((236, 232, 222)) * value[..., None]
    top = np.concatenate([metal * cov[..., None], cov[..., None]], -1).astype(np.float32)
    return over(top, pic)
