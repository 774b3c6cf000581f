"""The storage roots the server serves, and what the web application keeps in them: the
marker file, the session files of its web sessions, and the computer info files it reads.

Storage roots are named on the command line or found the way the agent finds them: the
Dropbox folders of ~/.dropbox/info.json (else the one that ~/.dropbox/host.db names, else
~/Dropbox), each with its Apps/vantree, then ~/GDrive/Apps/vantree when ~/GDrive exists."""

import base64
import binascii
import json
import os
import tempfile
import time
from pathlib import Path

DATA_FOLDER = "data.vtrdata"
APP_FOLDER = Path("Apps") / "vantree"
# A computer info file is a handful of short fields; anything much larger is not one.
MAX_INFO_FILE = 256 * 1024


def read_json_object(path, limit=MAX_INFO_FILE):
    """The JSON object in the file, or None when it is missing, too large or not an object."""
    try:
        with open(path, "rb") as stream:
            data = stream.read(limit + 1)
    except OSError:
        return None
    if len(data) > limit:
        return None
    try:
        value = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None
    return value if isinstance(value, dict) else None


def write_json_atomically(path, value):
    """Writes the JSON text to a temporary file beside the path, then moves it over the path,
    so that the sync and the agent never see half a file."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(prefix=".tmp-", suffix=".json", dir=path.parent)
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as stream:
            json.dump(value, stream, indent=2)
        os.replace(temporary, path)
    except BaseException:
        Path(temporary).unlink(missing_ok=True)
        raise


def dropbox_folders(home):
    """The Dropbox folders of the home, in the agent's order of discovery."""
    home = Path(home)
    info = read_json_object(home / ".dropbox" / "info.json")
    folders = [entry["path"] for entry in (info or {}).values()
               if isinstance(entry, dict) and isinstance(entry.get("path"), str)]
    if folders:
        return [Path(folder) for folder in folders]
    try:
        lines = (home / ".dropbox" / "host.db").read_text("utf-8").splitlines()
        named = Path(base64.b64decode(lines[1], validate=True).decode("utf-8"))
        if named.exists():
            return [named]
    except (OSError, IndexError, binascii.Error, UnicodeDecodeError, ValueError):
        pass
    fallback = home / "Dropbox"
    return [fallback] if fallback.is_dir() else []


def discover_storage_roots(home):
    """Apps/vantree of every Dropbox folder, then the Google Drive one, without repeats."""
    home = Path(home)
    roots = [folder / APP_FOLDER for folder in dropbox_folders(home)]
    if (home / "GDrive").is_dir():
        roots.append(home / "GDrive" / APP_FOLDER)
    unique = []
    for root in roots:
        if root not in unique:
            unique.append(root)
    return unique


class StorageRoot:
    """One storage root and the files of the web application's side in it."""

    def __init__(self, path, clock=time.time):
        self.path = Path(path)
        self.clock = clock
        self.data_folder = self.path / DATA_FOLDER
        self.sessions_folder = self.data_folder / "sessions"
        self.computers_folder = self.data_folder / "computers"
        self.marker = self.data_folder / "sessions_are_here.json"

    def touch_marker(self):
        """Gives the marker file a fresh date, keeping any other member it holds."""
        content = read_json_object(self.marker) or {}
        content["date"] = self.clock()
        write_json_atomically(self.marker, content)

    def session_file(self, session):
        return self.sessions_folder / f"{session}.json"

    def write_session(self, session):
        self.sessions_folder.mkdir(parents=True, exist_ok=True)
        write_json_atomically(self.session_file(session), {"date": self.clock()})
        self.touch_marker()

    def remove_session(self, session):
        self.session_file(session).unlink(missing_ok=True)

    def computers(self):
        """The computer info files of this root, as given, newest first. Files that are not
        JSON objects with a text computer_id are left out."""
        found = []
        try:
            entries = sorted(self.computers_folder.iterdir())
        except OSError:
            return found
        for entry in entries:
            if entry.suffix != ".json" or entry.name.startswith("."):
                continue
            info = read_json_object(entry)
            if info is None or not isinstance(info.get("computer_id"), str):
                continue
            found.append(info)
        found.sort(key=lambda info: _number(info.get("last_updated")), reverse=True)
        return found


def _number(value):
    try:
        return float(value)
    except (TypeError, ValueError):
        return 0.0
