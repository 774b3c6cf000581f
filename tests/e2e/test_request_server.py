"""The reference request server of tools/request-server on its own, without the agent: who
gets which request, how results find their request, the session files it keeps in the
storage roots, the computers it lists, and what it does with bad input."""

import base64
import json
import socket
import struct
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import zlib
from pathlib import Path

import pytest

import peers

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "request-server"))

from refserver.broker import Broker, BrokerError, Limits  # noqa: E402
from refserver.service import ReferenceServer  # noqa: E402
from refserver.storage import StorageRoot, discover_storage_roots  # noqa: E402


class Client:
    """Speaks to a server both as the page (JSON API) and as an agent (form exchanges)."""

    def __init__(self, server):
        self.server = server

    def call(self, path, body=None, raw=None):
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        request = urllib.request.Request(self.server.url + path, data=data)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, response.read(), response.headers
        except urllib.error.HTTPError as error:
            return error.code, error.read(), error.headers

    def api(self, path, body=None):
        status, payload, _ = self.call(path, body)
        return status, json.loads(payload)

    def open_session(self, computer_id="A"):
        status, answer = self.api("/api/session", {"root": 0, "computer_id": computer_id})
        assert status == 200, answer
        return answer["session"]

    def queue(self, session, *requests):
        status, answer = self.api("/api/requests", {"session": session, "requests": list(requests)})
        assert status == 200, answer
        return answer["ids"]

    def exchange(self, computer_id, sessions, path="/result", **fields):
        form = {"computer_id": computer_id, "os_sessions": peers.encode_envelope(sessions)}
        form.update(fields)
        body = urllib.parse.urlencode(form).encode("ascii")
        status, payload, _ = self.call(path, raw=body)
        assert status == 200
        return json.loads(payload)["requests"]

    def results(self, session, wait=0):
        status, answer = self.api(f"/api/results?session={session}&wait={wait}")
        assert status == 200, answer
        return answer["results"]


@pytest.fixture
def root(tmp_path):
    return StorageRoot(tmp_path / "Dropbox" / "Apps" / "vantree")


@pytest.fixture
def serve(root):
    """Starts servers on the root, answering exchanges at once unless a hold is given;
    serve(hold=..., offline_after=..., answer_limit=..., read_timeout=...)."""
    servers = []

    def start(read_timeout=20.0, **limits):
        server = ReferenceServer([root], port=0, sweep_interval=3600,
                                 limits=Limits(**{"hold": 0.0, **limits}),
                                 read_timeout=read_timeout)
        servers.append(server.start())
        return server

    yield start
    for server in servers:
        server.stop()


@pytest.fixture
def client(serve):
    return Client(serve())


def test_a_request_goes_to_its_computer_once_and_only_for_its_session(client):
    session = client.open_session("A")
    other = client.open_session("A")
    [request_id] = client.queue(session, {"request_type": "search", "search_dir": ""})

    assert client.exchange("B", [session]) == []
    assert client.exchange("A", [other]) == []
    [delivered] = client.exchange("A", [other, session])
    assert delivered == {"request_type": "search", "search_dir": "", "os_session": session,
                         "request_id": request_id}
    assert client.exchange("A", [session]) == []


def test_an_encrypted_request_carries_its_id_as_cache_key_too(client):
    session = client.open_session()
    [request_id] = client.queue(session, {"request_type": "encrypted",
                                          "encrypted_request": "AAAA", "lifetime": 120})
    [delivered] = client.exchange("A", [session])
    assert delivered["cache_key"] == request_id == delivered["request_id"]
    assert delivered["encrypted_request"] == "AAAA" and delivered["lifetime"] == 120


def clear_answer(request_id, key="request_id"):
    return {"path": "/result", "result": peers.encode_envelope({key: request_id, "items": []})}


