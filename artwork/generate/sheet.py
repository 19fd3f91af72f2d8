"""The hardware-parts sheet: a 1536 x 1024 photo-style reference board. The
editor only ever cuts the eight regions below out of it, so each holds the
matching part, shaped so it looks right when stretched into its destination."""

import numpy as np
from common import (FONT_SANS, Canvas, blur, grid, layer, over, paste_over, resize, rgb, smooth_noise,
                    solid)

REGIONS = {
    "plate": (20, 16, 966, 335),
    "rack": (20, 358, 966, 126),
    "large_knob": (44, 532, 166, 142),
    "small_knob": (238, 541, 128, 116),
    "frequency_selector": (428, 538, 108, 128),
    "oversampling_selector": (612, 538, 108, 128),
    "vu_face": (762, 532, 280, 140),
    "pilot_lamp": (1392, 568, 84, 84),
}

CAPTIONS = {
    "large_knob": "LARGE KNOB", "small_knob": "SMALL KNOB", "frequency_selector": "FREQ SELECTOR",
    "oversampling_selector": "OS SELECTOR", "vu_face": "VU FACE", "pilot_lamp": "PILOT LAMP",
}


def backdrop(w, h):
    x, y = grid(w, h)
    u, v = x / w, y / h
    vignette = 1.0 - 0.35 * ((u - 0.45) ** 2 + (v - 0.4) ** 2)
    cloth = 1.0 + 0.04 * smooth_noise(w, h, 81, 1.2) + 0.05 * smooth_noise(w, h, 83, 60.0)
    return solid(w, h, rgb((46, 46, 48)) * 1.0) * np.concatenate(
        [np.repeat((vignette * cloth)[..., None], 3, -1), np.ones((h, w, 1), np.float32)], -1)


def drop_shadow(pic, dx, dy, sigma, strength):
    a = pic[..., 3]
    shadow = np.roll(np.roll(blur(a, sigma), dy, axis=0), dx, axis=1) * strength
    return layer(np.zeros(3, np.float32), shadow)


def place(sheet, pic, region, shadow=True):
    x, y, w, h = region
    if pic.shape[1] != w or pic.shape[0] != h:
        pic = resize(pic, w, h)
    if shadow:
        pad = 12
        holder = np.zeros((h + 2 * pad, w + 2 * pad, 4), np.float32)
        holder[pad:pad + h, pad:pad + w] = pic
        sheet = paste_over(sheet, drop_shadow(holder, 3, 5, 4.0, 0.6), x - pad, y - pad)
    return paste_over(sheet, pic, x, y)


def centred(pic, w, h):
    """Puts pic in the middle of a clear w x h picture."""
    out = np.zeros((h, w, 4), np.float32)
    return paste_over(out, pic, (w - pic.shape[1]) // 2, (h - pic.shape[0]) // 2)


# Further parts shown on the board for reference only (the editor never cuts these).
EXTRAS = {
    "toggle_on": (70, 760, "TOGGLE ON"),
    "toggle_off": (200, 760, "TOGGLE OFF"),
    "knurled_knob": (330, 740, "KNURLED KNOB"),
    "led_knob": (500, 730, "LED RING KNOB"),
    "chickenhead": (700, 760, "CHICKEN-HEAD"),
    "vu_face_alt": (860, 740, "VU FACE (OUTPUT)"),
}


def compose(parts):
    w, h = 1536, 1024
    sheet = backdrop(w, h)
    for name, region in REGIONS.items():
        sheet = place(sheet, parts[name], region, shadow=name not in ("vu_face",))
    for name, (x, y, _) in EXTRAS.items():
        pic = parts[name]
        sheet = place(sheet, pic, (x, y, pic.shape[1], pic.shape[0]), shadow=name != "vu_face_alt")
    c = Canvas(w, h, ss=2)
    for name, text in CAPTIONS.items():
        x, y, rw, rh = REGIONS[name]
        c.text((x + rw / 2, y + rh + 26), text, FONT_SANS, 13)
    for name, (x, y, text) in EXTRAS.items():
        pic = parts[name]
        c.text((x + pic.shape[1] / 2, y + pic.shape[0] + 26), text, FONT_SANS, 13)
    c.text((1180, 40), "VORN  HARDWARE PARTS", FONT_SANS, 22)
    c.text((1180, 70), "reference board", FONT_SANS, 14)
    sheet = over(layer(rgb((170, 166, 150)), c.coverage() * 0.8), sheet)
    return sheet
