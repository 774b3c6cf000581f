"""The broker between the page and the agent: web sessions, the requests queued for each
computer, and the results waiting for the page.

A request is queued for one computer and one web session; it goes out in the reply to that
computer's next exchange whose os_sessions holds the session. Each request carries an id of
the broker's own: request_id in the request itself, and cache_key as well for an encrypted
request, whose inside the broker cannot read. A result finds its request through that id:
request_id or cache_key inside a clear result, the cache_key field beside an encrypted one
(which is passed on to the page unread).

An exchange that has nothing to hand out is held for up to the hold time and answered the
moment a request for its computer is queued, so that a request reaches the agent at once
instead of with the agent's next tick. Only the newest exchange of a computer for a storage
root is held; a newer one releases the older.

The broker also knows when each computer last exchanged for each storage root. A request
for a computer that has been silent for the offline limit fails at once, one that it picks
up and leaves unanswered fails after the answer limit; either way the page gets an error
result that says why, instead of waiting."""

import dataclasses
import secrets
import threading
import time

from . import codec

# A session whose page has not sent a sign of life for this long is closed, and its session
# file removed, so that the agent stops polling after the page went away.
SESSION_IDLE_LIMIT = 90.0
# Results that no page fetched are dropped after this many seconds.
RESULT_LIMIT = 300.0
MAX_REQUESTS_PER_CALL = 200
# Requests are flat objects; anything nested deeper is refused, so that no reply to the
# agent can fail to encode.
MAX_REQUEST_DEPTH = 32


@dataclasses.dataclass(frozen=True)
class Limits:
    """The broker's waiting times, in seconds."""

    hold: float = 0.9  # longest wait of an exchange that has nothing to hand out
    offline_after: float = 5.0  # a computer silent this long is not answering
    answer_limit: float = 20.0  # a request unanswered this long after hand-out fails


class BrokerError(Exception):
    """A call the broker refuses; the text is shown to the caller."""

    def __init__(self, text, status=400):
        super().__init__(text)
        self.status = status


def not_answering_text(name):
    return (f"The agent on «{name}» is not answering: is it running and signed in to this "
            "storage root?")


def still_working_text(name, seconds):
    return (f"The agent on «{name}» has not answered in {seconds:g} s; it may still be "
            "working on it.")


def nesting_depth(value):
    """How deeply lists and objects nest in a JSON value (0 for a plain value)."""
    deepest = 0
    stack = [(value, 1)]
    while stack:
        item, depth = stack.pop()
        if isinstance(item, dict):
            children = item.values()
        elif isinstance(item, list):
            children = item
        else:
            continue
        deepest = max(deepest, depth)
        stack.extend((child, depth + 1) for child in children)
    return deepest


class _Session:
    def __init__(self, name, root_index, root, computer_id, computer_name, now):
        self.name = name
        self.root_index = root_index
        self.root = root
        self.computer_id = computer_id
        self.computer_name = computer_name
        self.opened = now
        self.last_seen = now
        self.results = []


class _Request:
    def __init__(self, request_id, session, body, now):
        self.id = request_id
        self.session = session
        self.body = body
        self.queued = now
        self.handed_out = None


