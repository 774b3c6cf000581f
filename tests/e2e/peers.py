"""Peers of the end-to-end tests: a temporary home with storage roots, a local request
server, and a launcher for the agent.

Everything here is independent of the agent's own code: the payload envelope (compact JSON,
one zlib stream, URL-safe Base64) and the form body are decoded with the standard library.
"""

import base64
import errno
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

STORAGE_ROOT = Path("Apps") / "vantree"
DATA_FOLDER = "data.vtrdata"


# --- Payload envelope ---------------------------------------------------------------------


def decode_envelope(text):
    """The JSON value inside a payload envelope (URL-safe Base64 of a zlib stream)."""
    padded = text + "=" * (-len(text) % 4)
    return json.loads(zlib.decompress(base64.urlsafe_b64decode(padded)).decode("utf-8"))


def encode_envelope(value):
    """A payload envelope of the value, as the web application would make it."""
    compact = json.dumps(value, separators=(",", ":")).encode("utf-8")
    return base64.urlsafe_b64encode(zlib.compress(compact)).decode("ascii")


# --- Home folder and storage roots --------------------------------------------------------


class StorageRoot:
    """A storage root (Apps/vantree in a synced folder) with its data and sessions folders."""

    def __init__(self, path):
        self.path = Path(path)
        self.data_folder = self.path / DATA_FOLDER
        self.sessions = self.data_folder / "sessions"
        self.sessions.mkdir(parents=True, exist_ok=True)
        self.write_marker()

    def write_marker(self, date=None):
        """The marker file sessions_are_here.json, dated now unless told."""
        marker = {"date": time.time() if date is None else date}
        (self.data_folder / "sessions_are_here.json").write_text(json.dumps(marker))

    def add_session(self, name, date=None, content=None):
        """A session file name.json dated now (or at date); content replaces the JSON text
        as given (bytes or str). Answers its path."""
        path = self.sessions / f"{name}.json"
        if content is None:
            content = json.dumps({"date": time.time() if date is None else date})
        if isinstance(content, str):
            content = content.encode("utf-8")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def add_file(self, relative, content=b"{}"):
        """Any file below the sessions folder (to place entries that are no sessions)."""
        path = self.sessions / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def remove_session(self, name):
        (self.sessions / f"{name}.json").unlink(missing_ok=True)


