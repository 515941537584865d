#!/usr/bin/env python3
"""Writes the reference data files that DataFileTest.SavedFormsMatchTheGoldenFiles compares with.

The files are built here from the documented data file layout (key order, value formats, the
sample and spectroscopy-record parts), not by the program's writer: the values are the record
defaults plus what DataFileTest's MakeFixture and MakeGrid set. Run it from anywhere; it rewrites
the files beside itself:

    python3 tests/data/datafiles/make_data_files.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def f32(value):
    """The value as the program holds it: a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def fmt_float(value):
    return "%f" % f32(value)


def fmt_bool(value):
    return "TRUE" if value == 1 else "FALSE"


# ---------------------------------------------------------------------------------------------
# Record defaults (the record defaults table) and the values derived from them:
#   range_x = range_y = 2 x P0 x P5 = 2 x 50 x 210 = 21000 Angstrom; start = half of it, 10500;
#   length_x = length_y = 0.025 x 21000 = 525, written times ten: 5250;
#   z_bias = half of P7 = 105; servo_range = a tenth of P7 = 21;
#   height data: h = P4 x servo_range / z_unit_factor = 10 x 21 / 10 = 21 nm, so the z range and
#   the default display window of a height buffer are 0 .. 42 (stored in nm, z_unit_factor 10).
Z_UNIT_FACTOR = 10.0

CALIBRATION = [50.0, 0.0, 50.0, 0.0, 10.0, 210.0, 210.0, 210.0, 1.0, 10.0,  # P0..P9
               1.0, 100.0, 1.0, 100.0, 1.0, 20.0, 0.0, 1.0, 0.0, 0.0,       # P10..P19
               0.0, 1.0, 10.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,           # P20..P29
               0.0, 0.0, 0.0, 0.0, 0.0, 0.0]                                 # P30..P35
CALIBRATION_KEYS = ["x_v_to_angs_0", "x_v_to_angs_1", "y_v_to_angs_0", "y_v_to_angs_1", "z_v_to_angs",
                    "max_x_volt", "max_y_volt", "max_z_volt", "Parameter_8", "convers_coeff",
                    "servo_sense", "Parameter_11", "Parameter_12", "z_ramp_ampl", "z_ramp_step",
                    "Parameter_15", "Parameter_16", "Parameter_17", "Parameter_18", "Parameter_19"]
CALIBRATION_KEYS_2 = [(22, "Parameter_22"), (25, "hysteresis_x"), (26, "hysteresis_y"),
                      (27, "CalFactor_C1"), (28, "CalFactor_C2"), (29, "CalFactor_D1"),
                      (30, "CalFactor_D2"), (31, "CalFactor_E1"), (32, "CalFactor_E2"),
                      (33, "CalFactor_G1"), (34, "CalFactor_G2")]
APPROACH_ROW_0 = [1, 50000, 200, 420, 50, 2, 0, 0, 1.5, 1, 10, 4, 1.5, 2, 80, 5, 0, 50000, 50, 50000]