class Broker:
    def __init__(self, roots, clock=time.time, limits=Limits()):
        self.roots = list(roots)
        self.clock = clock
        self.limits = limits
        self._lock = threading.Condition()
        self._sessions = {}
        self._pending = {}  # computer_id -> [_Request] not yet handed out
        self._outstanding = {}  # request id -> _Request handed out or pending
        # (computer_id, root index) -> time of its last exchange naming a session of that
        # root; root None for exchanges that name no open session.
        self._last_exchange = {}
        self._held = {}  # (computer_id, root index) -> token of the exchange held now
        self._closing = False

    # --- Sessions --------------------------------------------------------------------------

    def open_session(self, root_index, computer_id):
        if not isinstance(root_index, int) or not 0 <= root_index < len(self.roots):
            raise BrokerError("unknown storage root")
        if not isinstance(computer_id, str) or not computer_id:
            raise BrokerError("a computer_id is needed")
        name = "web-" + secrets.token_hex(8)
        root = self.roots[root_index]
        computer_name = next((info.get("computer_name") for info in root.computers()
                              if info["computer_id"] == computer_id), None)
        root.write_session(name)
        with self._lock:
            self._sessions[name] = _Session(name, root_index, root, computer_id,
                                            computer_name or "this computer", self.clock())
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
            session = self._sessions.pop(name, None) if isinstance(name, str) else None
            if session is None:
                return
            self._forget_requests_of(name)
            self._lock.notify_all()
        session.root.remove_session(name)

    def close_all(self):
        """Ends every session and releases held exchanges and waiting long polls."""
        with self._lock:
            self._closing = True
            self._lock.notify_all()
        for name in list(self._sessions):
            self.close_session(name)

    def sweep(self):
        """Closes idle sessions and drops results nobody fetched."""
        now = self.clock()
        with self._lock:
            idle = [name for name, session in self._sessions.items()
                    if now - session.last_seen > SESSION_IDLE_LIMIT]
            for session in self._sessions.values():
                session.results = [result for result in session.results
                                   if now - result["time"] <= RESULT_LIMIT]
        for name in idle:
            self.close_session(name)

    def expire(self):
        """Fails the requests of computers that went silent, and those handed out and left
        unanswered for the answer limit."""
        now = self.clock()
        limits = self.limits
        with self._lock:
            for request in list(self._outstanding.values()):
                session = self._sessions.get(request.session)
                if session is None:
                    continue
                silent = self._silent_since(session, now) > limits.offline_after
                started = request.queued if request.handed_out is None else request.handed_out
                if silent or (request.handed_out is None and now - started > limits.answer_limit):
                    # The agent stopped, or it polls without this session and never takes
                    # the request.
                    self._fail(request, not_answering_text(session.computer_name))
                elif now - started > limits.answer_limit:
                    self._fail(request, still_working_text(session.computer_name,
                                                           limits.answer_limit))

    def _session(self, name):
        with self._lock:
            session = self._sessions.get(name) if isinstance(name, str) else None
        if session is None:
            raise BrokerError("unknown session", status=404)
        return session

    # --- Requests from the page ------------------------------------------------------------

    def queue(self, name, requests):
        """Queues the request objects for the session's computer; answers their ids. When the
        computer has been silent for the offline limit, each fails at once."""
        session = self._session(name)
        if not isinstance(requests, list) or not requests:
            raise BrokerError("requests must be a non-empty list")
        if len(requests) > MAX_REQUESTS_PER_CALL:
            raise BrokerError(f"at most {MAX_REQUESTS_PER_CALL} requests at once")
        if not all(isinstance(request, dict) and isinstance(request.get("request_type"), str)
                   for request in requests):
            raise BrokerError("each request must be an object with a request_type")
        if any(nesting_depth(request) > MAX_REQUEST_DEPTH for request in requests):
            raise BrokerError("a request is nested too deeply")
        now = self.clock()
        ids = []
        with self._lock:
            silent = self._silent_since(session, now) > self.limits.offline_after
            for body in requests:
                request_id = secrets.token_hex(12)
                body = dict(body, os_session=name, request_id=request_id)
                if body["request_type"] == "encrypted":
                    body["cache_key"] = request_id
                request = _Request(request_id, name, body, now)
                self._outstanding[request_id] = request
                ids.append(request_id)
                if silent:
                    self._fail(request, not_answering_text(session.computer_name))
                else:
                    self._pending.setdefault(session.computer_id, []).append(request)
            self._lock.notify_all()
        return ids

    def fetch_results(self, name, wait):
        """The results that arrived for the session, waiting up to `wait` seconds for one."""
        session = self._session(name)
        deadline = time.monotonic() + max(0.0, min(float(wait), 60.0))
        with self._lock:
            while not session.results and name in self._sessions and not self._closing:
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
        """Takes one exchange's form fields; answers the requests for its reply, holding the
        exchange for up to the hold time while there are none."""
        deadline = time.monotonic() + self.limits.hold
        computer_id = fields.get("computer_id", "")
        sessions = codec.decode_envelope(fields.get("os_sessions", ""))
        sessions = {name for name in sessions if isinstance(name, str)} \
            if isinstance(sessions, list) else set()
        if encrypted_endpoint or "result_encrypted" in fields:
            self._take_encrypted_result(fields)
        elif "result" in fields:
            self._take_clear_result(fields["result"])
        with self._lock:
            root_index = next((self._sessions[name].root_index for name in sessions
                               if name in self._sessions), None)
            slot = (computer_id, root_index)
            token = object()
            if computer_id:
                self._last_exchange[slot] = self.clock()
                if root_index is not None:
                    self._held[slot] = token
                    self._lock.notify_all()  # releases the exchange held before this one
            while True:
                due = self._take_due(computer_id, sessions)
                if due or self._held.get(slot) is not token or self._closing:
                    break
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    break
                self._lock.wait(remaining)
            if self._held.get(slot) is token:
                del self._held[slot]
            now = self.clock()
            for request in due:
                request.handed_out = now
        return [request.body for request in due]

    def computer_state(self, computer_id, root_index):
        """(last_seen, online) of a computer in a storage root: the time of its last exchange
        for that root (or naming no open session), or None; online when that was within the
        offline limit."""
        with self._lock:
            times = [self._last_exchange.get((computer_id, index)) for index in (root_index, None)]
        times = [value for value in times if value is not None]
        last_seen = max(times) if times else None
        online = last_seen is not None and self.clock() - last_seen <= self.limits.offline_after
        return last_seen, online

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
            request = self._outstanding.get(request_id) if isinstance(request_id, str) else None
            if request is not None:
                self._settle(request, result)

    # --- Bookkeeping (lock held) -----------------------------------------------------------

    def _silent_since(self, session, now):
        """Seconds since the session's computer last exchanged for the session's root, or
        since the session opened when that is later (the agent needs a moment to find a new
        session file)."""
        last = self._last_exchange.get((session.computer_id, session.root_index))
        return now - max(session.opened, last or 0.0)

    def _take_due(self, computer_id, sessions):
        pending = self._pending.get(computer_id, [])
        due = [request for request in pending if request.session in sessions]
        if due:
            self._pending[computer_id] = [request for request in pending
                                          if request.session not in sessions]
        return due

    def _settle(self, request, result):
        """Ends the request with the result, which the page of its session then fetches."""
        self._drop(request)
        session = self._sessions.get(request.session)
        if session is not None:
            session.results.append(dict(result, id=request.id, time=self.clock()))
            self._lock.notify_all()

    def _fail(self, request, text):
        self._settle(request, {"kind": "error", "error": text})

    def _remove_pending(self, request):
        for pending in self._pending.values():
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
