"""Hostile and odd paths in proven requests, seen from the request server: paths holding
U+0000, moves that would leave the Dropbox folder (a sibling folder whose name begins with
the Dropbox folder's, a link inside it to a folder outside), and file names that are not
valid UTF-8. Every request gets a result, the files stay where they were unless the request
was a sound one, and the agent goes on answering."""

import os

import pytest

from test_actions import Actions, dated
from test_thumbnails import decoded, image_size, solid_png

NUL = "\u0000"


@pytest.fixture
def actions(vantree_bin, home, request_server, launch_agent):
    """A proven session with a few items in the home: a Dropbox folder with photos, a
    public folder, work and a link to ~/Documents; ~/Documents; ~/DropboxX beside the
    Dropbox folder; a photo in ~/Pictures."""
    files = {
        "Dropbox/Photos/beach.jpg": b"\xff\xd8 beach",
        "Dropbox/Public/shared.txt": b"shared",
        "Dropbox/Work/w.txt": b"work",
        "Documents/thesis.txt": b"thesis",
        "DropboxX/keep.txt": b"keep",
        "Pictures/photo.png": solid_png(320, 240, (10, 120, 200)),
    }
    for relative, content in files.items():
        (home.path / relative).parent.mkdir(parents=True, exist_ok=True)
        (home.path / relative).write_bytes(content)
    (home.dropbox / "doclink").symlink_to(home.path / "Documents")
    return Actions(vantree_bin, home, request_server, launch_agent)


def snapshot(home):
    """Every file and link below the home folder with its contents (or target), by its
    path's bytes; the agent's own folders and the computer info files are left out."""
    own = {b".config", b".cache", b".local", b".run"}
    items = {}
    root = os.fsencode(home.path)
    for folder, subfolders, names in os.walk(root):
        if folder == root:
            subfolders[:] = [name for name in subfolders if name not in own]
        if folder.endswith(b"/data.vtrdata"):
            subfolders[:] = [name for name in subfolders if name != b"computers"]
        for name in names + [name for name in subfolders
                             if os.path.islink(os.path.join(folder, name))]:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                items[relative] = b"-> " + os.readlink(path)
            else:
                with open(path, "rb") as file:
                    items[relative] = file.read()
    return items


def assert_still_answering(actions):
    listing = actions.run({"request_type": "search", "search_dir": "root_folders"})
    assert len(listing["items"]) == 1, listing


def outside_dropbox(result, request):
    assert result.get("error") == f"{request['path']} is not in your Dropbox folder", result
    assert "message" not in result


def not_copyable(result, request):
    assert result.get("error") == (
        f"Not copied, error was “{request['path']}” is not an item that can be copied"), result
    assert "message" not in result


def no_such_destination(prefix):
    def check(result, request):
        error = result.get("error", "")
        assert error.startswith(prefix) and error.endswith(": No such file or directory"), result
        assert "message" not in result
    return check


def measures_nothing(result, request):
    name = request["path"].rsplit("/", 1)[1]
    assert result["info"] == [{"name": "File", "value": name},
                              {"name": "Size", "value": "0"}], result


def no_picture(result, request):
    assert "thumb" not in result and "preview" not in result, sorted(result)


def lists_nothing(result, request):
    assert result["items"] == [] and result["sub_folders"] == [], result
    assert result["total_item_count"] == 0


