"""The clean-up of the data folder seen from the Trash: what the agent moves there can be
put back by any Trash tool, because each record names the original path as the
freedesktop.org Trash specification spells it (percent-encoded, read back here with the
standard library)."""

import time
import urllib.parse


def read_record(path):
    """The keys of a .trashinfo file, with the text of its first line under "header"."""
    lines = path.read_text(encoding="ascii").splitlines()
    record = {"header": lines[0]}
    for line in lines[1:]:
        key, _, value = line.partition("=")
        record[key] = value
    return record


def test_trashed_files_are_recorded_under_their_original_path(home, request_server,
                                                              launch_agent):
    data_folder = home.dropbox_root.data_folder
    # Stray copies of the marker file go to the Trash when the agent registers itself.
    strays = [data_folder / name for name in (
        "sessions_are_here ZZ%41 old.json",
        "sessions_are_here (conflicted; 100% [2]) ü.json",
    )]
    for stray in strays:
        stray.write_text("{}")
    agent = launch_agent(home, request_server.url)

    deadline = time.monotonic() + 20
    while any(stray.exists() for stray in strays) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert not any(stray.exists() for stray in strays), agent.lines

    trash = home.path / ".local" / "share" / "Trash"
    records = {}
    for info in (trash / "info").glob("*.trashinfo"):
        record = read_record(info)
        assert record["header"] == "[Trash Info]"
        original = urllib.parse.unquote(record["Path"])
        # Only unreserved characters and "/" stand for themselves.
        assert record["Path"] == urllib.parse.quote(original.encode("utf-8"))
        assert time.strptime(record["DeletionDate"], "%Y-%m-%dT%H:%M:%S")
        records[original] = info
    assert sorted(records) == sorted(str(stray) for stray in strays)
    for stray in strays:
        info = records[str(stray)]
        trashed = trash / "files" / info.name[:-len(".trashinfo")]
        assert trashed.read_text() == "{}"
    assert (data_folder / "sessions_are_here.json").exists()