@pytest.mark.parametrize("answer, kind", [
    (lambda rid: clear_answer(rid), "clear"),
    # The clear auth_error answer to an encrypted request keeps the outer keys.
    (lambda rid: clear_answer(rid, key="cache_key"), "clear"),
    (lambda rid: {"path": "/result_encrypted", "result_encrypted": "q83v7w==", "cache_key": rid},
     "encrypted"),
    (lambda rid: {"path": "/result_encrypted", "result_encrypted": "failedencryption",
                  "cache_key": rid}, "encrypted"),
], ids=["clear", "clear-by-cache-key", "encrypted", "failed-encryption"])
def test_a_result_reaches_the_page_of_its_request_unread(client, answer, kind):
    session = client.open_session()
    bystander = client.open_session()
    [request_id] = client.queue(session, {"request_type": "search"})
    client.exchange("A", [session])
    fields = answer(request_id)
    path = fields.pop("path")
    waiting = []
    fetcher = threading.Thread(target=lambda: waiting.append(client.results(session, wait=10)))
    fetcher.start()

    client.exchange("A", [session], path=path, **fields)
    fetcher.join(timeout=15)

    data = fields.get("result", fields.get("result_encrypted"))
    assert waiting == [[{"id": request_id, "kind": kind, "data": data}]]
    assert client.results(bystander) == []
    client.exchange("A", [session], path=path, **fields)
    assert client.results(session) == [], "a repeated result is delivered once"


def test_results_that_find_no_request_are_dropped(client):
    session = client.open_session()
    closed = client.open_session()
    [request_id] = client.queue(closed, {"request_type": "search"})
    client.api("/api/session/close", {"session": closed})
    for fields in (clear_answer("no-such-id"), clear_answer(request_id),
                   {"path": "/result", "result": "not an envelope"},
                   {"path": "/result", "result": peers.encode_envelope(["a", "list"])},
                   {"path": "/result_encrypted", "result_encrypted": "AAAA"}):
        path = fields.pop("path")
        assert client.exchange("A", [session, closed], path=path, **fields) == []
    assert client.results(session) == []


def test_session_files_follow_the_page(client, root):
    session = client.open_session()
    session_file = root.sessions_folder / f"{session}.json"
    assert isinstance(json.loads(session_file.read_text())["date"], float)
    assert json.loads(root.marker.read_text())["date"] > 0

    session_file.unlink()  # as the agent does with a stale session
    assert client.api("/api/heartbeat", {"session": session}) == (200, {"ok": True})
    assert session_file.is_file()

    client.api("/api/session/close", {"session": session})
    assert not session_file.exists()
    assert client.api("/api/heartbeat", {"session": session})[0] == 404


def test_idle_sessions_are_closed_and_their_requests_dropped(root):
    now = [1000.0]
    root.clock = lambda: now[0]
    broker = Broker([root], clock=lambda: now[0], limits=Limits(hold=0))
    idle, alive = broker.open_session(0, "A"), broker.open_session(0, "A")
    broker.queue(idle, [{"request_type": "search"}])
    now[0] += 60
    broker.heartbeat(alive)
    now[0] += 40
    broker.sweep()

    assert not root.session_file(idle).exists()
    assert json.loads(root.session_file(alive).read_text())["date"] == 1060.0
    assert broker.exchange({"computer_id": "A",
                            "os_sessions": peers.encode_envelope([idle, alive])}, False) == []
    with pytest.raises(BrokerError):
        broker.queue(idle, [{"request_type": "search"}])


def test_the_computer_list_holds_only_computer_info_files(client, root):
    computers = root.computers_folder
    computers.mkdir(parents=True)
    (computers / "A.json").write_text(json.dumps(
        {"computer_id": "A", "computer_name": "Desk", "pword_required": True,
         "last_updated": 5.0}))
    (computers / "B.json").write_text(json.dumps({"computer_id": "B", "last_updated": 9.0}))
    (computers / "array.json").write_text("[1, 2]")
    (computers / "broken.json").write_text("{")
    (computers / "no-id.json").write_text("{}")
    (computers / "A.txt").write_text(json.dumps({"computer_id": "T"}))
    (computers / ".hidden.json").write_text(json.dumps({"computer_id": "H"}))
    client.exchange("A", [])

    status, listing = client.api("/api/computers")
    assert status == 200
    assert listing["roots"] == [{"index": 0, "path": str(root.path)}]
    assert [(c["computer_id"], c["root"]) for c in listing["computers"]] == [("B", 0), ("A", 0)]
    desk = listing["computers"][1]
    assert desk["computer_name"] == "Desk" and desk["pword_required"] is True
    assert desk["last_seen"] > 0 and desk["online"] is True
    assert listing["computers"][0]["last_seen"] is None
    assert listing["computers"][0]["online"] is False


