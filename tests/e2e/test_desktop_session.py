"""The headless agent and the desktop session: `vantree --headless` runs without any widget
library, while `vantree` with a display replaces itself with the desktop session, which
does, and which names the vantree command (not itself) in the login item it adds, once
installed: run from the build folder, it adds none."""

import os
import shutil
import subprocess
import time
from pathlib import Path

import peers

# What only a widget application maps: the widget library and its style and platform theme
# plugins.
WIDGET_MARKERS = ("libQt6Widgets", "/plugins/styles/", "/plugins/platformthemes/")


def mapped_files(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


def widget_files(pid):
    return sorted(path for path in mapped_files(pid)
                  if any(marker in path for marker in WIDGET_MARKERS))


def test_a_polling_headless_agent_maps_no_widget_library(home, request_server, launch_agent):
    home.dropbox_root.add_session("s1")
    agent = launch_agent(home, request_server.url)
    # Polling: the request cycle and everything it loads have run.
    assert request_server.wait_for_post(timeout=20) is not None, agent.lines
    assert os.path.basename(os.readlink(f"/proc/{agent.pid}/exe")) == "vantree"
    assert widget_files(agent.pid) == []
    assert any("libQt6Core" in path for path in mapped_files(agent.pid))


def desktop_environment(home):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("VANTREE_", "DBUS_", "XDG_"))
           and key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(home.environment())
    env.update({"VANTREE_SECRET_STORE": "file", "QT_QPA_PLATFORM": "offscreen"})
    return env


def installed_copy(vantree_bin, prefix):
    """The command and the desktop session laid out as installed: PREFIX/bin/vantree and
    PREFIX/lib/vantree/vantree-desktop, with no build folder around them."""
    command = prefix / "bin" / "vantree"
    session = prefix / "lib" / "vantree" / "vantree-desktop"
    for source, target in ((vantree_bin, command),
                           (vantree_bin.parent / "vantree-desktop", session)):
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)
    return command


def start_session(binary, home, request_server):
    return subprocess.Popen(
        [str(binary), "--log-stderr", "--server-url", request_server.url],
        env=desktop_environment(home), cwd=str(home.path), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def test_a_desktop_session_runs_as_its_own_executable_and_names_the_command(
        home, request_server, vantree_bin, tmp_path):
    command = installed_copy(vantree_bin, tmp_path / "usr")
    process = start_session(command, home, request_server)
    try:
        # The first launch of an installed desktop session adds the login item.
        autostart = home.path / ".config" / "autostart"
        deadline = time.monotonic() + 20
        while not list(autostart.glob("*.desktop")) and time.monotonic() < deadline:
            time.sleep(0.1)
        entries = list(autostart.glob("*.desktop"))
        assert len(entries) == 1
        assert os.path.basename(os.readlink(f"/proc/{process.pid}/exe")) == "vantree-desktop"
        assert any("libQt6Widgets" in path for path in mapped_files(process.pid))
        exec_lines = [line for line in entries[0].read_text().splitlines()
                      if line.startswith("Exec=")]
        assert exec_lines and exec_lines[0][len("Exec="):].strip('"').startswith(
            str(command)), exec_lines
    finally:
        peers.stop_process(process)


def test_a_desktop_session_from_the_build_folder_adds_no_login_item(
        home, request_server, vantree_bin):
    process = start_session(vantree_bin, home, request_server)
    try:
        # The launch count is stored after the login item step has run.
        settings = home.path / ".config" / "vantree" / "vantree.conf"
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not (
                settings.exists() and "vn_launch_count" in settings.read_text()):
            time.sleep(0.1)
        assert "vn_launch_count" in settings.read_text()
        assert list((home.path / ".config" / "autostart").glob("*.desktop")) == []
    finally:
        peers.stop_process(process)
