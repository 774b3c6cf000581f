"""The reference web page in Debian's Chromium against the real agent, through the reference
request server: sign in, a folder with its thumbnails, a name search, a preview, item info
and a copy into the cloud folder; once with the password proof and once with every request
encrypted. Screenshots go to browser-test/ in the build folder."""

import json
import os
import shutil
import subprocess
import sys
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


@pytest.mark.parametrize("mode, search, file_name", [
    ("plain", "sunset", "sunset.png"),
    ("encrypted", "ocean", "ocean.jpg"),
])
def test_the_page_browses_previews_and_copies(mode, search, file_name, tools_on_path, tmp_path,
                                              vantree_bin, home, launch_agent):
    modules = npm_modules(vantree_bin.parent)
    subprocess.run([sys.executable, str(TOOLS / "demo" / "make-demo-home.py"), str(home.path),
                    "--small"], check=True, capture_output=True)
    protection.set_password(vantree_bin, home, PASSWORD)
    server = peers.ReferenceServerProcess(home.dropbox_root.path, tmp_path / "server.log")
    try:
        agent = launch_agent(home, server.url, args=["--webapp-url", server.url + "/"])
        computers = home.dropbox_root.data_folder / "computers"
        deadline = time.monotonic() + 20
        while not list(computers.glob("*.json")) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert list(computers.glob("*.json")), agent.lines[-20:]

        shots = vantree_bin.parent / "browser-test"
        browser_home = tmp_path / "browser-home"
        browser_home.mkdir()
        env = {"PATH": os.environ["PATH"], "HOME": str(browser_home),
               "XDG_CONFIG_HOME": str(browser_home / ".config"),
               "XDG_CACHE_HOME": str(browser_home / ".cache"),
               "BASE_URL": server.url, "PASSWORD": PASSWORD, "MODE": mode,
               "FOLDER": "Pictures", "SEARCH": search, "FILE": file_name,
               "SHOT_DIR": str(shots), "CHROMIUM": tools_on_path,
               "PLAYWRIGHT_MODULES": str(modules)}
        done = subprocess.run(["node", str(TOOLS / "browser-test" / "browser-test.mjs")],
                              env=env, capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, (done.stderr, agent.lines[-30:])
    finally:
        server.stop()

    shown = json.loads(done.stdout.strip().splitlines()[-1])
    assert any(line.startswith("Size") for line in shown["info"]), shown
    if mode == "plain":
        assert {"search", "thumb", "preview", "info", "copy_to_dropbox"} <= set(shown["types"])
    else:
        assert shown["types"] == ["encrypted"]
    copies = list((home.dropbox_root.path / "uploads").rglob(file_name))
    assert len(copies) == 1
    assert copies[0].read_bytes() == next((home.path / "Pictures").glob(file_name)).read_bytes()
    assert "/uploads/" in shown["copied"]
    for shot in ("folder", "preview", "copied"):
        assert (shots / f"{mode}-{shot}.png").stat().st_size > 0