def test_storage_roots_are_found_as_the_agent_finds_them(tmp_path):
    def home(name, info=None, host=None, folders=()):
        path = tmp_path / name
        for folder in folders:
            (path / folder).mkdir(parents=True)
        if info is not None:
            (path / ".dropbox").mkdir(parents=True, exist_ok=True)
            (path / ".dropbox" / "info.json").write_text(json.dumps(info))
        if host is not None:
            (path / ".dropbox").mkdir(parents=True, exist_ok=True)
            (path / ".dropbox" / "host.db").write_text(host)
        return path

    def app(folder):
        return folder / "Apps" / "vantree"

    two = home("two", info={"personal": {"path": "/p/One"}, "business": {"path": "/p/Two"},
                            "other": "text"}, folders=["GDrive"])
    assert discover_storage_roots(two) == [app(Path("/p/One")), app(Path("/p/Two")),
                                           app(two / "GDrive")]
    named = tmp_path / "Named Dropbox"
    named.mkdir()
    encoded = base64.b64encode(str(named).encode()).decode()
    by_host = home("host", info={"personal": {}}, host=f"x\n{encoded}\n", folders=["Dropbox"])
    assert discover_storage_roots(by_host) == [app(named)]
    one_line = home("one-line", host=encoded, folders=["Dropbox"])
    assert discover_storage_roots(one_line) == [app(one_line / "Dropbox")]
    assert discover_storage_roots(home("bare", info=["not", "an object"])) == []


@pytest.mark.parametrize("path, body, status", [
    ("/api/requests", {"session": "web-unknown", "requests": [{"request_type": "search"}]}, 404),
    ("/api/requests", {"session": None, "requests": "search"}, 404),
    ("/api/requests", {"requests": [{"request_type": "search"}]}, 404),
    ("/api/session", {"root": 3, "computer_id": "A"}, 400),
    ("/api/session", {"root": "0", "computer_id": "A"}, 400),
    ("/api/session", {"root": 0}, 400),
    ("/api/session", b"not json", 400),
    ("/api/session", b"[1]", 400),
    ("/api/heartbeat", {"session": "web-unknown"}, 404),
    ("/api/nothing", {}, 404),
])
def test_the_page_api_refuses_bad_calls_with_a_reason(client, path, body, status):
    raw = body if isinstance(body, bytes) else json.dumps(body).encode()
    got, payload, _ = client.call(path, raw=raw)
    assert got == status
    assert json.loads(payload)["error"]


@pytest.mark.parametrize("requests", [
    "search", [], ["search"], [{"path": "/"}], [{"request_type": 1}],
    [{"request_type": "thumb"}] * 201,
])
def test_only_lists_of_typed_request_objects_are_queued(client, requests):
    session = client.open_session()
    status, answer = client.api("/api/requests", {"session": session, "requests": requests})
    assert status == 400 and answer["error"]
    assert client.exchange("A", [session]) == []


@pytest.mark.parametrize("body", [b"%%%", b"\xff\xfe", b"computer_id=A&os_sessions=%21%21",
                                  b"result=x", b""])
def test_a_bad_exchange_means_no_work(client, body):
    status, payload, _ = client.call("/result", raw=body)
    assert (status, json.loads(payload)) == (200, {"requests": []})


@pytest.mark.parametrize("path, status, content_type, text", [
    ("/", 200, "text/html", "Reach your computer"),
    ("/app.js", 200, "text/javascript", "thumbPath"),
    ("/welcome/", 200, "text/html", "Welcome"),
    ("/support", 200, "text/html", "Support"),
    ("/../server.py", 404, "application/json", "not found"),
    ("/%2e%2e/refserver/broker.py", 404, "application/json", "not found"),
    ("/page.html", 404, "application/json", "not found"),
    ("/pages/welcome.html", 404, "application/json", "not found"),
    ("/missing.css", 404, "application/json", "not found"),
])
def test_pages_are_served_from_the_web_folder_only(client, path, status, content_type, text):
    got, payload, headers = client.call(path)
    assert got == status
    assert headers["Content-Type"].startswith(content_type)
    assert text in payload.decode()


@pytest.mark.parametrize("host, status", [
    ("127.0.0.1:8765", 200), ("localhost", 200), ("[::1]:8765", 200),
    ("rebound.example:8765", 403), ("127.0.0.1.rebound.example", 403), ("", 403),
])
def test_only_loopback_host_names_are_answered(client, host, status):
    session = client.open_session()
    for path, body in (("/api/computers", None), ("/api/heartbeat", {"session": session})):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(client.server.url + path, data=data,
                                         headers={"Host": host})
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                got = response.status
        except urllib.error.HTTPError as error:
            got = error.code
        assert got == status, path


