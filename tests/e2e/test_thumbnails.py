"""Thumbnails and previews seen from the request server: the image travels as URL-safe
Base64 under "thumb" or "preview" in a clear result, and as the raw bytes alone in an
encrypted one."""

import base64
import json
import shutil
import struct
import subprocess
import zlib

import pytest

import protection

SESSION = "s1"
PASSWORD = "thumbs ~#~ pw"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def solid_png(width, height, rgb):
    """A PNG of one colour, written with the standard library."""
    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload)))
    rows = (b"\x00" + bytes(rgb) * width) * height
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def image_size(data):
    """(format, width, height) of PNG or JPEG bytes."""
    if data.startswith(PNG_SIGNATURE):
        return ("png",) + struct.unpack(">II", data[16:24])
    assert data.startswith(b"\xff\xd8\xff"), data[:8]
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return ("jpeg", width, height)
        at += 2 + length
    raise AssertionError("no frame header")


def decoded(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


class Pictures:
    """An agent with one live session, a request server handing it work, and a 1600 by
    1200 photo in the home folder."""

    def __init__(self, vantree_bin, home, request_server, launch_agent, password="",
                 extra_env=None):
        if password:
            protection.set_password(vantree_bin, home, password)
        self.server = request_server
        self.photo = home.path / "Pictures" / "photo.png"
        self.photo.parent.mkdir(parents=True)
        self.photo.write_bytes(solid_png(1600, 1200, (200, 30, 30)))
        home.dropbox_root.add_session(SESSION)
        self.agent = launch_agent(home, request_server.url, extra_env)
        assert request_server.wait_for_post() is not None, self.agent.lines
        # The agent made the computer identifier at start; status only reads it.
        computer_id = protection.status(vantree_bin, home)["computer_id"]
        self.key = protection.key_string(computer_id, password)
        self.proof = protection.proof(computer_id, password)

    def run(self, request, encrypted=False, timeout=20):
        """Hands the request out; answers the post that carries its result."""
        mark = len(self.server.posts)
        request = {"os_session": SESSION, "pword_hash": self.proof, "case": "c", **request}
        if encrypted:
            request = protection.encrypted_request(request, self.key, os_session=SESSION)
            wanted = lambda post: post.path == "/result_encrypted"  # noqa: E731
        else:
            wanted = lambda post: ("result" in post.fields  # noqa: E731
                                   and post.envelope("result").get("case") == "c")
        self.server.queue_requests([request])
        post = self.server.wait_for_post(wanted, timeout=timeout, after=mark)
        assert post is not None, self.agent.lines[-20:]
        return post


@pytest.fixture
def pictures(vantree_bin, home, request_server, launch_agent):
    return Pictures(vantree_bin, home, request_server, launch_agent)


@pytest.mark.parametrize("fields, kind, size", [
    ("400.300.png", "png", (400, 300)),
    ("320.320.jpg", "jpeg", (320, 240)),
    # A box of 128 (from the unusable sizes) is drawn as a document icon; "PNG" is not "png".
    ("1.1.PNG", "jpeg", None),
])
def test_a_thumb_request_is_answered_with_the_image(pictures, fields, kind, size):
    path = f"{pictures.photo}.1400000000.{fields}"
    result = pictures.run({"request_type": "thumb", "path": path}).envelope("result")
    assert result["path"] == path
    got_kind, width, height = image_size(decoded(result["thumb"]))
    assert got_kind == kind
    if size:
        assert (width, height) == size
    else:
        assert 64 < max(width, height) and width <= 128 and height <= 128


def test_a_preview_of_a_photo_fits_768_by_1024(pictures):
    result = pictures.run({"request_type": "preview",
                           "path": f"{pictures.photo}.jpg"}).envelope("result")
    assert image_size(decoded(result["preview"])) == ("jpeg", 768, 576)


@pytest.mark.parametrize("request_type, suffix", [("thumb", ".1400000000.128.128.jpg"),
                                                  ("preview", ".jpg")])
def test_an_item_that_cannot_be_pictured_comes_back_without_an_image(pictures, home,
                                                                     request_type, suffix):
    path = str(home.path / "gone.jpg") + suffix
    result = pictures.run({"request_type": request_type, "path": path}).envelope("result")
    assert result["path"] == path
    assert "thumb" not in result and "preview" not in result
    assert "error" not in result


def test_an_encrypted_thumb_is_answered_with_the_raw_image_bytes(vantree_bin, home,
                                                                  request_server, launch_agent):
    pictures = Pictures(vantree_bin, home, request_server, launch_agent, PASSWORD)
    post = pictures.run({"request_type": "thumb",
                         "path": f"{pictures.photo}.1400000000.128.96.png"}, encrypted=True)
    assert "result" not in post.fields
    image = protection.decrypt(post.fields["result_encrypted"], pictures.key)
    kind, width, height = image_size(image)
    assert kind == "png" and width <= 128 and height <= 96
    # The computer picture comes the same way.
    post = pictures.run({"request_type": "thumb", "path": ".0.128.128.png"}, encrypted=True)
    assert protection.decrypt(post.fields["result_encrypted"], pictures.key).startswith(
        PNG_SIGNATURE)


def with_orientation_as_long(jpeg, orientation):
    """The JPEG with an EXIF segment whose orientation tag is stored as a LONG."""
    tiff = (b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1)
            + struct.pack("<HHII", 0x0112, 4, 1, orientation) + struct.pack("<I", 0))
    exif = b"Exif\x00\x00" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + jpeg[2:]