class Home:
    """A temporary home folder with a Dropbox folder (~/.dropbox/info.json naming ~/Dropbox)
    and its storage root ~/Dropbox/Apps/vantree, with a fresh marker and a sessions folder."""

    def __init__(self, path):
        self.path = Path(path)
        self.path.mkdir(parents=True, exist_ok=True)
        self.dropbox = self.path / "Dropbox"
        self.dropbox.mkdir(exist_ok=True)
        info = self.path / ".dropbox" / "info.json"
        info.parent.mkdir(exist_ok=True)
        info.write_text(json.dumps({"personal": {"path": str(self.dropbox)}}))
        self.dropbox_root = StorageRoot(self.dropbox / STORAGE_ROOT)
        self.gdrive_root = None

    def add_gdrive_root(self):
        """A second storage root, ~/GDrive/Apps/vantree, after the Dropbox one in the list."""
        self.gdrive_root = StorageRoot(self.path / "GDrive" / STORAGE_ROOT)
        return self.gdrive_root

    def environment(self):
        """The variables that confine an agent to this home."""
        runtime = self.path / ".run"
        runtime.mkdir(mode=0o700, exist_ok=True)
        return {
            "HOME": str(self.path),
            "XDG_CONFIG_HOME": str(self.path / ".config"),
            "XDG_DATA_HOME": str(self.path / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.path / ".cache"),
            "XDG_STATE_HOME": str(self.path / ".local" / "state"),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_CONFIG_DIRS": str(self.path / ".xdg-config-dirs"),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        }


# --- Request server -----------------------------------------------------------------------


class RecordedPost:
    """One POST as the server received it."""

    def __init__(self, path, headers, body):
        self.time = time.monotonic()
        self.path = path
        self.headers = headers
        self.body = body
        self.field_list = urllib.parse.parse_qsl(
            body.decode("ascii"), keep_blank_values=True, strict_parsing=bool(body))
        self.fields = dict(self.field_list)
        # Set by the server: how many bad replies were being sent when the POST arrived.
        self.bad_replies_in_progress = 0

    def envelope(self, name):
        """The decoded payload envelope of a field."""
        return decode_envelope(self.fields[name])

    def sessions(self):
        """The session names of os_sessions, sorted."""
        return sorted(self.envelope("os_sessions"))

    def __repr__(self):
        return f"RecordedPost({self.path!r}, {sorted(self.fields)!r})"


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as the agent's client uses it

    def setup(self):
        super().setup()
        # Headers and body go out in separate writes: without this, each answer would wait
        # for the client's delayed acknowledgement.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.server.owner._connection_opened()

    def finish(self):
        try:
            super().finish()
        finally:
            self.server.owner._connection_closed()

    def log_message(self, *args):
        pass

    def do_POST(self):
        owner = self.server.owner
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        post = RecordedPost(self.path, dict(self.headers.items()), body)
        owner._record(post)
        reply = owner._next_reply(post)
        if reply is None:
            self._wait_for_client_to_leave()
            return
        if isinstance(reply, BadReply):
            self.close_connection = True
            owner._bad_reply_started()
            try:
                reply.send(self, owner._stopping)
            except OSError:
                pass  # the client gave up on it
            finally:
                owner._bad_reply_ended()
            return
        status, payload, content_type = reply
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)
        owner._answered(post)

    def _wait_for_client_to_leave(self):
        """Never answers: holds the connection until the client closes it or the server
        stops."""
        self.close_connection = True
        owner = self.server.owner
        while not owner._stopping.is_set():
            if _client_left(self.connection, 0.1):
                owner._client_hung_up()
                return


def _client_left(connection, timeout):
    """True when the client closed the connection within the timeout (seconds)."""
    readable, _, _ = select.select([connection], [], [], timeout)
    if not readable:
        return False
    try:
        return not connection.recv(4096)
    except OSError:
        return True


# --- Bad replies --------------------------------------------------------------------------


class BadReply:
    """A reply a misbehaving request server sends instead of its answer. send() runs on the
    connection's thread and returns when the reply is out, the client left, or the server
    stops; the connection is closed afterwards."""

    def send(self, handler, stopping):
        raise NotImplementedError


class DrippingReply(BadReply):
    """Announces a body of `length` bytes and sends one byte of it every `interval` seconds,
    so the connection never falls silent and never completes."""

    def __init__(self, interval=0.5, length=1 << 20):
        self.interval = interval
        self.length = length

    def send(self, handler, stopping):
        _send_headers(handler, {"Content-Length": str(self.length)})
        for _ in range(self.length):
            if stopping.is_set() or _client_left(handler.connection, self.interval):
                return
            handler.wfile.write(b" ")


class StalledReply(BadReply):
    """Announces a body of `announced` bytes, sends its first byte and then nothing."""

    def __init__(self, announced=1 << 30):
        self.announced = announced

    def send(self, handler, stopping):
        _send_headers(handler, {"Content-Length": str(self.announced)})
        handler.wfile.write(b"{")
        while not stopping.is_set() and not _client_left(handler.connection, 0.1):
            pass


