#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/: the messages and files
the tests use, in the wire form of the link (mark 0x2A, type, 16-bit little-endian length,
payload). Run it again after changing it; the seeds are kept in the repository."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def string(s):
    b = s.encode()[:32767]
    n = len(b)
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            break
    return bytes(out) + b


def value(v):
    if v is None:
        return b"\xff"
    if isinstance(v, bool):
        raise TypeError
    if isinstance(v, int):
        return b"\x00" + struct.pack("<i", v)
    if isinstance(v, float):
        return b"\x01" + struct.pack("<f", v)
    if isinstance(v, str):
        return b"\x02" + string(v)
    if isinstance(v, list):
        if all(isinstance(x, int) for x in v):
            return b"\x14" + bytes([len(v)]) + b"".join(struct.pack("<i", x) for x in v)
        return b"\x15" + bytes([len(v)]) + b"".join(struct.pack("<f", x) for x in v)
    if isinstance(v, dict):
        return b"\x80" + vmap(v)
    raise TypeError(v)


def vmap(d):
    return struct.pack("<h", len(d)) + b"".join(string(k) + value(v) for k, v in d.items())


def frame(t, payload):
    return bytes([0x2A, t]) + struct.pack("<H", len(payload)) + payload


def gui(path, index=None, v=None):
    p = string(path)
    if index is not None:
        p += struct.pack("<h", index) + value(v)
    return frame(1, p)


def set_object(oid, pairs):
    p = struct.pack("<I", oid)
    for k, v in pairs:
        p += string(k) + value(v)
    return frame(5, p)


def pref(k, v=None):
    return frame(12, string(k) + (value(v) if v is not None else b""))


def key(name, flag):
    return frame(13, string(name) + bytes([flag]))


def camera(x, y):
    return frame(28, struct.pack("<ff", x, y))


def png(w, h):
    raw = b"".join(b"\x00" + b"\xff\x00\x00\xff" * w for _ in range(h))

    def chunk(t, data):
        return struct.pack(">I", len(data)) + t + data + struct.pack(">I", zlib.crc32(t + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def sheet(image, sprites, animations, marker_bits=0x40):
    out = struct.pack("<HB", len(image) & 0xFFFF, len(image) >> 16) + image
    out += bytes([marker_bits | len(sprites)])
    for s in sprites:
        out += struct.pack("<HHHHhh", *s)
    out += bytes([len(animations)])
    for name, d, frames in animations:
        n = name.encode()
        out += bytes([len(n)]) + n + bytes([d, len(frames)]) + bytes(frames)
    return out


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


menu = gui("menu", -1, {"type": "Menu", "title": {"type": "Text", "text": "Hello", "x": 2147483648.0},
                        "list": {"type": "List", "height": 1e30,
                                 "a": {"type": "Button", "text": "OK", "image": "a.png"}}})
messages = {
    "gui-create": gui("panel", -1, {"type": "Panel", "width": 100.0, "height": 50.0,
                                    "label": {"type": "Text", "text": "Hi\nthere", "align": "lt"}}),
    "gui-kinds": b"".join(gui(n, -1, {"type": t, "x": 1.0, "y": 2.0}) for n, t in
                          [("i", "Input"), ("d", "Dropdown"), ("p", "Progress"), ("n", "Number"),
                           ("g", "Grid"), ("c", "Column"), ("r", "Row"), ("s", "Stack"), ("f", "Fit"),
                           ("im", "Image"), ("id", "ImageDropdown")]),
    "gui-menu": menu,
    "gui-set": menu + gui("menu.title.text", 0, "changed") + gui("menu.list.a.x", 0, 5.0) + gui("menu.list.a"),
    "pref": pref("volume", 5) + pref("canvas", 1.5) + pref("volume") + pref("gui", "Flat/"),
    "key": key("space", 1) + key("a", 0) + key("escape", 1),
    "world": set_object(1, [("x", 1.0), ("y", 2.0), ("view", "hero.spr"), ("text", "Bob"), ("color", "#ff0000")])
    + set_object(2, [("parent", 1), ("scale", 2.0), ("icon", "i.png")]) + camera(3.5, -2.0)
    + set_object(1, [("remove", None)]),
    "mixed": gui("t", -1, {"type": "Text", "text": "x" * 300}) + key("b", 1) + camera(1e30, -1e30)
    + frame(3, string("")),
}
for name, data in messages.items():
    write("MainFrame", name, data)
    write("FrameCutter", name, data)
write("FrameCutter", "empty-payload", frame(2, b""))
write("FrameCutter", "bad-mark", frame(1, b"\x00") + b"\x2B\x01\x00\x00")

values = {
    "ints": vmap({"a": 1, "b": -1, "c": 2147483647}),
    "floats": vmap({"x": 1.0, "y": float("inf"), "z": -0.0}),
    "strings": vmap({"": "", "s": "ab", "long": "y" * 200}),
    "arrays": vmap({"i": [1, 2, 3], "f": [1.5, 2.5], "e": []}),
    "nested": vmap({"a": {"b": {"c": 5}}, "t": "Text"}),
    "absent": vmap({"n": None}) + b"\x07",
    "negative-count": struct.pack("<h", -3),
}
for name, data in values.items():
    write("Value", name, data)

image = png(4, 4)
write("ImageHeader", "png-4x4", image)
write("ImageHeader", "png-claims-8192", image[:16] + struct.pack(">II", 8192, 8192) + image[24:])
write("ImageHeader", "jpeg-sof", bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffc00011080010001003012200021101031101"))
write("Sheet", "one-animation", sheet(image, [(0, 0, 2, 2, -1, -2), (2, 2, 2, 2, 0, 0)],
                                      [("walkFront", 10, [0, 1, 0x81])]))
write("Sheet", "no-animation", sheet(image, [(0, 0, 4, 4, 0, 0)], [], 0xC0))
write("Sheet", "outside", sheet(image, [(60000, 60000, 65535, 65535, -32768, 32767)], [("a", 0, [])]))

write("Settings", "store", b'{"host":"127.0.0.1","port":"20202","volume":"5","canvas":"1.5"}')
write("Settings", "empty", b"{}")
write("Settings", "bad", b'{"a":1,"b":[')

rec = b""
for t, f in [(0, messages["gui-create"]), (100, messages["key"]), (50, messages["world"])]:
    rec += struct.pack("<i", t) + f
write("ReplayFile", "three", rec)
write("ReplayFile", "truncated", rec[:-3])
