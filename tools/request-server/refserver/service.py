"""HTTP front of the reference server: the agent's two exchange endpoints, the page's JSON
API, the page itself and the small pages behind the default web site and link addresses.

Agent:   POST /result, POST /result_encrypted (form fields) -> {"requests": [...]}
Page:    GET  /api/computers                 -> storage roots and the computers in them,
                                                each with online and last_seen
         POST /api/session {root, computer_id} -> {"session": name, "answer_limit": s}
         POST /api/heartbeat {session}, POST /api/session/close {session}
         POST /api/requests {session, requests} -> {"ids": [...]}
         GET  /api/results?session=S&wait=N   -> {"results": [{id, kind, data}]}, kind
                                                "clear" or "encrypted"; or kind "error" with
                                                an error text instead of data
Pages:   /, /app.js, ..., /welcome/, /support, /l/<link>"""

import json
import logging
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from . import links
from .broker import Broker, BrokerError, Limits

log = logging.getLogger("refserver")

WEB_FOLDER = Path(__file__).resolve().parent.parent / "web"
MAX_BODY = 32 * 1024 * 1024
LOOPBACK_NAMES = {"127.0.0.1", "localhost", "[::1]"}
STATIC_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
}
# Pages whose body lies in web/pages/, shown in the frame of web/page.html. The first line
# of a body is a comment that gives the page's title.
FRAMED_PAGES = {"/welcome/": "welcome.html", "/welcome": "welcome.html",
                "/support": "support.html", "/support/": "support.html"}


def framed(title, body):
    """A page in the common frame; title and body are HTML already escaped."""
    frame = (WEB_FOLDER / "page.html").read_text("utf-8")
    return frame.replace("{{title}}", title).replace("{{body}}", body).encode("utf-8")


