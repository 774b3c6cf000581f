#!/usr/bin/env python3
"""Request latency through the reference request server: queue to result, hold on and off.

The agent and the reference server run on 127.0.0.1 with a temporary demo home. Requests go
through the page's API one after another, each timed from queueing (POST /api/requests) to
its result being available to the page (GET /api/results): 50 computer lists (a search of
root_folders), 50 listings of a small folder and 50 thumbnails, first with the server
holding idle exchanges (its default) and then answering them at once (the behaviour before
the hold). Beside each figure: the agent's own time, from the exchange that handed the
request out to the one that brought its result (work plus the loopback), and the most
exchanges that were in flight at once.

Usage: bench/latency/latency_bench.py [--build BUILD_DIR] [--count N] [--hold SECONDS]
"""

import argparse
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "tools" / "request-server"))

import peers  # noqa: E402
from refserver import codec  # noqa: E402
from refserver.broker import Limits  # noqa: E402
from refserver.service import ReferenceServer  # noqa: E402
from refserver.storage import StorageRoot  # noqa: E402

# The key string's separator, as the agent and the page use it; no password is set.
SEPARATOR = "~#~"
TARGET_COMPUTER_LIST = 0.1  # median, seconds, hold on
TARGET_OVERHEAD = 0.1  # median queue-to-result beyond the agent's own time, seconds, hold on