@pytest.mark.parametrize("link, shown, absent", [
    ("p/2500/0a1b2c3d///home/me/My%20%3Cb%3Enotes%3C%2Fb%3E.txt",
     ["My &lt;b&gt;notes&lt;/b&gt;.txt", "2.5 KB (2500 bytes)", "0a1b2c3d",
      "/ › home › me", 'href="zep://p/2500/0a1b2c3d///home/me/My%20%3Cb%3Enotes%3C%2Fb%3E.txt"'],
     ["<b>notes"]),
    ("f/3/FOLDER/me/Pictures/Holiday%202023",
     ["Holiday 2023", "Items inside</th><td>3", "me › Pictures", 'href="zep://f/3/FOLDER/'],
     ["CRC-32"]),
    ("p/12//me/Documents/x.bin", ["(not readable)", "12 bytes"], []),
    ("x/1/FOLDER/a", ["Not a file link"], ["zep://"]),
    ("p/many/abc/a", ["Not a file link"], ["zep://"]),
])
def test_the_link_page_describes_the_link_and_offers_its_zep_url(client, link, shown, absent):
    status, payload, _ = client.call("/l/" + link)
    page = payload.decode()
    assert status == 200
    for text in shown:
        assert text in page
    for text in absent:
        assert text not in page


# --- Holding exchanges ---------------------------------------------------------------------


def in_thread(call):
    """Runs the call in a thread; answers the thread and a list that receives its answer."""
    answers = []
    thread = threading.Thread(target=lambda: answers.append(call()), daemon=True)
    thread.start()
    return thread, answers


