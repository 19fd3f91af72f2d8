"""Finishing touches on the rendered knobs: spun-aluminium caps, LED glow,
lamp glow, and the stacking of filmstrips."""

import numpy as np
from common import blur, disc, grid, layer, load, over, rgb

# Direction from a knob's centre towards the key light on screen (upper left).
LIGHT_SCREEN_ANGLE = np.degrees(np.arctan2(-22.0, -18.0))


def cap_geometry(pic, cx, cy, radius, keep_out):
    """Offsets, radius and angle of every pixel from the cap's centre, and how
    much of each pixel lies on the cap (less what keep_out masks)."""
    h, w = pic.shape[:2]
    x, y = grid(w, h, cx, cy)
    r = np.sqrt(x * x + y * y)
    phi = np.arctan2(y, x)
    inside = np.clip(radius - r, 0.0, 1.0)
    if keep_out is not None:
        inside = inside * (1.0 - keep_out)
    return x, y, r, phi, inside


def spun_cap(pic, cx, cy, radius, seed, keep_out=None):
    """Adds the look of spun aluminium inside a disc: an uneven turned surface
    and the two-sided radial highlight that concentric grooves throw towards
    and away from the light. The editor draws knobs as small as 40 pixels from
    128-pixel frames by plain interpolation, so nothing here is finer than
    about seven frame pixels; finer rings would alias into moire."""
    x, y, r, phi, inside = cap_geometry(pic, cx, cy, radius, keep_out)
    # Turning marks: a random profile over the radius, smoothed to well below
    # the finest frequency that survives a reduction to 40 pixels.
    rng = np.random.default_rng(seed)
    scale = pic.shape[1] / 128.0  # frame width over 128
    samples = int(radius) + 8
    profile = rng.standard_normal(samples + 32).astype(np.float32)
    profile = blur(profile[None, :], 3.0 * scale, 0)[0][16:16 + samples]
    profile /= max(float(profile.std()), 1e-6)
    ring_term = np.interp(r, np.arange(samples, dtype=np.float32), profile).astype(np.float32)
    la = np.radians(LIGHT_SCREEN_ANGLE)
    along = np.cos(phi - la)
    across = np.sin(phi - la)
    # Two-sided highlight, stronger on the side facing the light, broad enough
    # that it stays smooth near the centre.
    streak = np.exp(-(across ** 2) / 0.07) * np.where(along > 0, 1.0, 0.62)
    streak += 0.10 * np.exp(-(along ** 2) / 0.05)
    centre_fade = np.clip(r / (0.28 * radius), 0.0, 1.0) ** 1.5
    rim_fade = np.clip((radius - r) / (0.10 * radius), 0.0, 1.0)
    base = pic[..., :3]
    metal = rgb((196, 198, 204))
    gain = (0.88 + 0.035 * ring_term)[..., None]
    gloss = (0.50 * streak * centre_fade * (0.7 + 0.3 * rim_fade) * (1.0 + 0.25 * ring_term))[..., None]
    new = base * gain + gloss * metal[None, None, :] * pic[..., 3:4]
    pic[..., :3] = base * (1 - inside[..., None]) + new * inside[..., None]
    return pic


def spun_cap_fine(pic, cx, cy, radius, seed, keep_out=None):
    """The large bare knob body's cap: fine concentric rings and the bright
    radial streak that the grooves make towards the light. Only for pictures
    drawn near their own size; small drawings want `spun_cap`."""
    x, y, r, phi, inside = cap_geometry(pic, cx, cy, radius, keep_out)
    rng = np.random.default_rng(seed)
    # Ring brightness as a function of radius, a little finer than a pixel, and
    # averaged over sub-pixel positions so the rings never alias into moire.
    samples = max(16, int(radius * 1.5))
    rings = rng.standard_normal(samples).astype(np.float32)
    positions = np.arange(samples, dtype=np.float32)
    ring_term = np.zeros_like(r)
    for dy in (-1 / 3, 0.0, 1 / 3):
        for dx in (-1 / 3, 0.0, 1 / 3):
            rs = np.sqrt((x + dx) ** 2 + (y + dy) ** 2) / max(radius, 1e-6) * (samples - 1)
            ring_term += np.interp(rs, positions, rings).astype(np.float32)
    ring_term = ring_term / 9.0 * 1.6
    la = np.radians(LIGHT_SCREEN_ANGLE)
    along = np.cos(phi - la)
    streak = np.exp(-(np.sin(phi - la) ** 2) / 0.035) * (0.55 + 0.45 * along)
    streak += 0.15 * np.exp(-(np.cos(phi - la) ** 2) / 0.02)  # faint cross sheen
    centre_fade = np.clip(r / (0.15 * radius), 0.0, 1.0)
    base = pic[..., :3]
    metal = rgb((196, 198, 204))
    gain = (0.86 + 0.07 * ring_term)[..., None]
    spec = (0.55 * streak * centre_fade)[..., None] * metal[None, None, :]
    new = base * gain + spec * pic[..., 3:4]
    pic[..., :3] = base * (1 - inside[..., None]) + new * inside[..., None]
    return pic


def add_glow(pic, emitters, sigma, colour, strength):
    """Adds a soft halo of light around emitters (coverage mask, 0..1)."""
    halo = blur(emitters, sigma) * strength
    glow = np.asarray(colour, np.float32)[None, None, :] * halo[..., None]
    out = pic.copy()
    out[..., :3] += glow
    out[..., 3] = np.clip(pic[..., 3] + halo * 0.9 * (1 - pic[..., 3]), 0, 1)
    return out