# Each case: a request built from the home, and what its result must say. Nothing of the
# home may change for any of them.
CASES = [
    # A path holding U+0000, which the system would see only up to it.
    pytest.param(lambda h: {"request_type": "move_from_dropbox", "path": f"{h.dropbox}{NUL}x"},
                 outside_dropbox, id="move the Dropbox folder then NUL"),
    pytest.param(lambda h: {"request_type": "move_from_dropbox",
                            "path": f"{h.dropbox}/Photos{NUL}"},
                 outside_dropbox, id="move Photos then NUL"),
    pytest.param(lambda h: {"request_type": "move_from_dropbox",
                            "path": f"{h.dropbox}/Public{NUL}"},
                 outside_dropbox, id="move Public then NUL"),
    pytest.param(lambda h: {"request_type": "move_from_dropbox", "path": NUL},
                 outside_dropbox, id="move NUL"),
    pytest.param(lambda h: {"request_type": "copy_to_dropbox", "path": NUL},
                 not_copyable, id="copy NUL"),
    pytest.param(lambda h: {"request_type": "copy_to_dropbox",
                            "path": f"{h.path}/Documents{NUL}"},
                 not_copyable, id="copy Documents then NUL"),
    pytest.param(lambda h: {"request_type": "copy_to_dropbox",
                            "path": f"{h.path}/Documents/thesis.txt",
                            "dest_path": f"{h.dropbox}{NUL}"},
                 no_such_destination("Not copied, error was “thesis.txt” couldn’t be "
                                     "copied to"),
                 id="copy into the Dropbox folder then NUL"),
    pytest.param(lambda h: {"request_type": "move_from_dropbox",
                            "path": f"{h.dropbox}/Work/w.txt",
                            "dest_path": f"{h.path}/Documents{NUL}"},
                 no_such_destination("Not removed from Dropbox, error was “w.txt” couldn’t be "
                                     "moved to"),
                 id="move into Documents then NUL"),
    pytest.param(lambda h: {"request_type": "info", "path": f"{h.dropbox}{NUL}x"},
                 measures_nothing, id="info of the Dropbox folder then NUL"),
    pytest.param(lambda h: {"request_type": "thumb",
                            "path": f"{h.path}/Pictures/photo.png{NUL}.1400000000.64.64.png"},
                 no_picture, id="thumb of a photo then NUL"),
    pytest.param(lambda h: {"request_type": "preview",
                            "path": f"{h.path}/Pictures/photo.png{NUL}.jpg"},
                 no_picture, id="preview of a photo then NUL"),
    pytest.param(lambda h: {"request_type": "search", "search_dir": f"{h.dropbox}{NUL}"},
                 lists_nothing, id="listing of the Dropbox folder then NUL"),
    pytest.param(lambda h: {"request_type": "search", "search_dir": f"{h.dropbox}{NUL}",
                            "name_search": "beach"},
                 lists_nothing, id="search in the Dropbox folder then NUL"),
    # Moves that would take something from outside the Dropbox folder.
    pytest.param(lambda h: {"request_type": "move_from_dropbox", "path": f"{h.path}/DropboxX"},
                 outside_dropbox, id="move a sibling folder"),
    pytest.param(lambda h: {"request_type": "move_from_dropbox",
                            "path": f"{h.path}/DropboxX/keep.txt"},
                 outside_dropbox, id="move a file of a sibling folder"),
    pytest.param(lambda h: {"request_type": "move_from_dropbox",
                            "path": f"{h.dropbox}/doclink/thesis.txt"},
                 outside_dropbox, id="move through a link to Documents"),
]


@pytest.mark.parametrize("make_request, check", CASES)
def test_a_hostile_path_is_answered_and_changes_nothing(actions, home, make_request, check):
    before = snapshot(home)
    request = make_request(home)

    result = actions.run(request)

    check(result, request)
    assert snapshot(home) == before
    assert not (home.path / "Downloads" / "From Dropbox").exists()
    assert_still_answering(actions)


def test_a_link_inside_the_dropbox_folder_is_moved_as_a_link(actions, home):
    result = actions.run({"request_type": "move_from_dropbox",
                          "path": str(home.dropbox / "doclink")})

    assert result.get("message") == "Moved out of Dropbox", result
    moved = dated(home.path / "Downloads" / "From Dropbox") / "doclink"
    assert moved.is_symlink() and moved.resolve() == home.path / "Documents"
    assert (home.path / "Documents" / "thesis.txt").read_bytes() == b"thesis"