class StreamedReply(BadReply):
    """A chunked body with no length announced, sent as fast as the client takes it or at
    `rate` bytes a second: a JSON object of `size` bytes ({"requests": [], "padding":
    "xx..."}), or, when size is None, white space without end."""

    CHUNK = 1 << 16

    def __init__(self, size=None, rate=None):
        self.size = size
        self.rate = rate

    def send(self, handler, stopping):
        _send_headers(handler, {"Transfer-Encoding": "chunked"})
        head, tail = b'{"requests": [], "padding": "', b'"}'
        if self.size is None:
            head, tail, filler = b"", b"", b" "
        else:
            filler = b"x"
        _send_chunk(handler, head)
        remaining = None if self.size is None else self.size - len(head) - len(tail)
        started, sent = time.monotonic(), 0
        while (remaining is None or remaining > 0) and not stopping.is_set():
            piece = self.CHUNK if remaining is None else min(remaining, self.CHUNK)
            _send_chunk(handler, filler * piece)
            sent += piece
            if remaining is not None:
                remaining -= piece
            ahead = 0 if self.rate is None else sent / self.rate - (time.monotonic() - started)
            if ahead > 0:
                time.sleep(ahead)
        _send_chunk(handler, tail)
        handler.wfile.write(b"0\r\n\r\n")


class ClosedReply(BadReply):
    """Closes the connection without any response."""

    def send(self, handler, stopping):
        pass


def _send_headers(handler, headers):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    for name, value in headers.items():
        handler.send_header(name, value)
    handler.end_headers()
    handler.wfile.flush()


def _send_chunk(handler, data):
    if data:  # an empty chunk would end the body
        handler.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))


class _Misbehaviour:
    """A bad reply for the next `count` POSTs (all when None) that satisfy `when`."""

    def __init__(self, reply, count, when):
        self.reply = reply
        self.remaining = count
        self.when = when

    def takes(self, post):
        if self.remaining == 0 or not self.when(post):
            return False
        if self.remaining is not None:
            self.remaining -= 1
        return True


def is_poll(post):
    """True for an exchange that posts no result."""
    return "result" not in post.fields and "result_encrypted" not in post.fields