class Page:
    """The page's side of the server's API, for one session."""

    def __init__(self, url):
        self.url = url

    def call(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        with urllib.request.urlopen(urllib.request.Request(self.url + path, data=data),
                                    timeout=60) as response:
            return json.loads(response.read())

    def open(self, computer_id):
        self.session = self.call("/api/session", {"root": 0, "computer_id": computer_id})["session"]

    def ask(self, request):
        """Queues the request; answers the seconds until its result could be fetched."""
        start = time.monotonic()
        [request_id] = self.call("/api/requests", {"session": self.session,
                                                   "requests": [request]})["ids"]
        while True:
            results = self.call(f"/api/results?session={self.session}&wait=20")["results"]
            mine = [result for result in results if result["id"] == request_id]
            if mine:
                if mine[0]["kind"] != "clear":
                    raise RuntimeError(f"{request['request_type']} failed: {mine[0]}")
                return time.monotonic() - start, request_id


class Watch:
    """Wraps the broker's exchange step: when each request was handed out and when its
    result came, and how many exchanges were in flight at once."""

    def __init__(self, broker):
        self._lock = threading.Lock()
        self.handed_out = {}
        self.answered = {}
        self.in_flight = 0
        self.most_in_flight = 0
        exchange = broker.exchange

        def watched(fields, encrypted_endpoint):
            now = time.monotonic()
            result = codec.decode_envelope(fields.get("result", ""))
            with self._lock:
                if isinstance(result, dict) and "request_id" in result:
                    self.answered[result["request_id"]] = now
                self.in_flight += 1
                self.most_in_flight = max(self.most_in_flight, self.in_flight)
            try:
                requests = exchange(fields, encrypted_endpoint)
            finally:
                with self._lock:
                    self.in_flight -= 1
            now = time.monotonic()
            with self._lock:
                for request in requests:
                    self.handed_out[request["request_id"]] = now
            return requests

        broker.exchange = watched

    def agent_time(self, request_id):
        with self._lock:
            return self.answered[request_id] - self.handed_out[request_id]


def wait_for(predicate, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            sys.exit(f"latency bench: {what} did not happen in {timeout} s")
        time.sleep(0.05)


def run(binary, home, hold, count, requests):
    """One server with the given hold and one agent; answers {kind: (times, agent times)}
    and the most exchanges in flight at once."""
    server = ReferenceServer([StorageRoot(home.dropbox_root.path)], port=0,
                             sweep_interval=3600, limits=Limits(hold=hold)).start()
    watch = Watch(server.app.broker)
    agent = peers.Agent(binary, home, server.url)
    try:
        computers = home.dropbox_root.data_folder / "computers"
        wait_for(lambda: list(computers.glob("*.json")), "the agent's registration")
        computer_id = json.loads(next(computers.glob("*.json")).read_text())["computer_id"]
        page = Page(server.url)
        page.open(computer_id)
        wait_for(lambda: server.app.broker.computer_state(computer_id, 0)[1],
                 "the agent's first exchange")
        proof = hashlib.sha256((computer_id + SEPARATOR).encode()).hexdigest()
        figures = {}
        for kind, request in requests:
            request = dict(request, pword_hash=proof)
            page.ask(request)  # warm up
            times, agent_times = [], []
            for _ in range(count):
                seconds, request_id = page.ask(request)
                times.append(seconds)
                agent_times.append(watch.agent_time(request_id))
            figures[kind] = (times, agent_times)
        return figures, watch.most_in_flight
    finally:
        agent.stop()
        server.stop()


def median_p90(values):
    return statistics.median(values), statistics.quantiles(values, n=10)[8]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(REPO / "build"), help="build folder")
    parser.add_argument("--count", type=int, default=50, help="requests of each kind")
    parser.add_argument("--hold", type=float, default=Limits().hold, help="hold time when on")
    options = parser.parse_args()
    binary = Path(os.environ.get("VANTREE_BIN", Path(options.build) / "vantree")).resolve()
    if not binary.is_file():
        sys.exit(f"missing {binary}: build the vantree target")

    with tempfile.TemporaryDirectory(prefix="vantree-latency-") as folder:
        home = peers.Home(Path(folder) / "home")
        subprocess.run([sys.executable, str(REPO / "tools" / "demo" / "make-demo-home.py"),
                        str(home.path), "--small"], check=True, capture_output=True)
        pictures = home.path / "Pictures"
        picture = pictures / "sunset.png"
        stamp = int(picture.stat().st_mtime)
        requests = [
            ("computer list", {"request_type": "search", "search_dir": "root_folders"}),
            (f"listing ({len(list(pictures.iterdir()))} items)",
             {"request_type": "search", "search_dir": str(pictures)}),
            ("thumbnail 128x128",
             {"request_type": "thumb", "path": f"{picture}.{stamp}.128.128.png"}),
        ]
        runs = {}
        for label, hold in (("hold on", options.hold), ("hold off", 0.0)):
            runs[label] = run(binary, home, hold, options.count, requests)

    print(f"Queue to result, {options.count} requests of each kind one after another "
          f"(seconds; agent: hand-out to result at the server)")
    print(f"{'':20} {'':9} {'median':>8} {'p90':>8} {'agent':>8} {'beyond':>8}")
    for label, (figures, most) in runs.items():
        for kind, (times, agent_times) in figures.items():
            median, p90 = median_p90(times)
            agent = statistics.median(agent_times)
            print(f"{kind:20} {label:9} {median:8.3f} {p90:8.3f} {agent:8.3f} "
                  f"{median - agent:8.3f}")
        print(f"{'':20} {label:9} most exchanges in flight at once: {most}")
    on, off = runs["hold on"][0], runs["hold off"][0]
    for kind in on:
        ratio = statistics.median(off[kind][0]) / statistics.median(on[kind][0])
        print(f"{kind:20} hold off / hold on (median): {ratio:.1f}x")
    computer_list = statistics.median(on["computer list"][0])
    beyond = max(statistics.median(times) - statistics.median(agent_times)
                 for times, agent_times in on.values())
    print(f"target: computer list median {computer_list:.3f} s <= {TARGET_COMPUTER_LIST} s: "
          f"{'met' if computer_list <= TARGET_COMPUTER_LIST else 'NOT met'}; "
          f"most beyond the agent's time {beyond:.3f} s <= {TARGET_OVERHEAD} s: "
          f"{'met' if beyond <= TARGET_OVERHEAD else 'NOT met'}")


if __name__ == "__main__":
    main()
