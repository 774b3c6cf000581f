"""The reference web page in Debian's Chromium against the real agent, through the reference
request server: sign in, a folder with its thumbnails, a name search, a preview, item info
and a copy into the cloud folder, once with the password proof and once with every request
encrypted; what the page says about unreadable folders, capped searches, copies and moves;
and a walk through failures, with the agent and then the server stopped and started again.
Screenshots go to browser-test/ in the build folder."""

import json
import os
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import peers
import protection

REPO = Path(__file__).resolve().parents[2]
TOOLS = REPO / "tools"
PASSWORD = "browser ~#~ test"


def npm_modules(build_dir):
    """A folder with playwright-core installed by `npm ci` from the committed lock file,
    installed again only when the lock file changed."""
    folder = build_dir / "browser-test" / "node"
    folder.mkdir(parents=True, exist_ok=True)
    lock = (TOOLS / "browser-test" / "package-lock.json").read_bytes()
    installed = folder / "node_modules" / ".installed-lock.json"
    if installed.is_file() and installed.read_bytes() == lock:
        return folder
    for name in ("package.json", "package-lock.json"):
        shutil.copy(TOOLS / "browser-test" / name, folder / name)
    done = subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"],
                          cwd=folder, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    installed.write_bytes(lock)
    return folder


@pytest.fixture
def tools_on_path():
    missing = [tool for tool in ("chromium", "node", "npm") if shutil.which(tool) is None]
    if missing:
        pytest.fail(f"{', '.join(missing)} missing: scripts/install-deps installs them")
    return shutil.which("chromium")


class Demo:
    """The demo home (small), its password, the reference server on its storage root and
    the agent, ready for the page. Settings are the server's command-line options."""

    def __init__(self, vantree_bin, home, tmp_path, launch_agent, server_options=()):
        subprocess.run([sys.executable, str(TOOLS / "demo" / "make-demo-home.py"),
                        str(home.path), "--small"], check=True, capture_output=True)
        protection.set_password(vantree_bin, home, PASSWORD)
        self.home = home
        self.launch_agent = launch_agent
        self.server_log = tmp_path / "server.log"
        self.server_options = list(server_options)
        self.server = peers.ReferenceServerProcess(home.dropbox_root.path, self.server_log,
                                                   options=self.server_options)
        self.agent = None
        self.start_agent()
        computers = home.dropbox_root.data_folder / "computers"
        deadline = time.monotonic() + 20
        while not list(computers.glob("*.json")) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert list(computers.glob("*.json")), self.agent.lines[-20:]

    def start_agent(self):
        self.agent = self.launch_agent(self.home, self.server.url,
                                       args=["--webapp-url", self.server.url + "/"])

    def stop_agent(self):
        self.agent.stop()

    def stop_server(self):
        self.server.stop()

    def start_server(self):
        self.server = peers.ReferenceServerProcess(
            self.home.dropbox_root.path, self.server_log, port=self.server.port,
            options=self.server_options)

    def close(self):
        self.server.stop()