def default_record():
    return {
        "buffername": "", "op_mode": "\0", "sub_mode": "0", "Transient_dely": 100.0,
        "samples_y": 256, "samples_x": 256, "scan_dir": 0,
        "start_x": 10500.0, "length_x": 525.0, "start_y": 10500.0, "length_y": 525.0, "line_freq": 5.0,
        "co_window_lo": 0.0, "co_window_hi": 42.0, "y_mod_offset": 0.0, "y_mod_ampl": 1.0, "setpoint": 1.0,
        "tip_bias": 0.5, "force_setpnt": 0.0, "BiasAppliedTo": 0, "tilt_angle_zx": 0.0, "tilt_angle_zy": 0.0,
        "z_bias": 105.0, "i_servo_gain": 5.0, "p_servo_gain": 0.0, "servo_range": 21.0,
        "3D_height": 1.0, "3D_z_scaling": 3.0, "3D_lightfrac": 20.0, "3D_heightfrac": 80.0,
        "3D_lightrot_x": 0.0, "3D_lightrot_y": 0.0, "3D_lightrot_z": 0.0,
        "3D_xyzrot_x": 0.0, "3D_xyzrot_y": 0.0, "3D_xyzrot_z": 0.0,
        "3D_resolution": 2, "3D_color_mode": 2, "3D_draw_mode": -2, "rt_smooth": 0, "rt_median": 0,
        "collect_mode": 1, "source_mode": 1, "modulation": 0.1, "modulationHigh": 0.2,
        "line_descript": "DBDBDBDB", "scan_rot": 0.0, "square_scan": 1, "stm_log_on": 1, "low_Ve_range": 0,
        "3D_draw_ax": 5, "3D_birds_view": 1, "drawmode": 0, "linefit_order": 0,
        "DisplayTiltX": 0.0, "DisplayTiltY": 0.0, "scale_mode": 0, "Input_filter": 0.0, "Prog_inp_gain": 0,
        "driftcorrectO": 0, "driftcorrectX": 0.0, "driftcorrectY": 0.0,
        "Date": "--.--.--", "time": "--:--:--", "image_id_ole": 0.0, "histogr_thresh": 25.0,
        "filter_history_index": 0, "filter_history": [0] * 8, "fft_flag": 0,
        "calibration": list(CALIBRATION), "samples": [],
    }


# ---------------------------------------------------------------------------------------------
# The fixture: buffers 0 and 1 of 3 rows x 4 columns, one group; grid spectroscopy of two spectra
# of three points; both buffers hold height data, so each block carries the grid lines.
ROWS, COLUMNS = 3, 4
HEIGHT_TYPES = (1, 9, 10, 24)


def fixture():
    a, b = default_record(), default_record()
    for r in (a, b):
        r["op_mode"] = "S"
        r["samples_y"], r["samples_x"] = ROWS, COLUMNS
        r["Date"], r["time"] = "14.12.2026", "05:30:12"
        r["image_id_ole"] = 46370.229306
    a["buffername"], b["buffername"] = "gold(111) topography", "gold(111) current"
    a["tip_bias"], b["tip_bias"] = 0.75, -1.25
    a["BiasAppliedTo"] = 1
    a["filter_history_index"] = 2
    a["filter_history"] = [12, 7, 0, 0, 0, 0, 0, 0]
    a["co_window_lo"], a["co_window_hi"] = 1.5, 30.0
    a["calibration"][25] = 2.0
    a["samples"] = [(i * 4099 + 1) & 0xFFFF for i in range(ROWS * COLUMNS)]
    b["samples"] = [65535 - i * 3 for i in range(ROWS * COLUMNS)]
    a["source_mode"] = 9  # topography with grid spectroscopy
    b["source_mode"] = 1  # topography
    a["collect_mode"], b["collect_mode"] = 1, 2  # buffer 1 scans right to left
    return [a, b]


SETTINGS = {"comp_entry": 0, "tip_restore": 0, "tip_lift": 0, "auto_adjust": 0, "ScanPreset": 1,
            "up_dwn_toggle": 0, "buffer_mode": 0, "average_input": 1, "smooth_scan": 1}
COLOR_FILE = "Default.col"
ESD_RAMP = [0.5, 1.5, 10.0, 0.25]
TIME_CONSTANT = 2.5
COMMENTS = "Au(111) in UHV\r\nsecond line"
GRID = {"constant": 100, "points": 3, "count": 2, "mode": 11, "step": 2,
        "sweep": [0.5 * i for i in range(7)], "text1": "V", "text2": "nA"}
# Spectroscopy point i: swept 0.1 i, measured -2 i, commanded 1000 + i, direction i & 1, valid.
SPECTRA = [(0.1 * i, -2.0 * i, 1000.0 + i, i & 1, 1) for i in range(GRID["points"] * GRID["count"])]


