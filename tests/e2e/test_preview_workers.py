"""Files are decoded by the agent's preview workers, never in the agent's own process: a
worker that crashes or hangs costs one picture, answered as a corrupt file is, and the next
request is served by its replacement."""

import re
import shutil
import struct
import zlib

import pytest

import peers
from test_package import demo_pdf
from test_search import Searches, write
from test_thumbnails import PNG_SIGNATURE, decoded, image_size, solid_png

# Libraries that decode files; none of them may be mapped into the agent.
DECODING_LIBRARIES = re.compile(r"libpoppler|libexiv2|libav(codec|format|util)|"
                                r"libffmpegthumbnailer|/imageformats/")
TIME_LIMIT = "2"


def thumb(searches, path, fields=".1400000000.400.400.png", timeout=20):
    result = searches.server.answer({"request_type": "thumb", "os_session": "s1",
                                     "pword_hash": searches.proof, "path": f"{path}{fields}"},
                                    timeout=timeout)
    assert result is not None, searches.agent.lines[-20:]
    return result


@pytest.fixture
def faulty(home, request_server, launch_agent):
    env = {"VANTREE_PREVIEW_TEST_FAULTS": "1", "VANTREE_PREVIEW_TIMEOUT": TIME_LIMIT}
    return Searches(home, request_server, lambda h, url: launch_agent(h, url, extra_env=env))


@pytest.mark.parametrize("marker, logged", [
    (b"VANTREE-TEST-CRASH", r"Preview worker \d+ ended \(signal 6 "),
    (b"VANTREE-TEST-HANG", r"Preview worker \d+ took longer than 2\.0 s; killed and replaced"),
])
def test_a_worker_that_crashes_or_hangs_costs_one_picture(faulty, home, marker, logged):
    pictures = home.path / "Pictures"
    bad = write(pictures / "bad.png", solid_png(8, 8, (0, 0, 0)) + marker)
    photo = write(pictures / "photo.png", solid_png(800, 600, (200, 30, 30)))

    result = thumb(faulty, bad)

    # Shown by its icon, as a corrupt file is.
    assert "thumb" in result
    assert faulty.agent.wait_for_line(logged) is not None, faulty.agent.lines[-20:]
    assert faulty.agent.wait_for_line(
        "Quicklook threw exception. The file may be corrupt: " + re.escape(str(bad)) + "$"
    ) is not None, faulty.agent.lines[-20:]
    # The replacement serves the next request, and the same fault again after it.
    assert image_size(decoded(thumb(faulty, photo)["thumb"])) == ("png", 400, 300)
    thumb(faulty, bad)
    assert faulty.agent.count("The file may be corrupt") == 2
    assert image_size(decoded(thumb(faulty, photo)["thumb"])) == ("png", 400, 300)
    assert faulty.agent.process.poll() is None


def test_pdfs_and_photos_are_read_while_the_agent_maps_no_decoder(faulty, home):
    documents = home.path / "Documents"
    pdf = write(documents / "three pages.pdf", demo_pdf("Three", [["one"], ["two"], ["3"]]))
    write(documents / "photo.jpg", b"")  # empty: no picture, no size, no worker trouble
    svg = write(documents / "drawing.svg",
                b'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">'
                b'<rect width="40" height="20" fill="blue"/></svg>')

    listing = faulty.search(search_dir=str(documents))
    info = {item["display"]: item["extra_info"] for item in listing["items"]}
    assert "3 pages" in info["three pages.pdf"], info
    assert info["drawing.svg"] == "40 x 20 ", info
    kind, width, height = image_size(decoded(thumb(faulty, pdf)["thumb"]))
    assert kind == "png" and height == 400 and 300 < width < 320
    assert image_size(decoded(thumb(faulty, svg)["thumb"])) == ("png", 400, 200)

    agent_libraries = peers.mapped_files(faulty.agent.pid)
    assert not {path for path in agent_libraries if DECODING_LIBRARIES.search(path)}
    workers = faulty.agent.child_ids()
    assert 1 <= len(workers) <= 4
    worker_libraries = set().union(*(peers.mapped_files(pid) for pid in workers))
    assert any("libvantree_documents.so" in path for path in worker_libraries)
    assert any("libpoppler" in path for path in worker_libraries)