def is_result(post):
    return not is_poll(post)


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that resets its connection (as the agent does when it cuts an exchange
        # off) is no fault of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class RequestServer:
    """A request server on 127.0.0.1 at a free port, in a thread of the test process.

    Records every POST (path, headers, decoded form fields). Answers each with the
    configured reply: by default status 200 and {"requests": [...]} holding the next queued
    batch (or none); reply() sets a fixed status and body; hang() makes it accept and read
    requests but never answer; misbehave() sends bad replies (DrippingReply, StalledReply,
    StreamedReply, ClosedReply) to chosen POSTs."""

    def __init__(self):
        self._lock = threading.Condition()
        self._posts = []
        self._batches = []
        self._fixed = None
        self._hang = False
        self._misbehaviours = []
        self._bad_sent = 0
        self._bad_in_progress = 0
        self._answered_posts = []
        self._open = 0
        self._peak_open = 0
        self._hung_up = 0
        self._stopping = threading.Event()
        self._server = _Server(("127.0.0.1", 0), _Handler)
        self._server.owner = self
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.1}, daemon=True)
        self._thread.start()

    # Configuration.

    def queue_requests(self, requests):
        """The next reply carries these request objects as its `requests`."""
        with self._lock:
            self._batches.append(list(requests))

    def reply(self, status=200, body=None, content_type="application/json"):
        """Every later POST gets this status and body (bytes, str, or a JSON value)."""
        if body is None:
            body = {"requests": []}
        if not isinstance(body, (bytes, str)):
            body = json.dumps(body)
        if isinstance(body, str):
            body = body.encode("utf-8")
        with self._lock:
            self._fixed = (status, body, content_type)
            self._hang = False

    def hang(self):
        """Later POSTs are read but never answered."""
        with self._lock:
            self._hang = True

    def misbehave(self, reply, count=None, when=is_poll):
        """The next `count` POSTs (every later one when None) that satisfy `when` get the
        bad reply instead of their answer. Rules given earlier are tried first."""
        with self._lock:
            self._misbehaviours.append(_Misbehaviour(reply, count, when))

    def behave(self):
        """No more bad replies."""
        with self._lock:
            self._misbehaviours = []

    # Observations.

    @property
    def posts(self):
        with self._lock:
            return list(self._posts)

    def wait_for_post(self, predicate=lambda post: True, timeout=10.0, after=0):
        """The first POST (from index `after` on) that satisfies the predicate, or None when
        none arrives in time."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for post in self._posts[after:]:
                    if predicate(post):
                        return post
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._lock.wait(remaining)

    def answer(self, request, timeout=20.0):
        """Hands the request out, tagged so its result can be told apart, and answers the
        result dictionary the agent posts in the clear (None when none arrives in time)."""
        mark = len(self.posts)
        tag = f"{request.get('request_type')}-{mark}"
        self.queue_requests([{**request, "case": tag}])
        post = self.wait_for_post(
            lambda p: "result" in p.fields and p.envelope("result").get("case") == tag,
            timeout=timeout, after=mark)
        return None if post is None else post.envelope("result")

    def wait_for_results(self, cases, timeout=60.0):
        """Waits until every case (the `case` member of a result posted in the clear) has
        had a result answered by the server; answers the cases still missing."""
        missing = set(cases)
        deadline = time.monotonic() + timeout
        scanned = 0
        with self._lock:
            while missing:
                for post in self._answered_posts[scanned:]:
                    if "result" in post.fields:
                        missing.discard(post.envelope("result").get("case"))
                scanned = len(self._answered_posts)
                remaining = deadline - time.monotonic()
                if not missing or remaining <= 0:
                    break
                self._lock.wait(remaining)
        return missing

    @property
    def bad_replies_sent(self):
        with self._lock:
            return self._bad_sent

    @property
    def bad_replies_in_progress(self):
        with self._lock:
            return self._bad_in_progress

    @property
    def open_connections(self):
        with self._lock:
            return self._open

    @property
    def peak_open_connections(self):
        with self._lock:
            return self._peak_open

    @property
    def connections_closed_by_client_while_waiting(self):
        """Unanswered connections that the client gave up on."""
        with self._lock:
            return self._hung_up

    def stop(self):
        self._stopping.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=5)

    # Handler callbacks.

    def _record(self, post):
        with self._lock:
            post.bad_replies_in_progress = self._bad_in_progress
            self._posts.append(post)
            self._lock.notify_all()

    def _answered(self, post):
        with self._lock:
            self._answered_posts.append(post)
            self._lock.notify_all()

    def _next_reply(self, post):
        with self._lock:
            if self._hang:
                return None
            for rule in self._misbehaviours:
                if rule.takes(post):
                    self._bad_sent += 1
                    return rule.reply
            if self._fixed is not None:
                return self._fixed
            batch = self._batches.pop(0) if self._batches else []
            return 200, json.dumps({"requests": batch}).encode("utf-8"), "application/json"

    def _connection_opened(self):
        with self._lock:
            self._open += 1
            self._peak_open = max(self._peak_open, self._open)

    def _connection_closed(self):
        with self._lock:
            self._open -= 1

    def _bad_reply_started(self):
        with self._lock:
            self._bad_in_progress += 1

    def _bad_reply_ended(self):
        with self._lock:
            self._bad_in_progress -= 1

    def _client_hung_up(self):
        with self._lock:
            self._hung_up += 1


class ReferenceServerProcess:
    """tools/request-server/server.py on 127.0.0.1 serving one storage root, in a process of
    its own: at a free port, or at the given one (so that a restart keeps the address), with
    extra command-line options (its limits). Its log (standard error) is kept in log_path."""

    SCRIPT = Path(__file__).resolve().parents[2] / "tools" / "request-server" / "server.py"

    def __init__(self, storage_root, log_path, port=0, options=()):
        self.log_path = Path(log_path)
        self.log = open(self.log_path, "ab")
        start = self.log_path.stat().st_size
        self.process = subprocess.Popen(
            [sys.executable, str(self.SCRIPT), "--port", str(port),
             "--storage-root", str(storage_root), *options],
            stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.process.poll() is None:
            text = self.log_path.read_bytes()[start:].decode("utf-8", "replace")
            if "listening on " in text:
                self.url = text.split("listening on ", 1)[1].split()[0]
                self.port = int(self.url.rsplit(":", 1)[1])
                return
            time.sleep(0.1)
        self.stop()
        raise AssertionError(f"the request server did not start: {self.log_text()}")

    def log_text(self):
        return self.log_path.read_text("utf-8", "replace")

    def stop(self):
        stop_process(self.process)
        self.log.close()


def stop_process(process, timeout=10):
    """Ends a child process (SIGTERM, then SIGKILL after the timeout) and waits for it."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