def framed_page(name):
    title_line, body = (WEB_FOLDER / "pages" / name).read_text("utf-8").split("\n", 1)
    return framed(title_line.removeprefix("<!-- title:").removesuffix("-->").strip(), body)


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VantreeReferenceServer/1"

    def setup(self):
        # Every read and write on the connection is bounded, so that a client that opens a
        # connection and sends nothing cannot hold a thread for ever.
        self.timeout = self.server.read_timeout
        super().setup()
        # A reply goes out as two writes (head, then body); without this the second waits
        # for the client's delayed acknowledgement of the first, 40 ms after a held exchange.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format, *args):
        log.debug("%s %s", self.address_string(), format % args)

    # --- Replies ---------------------------------------------------------------------------

    def _send(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _json(self, value, status=200):
        self._send(status, json.dumps(value).encode("utf-8"), "application/json")

    def _error(self, text, status):
        self._json({"error": text}, status)

    def _body(self):
        length = self.headers.get("Content-Length", "0")
        if not length.isdigit() or int(length) > MAX_BODY:
            self.close_connection = True
            raise BrokerError("body missing or too large", status=413)
        return self.rfile.read(int(length))

    def _json_body(self):
        try:
            value = json.loads(self._body().decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            raise BrokerError("the body must be a JSON object") from None
        except RecursionError:
            raise BrokerError("the body is nested too deeply") from None
        if not isinstance(value, dict):
            raise BrokerError("the body must be a JSON object")
        return value

    def _answering(self, route):
        """Runs a route; a refused call gets its reason, an unexpected failure a 500 and one
        logged traceback. A client that went away is left to the server's error handler."""
        try:
            route()
        except BrokerError as error:
            self._error(str(error), error.status)
        except (ConnectionError, TimeoutError):
            raise
        except Exception:
            log.exception("%s %s failed", self.command, self.path.split("?", 1)[0])
            self.close_connection = True
            self._error("the server failed on this call", 500)

    # --- Routing ---------------------------------------------------------------------------

    def _from_loopback_name(self):
        """Answers 403 unless the Host header names this machine's loopback, so that a web
        site whose name was made to point at 127.0.0.1 cannot read or drive the server from
        a browser (DNS rebinding)."""
        host = (self.headers.get("Host") or "").rsplit("]", 1)
        name = host[0] + "]" if len(host) == 2 else host[0].split(":", 1)[0]
        if name.lower() in LOOPBACK_NAMES:
            return True
        self.close_connection = True
        self._error("this server answers only on 127.0.0.1", 403)
        return False

    def do_GET(self):
        if self._from_loopback_name():
            self._answering(self._get)

    def _get(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/api/computers":
            self._json(self.server.app.computers())
        elif url.path == "/api/results":
            query = urllib.parse.parse_qs(url.query)
            wait = _float(query.get("wait", ["0"])[0])
            results = self.server.app.broker.fetch_results(query.get("session", [""])[0], wait)
            self._json({"results": results})
        elif url.path.startswith("/l/"):
            page = framed(*links.render(url.path[len("/l/"):].split("/")))
            self._send(200, page, STATIC_TYPES[".html"])
        elif url.path in FRAMED_PAGES:
            self._send(200, framed_page(FRAMED_PAGES[url.path]), STATIC_TYPES[".html"])
        else:
            self._static(url.path)

    do_HEAD = do_GET

    def do_POST(self):
        if self._from_loopback_name():
            self._answering(self._post)

    def _post(self):
        path = urllib.parse.urlsplit(self.path).path
        broker = self.server.app.broker
        if path in ("/result", "/result_encrypted"):
            self._exchange(path == "/result_encrypted")
        elif path == "/api/session":
            body = self._json_body()
            name = broker.open_session(body.get("root"), body.get("computer_id"))
            self._json({"session": name, "answer_limit": broker.limits.answer_limit})
        elif path == "/api/heartbeat":
            broker.heartbeat(self._json_body().get("session"))
            self._json({"ok": True})
        elif path == "/api/session/close":
            broker.close_session(self._json_body().get("session"))
            self._json({"ok": True})
        elif path == "/api/requests":
            body = self._json_body()
            self._json({"ids": broker.queue(body.get("session"), body.get("requests"))})
        else:
            self._error("not found", 404)

    def _exchange(self, encrypted_endpoint):
        """One exchange of the agent. Whatever the body holds, the reply is a JSON object,
        so that a bad exchange only means no work."""
        try:
            body = self._body().decode("ascii")
            fields = dict(urllib.parse.parse_qsl(body, keep_blank_values=True,
                                                 max_num_fields=64))
        except (UnicodeDecodeError, ValueError):
            fields = {}
        except BrokerError:
            self._json({"requests": []}, 413)
            return
        requests = self.server.app.broker.exchange(fields, encrypted_endpoint)
        self._json({"requests": requests})

    def _static(self, path):
        """A file directly in web/ (the page and its scripts, styles and icon)."""
        target = (WEB_FOLDER / ("index.html" if path == "/" else path.lstrip("/"))).resolve()
        if (target.parent != WEB_FOLDER or not target.is_file()
                or target.suffix not in STATIC_TYPES or target.name == "page.html"):
            self._error("not found", 404)
            return
        self._send(200, target.read_bytes(), STATIC_TYPES[target.suffix])


def _float(text):
    try:
        return float(text)
    except ValueError:
        return 0.0


class App:
    """The server's state: its storage roots and the broker."""

    def __init__(self, roots, limits=Limits()):
        self.roots = list(roots)
        self.broker = Broker(self.roots, limits=limits)

    def computers(self):
        listed = []
        for index, root in enumerate(self.roots):
            for info in root.computers():
                last_seen, online = self.broker.computer_state(info["computer_id"], index)
                listed.append(dict(info, root=index, last_seen=last_seen, online=online))
        return {"roots": [{"index": index, "path": str(root.path)}
                          for index, root in enumerate(self.roots)],
                "computers": listed}


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        """A client that closed its connection, or sent nothing in time, is no fault of the
        server: one debug line instead of a traceback."""
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            log.debug("%s: connection ended: %s", client_address[0], error)
        else:
            log.exception("%s: the connection failed", client_address[0])


class ReferenceServer:
    """The server on 127.0.0.1 at the given port (0: any free one), with a watcher that
    fails requests of computers that stopped answering and closes idle sessions. start()
    serves in a thread; serve() in the calling one."""

    # How often requests are checked against the offline and answer limits.
    EXPIRY_TICK = 0.2

    def __init__(self, roots, port=8765, sweep_interval=10.0, limits=Limits(),
                 read_timeout=20.0):
        self.app = App(roots, limits)
        self._http = _Server(("127.0.0.1", port), _Handler)
        self._http.app = self.app
        self._http.read_timeout = read_timeout
        self.port = self._http.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self._stopping = threading.Event()
        self._sweep_interval = sweep_interval
        self._threads = []

    def _watch(self):
        broker = self.app.broker
        next_sweep = time.monotonic() + self._sweep_interval
        while not self._stopping.wait(self.EXPIRY_TICK):
            broker.expire()
            if time.monotonic() >= next_sweep:
                broker.sweep()
                next_sweep = time.monotonic() + self._sweep_interval

    def prepare(self):
        """Gives every storage root a fresh marker, so that the agent finds it."""
        for root in self.app.roots:
            root.touch_marker()

    def start(self):
        self.prepare()
        for target in (self._watch, lambda: self._http.serve_forever(poll_interval=0.05)):
            thread = threading.Thread(target=target, daemon=True)
            thread.start()
            self._threads.append(thread)
        return self

    def serve(self):
        self.prepare()
        watcher = threading.Thread(target=self._watch, daemon=True)
        watcher.start()
        try:
            self._http.serve_forever(poll_interval=0.05)
        finally:
            self._stopping.set()

    def shutdown_from_signal(self):
        """Ends serve() from a signal handler (shutdown() would wait for serve_forever)."""
        threading.Thread(target=self._http.shutdown, daemon=True).start()

    def stop(self):
        self._stopping.set()
        self.app.broker.close_all()
        if self._threads:
            self._http.shutdown()
        self._http.server_close()
        for thread in self._threads:
            thread.join(timeout=5)
