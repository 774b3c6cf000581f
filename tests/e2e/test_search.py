"""Search requests seen from the request server: a folder listing with every result key,
a name search below a folder, and the identical copy in the uploads folder that a listing
points to."""

import datetime
import os
import pwd
import shutil
import tempfile
from pathlib import Path

import pytest

import peers
import protection

SESSION = "s1"
RESULT_KEYS = {"items", "total_item_count", "num_pages", "page_size", "sub_folders",
               "computer_name", "last_updated", "platform", "dropbox_path", "uploads_folder",
               "app_version"}


class Searches:
    """An agent without a password and one live session; requests carry the proof made from
    the computer identifier of the agent's first exchange."""

    def __init__(self, home, request_server, launch_agent):
        self.server = request_server
        home.dropbox_root.add_session(SESSION)
        self.agent = launch_agent(home, request_server.url)
        first = request_server.wait_for_post(lambda p: "computer_id" in p.fields)
        assert first is not None, self.agent.lines
        self.proof = protection.proof(first.fields["computer_id"], "")

    def search(self, timeout=20, **fields):
        """Hands out a search request with the fields and answers its posted result."""
        result = self.server.answer({"request_type": "search", "os_session": SESSION,
                                     "pword_hash": self.proof, **fields}, timeout=timeout)
        assert result is not None, self.agent.lines[-20:]
        return result


@pytest.fixture
def searches(home, request_server, launch_agent):
    return Searches(home, request_server, launch_agent)


def write(path, content=b"x"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)
    return path


def test_a_folder_listing_carries_every_result_key(searches, home):
    folder = home.path / "Projects"
    for name in ("a10", "B1", "a2"):
        write(folder / name)
    (folder / "inner").mkdir()
    write(folder / ".hidden-file")

    result = searches.search(search_dir=str(folder))

    assert RESULT_KEYS <= result.keys(), result.keys()
    assert [item["display"] for item in result["items"]] == ["a2", "a10", "B1", "inner"]
    assert (result["total_item_count"], result["num_pages"], result["page_size"]) == (4, 1, 4)
    assert result["sub_folders"] == [str(folder / "inner")]
    assert result["platform"] == "osx"
    assert result["dropbox_path"] == str(home.dropbox)
    today = datetime.date.today()
    uploads = home.dropbox_root.path / "uploads" / str(today.year) / str(today.month)
    assert result["uploads_folder"] == str(uploads) and uploads.is_dir()
    assert result["computer_name"] and result["app_version"]
    assert "error" not in result
    for item in result["items"]:
        assert {"path", "display", "dir", "mod_date", "pkg", "up_ok", "extra_info",
                "preview_width", "preview_height"} <= item.keys(), item
        assert ("size" in item) == (not item["dir"])
        assert abs(item["mod_date"] - os.stat(item["path"]).st_mtime) < 0.001


def test_a_name_search_finds_names_below_the_folder_but_not_in_caches(searches, home):
    tree = home.path / "tree"
    write(tree / "Report 2012.txt")
    write(tree / "deep" / "er" / "old report.pdf")
    write(tree / "Library" / "Caches" / "report.db")
    write(tree / "notes.txt")

    result = searches.search(search_dir=str(tree), name_search="report")

    assert sorted(item["path"] for item in result["items"]) == [
        str(tree / "Report 2012.txt"), str(tree / "deep" / "er" / "old report.pdf")]
    assert sorted(result["sub_folders"]) == [str(tree / "Library"), str(tree / "deep")]


def test_an_identical_copy_in_the_uploads_folder_is_pointed_to(home, request_server,
                                                                 launch_agent):
    documents = home.path / "Documents"
    original = write(documents / "figures.csv", b"1,2,3\n")
    write(documents / "namesake" / "figures.csv", b"1,2,4\n")
    copy = write(home.dropbox_root.path / "uploads" / "2012" / "5" / "figures.csv", b"1,2,3\n")
    # The copy is in place before the agent starts, so its first index holds it.
    searches = Searches(home, request_server, launch_agent)

    listing = searches.search(search_dir=str(documents))
    namesakes = searches.search(search_dir=str(documents / "namesake"))

    items = {item["display"]: item for item in listing["items"]}
    assert items["figures.csv"]["matching_path"] == str(copy)
    assert items["figures.csv"]["up_ok"] is True
    assert "matching_path" not in namesakes["items"][0]
    assert original.exists()


def test_the_computer_list_needs_no_proof(searches):
    mark = len(searches.server.posts)
    searches.server.queue_requests([{"request_type": "search", "os_session": SESSION,
                                     "search_dir": "root_folders", "name_search": "x"}])
    post = searches.server.wait_for_post(lambda p: "result" in p.fields, after=mark)
    assert post is not None, searches.agent.lines[-20:]
    result = post.envelope("result")

    assert len(result["items"]) == 1
    computer = result["items"][0]
    assert (computer["path"], computer["dir"]) == ("", True)
    assert computer["display"] == result["computer_name"]
    assert "pword_required" not in computer
    assert result["sub_folders"] == []


def test_a_query_the_service_rejects_answers_an_empty_page(searches, home):
    tree = home.path / "tree"
    write(tree / "report.txt")

    result = searches.search(search_dir=str(tree), name_search="report",
                             file_type="kMDItemContentTypeTree ==")

    assert RESULT_KEYS <= result.keys(), result.keys()
    assert (result["items"], result["total_item_count"]) == ([], 0)
    assert (result["num_pages"], result["page_size"]) == (1, 0)
    assert "error" not in result


def test_a_folder_that_cannot_be_read_is_an_empty_listing_that_says_so(vantree_bin,
                                                                        request_server,
                                                                        launch_agent):
    """A folder without read permission lists no items and says it could not be read, so a
    page can tell it from an empty one; a readable empty folder does not say so. Permissions
    do not bind root, so under root the agent runs as nobody in a home nobody owns."""
    wrapper = ()
    base = Path(tempfile.mkdtemp(prefix="vantree-unreadable-"))
    try:
        home = peers.Home(base / "home")
        locked = home.path / "Locked"
        locked.mkdir()
        write(locked / "secret.txt")
        (home.path / "Empty").mkdir()
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            if not all(os.stat(folder).st_mode & 0o001
                       for folder in Path(vantree_bin).resolve().parents):
                pytest.skip("the agent's build folder cannot be reached by another user")
            for folder, _, files in os.walk(base):
                for path in [folder, *(os.path.join(folder, name) for name in files)]:
                    os.chown(path, nobody.pw_uid, nobody.pw_gid)
            wrapper = ("setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                       "--clear-groups")
        locked.chmod(0)

        home.dropbox_root.add_session(SESSION)
        agent = launch_agent(home, request_server.url, wrapper=wrapper)
        first = request_server.wait_for_post(lambda p: "computer_id" in p.fields)
        assert first is not None, agent.lines
        proof = protection.proof(first.fields["computer_id"], "")

        def listing(folder):
            result = request_server.answer({"request_type": "search", "os_session": SESSION,
                                            "pword_hash": proof, "search_dir": str(folder)})
            assert result is not None, agent.lines[-20:]
            return result

        locked_listing = listing(locked)
        assert (locked_listing["items"], locked_listing.get("unreadable")) == ([], True)
        empty_listing = listing(home.path / "Empty")
        assert (empty_listing["items"], "unreadable" in empty_listing) == ([], False)
    finally:
        (base / "home" / "Locked").chmod(0o700)
        shutil.rmtree(base, ignore_errors=True)
