"""The request cycle seen from outside: polling switched by session files, the form the
agent posts, and how failed exchanges end."""

import re
import time

import pytest

import peers

COMPUTER_ID = re.compile(r"^[A-Za-z0-9_-]{32}$")


def quiet_for(server, seconds):
    """The POSTs that arrive within the given seconds (none expected)."""
    before = len(server.posts)
    time.sleep(seconds)
    return server.posts[before:]


def first_post(server, sessions, after=0):
    post = server.wait_for_post(lambda p: p.sessions() == sessions, after=after)
    assert post is not None, f"no POST for sessions {sessions}: {server.posts[after:]}"
    return post


def test_session_files_switch_polling_of_their_own_root(home, request_server, launch_agent):
    gdrive = home.add_gdrive_root()
    # Entries that are no session files.
    dropbox = home.dropbox_root
    dropbox.add_file("x.JSON")
    dropbox.add_file(".y.json")
    dropbox.add_file("sub/z.json")
    agent = launch_agent(home, request_server.url)

    assert quiet_for(request_server, 4) == [], "polled without a session file"

    gdrive.add_session("g")
    post = first_post(request_server, ["g"])
    assert post.path == "/result"
    assert post.headers.get("Content-Type") == "application/x-www-form-urlencoded"
    assert set(post.fields) == {"computer_id", "os_sessions"}
    assert COMPUTER_ID.match(post.fields["computer_id"])
    # The root without a session sends nothing while the other polls.
    later = quiet_for(request_server, 2)
    assert later and all(p.sessions() == ["g"] for p in later)

    mark = len(request_server.posts)
    dropbox.add_session("x")
    dropbox.add_session("a.b")
    post = first_post(request_server, ["a.b", "x"], after=mark)
    assert "result" not in post.fields

    gdrive.remove_session("g")
    dropbox.remove_session("x")
    dropbox.remove_session("a.b")
    time.sleep(1.5)  # let exchanges already started arrive
    assert quiet_for(request_server, 2.5) == [], "polled after the last session file went"
    assert agent.running()


def test_computer_id_survives_a_restart(home, request_server, launch_agent):
    home.dropbox_root.add_session("x")
    first = launch_agent(home, request_server.url)
    identifier = first_post(request_server, ["x"]).fields["computer_id"]
    first.stop()

    mark = len(request_server.posts)
    launch_agent(home, request_server.url)
    again = first_post(request_server, ["x"], after=mark).fields["computer_id"]
    assert COMPUTER_ID.match(identifier)
    assert again == identifier


ERROR_LINE = "Error status code:"


@pytest.mark.parametrize("status, body, logged", [
    (500, b"<html>Internal error</html>", "Error status code: 500"),
    (200, b"[]", "Error status code: 200"),
    (500, b'{"requests": []}', None),
    (200, b'{"requests": "none", "other": 1}', None),
], ids=["500 not JSON", "200 array", "500 JSON object", "requests not an array"])
def test_replies_that_are_no_json_object_are_logged(home, request_server, launch_agent,
                                                    status, body, logged):
    request_server.reply(status, body, content_type="text/plain")
    home.dropbox_root.add_session("x")
    agent = launch_agent(home, request_server.url)
    if logged:
        line = agent.wait_for_line(re.escape(logged))
        assert line is not None, agent.lines
        assert line.strip() == logged
    else:
        # Several exchanges answered with a JSON object: no error line at all.
        assert request_server.wait_for_post(after=2) is not None
        assert request_server.wait_for_post(after=3) is not None
        time.sleep(0.5)
        assert agent.count(ERROR_LINE) == 0, agent.lines
    assert agent.running()


def test_refused_connection_logs_status_zero(home, launch_agent):
    home.dropbox_root.add_session("x")
    agent = launch_agent(home, f"http://127.0.0.1:{peers.unused_port()}")
    line = agent.wait_for_line(re.escape("Error status code: 0"))
    assert line is not None, agent.lines
    assert line.strip() == "Error status code: 0"
    assert agent.running()


def test_silent_server_leaves_a_bounded_number_of_connections(home, request_server,
                                                              launch_agent):
    request_server.hang()
    home.dropbox_root.add_session("x")
    agent = launch_agent(home, request_server.url, extra_env={"VANTREE_EXCHANGE_TIMEOUT": "2"})
    assert request_server.wait_for_post() is not None

    peak_sockets = 0
    deadline = time.monotonic() + 8
    while time.monotonic() < deadline:
        peak_sockets = max(peak_sockets, agent.open_sockets())
        time.sleep(0.25)

    # One exchange a second, each given up after 2 s without an answer.
    assert request_server.peak_open_connections <= 5
    assert peak_sockets <= 5 + 3  # the connections and a few sockets of the process itself
    assert request_server.connections_closed_by_client_while_waiting >= 3
    assert agent.count("Error status code: 0") >= 3, agent.lines
    assert agent.running()