def walk_the_page(demo, vantree_bin, tmp_path, chromium, mode, **settings):
    """Runs browser-test.mjs in the mode; carries out the stops and starts it asks for.
    Answers what the page showed."""
    shots = vantree_bin.parent / "browser-test"
    browser_home = tmp_path / "browser-home"
    browser_home.mkdir()
    env = {"PATH": os.environ["PATH"], "HOME": str(browser_home),
           "XDG_CONFIG_HOME": str(browser_home / ".config"),
           "XDG_CACHE_HOME": str(browser_home / ".cache"),
           "BASE_URL": demo.server.url, "PASSWORD": PASSWORD, "MODE": mode,
           "SHOT_DIR": str(shots), "CHROMIUM": chromium,
           "PLAYWRIGHT_MODULES": str(npm_modules(vantree_bin.parent)), **settings}
    actions = {"stop-agent": demo.stop_agent, "start-agent": demo.start_agent,
               "stop-server": demo.stop_server, "start-server": demo.start_server}
    walker = subprocess.Popen(["node", str(TOOLS / "browser-test" / "browser-test.mjs")],
                              env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(300, walker.kill)
    watchdog.start()
    shown = None
    try:
        for line in walker.stdout:
            message = json.loads(line)
            if "action" not in message:
                shown = message
                continue
            actions[message["action"]]()
            walker.stdin.write("done\n")
            walker.stdin.flush()
        walker.wait()
    finally:
        watchdog.cancel()
    errors = walker.stderr.read()
    assert walker.returncode == 0, "\n".join([errors, "agent:", *demo.agent.lines[-30:]])
    return shown


@pytest.mark.parametrize("mode, search, file_name", [
    ("plain", "sunset", "sunset.png"),
    ("encrypted", "ocean", "ocean.jpg"),
])
def test_the_page_browses_previews_and_copies(mode, search, file_name, tools_on_path, tmp_path,
                                              vantree_bin, home, launch_agent):
    demo = Demo(vantree_bin, home, tmp_path, launch_agent)
    try:
        shown = walk_the_page(demo, vantree_bin, tmp_path, tools_on_path, mode,
                              FOLDER="Pictures", SEARCH=search, FILE=file_name)
    finally:
        demo.close()

    assert any(line.startswith("Size") for line in shown["info"]), shown
    if mode == "plain":
        assert {"search", "thumb", "preview", "info", "copy_to_dropbox"} <= set(shown["types"])
    else:
        assert shown["types"] == ["encrypted"]
    copies = list((home.dropbox_root.path / "uploads").rglob(file_name))
    assert len(copies) == 1
    assert copies[0].read_bytes() == next((home.path / "Pictures").glob(file_name)).read_bytes()
    assert "/uploads/" in shown["copied"]
    shots = vantree_bin.parent / "browser-test"
    for shot in ("folder", "preview", "copied"):
        assert (shots / f"{mode}-{shot}.png").stat().st_size > 0


def test_the_page_says_where_things_are_and_what_cannot_be_shown(tools_on_path, tmp_path,
                                                                   vantree_bin, home,
                                                                   launch_agent):
    (home.path / "Locked").mkdir()
    notes = home.path / "Notes"
    notes.mkdir()
    for index in range(650):
        (notes / f"note {index}.txt").write_text(f"note {index}\n")
    demo = Demo(vantree_bin, home, tmp_path, launch_agent)
    try:
        shown = walk_the_page(demo, vantree_bin, tmp_path, tools_on_path, "states",
                              UNREADABLE="Locked", MANY="Notes", MANY_SEARCH="note",
                              SEARCH="sunset", FILE="sunset.png", MOVE="Shared plan.txt")
    finally:
        demo.close()

    assert shown["unreadable"] == "Locked — cannot be read"
    assert shown["capped"] == ("Search “note” in Notes — 600 shown — narrow the search to see "
                               "the rest")
    assert "~/Pictures" in shown["folders"], shown["folders"]
    [copy] = (home.dropbox_root.path / "uploads").rglob("sunset.png")
    assert shown["copied"] == f"Copied to Dropbox: ~/{copy.relative_to(home.path)}"
    assert shown["copyDisabled"] is True
    [moved] = (home.path / "Downloads" / "From Dropbox").rglob("Shared plan.txt")
    assert shown["moved"] == f"Moved out of Dropbox into ~/{moved.parent.relative_to(home.path)}"


def test_the_page_says_what_went_wrong_and_recovers(tools_on_path, tmp_path, vantree_bin, home,
                                                     launch_agent):
    demo = Demo(vantree_bin, home, tmp_path, launch_agent,
                server_options=["--offline-after", "2", "--answer-limit", "6"])
    try:
        shown = walk_the_page(demo, vantree_bin, tmp_path, tools_on_path, "failures",
                              FOLDER="Documents")
    finally:
        demo.close()

    assert shown["offline"].startswith("The agent on «") and shown["offline"].endswith(
        "» is not answering: is it running and signed in to this storage root?"), shown
    assert shown["unreachable"] == "The request server is not reachable; try again in a moment."
    assert shown["signIn"] == shown["offline"]
    print("seconds:", shown["seconds"])
    log = demo.server_log.read_text()
    assert "Traceback" not in log, log