def png_declaring(width, height):
    """A PNG whose header declares the size, with one row of pixel data."""
    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload)))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (PNG_SIGNATURE + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"\x00" * (1 + 3 * width))) + chunk(b"IEND", b""))


def jpeg_declaring(jpeg, width, height):
    """The baseline JPEG with its frame header declaring the size."""
    frame = jpeg.index(b"\xff\xc0")
    return jpeg[:frame + 5] + struct.pack(">HH", height, width) + jpeg[frame + 9:]


def test_damaged_files_are_corrupt_files_through_the_workers(faulty, home):
    pictures = home.path / "Pictures"
    photo = write(pictures / "photo.png", solid_png(300, 200, (20, 120, 200)))
    jpeg = decoded(thumb(faulty, photo, ".1400000000.300.200.jpg")["thumb"])
    png = photo.read_bytes()
    garbage = bytes((i * 37 + 11) & 0xFF for i in range(4000))
    pdf = demo_pdf("One", [["page"]])
    cases = {
        "truncated.jpg": jpeg[:len(jpeg) // 2],
        "huge.jpg": jpeg_declaring(jpeg, 65000, 65000),
        "truncated.png": png[:len(png) // 2],
        "huge.png": png_declaring(30000, 30000),
        "truncated.pdf": pdf[:pdf.index(b"stream")],
        "corrupt.pdf": b"%PDF-1.4\n" + garbage,
        "corrupt.svg": b"<svg xmlns='http://www.w3.org/2000/svg'><rect width='",
        "corrupt.mp4": garbage,
    }
    for name, content in cases.items():
        path = write(pictures / name, content)
        result = thumb(faulty, path)
        # Shown by its icon, as any other file without a picture is.
        assert "thumb" in result, name
        assert faulty.agent.wait_for_line(
            "Quicklook threw exception. The file may be corrupt: " + re.escape(str(path)) + "$"
        ) is not None, (name, faulty.agent.lines[-20:])
    # None of them cost a worker.
    assert faulty.agent.count("Preview worker") == 0, faulty.agent.lines[-20:]


def mjpeg_avi(jpeg, width, height, frames=10):
    """An AVI of the JPEG repeated as Motion JPEG frames, written with the standard library."""
    def chunk(fourcc, data):
        return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    def riff_list(fourcc, data):
        return b"LIST" + struct.pack("<I", len(data) + 4) + fourcc + data
    avih = struct.pack("<14I", 40000, 0, 0, 0x10, frames, 0, 1, len(jpeg), width, height,
                       0, 0, 0, 0)
    strh = (b"vidsMJPG" + struct.pack("<IHHIIIIIIiI", 0, 0, 0, 0, 1, 25, 0, frames, len(jpeg),
                                      -1, 0)
            + struct.pack("<4h", 0, 0, width, height))
    strf = struct.pack("<IiiHH4sIiiII", 40, width, height, 1, 24, b"MJPG", width * height * 3,
                       0, 0, 0, 0)
    header = riff_list(b"hdrl", chunk(b"avih", avih)
                       + riff_list(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movie, index = b"", b""
    for _ in range(frames):
        index += b"00dc" + struct.pack("<III", 0x10, 4 + len(movie), len(jpeg))
        movie += chunk(b"00dc", jpeg)
    body = header + riff_list(b"movi", movie) + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body) + 4) + b"AVI " + body


@pytest.mark.skipif(not shutil.which("ffmpegthumbnailer"), reason="needs ffmpegthumbnailer")
def test_videos_are_pictured_by_the_installed_thumbnailer(faulty, home):
    videos = home.path / "Videos"
    photo = write(videos / "frame.png", solid_png(320, 240, (30, 160, 60)))
    jpeg = decoded(thumb(faulty, photo, ".1400000000.320.240.jpg")["thumb"])
    clip = write(videos / "clip.avi", mjpeg_avi(jpeg, 320, 240))

    assert image_size(decoded(thumb(faulty, clip)["thumb"])) == ("png", 400, 300)
    assert not {path for path in peers.mapped_files(faulty.agent.pid)
                if DECODING_LIBRARIES.search(path)}