def unused_port():
    """A port on 127.0.0.1 where nothing listens (connections are refused)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# --- The agent ----------------------------------------------------------------------------


class Agent:
    """A running agent: `vantree --headless --log-stderr --server-url URL` with HOME and
    the XDG folders in the test's home. Collects its standard error lines."""

    def __init__(self, binary, home, server_url, extra_env=None, args=(), wrapper=()):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("VANTREE_", "DBUS_", "XDG_"))
               and key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(home.environment())
        # The metadata index covers the test's home, never the whole machine.
        env.update({"VANTREE_SECRET_STORE": "file", "QT_QPA_PLATFORM": "offscreen",
                    "VANTREE_INDEX_ROOTS": str(home.path)})
        env.update(extra_env or {})
        # wrapper: a command that runs the agent, such as setpriv to run it as another user.
        command = list(wrapper) + [str(binary), "--headless", "--log-stderr", "--server-url",
                                   server_url]
        command += list(args)
        self._lock = threading.Condition()
        self._lines = []
        self.process = subprocess.Popen(command, env=env, cwd=str(home.path),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self.pid = self.process.pid
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()

    def _read_stderr(self):
        for raw in self.process.stderr:
            with self._lock:
                self._lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._lock.notify_all()

    @property
    def lines(self):
        with self._lock:
            return list(self._lines)

    def count(self, text):
        """How many stderr lines contain the text."""
        return sum(text in line for line in self.lines)

    def wait_for_line(self, pattern, timeout=10.0):
        """The first stderr line matching the regular expression, or None in time."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for line in self._lines:
                    if regex.search(line):
                        return line
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.process.poll() is not None:
                    return None
                self._lock.wait(min(remaining, 0.2))

    def child_ids(self):
        """The process ids of the agent's children (its preview workers)."""
        ids = set()
        for task in os.listdir(f"/proc/{self.pid}/task"):
            with open(f"/proc/{self.pid}/task/{task}/children") as children:
                ids.update(int(child) for child in children.read().split())
        return ids

    def open_sockets(self):
        """How many sockets the process holds open (from /proc/PID/fd)."""
        count = 0
        try:
            entries = os.listdir(f"/proc/{self.pid}/fd")
        except OSError:
            return 0
        for entry in entries:
            try:
                if os.readlink(f"/proc/{self.pid}/fd/{entry}").startswith("socket:"):
                    count += 1
            except OSError as error:
                if error.errno != errno.ENOENT:
                    raise
        return count

    def peak_rss_mb(self):
        """The process's peak resident set size so far (VmHWM), in MB."""
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        raise AssertionError("no VmHWM line")

    def running(self):
        return self.process.poll() is None

    def stop(self):
        """Ends the process (SIGTERM, then SIGKILL after 5 s) and waits for it."""
        stop_process(self.process, timeout=5)
        self._reader.join(timeout=5)
        return self.process.returncode


def mapped_files(pid):
    """The files mapped into the process's memory."""
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split(maxsplit=5)[5].strip() for line in maps
                if len(line.split(maxsplit=5)) == 6 and "/" in line}