def test_a_turned_photo_is_listed_with_the_size_of_its_preview(pictures):
    # A JPEG of 768 by 576 (the agent's own preview of the photo), shown turned clockwise.
    preview = pictures.run({"request_type": "preview", "path": f"{pictures.photo}.jpg"})
    stored = decoded(preview.envelope("result")["preview"])
    turned = pictures.photo.parent / "turned.jpg"
    turned.write_bytes(with_orientation_as_long(stored, 6))

    listing = pictures.run({"request_type": "search", "search_dir": str(turned.parent)})
    items = {item["path"]: item for item in listing.envelope("result")["items"]}
    item = items[str(turned)]
    assert item["extra_info"] == "576 x 768 "
    assert (item["preview_width"], item["preview_height"]) == (576, 768)
    shown = pictures.run({"request_type": "preview", "path": f"{turned}.jpg"})
    assert image_size(decoded(shown.envelope("result")["preview"])) == ("jpeg", 576, 768)


def sandbox_works():
    """True when bubblewrap can make the sandbox the agent runs installed thumbnailers in."""
    bwrap = shutil.which("bwrap")
    return bool(bwrap) and subprocess.run(
        [bwrap, "--unshare-all", "--ro-bind", "/", "/", "true"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def make_heic(path):
    """A 320 by 240 HEIC photo, encoded by heif-enc from a PNG."""
    if not (shutil.which("heif-enc") and shutil.which("heif-thumbnailer")):
        pytest.skip("heif-enc and heif-thumbnailer are needed (scripts/install-deps)")
    source = path.with_suffix(".png")
    source.write_bytes(solid_png(320, 240, (30, 30, 200)))
    subprocess.run(["heif-enc", "-q", "60", "-o", str(path), str(source)], check=True,
                   stdout=subprocess.DEVNULL)
    source.unlink()


def heic_photo(path):
    """A HEIC photo that the agent's sandboxed thumbnailer can picture here."""
    if not sandbox_works():
        pytest.skip("bubblewrap cannot make a sandbox here, so no thumbnailer is run")
    make_heic(path)


def text_file(path):
    path.write_text("#include <stdio.h>\n\nint main(void)\n{\n\tputs(\"hi\");\n}\n")


def windows_icon(path):
    """A 64 by 32 Windows icon, which gdk-pixbuf's installed thumbnailer pictures."""
    if not (shutil.which("convert") and shutil.which("gdk-pixbuf-thumbnailer")):
        pytest.skip("ImageMagick and gdk-pixbuf-thumbnailer are needed")
    if not sandbox_works():
        pytest.skip("bubblewrap cannot make a sandbox here, so no thumbnailer is run")
    subprocess.run(["convert", "-size", "64x32", "xc:red", str(path)], check=True)


# A picture of the contents has the photo's shape, or that of the upright page of the text;
# the fallback icon would be square. HEIC and the icon go to installed thumbnailers.
@pytest.mark.parametrize("name, make, aspect", [
    ("photo.heic", heic_photo, 4 / 3),
    # A name that is not UTF-8 (its type then comes from the contents) and field codes.
    ("caf\udce9 100% %i.heic", heic_photo, 4 / 3),
    ("icon.ico", windows_icon, 2),
    ("main.c", text_file, 3 / 4),
])
def test_types_without_a_reader_of_the_agent_get_pictures(pictures, name, make, aspect):
    path = pictures.photo.parent / name
    make(path)
    shown = pictures.run({"request_type": "preview", "path": f"{path}.jpg"})
    kind, width, height = image_size(decoded(shown.envelope("result")["preview"]))
    assert kind == "jpeg" and width <= 768 and height <= 1024
    assert width / height == pytest.approx(aspect, rel=0.02)
    thumb = pictures.run({"request_type": "thumb", "path": f"{path}.1400000000.400.400.png"})
    kind, width, height = image_size(decoded(thumb.envelope("result")["thumb"]))
    assert kind == "png" and max(width, height) <= 400
    assert width / height == pytest.approx(aspect, rel=0.02)


def test_without_bubblewrap_no_installed_thumbnailer_is_run(vantree_bin, home, request_server,
                                                            launch_agent, tmp_path):
    # The thumbnailer is on the agent's PATH, bwrap is not.
    tools = tmp_path / "tools"
    tools.mkdir()
    photo = home.path / "photo.heic"
    make_heic(photo)
    (tools / "heif-thumbnailer").symlink_to(shutil.which("heif-thumbnailer"))
    pictures = Pictures(vantree_bin, home, request_server, launch_agent,
                        extra_env={"PATH": str(tools)})
    for _ in range(2):
        shown = pictures.run({"request_type": "preview", "path": f"{photo}.jpg"})
        kind, width, height = image_size(decoded(shown.envelope("result")["preview"]))
        assert width == height, "the type's icon, not a picture of the photo"
    assert pictures.agent.count("Installed thumbnailers are not run") == 1
