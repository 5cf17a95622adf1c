#!/usr/bin/env python3
"""Writes the expected documents of the end-to-end test, computed here from the
raw offset values that test_integration puts into its offset image (kept in
step with IntegrationTest.cpp by hand). Run from the repository root:
    python3 tests/integration/make_golden.py
"""
import math
import struct
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "data" / "integration"
FT = 0.3048


def kml_number(v):
    # Eight decimals, halves away from zero on the exact binary value.
    if v != v:
        return "Nan"
    text = format(Decimal(v).quantize(Decimal("0.00000001"), rounding=ROUND_HALF_UP), "f")
    if math.copysign(1, v) < 0 and not text.startswith("-"):
        text = "-" + text
    return text


def point_at_distance(lon, lat, course, distance):
    lat1 = lat * (math.pi / 180)
    lon1 = -lon * (math.pi / 180)
    d = distance / 6378388
    tc = course * (math.pi / 180)
    phi = math.asin(math.sin(lat1) * math.cos(d) + math.cos(lat1) * math.sin(d) * math.cos(tc))
    lam = lon1
    if math.cos(phi) != 0:
        a = lon1 - math.asin(math.sin(tc) * math.sin(d) / math.cos(phi)) + math.pi
        while a < 0:
            a += 2 * math.pi
        while a >= 2 * math.pi:
            a -= 2 * math.pi
        lam = a - math.pi
    return -(lam * (180 / math.pi)), phi * (180 / math.pi)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# Raw values of the image (see IntegrationTest.cpp).
def snapshot(lat_units, lon_raw, alt_m, ground_raw, heading_raw, gs_raw, vs_raw):
    return {
        "lat": lat_units * 90 / 10001750,
        "lon": (lon_raw / 2**32) * 360 / 2**32,
        "alt": alt_m / FT,
        "ground": (ground_raw / 256) / FT,
        "heading": heading_raw * 360 / 2**32,
        "gs": gs_raw / 65536 * 3600 / 1852,
        "vs": vs_raw * 60 * 3.28084 / 256,
    }


FIRST = snapshot(5250918.75, -33 * 2**54, 1524.0, 25600, 0x30000000, 100 * 65536, 1280)
SECOND = snapshot(5250918.75 + 1000, -33 * 2**54, 1524.0, 25600, 0x40000000, 100 * 65536, 1280)

AI_SLOTS = [  # latitude, longitude, altitude (32-bit floats), written name
    (47.5, 8.25, 10000.0, "SWR123"),
    (47.123456, -122.25, 3500.5, "A&amp;B&lt;C&gt;D\u00e9"),
    (-33.75, 151.125, 0.0, "AI2"),
    (0.5, -0.5, 37000.0, "ABCDEFGHIJKLMNO"),
]

FRAME_START = ['<?xml version="1.0" encoding="UTF-8"?>', '<kml xmlns="http://earth.google.com/kml/2.0">']
FRAME_END = ["</kml>"]


def document(body):
    return ("\r\n".join(FRAME_START + body + FRAME_END) + "\r\n").encode("utf-8")


def follow(s):
    # Window defaults: aircraft altitude 200 %, tilt 60, minimum 1000 ft, mode 0.
    h = 200 * s["alt"] / 100 - s["ground"]
    tilt = 60.0
    rng = h / math.cos(tilt * math.pi / 180)
    if rng < 1000:
        rng = 1000
    return document([
        "  <Placemark>",
        "    <name>Follow Aircraft</name>",
        "    <description>Follow aircraft position (Skyvista)</description>",
        "    <LookAt>",
        f"      <longitude>{kml_number(s['lon'])}</longitude>",
        f"      <latitude>{kml_number(s['lat'])}</latitude>",
        f"      <tilt>{kml_number(tilt)}</tilt>",
        f"      <range>{kml_number(rng * FT)}</range>",
        f"      <heading>{kml_number(s['heading'])}</heading>",
        "    </LookAt>",
        "    <visibility>1</visibility>",
        "  </Placemark>",
    ])


def icon_placemark(name, description, label, scale, extrude, lon, lat, alt_ft):
    lines = [
        "  <Placemark>",
        f"    <name>{name}</name>",
        f"    <description>{description}</description>",
        "    <visibility>1</visibility>",
        "    <styleUrl>root://styles#default+icon=0x307</styleUrl>",
        "    <Style>",
        label,
        "      <IconStyle>",
        "        <Icon>",
        "          <href>root://icons/palette-2.png</href>",
        "          <w>32</w>",
        "          <h>32</h>",
        "        </Icon>",
    ]
    if scale:
        lines.append(f"        <scale>{scale}</scale>")
    lines += [
        "      </IconStyle>",
        "    </Style>",
        "    <Point>",
        f"      <extrude>{extrude}</extrude> <altitudeMode>absolute</altitudeMode>",
        f"      <coordinates>{kml_number(lon)},{kml_number(lat)},{kml_number(alt_ft * FT)}</coordinates>",
        "    </Point>",
        "  </Placemark>",
    ]
    return lines


def mark_aircraft(s):
    lon, lat = point_at_distance(s["lon"], s["lat"], s["heading"], s["gs"] / 60 * 1852)
    alt = s["alt"] + s["vs"]
    if alt < s["ground"]:
        alt = s["ground"]
    return document(
        ["  <Folder>"]
        + icon_placemark("Aircraft", "Marks current aircraft position (Skyvista)",
                         "<labelColor>ff00ffff</labelColor>", None, 1, s["lon"], s["lat"], s["alt"])
        + icon_placemark("Aircraft (+1 min.)", "Marks estimated aircraft position in 1 minute (Skyvista)",
                         "<labelScale>0.75</labelScale><labelColor>ff00ffff</labelColor>", "0.6", 1,
                         lon, lat, alt)
        + ["  </Folder>"])


def ai_traffic():
    body = ["  <Folder>"]
    for lat, lon, alt, name in AI_SLOTS:
        body += icon_placemark(name, "Marks AI traffic (Skyvista)",
                               "<labelScale>0.67</labelScale><labelColor>ff33ffff</labelColor>", "0.67", 0,
                               f32(lon), f32(lat), f32(alt))
    return document(body + ["  </Folder>"])


ABOUT = document([
    "  <Placemark>",
    "  <name>Skyvista: About ...</name>",
    "  <description>",
    "  <![CDATA[ <b>Skyvista</b><br>Shows your simulator flight in Google Earth.<br>"
    '<a href="https://www.skyvista.org/">https://www.skyvista.org/</a>]]>',
    "  </description>",
    "  <LookAt>",
    "  <longitude>9.554093346891673</longitude>",
    "  <latitude>48.37509355068278</latitude>",
    "  <range>3552.259766599363</range>",
    "  <tilt>0.3928208291835453</tilt>",
    "  <heading>-0.06458800517988528</heading>",
    "  </LookAt>",
    "  <styleUrl>root://styleMaps#default+nicon=0x307+hicon=0x317</styleUrl>",
    "  <Point>",
    "  <coordinates>9.554093346891673,48.37509355068278,0</coordinates>",
    "  </Point>",
    "  </Placemark>",
])

OUT.mkdir(parents=True, exist_ok=True)
(OUT / "fa.kml").write_bytes(follow(FIRST))
(OUT / "fa-second.kml").write_bytes(follow(SECOND))
(OUT / "ma.kml").write_bytes(mark_aircraft(FIRST))
(OUT / "mai.kml").write_bytes(ai_traffic())
(OUT / "about.kml").write_bytes(ABOUT)
