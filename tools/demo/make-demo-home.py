#!/usr/bin/env python3
"""Makes a demo home folder for trying the agent: photos (PNG, and JPEG when ImageMagick's
convert is there), PDFs, texts, a folder large enough to page, and a Dropbox folder with
~/.dropbox/info.json and its storage root Apps/vantree. Files that exist are kept, so a
second run is quick and keeps what the demo changed.

    make-demo-home.py HOME [--small]

--small leaves out the large folder (for tests)."""

import argparse
import json
import math
import shutil
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path


# --- Pictures ------------------------------------------------------------------------------


def png_bytes(width, height, rows):
    """A truecolour PNG of the given rows (each width × 3 bytes), with the standard library."""

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload)))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6))
            + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(x + (y - x) * t) for x, y in zip(a, b))


def landscape(width, height, sky_top, sky_bottom, sun, layers):
    """A sky gradient, a sun (x, y, radius as fractions, colour) and layers of hills
    (base height fraction, amplitude, frequency, phase, colour), nearest last."""
    sun_x, sun_y, sun_r, sun_colour = sun[0] * width, sun[1] * height, sun[2] * height, sun[3]
    ridges = []
    for base, amplitude, frequency, phase, colour in layers:
        tops = []
        for x in range(width):
            angle = frequency * x / width * 2 * math.pi
            wave = 0.6 * math.sin(angle + phase) + 0.4 * math.sin(2.7 * angle + 2 * phase)
            tops.append(height * (1 - base - amplitude * wave))
        ridges.append((tops, colour))
    rows = []
    for y in range(height):
        sky = mix(sky_top, sky_bottom, y / height)
        row = bytearray()
        for x in range(width):
            colour = sky
            distance = math.hypot(x - sun_x, y - sun_y)
            if distance < sun_r:
                colour = sun_colour
            elif distance < sun_r * 2.2:
                colour = mix(sun_colour, sky, (distance - sun_r) / (sun_r * 1.2))
            for tops, ridge_colour in ridges:
                if y >= tops[x]:
                    colour = mix(ridge_colour, (0, 0, 0), min(0.35, (y - tops[x]) / height))
            row += bytes(colour)
        rows.append(row)
    return png_bytes(width, height, rows)


SCENES = {
    "sunset": ((255, 140, 90), (255, 214, 150), (0.7, 0.55, 0.09, (255, 248, 220)),
               [(0.35, 0.08, 1.2, 0.3, (120, 70, 110)), (0.2, 0.06, 2.0, 1.5, (60, 40, 80))]),
    "mountains": ((90, 150, 220), (200, 225, 245), (0.2, 0.2, 0.06, (255, 255, 235)),
                  [(0.45, 0.2, 0.8, 0.1, (120, 135, 160)), (0.25, 0.1, 1.6, 2.0, (60, 110, 80))]),
    "ocean": ((40, 110, 190), (170, 215, 240), (0.8, 0.25, 0.07, (255, 250, 230)),
              [(0.3, 0.01, 3.0, 0.0, (20, 80, 150)), (0.12, 0.03, 1.0, 0.5, (230, 210, 160))]),
    "forest": ((150, 200, 170), (225, 240, 220), (0.35, 0.3, 0.05, (255, 255, 240)),
               [(0.4, 0.12, 4.0, 0.2, (50, 110, 70)), (0.25, 0.1, 7.0, 1.0, (25, 70, 45))]),
    "night": ((10, 20, 50), (50, 60, 110), (0.25, 0.25, 0.05, (240, 240, 255)),
             [(0.3, 0.1, 1.0, 0.9, (25, 25, 45)), (0.15, 0.05, 2.5, 0.4, (10, 10, 20))]),
    "desert": ((120, 180, 235), (250, 220, 180), (0.5, 0.2, 0.08, (255, 255, 220)),
              [(0.3, 0.05, 1.4, 0.7, (220, 170, 110)), (0.18, 0.04, 2.2, 2.4, (190, 130, 80))]),
}


def write_picture(path, scene, width=480, height=320):
    """Writes the scene as PNG, or as JPEG through ImageMagick (PNG when it is missing)."""
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    sky_top, sky_bottom, sun, layers = SCENES[scene]
    data = landscape(width, height, sky_top, sky_bottom, sun, layers)
    if path.suffix == ".jpg":
        convert = shutil.which("convert")
        if convert:
            done = subprocess.run([convert, "png:-", "-quality", "85", f"jpg:{path}"],
                                  input=data, capture_output=True)
            if done.returncode == 0 and path.exists():
                return path
        path = path.with_suffix(".png")
    path.write_bytes(data)
    return path


