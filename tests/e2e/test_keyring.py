"""The password in a real Secret Service: a private session bus (dbus-run-session) with an
unlocked gnome-keyring-daemon, driven through the command line and a running agent."""

import json
import os
import shutil
import signal
import subprocess
import time

import pytest

import peers
import protection

KEYRING_PASSWORD = b"keyring unlock password"

pytestmark = pytest.mark.skipif(
    not (shutil.which("dbus-run-session") and shutil.which("gnome-keyring-daemon")
         and shutil.which("dbus-send")),
    reason="needs dbus-run-session, dbus-send and gnome-keyring-daemon (scripts/install-deps)")


class SessionBus:
    """A private session bus: dbus-run-session around a child that prints the bus address
    and waits. Stopping the child ends the bus."""

    def __init__(self, env, config_file=None):
        options = [f"--config-file={config_file}"] if config_file else []
        self.process = subprocess.Popen(
            ["dbus-run-session", *options, "--", "sh", "-c",
             'echo "$DBUS_SESSION_BUS_ADDRESS"; exec sleep 600'],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.address = self.process.stdout.readline().decode().strip()
        assert self.address, "dbus-run-session printed no bus address"

    def has_owner(self, name, env):
        completed = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
            env={**env, "DBUS_SESSION_BUS_ADDRESS": self.address}, capture_output=True,
            timeout=10)
        return b"boolean true" in completed.stdout

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class Keyring:
    """gnome-keyring-daemon's secrets component on the bus, its login keyring unlocked."""

    def __init__(self, bus, env):
        self.process = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env={**env, "DBUS_SESSION_BUS_ADDRESS": bus.address}, stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.process.stdin.write(KEYRING_PASSWORD)
        self.process.stdin.close()
        deadline = time.monotonic() + 20
        while not bus.has_owner("org.freedesktop.secrets", env):
            assert self.process.poll() is None, "gnome-keyring-daemon ended"
            assert time.monotonic() < deadline, "org.freedesktop.secrets got no owner"
            time.sleep(0.1)

    def stop(self):
        peers.stop_process(self.process)


@pytest.fixture
def bus(home):
    # The home's environment: a private 0700 XDG_RUNTIME_DIR and keyrings below the home.
    session = SessionBus(protection.cli_environment(home))
    yield session
    session.stop()


@pytest.fixture
def keyring(bus, home):
    daemon = Keyring(bus, protection.cli_environment(home))
    yield daemon
    daemon.stop()


def store_env(bus, store):
    return {"DBUS_SESSION_BUS_ADDRESS": bus.address, "VANTREE_SECRET_STORE": store}


def test_the_password_lives_in_the_secret_service(vantree_bin, home, keyring, bus):
    secrets_file = home.path / ".config" / "vantree" / "secrets.json"
    forced = store_env(bus, "secret-service")
    automatic = store_env(bus, "auto")

    assert protection.status(vantree_bin, home, forced)["password_set"] is False
    protection.set_password(vantree_bin, home, "keyring pässword", forced)
    for env in (forced, automatic):
        state = protection.status(vantree_bin, home, env)
        assert state["password_store"] == "secret-service"
        assert state["password_set"] is True
    assert not secrets_file.exists()
    # The file store knows nothing of it.
    assert protection.status(vantree_bin, home)["password_set"] is False
    # Without the bus the password cannot be read, which is no empty password.
    unreachable = protection.run_cli(vantree_bin, home, ["status", "--json"],
                                     extra_env={"VANTREE_SECRET_STORE": "auto"})
    assert unreachable.returncode == 1
    assert json.loads(unreachable.stdout)["password_set"] is None

    cleared = protection.run_cli(vantree_bin, home, ["password", "clear"], extra_env=forced)
    assert cleared.returncode == 0, cleared.stderr
    assert protection.status(vantree_bin, home, forced)["password_set"] is False


def test_the_agent_checks_proofs_against_the_keyring(vantree_bin, home, keyring, bus,
                                                     request_server, launch_agent):
    env = store_env(bus, "auto")  # the service answers, so it is chosen
    protection.set_password(vantree_bin, home, "agent password", env)
    computer_id = protection.status(vantree_bin, home, env)["computer_id"]
    home.dropbox_root.add_session("s1")
    agent = launch_agent(home, request_server.url, extra_env=env)
    assert request_server.wait_for_post() is not None, agent.lines

    mark = len(request_server.posts)
    request_server.queue_requests([
        {"os_session": "s1", "request_type": "frobnicate", "case": "right",
         "pword_hash": protection.proof(computer_id, "agent password")},
        {"os_session": "s1", "request_type": "search", "search_dir": "/", "case": "wrong",
         "pword_hash": protection.proof(computer_id, "")},
    ])
    results = {}
    deadline = time.monotonic() + 20
    while len(results) < 2 and time.monotonic() < deadline:
        for post in request_server.posts[mark:]:
            if "result" in post.fields:
                result = post.envelope("result")
                results[result.get("case")] = result
        time.sleep(0.1)
    assert set(results) == {"right", "wrong"}, agent.lines
    assert "auth_error" not in results["right"] and "search_date" in results["right"]
    assert results["wrong"]["auth_error"] == "auth_pword_failed"
    assert agent.wait_for_line("password store: Secret Service"), agent.lines


# A session bus that cannot start services, so nobody will own org.freedesktop.secrets.
BARE_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


@pytest.fixture
def bare_bus(home, tmp_path):
    env = protection.cli_environment(home)
    config = tmp_path / "bare-bus.conf"
    config.write_text(BARE_BUS_CONFIG.format(folder=env["XDG_RUNTIME_DIR"]))
    session = SessionBus(env, config)
    yield session
    session.stop()


def test_without_a_secret_service_the_choice_falls_back_to_the_file(vantree_bin, home,
                                                                    bare_bus):
    bus = bare_bus
    assert protection.status(vantree_bin, home, store_env(bus, "auto"))["password_store"] == \
        "file"
    forced = protection.run_cli(vantree_bin, home, ["password", "set", "--stdin"],
                                stdin=b"pw\n", extra_env=store_env(bus, "secret-service"))
    assert forced.returncode == 1
    assert "secret-service" in forced.stderr
