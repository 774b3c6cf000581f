"""The broker between the page and the agent: web sessions, the requests queued for each
computer, and the results waiting for the page.

A request is queued for one computer and one web session; it goes out in the reply to that
computer's next exchange whose os_sessions holds the session. Each request carries an id of
the broker's own: request_id in the request itself, and cache_key as well for an encrypted
request, whose inside the broker cannot read. A result finds its request through that id:
request_id or cache_key inside a clear result, the cache_key field beside an encrypted one
(which is passed on to the page unread)."""

import secrets
import threading
import time

from . import codec

# A session whose page has not sent a sign of life for this long is closed, and its session
# file removed, so that the agent stops polling after the page went away.
SESSION_IDLE_LIMIT = 90.0
# Requests that no exchange picked up, and results that no page fetched, are dropped after
# this many seconds (the request's own lifetime, when it gives one, counts for its result).
REQUEST_LIMIT = 300.0
MAX_REQUESTS_PER_CALL = 200


class BrokerError(Exception):
    """A call the broker refuses; the text is shown to the caller."""

    def __init__(self, text, status=400):
        super().__init__(text)
        self.status = status


class _Session:
    def __init__(self, name, root, computer_id, now):
        self.name = name
        self.root = root
        self.computer_id = computer_id
        self.last_seen = now
        self.results = []


class _Request:
    def __init__(self, request_id, session, body, now):
        self.id = request_id
        self.session = session
        self.body = body
        self.queued = now
        lifetime = body.get("lifetime")
        usable = isinstance(lifetime, (int, float)) and 0 < lifetime < REQUEST_LIMIT
        self.limit = float(lifetime) if usable else REQUEST_LIMIT


class Broker:
    def __init__(self, roots, clock=time.time):
        self.roots = list(roots)
        self.clock = clock
        self._lock = threading.Condition()
        self._sessions = {}
        self._pending = {}  # computer_id -> [_Request] not yet handed out
        self._outstanding = {}  # request id -> _Request handed out or pending
        self._last_exchange = {}  # computer_id -> time of its last exchange

    # --- Sessions --------------------------------------------------------------------------

    def open_session(self, root_index, computer_id):
        if not isinstance(root_index, int) or not 0 <= root_index < len(self.roots):
            raise BrokerError("unknown storage root")
        if not isinstance(computer_id, str) or not computer_id:
            raise BrokerError("a computer_id is needed")
        name = "web-" + secrets.token_hex(8)
        root = self.roots[root_index]
        root.write_session(name)
        with self._lock:
            self._sessions[name] = _Session(name, root, computer_id, self.clock())
        return name

    def heartbeat(self, name):
        """Keeps the session and its file fresh (writing the file again if the agent or the
        sync removed it)."""
        session = self._session(name)
        session.root.write_session(name)
        with self._lock:
            session.last_seen = self.clock()

    def close_session(self, name):
        with self._lock:
            session = self._sessions.pop(name, None)
            if session is None:
                return
            self._forget_requests_of(name)
            self._lock.notify_all()
        session.root.remove_session(name)

    def close_all(self):
        for name in list(self._sessions):
            self.close_session(name)

    def sweep(self):
        """Closes idle sessions and drops requests nobody will answer or fetch."""
        now = self.clock()
        with self._lock:
            idle = [name for name, session in self._sessions.items()
                    if now - session.last_seen > SESSION_IDLE_LIMIT]
            for request in list(self._outstanding.values()):
                if now - request.queued > request.limit:
                    self._drop(request)
            for session in self._sessions.values():
                session.results = [result for result in session.results
                                   if now - result["time"] <= REQUEST_LIMIT]
        for name in idle:
            self.close_session(name)

    def _session(self, name):
        with self._lock:
            session = self._sessions.get(name) if isinstance(name, str) else None
        if session is None:
            raise BrokerError("unknown session", status=404)
        return session

    # --- Requests from the page ------------------------------------------------------------

    def queue(self, name, requests):
        """Queues the request objects for the session's computer; answers their ids."""
        session = self._session(name)
        if not isinstance(requests, list) or not requests:
            raise BrokerError("requests must be a non-empty list")
        if len(requests) > MAX_REQUESTS_PER_CALL:
            raise BrokerError(f"at most {MAX_REQUESTS_PER_CALL} requests at once")
        if not all(isinstance(request, dict) and isinstance(request.get("request_type"), str)
                   for request in requests):
            raise BrokerError("each request must be an object with a request_type")
        now = self.clock()
        ids = []
        with self._lock:
            for body in requests:
                request_id = secrets.token_hex(12)
                body = dict(body, os_session=name, request_id=request_id)
                if body["request_type"] == "encrypted":
                    body["cache_key"] = request_id
                request = _Request(request_id, name, body, now)
                self._pending.setdefault(session.computer_id, []).append(request)
                self._outstanding[request_id] = request
                ids.append(request_id)
        return ids

    def fetch_results(self, name, wait):
        """The results that arrived for the session, waiting up to `wait` seconds for one."""
        session = self._session(name)
        deadline = time.monotonic() + max(0.0, min(float(wait), 60.0))
        with self._lock:
            while not session.results and name in self._sessions:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    break
                self._lock.wait(remaining)
            results, session.results = session.results, []
            session.last_seen = max(session.last_seen, self.clock())
        return [{key: value for key, value in result.items() if key != "time"}
                for result in results]

    # --- Exchanges of the agent ------------------------------------------------------------

    def exchange(self, fields, encrypted_endpoint):
        """Takes one exchange's form fields; answers the requests for its reply."""
        computer_id = fields.get("computer_id", "")
        sessions = codec.decode_envelope(fields.get("os_sessions", ""))
        sessions = {name for name in sessions if isinstance(name, str)} \
            if isinstance(sessions, list) else set()
        if encrypted_endpoint or "result_encrypted" in fields:
            self._take_encrypted_result(fields)
        elif "result" in fields:
            self._take_clear_result(fields["result"])
        with self._lock:
            if computer_id:
                self._last_exchange[computer_id] = self.clock()
            pending = self._pending.get(computer_id, [])
            due = [request for request in pending if request.session in sessions]
            if due:
                self._pending[computer_id] = [request for request in pending
                                              if request.session not in sessions]
        return [request.body for request in due]

    def last_exchange(self, computer_id):
        with self._lock:
            return self._last_exchange.get(computer_id)

    def _take_clear_result(self, envelope):
        result = codec.decode_envelope(envelope)
        if not isinstance(result, dict):
            return
        request_id = result.get("request_id") or result.get("cache_key")
        self._deliver(request_id, {"kind": "clear", "data": envelope})

    def _take_encrypted_result(self, fields):
        text = fields.get("result_encrypted")
        if not isinstance(text, str):
            return
        self._deliver(fields.get("cache_key"), {"kind": "encrypted", "data": text})

    def _deliver(self, request_id, result):
        with self._lock:
            request = self._outstanding.pop(request_id, None) if isinstance(request_id, str) else None
            session = self._sessions.get(request.session) if request else None
            if session is None:
                return
            self._remove_pending(request)
            session.results.append(dict(result, id=request.id, time=self.clock()))
            self._lock.notify_all()

    # --- Bookkeeping (lock held) -----------------------------------------------------------

    def _remove_pending(self, request):
        for computer_id, pending in self._pending.items():
            if request in pending:
                pending.remove(request)
                return

    def _drop(self, request):
        self._outstanding.pop(request.id, None)
        self._remove_pending(request)

    def _forget_requests_of(self, name):
        for request in [request for request in self._outstanding.values()
                        if request.session == name]:
            self._drop(request)
