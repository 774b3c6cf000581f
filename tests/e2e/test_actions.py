"""The file actions seen from the request server: copying an item into the storage root's
uploads, moving one out of the Dropbox folder, and describing an item."""

import datetime

import pytest

import protection

SESSION = "s1"


class Actions:
    """An agent without a password, one live session and a request server handing it work."""

    def __init__(self, vantree_bin, home, request_server, launch_agent):
        self.home = home
        self.server = request_server
        home.dropbox_root.add_session(SESSION)
        self.agent = launch_agent(home, request_server.url)
        assert request_server.wait_for_post() is not None, self.agent.lines
        # The agent made the computer identifier at start; status only reads it.
        computer_id = protection.status(vantree_bin, home)["computer_id"]
        self.proof = protection.proof(computer_id, "")

    def run(self, request, timeout=20):
        """Hands the request out and answers its posted result."""
        result = self.server.answer({"os_session": SESSION, "pword_hash": self.proof,
                                     **request}, timeout=timeout)
        assert result is not None, self.agent.lines[-20:]
        return result


@pytest.fixture
def actions(vantree_bin, home, request_server, launch_agent):
    return Actions(vantree_bin, home, request_server, launch_agent)


def dated(folder):
    today = datetime.date.today()
    return folder / str(today.year) / str(today.month)


def test_copy_puts_the_item_into_the_dated_uploads_folder(actions, home):
    source = home.path / "Documents" / "report.txt"
    source.parent.mkdir(parents=True)
    source.write_text("quarterly figures")
    uploads = dated(home.dropbox_root.path / "uploads")

    result = actions.run({"request_type": "copy_to_dropbox", "path": str(source)})

    assert result["message"] == "Copied to Dropbox", result
    assert result["matching_path"] == str(uploads / "report.txt")
    assert result["matching_path_clipped"] == "/" + str(
        (uploads / "report.txt").relative_to(home.dropbox_root.path))
    assert (uploads / "report.txt").read_text() == "quarterly figures"
    assert source.exists()
    assert sorted(p.name for p in uploads.iterdir()) == ["report.txt"]


def test_move_takes_the_item_out_of_the_dropbox_folder(actions, home):
    source = home.dropbox / "Photos" / "beach.jpg"
    source.parent.mkdir(parents=True)
    source.write_bytes(b"\xff\xd8 not really a picture")

    result = actions.run({"request_type": "move_from_dropbox", "path": str(source)})

    assert result.get("message") == "Moved out of Dropbox", result
    assert "error" not in result
    moved = dated(home.path / "Downloads" / "From Dropbox") / "beach.jpg"
    assert moved.read_bytes() == b"\xff\xd8 not really a picture"
    assert not source.exists()


def test_move_refuses_the_storage_root(actions, home):
    root = str(home.dropbox_root.path / "data.vtrdata")

    result = actions.run({"request_type": "move_from_dropbox", "path": root})

    assert result["error"] == f"{root} is a required folder for Vantree to operate"
    assert "message" not in result
    assert (home.dropbox_root.path / "data.vtrdata").is_dir()


def test_info_describes_a_folder(actions, home):
    folder = home.path / "Music"
    (folder / "album").mkdir(parents=True)
    for name in ("one.mp3", "two.mp3"):
        (folder / "album" / name).write_bytes(b"x" * 1000)

    result = actions.run({"request_type": "info", "path": str(folder)})

    assert result["info"] == [{"name": "File", "value": "Music"},
                              {"name": "Size", "value": "2 KB"},
                              {"name": "Number of Files", "value": "4"}]


def test_a_listing_after_a_copy_shows_the_uploaded_copy(actions, home):
    documents = home.path / "Documents"
    documents.mkdir()
    (documents / "copied.txt").write_text("in the cloud")
    (documents / "local.txt").write_text("only here")
    copied = actions.run({"request_type": "copy_to_dropbox", "path": str(documents / "copied.txt")})

    listing = actions.run({"request_type": "search", "search_dir": str(documents)})

    items = {item["path"]: item for item in listing["items"]}
    assert items[str(documents / "copied.txt")].get("matching_path") == copied["matching_path"]
    assert "matching_path" not in items[str(documents / "local.txt")]
