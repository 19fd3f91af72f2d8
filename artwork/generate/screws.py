"""Screw heads shaded from height fields (for the meter bezel's corners)."""

import numpy as np
from common import LIGHT_DIR, blur, grid, rgb


def shade_metal(height, base, diffuse=0.55, spec=1.2, power=40.0):
    gy, gx = np.gradient(height.astype(np.float32))
    n = np.stack([-gx, -gy, np.ones_like(gx)], -1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    lam = np.clip(n @ LIGHT_DIR, 0, None)
    half = LIGHT_DIR + np.array([0, 0, 1], np.float32)
    half /= np.linalg.norm(half)
    s = np.clip(n @ half, 0, None) ** power
    # A dim environment term keeps faces turned away from the light readable.
    env = 0.12 + 0.10 * np.clip(-n[..., 1], 0, 1)
    return base[None, None, :] * (diffuse * lam + env)[..., None] + (spec * s)[..., None] * base[None, None, :]


def screw_head(size, seed=0, slot_angle=28.0):
    """A domed cross-head screw, nickel plated, in a size x size picture."""
    c = size / 2.0
    r = c - 4.0
    x, y = grid(size, size, c, c)
    d = np.sqrt(x * x + y * y) / r
    dome = np.sqrt(np.clip(1.0 - d * d, 0.0, 1.0)) * r * 0.32
    t = np.radians(slot_angle)
    u = x * np.cos(t) + y * np.sin(t)
    v = -x * np.sin(t) + y * np.cos(t)
    slot_w = 0.11 * r
    cross = ((np.abs(u) < slot_w) | (np.abs(v) < slot_w)) & (d < 0.78)
    cross = blur(cross.astype(np.float32), 0.6)
    height = dome - cross * r * 0.45
    colour = shade_metal(height, rgb((172, 170, 164)))
    colour *= (1.0 - 0.75 * cross)[..., None]
    cov = np.clip((r - np.sqrt(x * x + y * y)) + 0.5, 0, 1)
    # Contact shadow under the head.
    shadow = blur(np.clip((r + 1.5 - np.sqrt((x - 1.5) ** 2 + (y - 2.0) ** 2)), 0, 1), 1.5) * 0.7
    pic = np.zeros((size, size, 4), np.float32)
    pic[..., 3] = shadow
    top = np.concatenate([colour * cov[..., None], cov[..., None]], -1)
    return (top + pic * (1 - cov[..., None])).astype(np.float32)
