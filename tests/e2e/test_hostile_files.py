"""Files the agent reads from outside made hostile: devices behind links, FIFOs, a sparse
file, system folders named as Dropbox folders, an account file too large to be one and a
sessions folder of 100,000 files. Each case runs an agent of its own against a request
server of its own; the agents all run at the same time, so the cases wait for the first
stale-session check together.

Every case keeps one live session in ~/Dropbox/Apps/vantree and one session dated at the
epoch, which the first stale-session check deletes. After that check each agent must still
poll, answer a request, keep os_sessions bounded and stay small in memory."""

import json
import os
import time

import pytest

import peers

LIVE = "live"
STALE = "gone"
PEAK_RSS_LIMIT = 500 * 1024 * 1024
MAX_SESSIONS = 1000
# The stale-session check runs a minute after start; this leaves room for a busy machine.
STALE_CHECK_TIMEOUT = 150


def link(path, target):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.unlink(missing_ok=True)
    path.symlink_to(target)


def fifo(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.unlink(missing_ok=True)
    os.mkfifo(path)


def account_file(home):
    return home.path / ".dropbox" / "info.json"


def sparse(path):
    """A file of 1 GB that takes no room on disk."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as file:
        file.truncate(1 << 30)


def system_folders_as_dropbox(home):
    account_file(home).write_text(json.dumps({
        "0-root": {"path": "/"}, "1-proc": {"path": "/proc"},
        "personal": {"path": str(home.dropbox)}}))


def huge_account_file(home):
    """200,000 accounts, every one naming the Dropbox folder."""
    entries = {f"team{index:06}": {"path": str(home.dropbox)} for index in range(200_000)}
    account_file(home).write_text(json.dumps(entries))


def host_file_link(home):
    account_file(home).unlink()
    link(home.path / ".dropbox" / "host.db", "/dev/zero")


def many_sessions(home):
    """100,000 session files, all dated now but last changed an hour ago, and ten recent
    ones besides the two every case has."""
    sessions = home.dropbox_root.sessions
    content = json.dumps({"date": time.time()}).encode()
    an_hour_ago = time.time() - 3600
    for index in range(100_000):
        path = sessions / f"old{index:06}.json"
        path.write_bytes(content)
        os.utime(path, (an_hour_ago, an_hour_ago))
    for index in range(10):
        home.dropbox_root.add_session(f"recent{index}")


CASES = {
    "session link to /dev/zero":
        lambda h: link(h.dropbox_root.sessions / "zero.json", "/dev/zero"),
    "session link to /dev/urandom":
        lambda h: link(h.dropbox_root.sessions / "random.json", "/dev/urandom"),
    "session FIFO": lambda h: fifo(h.dropbox_root.sessions / "pipe.json"),
    "sparse 1 GB session": lambda h: sparse(h.dropbox_root.sessions / "sparse.json"),
    ".hidden link to /dev/zero": lambda h: link(h.dropbox_root.sessions / ".hidden", "/dev/zero"),
    "info.json link to /dev/zero": lambda h: link(account_file(h), "/dev/zero"),
    "info.json FIFO": lambda h: fifo(account_file(h)),
    "host.db link to /dev/zero": host_file_link,
    "info.json naming / and /proc": system_folders_as_dropbox,
    "info.json with 200k entries": huge_account_file,
    "sparse 1 GB computer info file":
        lambda h: sparse(h.dropbox_root.data_folder / "computers" / "other.json"),
    "100k session files": many_sessions,
}


class Run:
    """One case: its home, request server and agent."""

    def __init__(self, home, server):
        self.home = home
        self.server = server
        self.agent = None
        self.started = None

    def launch(self, binary):
        self.agent = peers.Agent(binary, self.home, self.server.url)
        self.started = time.monotonic()

    def peak_rss(self):
        with open(f"/proc/{self.agent.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError("no VmHWM in the agent's status")

    def stop(self):
        if self.agent is not None:
            self.agent.stop()
        self.server.stop()


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    binary = os.environ.get("VANTREE_BIN")
    if not binary or not os.path.isfile(binary):
        pytest.fail("VANTREE_BIN must name the built vantree executable")
    runs = {}
    try:
        for index, (name, set_up) in enumerate(CASES.items()):
            home = peers.Home(tmp_path_factory.mktemp(f"case{index}") / "home")
            home.dropbox_root.add_session(LIVE)
            home.dropbox_root.add_session(STALE, date=0)
            set_up(home)
            runs[name] = Run(home, peers.RequestServer())
        for run in runs.values():
            run.launch(binary)
        yield runs
    finally:
        for run in runs.values():
            run.stop()


def after_stale_check(run):
    """Waits until the agent's first stale-session check has deleted the stale session."""
    stale = run.home.dropbox_root.sessions / f"{STALE}.json"
    deadline = run.started + STALE_CHECK_TIMEOUT
    while os.path.lexists(stale):
        assert time.monotonic() < deadline, \
            f"the stale-session check never ran: {run.agent.lines[-20:]}"
        time.sleep(0.5)


@pytest.mark.parametrize("case", list(CASES))
def test_the_agent_keeps_serving(runs, case):
    run = runs[case]
    agent, server = run.agent, run.server
    after_stale_check(run)
    mark = len(server.posts)
    post = server.wait_for_post(after=mark, timeout=20)
    assert post is not None, f"no polling after the stale-session check: {agent.lines[-20:]}"
    sessions = post.sessions()
    assert LIVE in sessions
    assert len(sessions) <= MAX_SESSIONS

    result = server.answer({"request_type": "search", "search_dir": "root_folders",
                            "os_session": LIVE})
    assert result is not None, agent.lines[-20:]
    assert result.get("items"), result
    assert run.peak_rss() < PEAK_RSS_LIMIT
    assert agent.running()


def test_the_newest_sessions_count_when_there_are_too_many(runs):
    run = runs["100k session files"]
    after_stale_check(run)
    post = run.server.wait_for_post(after=len(run.server.posts), timeout=20)
    assert post is not None
    sessions = set(post.sessions())
    assert len(sessions) == MAX_SESSIONS
    assert {LIVE, *(f"recent{index}" for index in range(10))} <= sessions
    assert run.agent.count(f"only the newest {MAX_SESSIONS}") == 1, run.agent.lines[-20:]


def test_oversized_files_are_not_read_and_logged_once(runs):
    sparse = runs["sparse 1 GB session"]
    after_stale_check(sparse)
    assert not (sparse.home.dropbox_root.sessions / "sparse.json").exists(), \
        "a session file without a readable date is stale"
    assert sparse.agent.count("sparse.json is larger than") == 1, sparse.agent.lines[-20:]
    # The computer files are read several times by every rewrite, the account file on every
    # tick; each line is written once.
    computer = runs["sparse 1 GB computer info file"]
    assert computer.agent.wait_for_line("other.json is larger than") is not None
    assert computer.agent.count("other.json is larger than") == 1, computer.agent.lines[-20:]
    huge = runs["info.json with 200k entries"]
    assert huge.agent.count("info.json is larger than") == 1, huge.agent.lines[-20:]


def test_system_folders_are_no_dropbox_folders(runs):
    agent = runs["info.json naming / and /proc"].agent
    for folder in ("/", "/proc"):
        assert agent.lines.count(f"Not a Dropbox folder: {folder}") == 1, agent.lines[-20:]