# ---------------------------------------------------------------------------------------------
class Header:
    def __init__(self):
        self.text = ""

    def key(self, key):
        self.text += key.ljust(14)

    def line(self, key, value):
        self.key(key)
        self.text += value + "\r\n"

    def integer(self, key, value):
        self.line(key, "%i" % value)

    def real(self, key, value):
        self.line(key, fmt_float(value))

    def boolean(self, key, value):
        self.line(key, fmt_bool(value))


def keyword_part(path_name, buffers, first, absolute_ids, attached, code):
    ref = buffers[first]
    h = Header()
    h.text += "ZU RORA\r\n"
    h.line("software", "RA2002R 5.3")
    h.line("filename", path_name)
    if code == "3":
        h.integer("buffer_id", first)
    h.line("image_id_ole", "%f" % ref["image_id_ole"])
    if attached:
        h.line("Data_type", "attached")
    h.line("op_mode", {"S": "STM", "A": "AFM"}.get(ref["op_mode"], "UNKNOWN"))
    h.line("sub_mode", ref["sub_mode"])
    for p, key in enumerate(CALIBRATION_KEYS):
        h.real(key, ref["calibration"][p])
    h.real("histogr_thresh", ref["histogr_thresh"])
    for p, key in CALIBRATION_KEYS_2:
        h.real(key, ref["calibration"][p])
    h.line("Approach_par", "")
    for value in APPROACH_ROW_0:
        h.real("", value)
    h.integer("comp_entry", SETTINGS["comp_entry"])
    h.line("Color_file", COLOR_FILE)
    h.integer("num_format", 0)
    for key, value in zip(("aux_from", "aux_to", "aux_dwell", "aux_step"), ESD_RAMP):
        h.real(key, value)
    for key in ("tip_restore", "tip_lift", "auto_adjust"):
        h.boolean(key, SETTINGS[key])
    h.integer("ScanPreset", SETTINGS["ScanPreset"])
    h.boolean("up_dwn_toggle", SETTINGS["up_dwn_toggle"])
    h.integer("buffer_mode", SETTINGS["buffer_mode"])
    for index in range(first, len(buffers)):
        r = buffers[index]
        h.integer("buffer_id", index if absolute_ids else index - first)
        h.line("buffername", r["buffername"])
        h.real("Transient_dely", r["Transient_dely"])
        h.line("Date", r["Date"])
        h.line("time", r["time"])
        h.line("image_id_ole", "%f" % r["image_id_ole"])
        h.integer("samples_y", r["samples_y"])
        h.integer("samples_x", r["samples_x"])
        h.integer("scan_dir", r["scan_dir"])
        h.real("start_x", r["start_x"])
        h.real("length_x", f32(r["length_x"]) * 10)
        h.real("start_y", r["start_y"])
        h.real("length_y", f32(r["length_y"]) * 10)
        h.real("line_freq", r["line_freq"])
        height = r["source_mode"] in HEIGHT_TYPES
        if height and GRID["count"] >= 1:
            g = GRID
            h.line("bulkdata", "%i %i %i %i %i %i %i %i" % (2, g["constant"], 0, g["points"], g["count"],
                                                            g["mode"], g["step"], 0))
            h.line("bulksweepinfo", "%i " % 2 + " ".join(fmt_float(v) for v in g["sweep"]) +
                   " %s %s" % (g["text1"], g["text2"]))
        z = Z_UNIT_FACTOR if height and not r["fft_flag"] else 1.0
        h.real("co_window_lo", f32(r["co_window_lo"]) * z)
        h.real("co_window_hi", f32(r["co_window_hi"]) * z)
        for key in ("y_mod_offset", "y_mod_ampl", "setpoint", "tip_bias", "force_setpnt"):
            h.real(key, r[key])
        h.integer("BiasAppliedTo", r["BiasAppliedTo"])
        h.real("time_constant", TIME_CONSTANT)
        for key in ("tilt_angle_zx", "tilt_angle_zy", "z_bias", "i_servo_gain", "p_servo_gain", "servo_range",
                    "3D_height", "3D_z_scaling", "3D_lightfrac", "3D_heightfrac", "3D_lightrot_x",
                    "3D_lightrot_y", "3D_lightrot_z", "3D_xyzrot_x", "3D_xyzrot_y", "3D_xyzrot_z"):
            h.real(key, r[key])
        for key in ("3D_resolution", "3D_color_mode", "3D_draw_mode"):
            h.integer(key, r[key])
        for key in ("rt_smooth", "rt_median"):
            h.boolean(key, r[key])
        for key in ("collect_mode", "source_mode"):
            h.integer(key, r[key])
        h.real("modulation", r["modulation"])
        h.real("modulationHigh", r["modulationHigh"])
        h.line("line_descript", r["line_descript"])
        h.real("scan_rot", r["scan_rot"])
        for key in ("square_scan", "stm_log_on", "low_Ve_range"):
            h.boolean(key, r[key])
        h.integer("3D_draw_ax", r["3D_draw_ax"])
        h.boolean("3D_birds_view", r["3D_birds_view"])
        h.integer("drawmode", r["drawmode"])
        h.integer("linefit_order", r["linefit_order"])
        h.real("DisplayTiltX", r["DisplayTiltX"])
        h.real("DisplayTiltY", r["DisplayTiltY"])
        h.integer("scale_mode", r["scale_mode"])
        h.real("Input_filter", r["Input_filter"])
        h.integer("Prog_inp_gain", r["Prog_inp_gain"])
        h.boolean("driftcorrectO", r["driftcorrectO"])
        h.real("driftcorrectX", r["driftcorrectX"])
        h.real("driftcorrectY", r["driftcorrectY"])
        h.boolean("average_input", SETTINGS["average_input"])
        h.boolean("smooth_scan", SETTINGS["smooth_scan"])
        # The values start one column later than usual: the key is followed by a blank.
        h.text += "FilterHistory" + " " + " %2i %2i" % (r["filter_history_index"], 8)
        h.text += "".join(" %2i" % v for v in r["filter_history"]) + "\r\n"
    h.line("last_entry", "")
    return h.text


