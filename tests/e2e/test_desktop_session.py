"""The headless agent and the desktop session: `vantree --headless` runs without any widget
library, while `vantree` with a display replaces itself with the desktop session, which
does, and which names the vantree command (not itself) in the login item it adds."""

import os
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


def test_a_desktop_session_runs_as_its_own_executable_and_names_the_command(
        home, request_server, vantree_bin):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("VANTREE_", "DBUS_", "XDG_"))
           and key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(home.environment())
    env.update({"VANTREE_SECRET_STORE": "file", "QT_QPA_PLATFORM": "offscreen"})
    process = subprocess.Popen(
        [str(vantree_bin), "--log-stderr", "--server-url", request_server.url], env=env,
        cwd=str(home.path), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        # The first launch of a desktop session adds the login item.
        autostart = Path(env["XDG_CONFIG_HOME"]) / "autostart"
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
            str(vantree_bin.resolve())), exec_lines
    finally:
        peers.stop_process(process)
