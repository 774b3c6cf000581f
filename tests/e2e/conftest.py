"""Shared fixtures of the end-to-end tests (helpers in peers.py beside this file).

- home: a temporary home folder (peers.Home) with ~/.dropbox/info.json naming ~/Dropbox, the
  storage root ~/Dropbox/Apps/vantree with a fresh data.vtrdata/sessions_are_here.json and an
  empty sessions folder. home.dropbox_root.add_session("x") adds a session file;
  home.add_gdrive_root() adds the second storage root ~/GDrive/Apps/vantree.
- request_server: a peers.RequestServer on 127.0.0.1 at a free port; records every POST
  (path, headers, decoded form fields; post.envelope(name) decodes a payload envelope) and
  answers as configured (queue_requests, reply, hang, misbehave with the bad replies of
  peers.py). Stopped after the test.
- launch_agent: launch_agent(home, server_url, extra_env=None, args=(), binary=None) starts
  $VANTREE_BIN (or the given binary) --headless --log-stderr --server-url URL confined to
  the home (XDG folders inside it, VANTREE_SECRET_STORE=file, QT_QPA_PLATFORM=offscreen, no
  display or session bus) and answers a peers.Agent (stderr lines, wait_for_line,
  open_sockets, stop). Every agent it started is stopped after the test.
"""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

import peers  # noqa: E402


@pytest.fixture
def vantree_bin():
    binary = os.environ.get("VANTREE_BIN")
    if not binary or not Path(binary).is_file():
        pytest.fail("VANTREE_BIN must name the built vantree executable")
    return Path(binary)


@pytest.fixture
def home(tmp_path):
    return peers.Home(tmp_path / "home")


@pytest.fixture
def request_server():
    server = peers.RequestServer()
    yield server
    server.stop()


@pytest.fixture
def launch_agent(vantree_bin):
    agents = []

    def launch(home, server_url, extra_env=None, args=(), binary=None, wrapper=()):
        agent = peers.Agent(binary or vantree_bin, home, server_url, extra_env=extra_env,
                            args=args, wrapper=wrapper)
        agents.append(agent)
        return agent

    yield launch
    for agent in agents:
        agent.stop()
