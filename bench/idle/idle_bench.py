#!/usr/bin/env python3
"""Idle cost of the headless agent: CPU seconds per minute and peak memory.

Runs, side by side for the same time (60 s unless told):
  - the agent with two storage roots and no session (nothing to poll),
  - the agent with two storage roots, one holding a live session, polling a local request
    server once a second,
  - two peers, bare Qt processes with a one-second timer and a network manager, idle and
    posting once a second to the same kind of server: bench_idle_peer, a QGuiApplication on
    the offscreen platform, and bench_idle_core_peer, a QCoreApplication without QtGui.
Prints each figure with its budget and its ratio against each peer in the same mode, and
beside the peak RSS the memory the process has to itself at the end (Pss, private dirty).

Usage: bench/idle/idle_bench.py [--build BUILD_DIR] [--seconds N]
"""

import argparse
import subprocess
import os
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import peers  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
RSS_BUDGET_MB = 20.0
# Peak RSS against the QGuiApplication peer of the same run.
RSS_PEER_RATIO_BUDGET = 1.2
PEERS = {"gui peer": "bench_idle_peer", "core peer": "bench_idle_core_peer"}
CPU_BUDGET = {"no session": 0.05, "polling": 0.15}  # CPU seconds per minute
WARM_UP_SECONDS = 3.0


def cpu_seconds(pid):
    """utime + stime of the process, in seconds."""
    text = Path(f"/proc/{pid}/stat").read_text()
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def peak_rss_mb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024.0
    return float("nan")


def private_memory_mb(pid):
    """Pss and Private_Dirty of the whole process now, in MB."""
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("Pss", "Private_Dirty"):
            values[key] = int(rest.split()[0]) / 1024.0
    return values.get("Pss", float("nan")), values.get("Private_Dirty", float("nan"))


class PeerProcess:
    """The bare Qt peer, started like the agent (offscreen, output discarded)."""

    def __init__(self, binary, url=None):
        command = [str(binary)] + ([url] if url else [])
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(REPO / "build"), help="build folder")
    parser.add_argument("--seconds", type=float, default=60.0, help="measuring time")
    options = parser.parse_args()
    build = Path(options.build).resolve()
    agent_binary = Path(os.environ.get("VANTREE_BIN", build / "vantree")).resolve()
    peer_binaries = {name: build / target for name, target in PEERS.items()}
    for binary in (agent_binary, *peer_binaries.values()):
        if not binary.is_file():
            sys.exit(f"missing {binary}: build the vantree and {' '.join(PEERS.values())} "
                     "targets")

    with tempfile.TemporaryDirectory(prefix="vantree-idle-") as scratch:
        servers = [peers.RequestServer() for _ in range(1 + len(PEERS))]
        quiet_home = peers.Home(Path(scratch) / "quiet")
        quiet_home.add_gdrive_root()
        live_home = peers.Home(Path(scratch) / "live")
        live_home.add_gdrive_root()
        live_home.dropbox_root.add_session("bench")

        runs = {
            ("agent", "no session"): peers.Agent(agent_binary, quiet_home, servers[0].url),
            ("agent", "polling"): peers.Agent(agent_binary, live_home, servers[0].url),
        }
        for index, (name, binary) in enumerate(peer_binaries.items(), start=1):
            runs[(name, "no session")] = PeerProcess(binary)
            runs[(name, "polling")] = PeerProcess(binary, servers[index].url + "/result")
        figures = {}
        workers = {}
        try:
            time.sleep(WARM_UP_SECONDS)
            start = {key: cpu_seconds(run.pid) for key, run in runs.items()}
            began = time.monotonic()
            # Keep the live session fresh as the web application would.
            while time.monotonic() - began < options.seconds:
                time.sleep(min(10.0, options.seconds - (time.monotonic() - began)))
                live_home.dropbox_root.add_session("bench")
            elapsed = time.monotonic() - began
            for key, run in runs.items():
                if not run.running():
                    sys.exit(f"{key[0]} ({key[1]}) ended early")
                used = cpu_seconds(run.pid) - start[key]
                figures[key] = (used * 60.0 / elapsed, peak_rss_mb(run.pid),
                                *private_memory_mb(run.pid))
                if key[0] == "agent":
                    # Preview workers start on the first picture or document property, so
                    # an idle agent should have none; their memory is not the agent's.
                    children = run.child_ids()
                    workers[key[1]] = (len(children),
                                       sum(peak_rss_mb(child) for child in children))
            posts = [len(server.posts) for server in servers]
        finally:
            for run in runs.values():
                run.stop()
            for server in servers:
                server.stop()

    print(f"idle benchmark: {elapsed:.0f} s per process, after {WARM_UP_SECONDS:.0f} s warm-up")
    print("posts received: " + ", ".join(
        f"{name} {count}" for name, count in zip(["agent", *PEERS], posts)))
    print(f"{'mode':<11} {'':>9} {'CPU s/min':>10} {'budget':>7}  {'peak RSS MB':>11} "
          f"{'budget':>7} {'Pss MB':>7} {'priv dirty':>10}  ratios of peak RSS")
    for mode in ("no session", "polling"):
        cpu, rss, pss, dirty = figures[("agent", mode)]
        ratios = "  ".join(f"{rss / figures[(name, mode)][1]:.2f}x {name}" for name in PEERS)
        print(f"{mode:<11} {'agent':>9} {cpu:>10.3f} {'<' + str(CPU_BUDGET[mode]):>7}  "
              f"{rss:>11.1f} {'<' + str(int(RSS_BUDGET_MB)):>7} {pss:>7.1f} {dirty:>10.1f}  "
              f"{ratios}")
        for name in PEERS:
            peer_cpu, peer_rss, peer_pss, peer_dirty = figures[(name, mode)]
            print(f"{'':<11} {name:>9} {peer_cpu:>10.3f} {'':>7}  {peer_rss:>11.1f} {'':>7} "
                  f"{peer_pss:>7.1f} {peer_dirty:>10.1f}")
    for mode, (count, rss) in workers.items():
        print(f"preview workers of the agent ({mode}): {count}, peak RSS {rss:.1f} MB in all")
    over = [mode for mode in CPU_BUDGET
            if figures[("agent", mode)][0] >= CPU_BUDGET[mode]
            or figures[("agent", mode)][1] >= RSS_BUDGET_MB
            or figures[("agent", mode)][1] >= RSS_PEER_RATIO_BUDGET * figures[("gui peer", mode)][1]]
    print(f"over budget (CPU, {RSS_BUDGET_MB:.0f} MB, {RSS_PEER_RATIO_BUDGET}x the gui peer): "
          + (", ".join(over) if over else "none"))


if __name__ == "__main__":
    main()