def text_mode(text):
    return text.replace("\n", "\r\n")


def binary_samples(buffers):
    return b"".join(struct.pack("<%dH" % len(r["samples"]), *r["samples"]) for r in buffers)


def text_samples(buffers):
    return "".join("%d\r\n" % v for r in buffers for v in r["samples"]).encode("latin-1")


def spectroscopy_records():
    # f32 swept, f32 measured, f32 commanded, u8 direction, three bytes without meaning (zero as
    # the array is zero-initialised), i32 valid.
    return b"".join(struct.pack("<fffB3xi", *p) for p in SPECTRA)


def one_file(path_name, buffers, code, binary):
    head = keyword_part(path_name, buffers, 0, code == "3", True, code)
    if COMMENTS not in ("", "\r"):
        head += "Comments".ljust(14) + "%i" % min(len(COMMENTS), 999) + "\r\n" + text_mode(COMMENTS)
    head += "Data_section".ljust(14) + "\r\n"
    if binary:
        return head.encode("latin-1") + binary_samples(buffers) + spectroscopy_records()
    return head.encode("latin-1") + text_samples(buffers)


def main():
    buffers = fixture()
    files = {
        "one_file_binary.STP": one_file("bin.STP", buffers, "1", True),
        "one_file_text.DAT": one_file("text.DAT", buffers, "1", False),
        "temporary.STP": one_file("temp.STP", buffers, "2", True),
        "undo.STP": one_file("undo.STP", buffers, "3", True),
        "split_set.STP": keyword_part("split.STP", buffers, 0, False, False, "S").encode("latin-1"),
        # The sample file of a split set holds the first buffer of the range.
        "split_set.STD": binary_samples(buffers[:1]),
        "split_set.TXT": text_mode(COMMENTS).encode("latin-1"),
    }
    for name, data in files.items():
        (HERE / name).write_bytes(data)


if __name__ == "__main__":
    main()
