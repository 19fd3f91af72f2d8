"""Composes every picture of assets/ from the POV-Ray renders and the flat
generators. Usage: build.py RENDER_DIR ASSETS_DIR"""

import os
import sys

import numpy as np

import knobs
import logo
import plates
import sheet
import vu
from common import load, resize, save


def main(render_dir, assets_dir):
    os.makedirs(assets_dir, exist_ok=True)
    r = lambda name: os.path.join(render_dir, name)
    out = lambda name: os.path.join(assets_dir, name)

    frames = [knobs.led_ring_frame(r("led_ring_knob%03d.png" % n), n) for n in range(128)]
    save(knobs.stack(frames), out("led_ring_filmstrip.png"))
    save(knobs.stack([load(r("chickenhead%03d.png" % n)) for n in range(128)]), out("chickenhead_filmstrip.png"))

    save(load(r("knob_large.png")), out("realistic_knob_large.png"))
    save(load(r("knob_small.png")), out("realistic_knob_small.png"))
    save(load(r("knurled_knob.png")), out("knurled_knob.png"))
    save(knobs.knob_body(r("knob_body.png")), out("vorn_knob_body_no_marker.png"))
    save(load(r("switch_frequency.png")), out("realistic_switch_frequency.png"))
    save(load(r("switch_oversampling.png")), out("realistic_switch_oversampling.png"))
    toggle_on = knobs.toggle(r("toggle_1.png"), r("toggle_shadow_1.png"))
    toggle_off = knobs.toggle(r("toggle_0.png"), r("toggle_shadow_0.png"))
    save(np.concatenate([toggle_on, toggle_off], axis=0), out("switch_toggle_left_right.png"))
    lamp = knobs.pilot_lamp(r("pilot_lamp.png"))
    save(lamp, out("realistic_pilot_light.png"))
    # The knobs, the toggle and the lamp twice as fine, likewise.
    frames_2x = [knobs.led_ring_frame(r("led_ring_knob_2x%03d.png" % n), n, size=256) for n in range(128)]
    save(knobs.stack(frames_2x), out("led_ring_filmstrip_2x.png"))
    del frames_2x
    toggle_2x = [knobs.toggle(r("toggle_2x_%d.png" % on), r("toggle_shadow_2x_%d.png" % on), px=2.0) for on in (1, 0)]
    save(np.concatenate(toggle_2x, axis=0), out("switch_toggle_left_right_2x.png"))
    save(knobs.pilot_lamp(r("pilot_lamp_2x.png")), out("realistic_pilot_light_2x.png"))

    save(plates.faceplate(950, 323), out("realistic_faceplate_top.png"))
    save(plates.rack_panel(950, 126), out("realistic_bottom_panel.png"))
    # Twice as fine, for screens of two pixels per unit and more; the 1x pictures stay as they are.
    save(plates.faceplate(1900, 646, px=2.0), out("realistic_faceplate_top_2x.png"))
    save(plates.rack_panel(1900, 252, px=2.0), out("realistic_bottom_panel_2x.png"))
    save(vu.meter_face(269, 151), out("realistic_vu_meter.png"))
    save(vu.meter_face(270, 151, alt=True), out("realistic_vu_meter_alt.png"))
    save(vu.meter_face(538, 302, px=2.0), out("realistic_vu_meter_2x.png"))
    save(vu.meter_face(540, 302, alt=True, px=2.0), out("realistic_vu_meter_alt_2x.png"))
    save(vu.reference(1536, 1024), out("realistic_vu_meter_reference.png"))
    save(logo.emblem(1024), out("realistic_logo.png"))

    # Knobs on the sheet are stretched into square destinations by the editor,
    # so they are squeezed here by the inverse amount.
    parts = {
        "plate": plates.faceplate(966, 335, seed=13),
        "rack": plates.rack_panel(966, 126, seed=29),
        "large_knob": resize(load(r("sheet_large_knob.png")), 166, 142),
        "small_knob": sheet.centred(load(r("knob_small.png")), 128, 116),
        "frequency_selector": resize(load(r("sheet_frequency_selector.png")), 108, 128),
        "oversampling_selector": load(r("sheet_oversampling_selector.png")),
        "vu_face": vu.sheet_face(280, 140),
        "pilot_lamp": knobs.pilot_lamp(r("sheet_pilot_lamp.png")),
        "toggle_on": resize(toggle_on, 100, 100),
        "toggle_off": resize(toggle_off, 100, 100),
        "knurled_knob": load(r("knurled_knob.png")),
        "led_knob": frames[64],
        "chickenhead": resize(load(r("chickenhead064.png")), 100, 100),
        "vu_face_alt": vu.meter_face(270, 151, alt=True),
    }
    save(sheet.compose(parts), out("hardwareparts.png"), mode="RGB")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