# --- Names that are not valid UTF-8 ------------------------------------------------------


def write_bytes_name(folder, name, content):
    """A file whose name is the bytes; answers its path as Python reads it (the form the
    agent lists too: each stray byte as U+DC00 + byte)."""
    path = os.path.join(os.fsencode(folder), name)
    with open(path, "wb") as file:
        file.write(content)
    return os.fsdecode(path)


class OddNames:
    """Names that are not UTF-8, made before the agent starts (so that its index, when
    ready, holds them): ~/Odd with a photo and a folder holding a note, and a file in the
    Dropbox folder. Paths are kept in the form the agent lists."""

    def __init__(self, home):
        self.folder = home.path / "Odd"
        inner = os.fsencode(self.folder) + b"/dossier \xe9t\xe9"
        os.makedirs(inner)
        self.inner_folder = os.fsdecode(inner)
        self.photo = write_bytes_name(self.folder, b"caf\xe9.png",
                                      solid_png(640, 480, (200, 30, 30)))
        self.note = write_bytes_name(inner, b"note \xff.txt", b"n" * 2500)
        self.in_dropbox = write_bytes_name(home.dropbox, b"r\xe9sum\xe9.txt", b"resume")


@pytest.fixture
def odd_names(home):
    return OddNames(home)


def test_names_that_are_not_utf8_name_the_same_file_when_sent_back(odd_names, actions, home):
    odd = odd_names.folder
    photo, inner, moving = odd_names.photo, odd_names.note, odd_names.in_dropbox
    folder = odd_names.inner_folder

    listing = actions.run({"request_type": "search", "search_dir": str(odd)})
    records = {item["path"]: item for item in listing["items"]}
    assert sorted(records) == sorted([photo, folder]), listing["items"]
    assert records[photo]["size"] == os.stat(os.fsencode(photo)).st_size
    assert (records[photo]["preview_width"], records[photo]["preview_height"]) == (640, 480)
    assert listing["sub_folders"] == [folder]

    inside = actions.run({"request_type": "search", "search_dir": folder})
    assert [item["path"] for item in inside["items"]] == [inner]
    for scope in (str(home.path), folder):
        found = actions.run({"request_type": "search", "search_dir": scope, "name_search": "note"})
        assert [item["path"] for item in found["items"]] == [inner], (scope, found["items"])

    info = actions.run({"request_type": "info", "path": inner})
    assert {"name": "Size", "value": "3 KB"} in info["info"], info

    thumb = actions.run({"request_type": "thumb", "path": f"{photo}.1400000000.320.320.png"})
    assert image_size(decoded(thumb["thumb"])) == ("png", 320, 240)
    preview = actions.run({"request_type": "preview", "path": f"{photo}.jpg"})
    assert image_size(decoded(preview["preview"])) == ("jpeg", 640, 480)

    copied = actions.run({"request_type": "copy_to_dropbox", "path": photo})
    assert copied.get("message") == "Copied to Dropbox", copied
    uploads = dated(home.dropbox_root.path / "uploads")
    assert os.listdir(os.fsencode(uploads)) == [b"caf\xe9.png"]
    assert copied["matching_path"] == os.fsdecode(os.fsencode(uploads) + b"/caf\xe9.png")
    with open(os.fsencode(copied["matching_path"]), "rb") as copy:
        assert copy.read() == solid_png(640, 480, (200, 30, 30))

    moved = actions.run({"request_type": "move_from_dropbox", "path": moving})
    assert moved.get("message") == "Moved out of Dropbox", moved
    downloads = os.fsencode(dated(home.path / "Downloads" / "From Dropbox"))
    assert os.listdir(downloads) == [b"r\xe9sum\xe9.txt"]
    assert not os.path.exists(os.fsencode(moving))
    assert_still_answering(actions)