# --- Documents -----------------------------------------------------------------------------


def pdf_bytes(title, pages):
    """A small PDF: each page a title and lines of text in Helvetica, on US Letter."""

    def escape(text):
        return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")

    objects = []
    page_ids = [4 + 2 * index for index in range(len(pages))]
    objects.append("<< /Type /Catalog /Pages 2 0 R >>")
    kids = " ".join(f"{page_id} 0 R" for page_id in page_ids)
    objects.append(f"<< /Type /Pages /Kids [{kids}] /Count {len(pages)} >>")
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    for number, lines in enumerate(pages, start=1):
        text = [f"BT /F1 22 Tf 72 700 Td ({escape(title)}) Tj ET"]
        for index, line in enumerate(lines):
            text.append(f"BT /F1 12 Tf 72 {660 - 18 * index} Td ({escape(line)}) Tj ET")
        text.append(f"BT /F1 9 Tf 72 60 Td (Page {number} of {len(pages)}) Tj ET")
        stream = "\n".join(text)
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(objects) + 2} 0 R >>")
        objects.append(f"<< /Length {len(stream.encode('latin-1'))} >>\nstream\n{stream}\nendstream")
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode("latin-1")
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode("latin-1")
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode("latin-1")
    out += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\n"
            f"startxref\n{xref}\n%%EOF\n").encode("latin-1")
    return bytes(out)


def write(path, content):
    if path.exists():
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content if isinstance(content, bytes) else content.encode("utf-8"))


REPORT = [
    ["Sales grew in every region this quarter.", "", "North: 12 percent", "South: 8 percent",
     "East: 15 percent", "West: 6 percent"],
    ["Outlook", "", "We expect the new product line to ship in the spring,",
     "with a first batch of four thousand units."],
]


def make_home(home, small=False):
    home = Path(home).absolute()
    pictures, documents = home / "Pictures", home / "Documents"
    dropbox = home / "Dropbox"
    for scene in ("sunset", "mountains", "night"):
        write_picture(pictures / f"{scene}.png", scene)
    for scene in ("ocean", "forest", "desert"):
        write_picture(pictures / f"{scene}.jpg", scene)
    for index, scene in enumerate(("ocean", "sunset", "forest"), start=1):
        write_picture(pictures / "Holiday 2023" / f"Day {index}.jpg", scene)
    write(documents / "Quarterly report.pdf", pdf_bytes("Quarterly report", REPORT))
    write(documents / "Invoice 1042.pdf",
          pdf_bytes("Invoice 1042", [["Design work, 12 hours", "Total: 1,440.00"]]))
    write(documents / "notes.txt", "Things to remember\n\n- call the plumber\n- renew the passport\n")
    write(documents / "Recipes" / "Pancakes.txt",
          "Pancakes\n\n2 eggs, 250 ml milk, 125 g flour, a pinch of salt.\n")
    write(documents / "Recipes" / "Tomato soup.txt", "Tomato soup\n\nTomatoes, onion, basil.\n")
    write(documents / "Recipes" / "Bread.md", "# Bread\n\nFlour, water, salt, yeast. Knead.\n")
    if not small:
        for index in range(1, 91):
            write(documents / "Archive" / f"Letter {index}.txt", f"Letter number {index}.\n")
    write(home / "Desktop" / "todo.txt", "Buy milk\nWater the plants\n")
    write(home / "Downloads" / "Manual.pdf",
          pdf_bytes("Manual", [["Press the button.", "Wait for the light."]]))
    # The user folders as the desktop names them.
    write(home / ".config" / "user-dirs.dirs",
          'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\n'
          'XDG_DOWNLOAD_DIR="$HOME/Downloads"\nXDG_PICTURES_DIR="$HOME/Pictures"\n')
    # The Dropbox folder as the Dropbox client leaves it, and the storage root inside it.
    write(home / ".dropbox" / "info.json", json.dumps({"personal": {"path": str(dropbox)}}))
    write_picture(dropbox / "Photos" / "Beach.png", "desert")
    write(dropbox / "Shared plan.txt", "Trip plan\n\nDay 1: arrive. Day 2: beach.\n")
    storage = dropbox / "Apps" / "vantree" / "data.vtrdata"
    (storage / "sessions").mkdir(parents=True, exist_ok=True)
    write(storage / "sessions_are_here.json", json.dumps({"date": time.time()}))
    return home


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("home")
    parser.add_argument("--small", action="store_true")
    options = parser.parse_args()
    print(make_home(options.home, small=options.small))


if __name__ == "__main__":
    sys.exit(main())
