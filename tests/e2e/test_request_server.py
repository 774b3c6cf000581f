"""The reference request server of tools/request-server on its own, without the agent: who
gets which request, how results find their request, the session files it keeps in the
storage roots, the computers it lists, and what it does with bad input."""

import base64
import json
import sys
import threading
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

import pytest

import peers

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "request-server"))

from refserver.broker import Broker, BrokerError  # noqa: E402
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
def client(root):
    server = ReferenceServer([root], port=0, sweep_interval=3600).start()
    yield Client(server)
    server.stop()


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
    broker = Broker([root], clock=lambda: now[0])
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
    assert desk["last_exchange"] > 0 and listing["computers"][0]["last_exchange"] is None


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