# The filmstrip scene puts the bezel's edge (radius 0.985) at 61.5 pixels of a
# 128-pixel frame, leaving a clear margin.
LED_RING_UNIT = 61.5 / 0.985 / 64.0  # scene units to half-frames


def led_positions(size, segments, lit, radius_frac=0.83 * LED_RING_UNIT):
    pts = []
    for i in range(lit):
        a = np.radians(140.0 + 260.0 * i / (segments - 1))
        pts.append((size / 2 + radius_frac * size / 2 * np.cos(a), size / 2 + radius_frac * size / 2 * np.sin(a)))
    return pts


def led_ring_frame(path, frame, size=128, segments=21):
    """One filmstrip frame; a size of 256 gives the twice-as-fine strip, whose
    glows, pointer dot and clear edge keep their size in 1x pixels."""
    pic = load(path)
    px = size / 128.0
    half = size / 2.0
    unit = LED_RING_UNIT * half
    a = np.radians(140.0 + 260.0 * frame / 127.0)
    dot_x, dot_y = half + 0.335 * unit * np.cos(a), half + 0.335 * unit * np.sin(a)
    x, y = grid(size, size, dot_x, dot_y)
    dot = np.clip(0.052 * unit + 1.2 * px - np.sqrt(x * x + y * y), 0, 1)
    pic = spun_cap(pic, half, half, 0.44 * unit, seed=71, keep_out=dot)
    lit = 1 + int(np.floor(frame * (segments - 1) / 127.0 + 0.5))
    emit = np.zeros((size, size), np.float32)
    for px_, py in led_positions(size, segments, lit):
        x, y = grid(size, size, px_, py)
        emit += np.exp(-(x * x + y * y) / (2 * (1.6 * px) ** 2))
    # A tight glow round each lens and a wide, faint bloom over the bezel.
    pic = add_glow(pic, emit, 1.6 * px, rgb((255, 120, 20)), 0.40)
    pic = add_glow(pic, emit, 4.5 * px, rgb((255, 105, 15)), 0.55)
    # The bezel's rounded lip reaches a quarter pixel further; trim it to a
    # clean edge 2 (1x) pixels inside the frame.
    return pic * disc(size, size, half, half, half - 2.0 * px)[..., None]


def knob_body(path):
    pic = load(path)
    h, w = pic.shape[:2]
    # Rendered with the knob's skirt (radius 0.70) filling the picture's height.
    scale = (h / 2.0) * 1.40
    return spun_cap_fine(pic, w / 2.0, h / 2.0, 0.44 * scale, seed=73)


def pilot_lamp(path):
    """The lit lamp: the bulb's hot spot seen through the jewel, light filling
    the glass, and a soft amber halo round the bezel that fades out before
    the picture's edge."""
    pic = load(path)
    h, w = pic.shape[:2]
    x, y = grid(w, h, w / 2, h / 2)
    r = np.sqrt(x * x + y * y) / (w / 2)  # 1 at the frame's edge
    jewel = np.clip((0.49 - r) * w / 2, 0, 1)
    hot = np.exp(-(r / 0.13) ** 2)[..., None] * rgb((255, 214, 140)) * 1.6
    fill = np.exp(-(r / 0.32) ** 2)[..., None] * rgb((255, 120, 24)) * 0.6
    pic[..., :3] += (hot + fill) * jewel[..., None] * pic[..., 3:4]
    # Halo: light spilling from the jewel over the panel round the bezel.
    halo = np.exp(-np.maximum(r - 0.55, 0.0) / 0.16) * np.clip((0.97 - r) / 0.10, 0, 1) * 0.55
    glow = layer(rgb((255, 125, 28)), halo)
    return over(pic, glow)


def stack(frames):
    return np.concatenate(frames, axis=0)


def box_down(pic, factor):
    """Averages factor x factor blocks: the supersampled render's own filter."""
    h, w = pic.shape[:2]
    return pic.reshape(h // factor, factor, w // factor, factor, 4).mean(axis=(1, 3)).astype(np.float32)


def edge_window(w, h, margin, soft):
    """1 inside, falling to 0 at `margin` pixels from every edge."""
    x, y = grid(w, h)
    d = np.minimum(np.minimum(x, w - x), np.minimum(y, h - y)) - margin
    return np.clip(d / soft, 0.0, 1.0)


def toggle(path, shadow_path, factor=4, margin=3.0, px=1.0):
    """The toggle render over the shadow it casts on the panel and a contact
    shadow round its washer, filtered down from the supersampled render.
    px: pixels per pixel of the 1x picture, for the twice-as-fine set."""
    pic = load(path)
    panel = load(shadow_path)[..., 1]
    h, w = panel.shape
    corner = int(8 * px)
    lit = np.median(np.concatenate([panel[:corner, :corner].ravel(), panel[:corner, -corner:].ravel()]))
    cast = np.clip(1.0 - panel / max(lit, 1e-6), 0.0, 1.0) * 0.62
    contact = blur(pic[..., 3], 2.2 * factor * px) * 0.45
    shadow = np.maximum(cast, contact) * edge_window(w, h, (margin + 0.6) * factor * px, 2.0 * factor * px)
    return box_down(over(pic, layer(np.zeros(3, np.float32), shadow)), factor)