def wait_until(predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not predicate():
        assert time.monotonic() < deadline, "the state never came"
        time.sleep(0.02)


def wait_until_held(server, computer_id="A"):
    """Waits until the server has taken an exchange of the computer: it is recorded on
    arrival, in the same step that starts holding it."""
    broker = server.app.broker
    wait_until(lambda: broker.computer_state(computer_id, 0)[0] is not None)


def test_a_request_queued_while_an_exchange_is_held_goes_out_in_its_reply(serve):
    client = Client(serve(hold=60))
    session = client.open_session()
    thread, replies = in_thread(lambda: client.exchange("A", [session]))
    wait_until_held(client.server)

    [request_id] = client.queue(session, {"request_type": "search", "search_dir": ""})
    thread.join(timeout=10)
    assert [[request["request_id"] for request in reply] for reply in replies] == [[request_id]]


@pytest.mark.parametrize("hold, sessions", [
    (0.3, "open"),  # held, then answered empty
    (60, "none"),  # names no session of this server: nothing can come, so not held
    (60, "closed"),
], ids=["held", "no-session", "closed-session"])
def test_an_idle_exchange_is_answered_empty(serve, hold, sessions):
    client = Client(serve(hold=hold))
    session = client.open_session()
    if sessions == "closed":
        client.api("/api/session/close", {"session": session})
    thread, replies = in_thread(
        lambda: client.exchange("A", [] if sessions == "none" else [session]))
    thread.join(timeout=10)
    assert replies == [[]]


def test_a_newer_exchange_releases_the_held_one(serve):
    client = Client(serve(hold=60))
    session = client.open_session()
    first, first_reply = in_thread(lambda: client.exchange("A", [session]))
    wait_until_held(client.server)
    second, second_reply = in_thread(lambda: client.exchange("A", [session]))
    first.join(timeout=10)
    assert first_reply == [[]]

    [request_id] = client.queue(session, {"request_type": "thumb", "path": ".0.64.64.png"})
    second.join(timeout=10)
    assert [request["request_id"] for request in second_reply[0]] == [request_id]


def test_a_result_reaches_the_long_poll_while_its_exchange_is_held(serve):
    client = Client(serve(hold=60))
    session = client.open_session()
    [first] = client.queue(session, {"request_type": "search"})
    assert len(client.exchange("A", [session])) == 1, "a waiting request is handed out at once"
    posting, replies = in_thread(lambda: client.exchange("A", [session], **clear_answer(first)))
    poll, results = in_thread(lambda: client.results(session, wait=10))

    poll.join(timeout=15)
    assert [result["id"] for result in results[0]] == [first]
    assert posting.is_alive(), "with nothing to hand out, the posting exchange is held"
    [second] = client.queue(session, {"request_type": "search"})
    posting.join(timeout=10)
    assert [request["request_id"] for request in replies[0]] == [second]


# --- Computers that stop answering -----------------------------------------------------------


def register(root, computer_id="A", name="Desk"):
    """A computer info file, as the agent writes it."""
    root.computers_folder.mkdir(parents=True, exist_ok=True)
    (root.computers_folder / f"{computer_id}.json").write_text(json.dumps(
        {"computer_id": computer_id, "computer_name": name, "last_updated": 5.0}))


NOT_ANSWERING = ("The agent on «Desk» is not answering: is it running and signed in to this "
                 "storage root?")


@pytest.mark.parametrize("exchanged_ago, session_age, fails_at_once", [
    (1.0, 100.0, False),
    (6.0, 100.0, True),
    (None, 0.0, False),  # a new session: the agent gets a moment to find its file
    (None, 6.0, True),
    (100.0, 2.0, False),
], ids=["exchanging", "silent", "new-session", "never-came", "old-exchange-new-session"])
def test_a_request_to_a_silent_computer_fails_with_the_reason(root, exchanged_ago, session_age,
                                                             fails_at_once):
    register(root)
    now = [1000.0]
    root.clock = lambda: now[0]
    broker = Broker([root], clock=lambda: now[0], limits=Limits(hold=0))
    session = broker.open_session(0, "A")
    now[0] += session_age
    if exchanged_ago is not None:
        now[0] -= exchanged_ago
        broker.exchange({"computer_id": "A",
                         "os_sessions": peers.encode_envelope([session])}, False)
        now[0] += exchanged_ago
    [request_id] = broker.queue(session, [{"request_type": "search"}])
    error = [{"id": request_id, "kind": "error", "error": NOT_ANSWERING}]

    assert broker.fetch_results(session, 0) == (error if fails_at_once else [])
    if not fails_at_once:
        now[0] += 5.5  # no exchange since
        broker.expire()
        assert broker.fetch_results(session, 0) == error
    assert broker.exchange({"computer_id": "A",
                            "os_sessions": peers.encode_envelope([session])}, False) == []


@pytest.mark.parametrize("limits, text", [
    ({"answer_limit": 0.5, "offline_after": 60}, "has not answered in 0.5 s"),
    ({"answer_limit": 60, "offline_after": 0.5}, NOT_ANSWERING),
], ids=["still-exchanging", "went-silent"])
def test_a_request_handed_out_and_unanswered_fails_after_the_limit(serve, root, limits, text):
    register(root)
    client = Client(serve(**limits))
    session = client.open_session()
    [request_id] = client.queue(session, {"request_type": "copy_to_dropbox", "path": "/a"})
    assert len(client.exchange("A", [session])) == 1

    [failure] = client.results(session, wait=10)
    assert failure["id"] == request_id and failure["kind"] == "error"
    assert text in failure["error"]
    client.exchange("A", [session], **clear_answer(request_id))
    assert client.results(session) == [], "a result after the failure is not delivered"


def computer_entry(client, computer_id):
    status, listing = client.api("/api/computers")
    assert status == 200
    return next(entry for entry in listing["computers"] if entry["computer_id"] == computer_id)


def test_a_computer_is_online_while_its_agent_exchanges(tmp_path, launch_agent):
    home = peers.Home(tmp_path / "home")
    server = ReferenceServer([StorageRoot(home.dropbox_root.path)], port=0, sweep_interval=3600,
                             limits=Limits(offline_after=2.0)).start()
    try:
        client = Client(server)
        agent = launch_agent(home, server.url)
        computers = home.dropbox_root.data_folder / "computers"
        wait_until(lambda: list(computers.glob("*.json")), timeout=20)
        computer_id = json.loads(next(computers.glob("*.json")).read_text())["computer_id"]
        before = computer_entry(client, computer_id)
        assert (before["online"], before["last_seen"]) == (False, None), \
            "without a session the agent does not exchange"

        client.open_session(computer_id)
        wait_until(lambda: computer_entry(client, computer_id)["online"], timeout=20)
        agent.stop()
        wait_until(lambda: not computer_entry(client, computer_id)["online"], timeout=20)
        after = computer_entry(client, computer_id)
        assert after["last_seen"] <= time.time()
        time.sleep(0.5)
        assert computer_entry(client, computer_id)["last_seen"] == after["last_seen"]
    finally:
        server.stop()


# --- Connections -------------------------------------------------------------------------------


def test_a_client_that_leaves_during_a_long_poll_leaves_no_traceback(root, tmp_path):
    server = peers.ReferenceServerProcess(root.path, tmp_path / "server.log")
    try:
        client = Client(server)
        session = client.open_session()
        for _ in range(3):
            with socket.create_connection(("127.0.0.1", server.port)) as connection:
                connection.sendall(f"GET /api/results?session={session}&wait=0.3 HTTP/1.1\r\n"
                                   "Host: 127.0.0.1\r\n\r\n".encode())
                # Reset rather than close, so that the server's reply meets a dead socket.
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
        time.sleep(1.0)  # the server answers the abandoned polls
        assert client.api("/api/heartbeat", {"session": session}) == (200, {"ok": True})
    finally:
        server.stop()
    log = server.log_text()
    assert "Traceback" not in log and "Error" not in log, log


def test_connections_that_send_nothing_are_closed_and_their_threads_end(serve):
    server = serve(read_timeout=0.3)
    before = threading.active_count()
    connections = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(50)]
    connections[0].sendall(b"POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # half a call
    try:
        for connection in connections:
            connection.settimeout(10)
            assert connection.recv(1024) == b"", "the server closes the connection"
    finally:
        for connection in connections:
            connection.close()
    wait_until(lambda: threading.active_count() <= before)
    assert Client(server).api("/api/computers")[0] == 200


def deep_envelope(depth):
    text = ("[" * depth + "]" * depth).encode()
    return base64.urlsafe_b64encode(zlib.compress(text)).decode()


@pytest.mark.parametrize("path, body, status", [
    ("/api/session", b"[" * 100_000 + b"]" * 100_000, 400),
    ("/api/requests", b'{"requests": ' + b"[" * 100_000 + b"]" * 100_000 + b"}", 400),
    ("/result", urllib.parse.urlencode({"computer_id": "A", "os_sessions": deep_envelope(100_000),
                                        "result": deep_envelope(100_000)}).encode(), 200),
], ids=["page-call", "requests", "exchange"])
def test_deeply_nested_bodies_are_answered(client, path, body, status):
    got, payload, _ = client.call(path, raw=body)
    assert got == status
    assert json.loads(payload) == ({"requests": []} if status == 200 else
                                   {"error": "the body is nested too deeply"})
    assert client.api("/api/computers")[0] == 200


def test_requests_nested_too_deeply_for_the_agent_are_refused(client):
    session = client.open_session()
    deep = {"request_type": "search"}
    for _ in range(40):
        deep = {"request_type": "search", "inner": deep}
    status, answer = client.api("/api/requests", {"session": session, "requests": [deep]})
    assert (status, answer) == (400, {"error": "a request is nested too deeply"})


# --- The agent against the holding server -------------------------------------------------------


def test_the_agent_keeps_at_most_two_exchanges_in_flight_while_they_are_held(tmp_path,
                                                                             launch_agent):
    home = peers.Home(tmp_path / "home")
    server = ReferenceServer([StorageRoot(home.dropbox_root.path)], port=0,
                             sweep_interval=3600).start()
    broker = server.app.broker
    counting = threading.Lock()
    in_flight = [0, 0]  # now, most at once

    def counted(exchange):
        def run(fields, encrypted_endpoint):
            with counting:
                in_flight[0] += 1
                in_flight[1] = max(in_flight)
            try:
                return exchange(fields, encrypted_endpoint)
            finally:
                with counting:
                    in_flight[0] -= 1
        return run

    broker.exchange = counted(broker.exchange)
    try:
        client = Client(server)
        launch_agent(home, server.url)
        computers = home.dropbox_root.data_folder / "computers"
        wait_until(lambda: list(computers.glob("*.json")), timeout=20)
        computer_id = json.loads(next(computers.glob("*.json")).read_text())["computer_id"]
        session = client.open_session(computer_id)
        wait_until(lambda: computer_entry(client, computer_id)["online"], timeout=20)
        # Bursts like the page's: a listing and a dozen thumbnails at once, answered by the
        # agent's four workers together; then idle ticks.
        for _ in range(3):
            burst = [{"request_type": "search", "search_dir": "root_folders"}]
            burst += [{"request_type": "thumb", "path": ".0.64.64.png"}] * 12
            waiting = set(client.queue(session, *burst))
            deadline = time.monotonic() + 30
            while waiting and time.monotonic() < deadline:
                waiting -= {result["id"] for result in client.results(session, wait=5)}
            assert not waiting, "every request is answered"
        time.sleep(3)
    finally:
        server.stop()
    assert in_flight[1] <= 2, f"{in_flight[1]} exchanges of one root in flight at once"
