"""The password gate and encrypted requests seen from the request server: which requests
run, which are answered with an authentication error, which are dropped, and what an
encrypted search's answer holds."""

import json
import re
import time

import pytest

import protection

PASSWORD = "correct horse ~#~ ü"
SESSION = "s1"


class Protected:
    """An agent with a password, one live session and a request server handing it work."""

    def __init__(self, vantree_bin, home, request_server, launch_agent, password):
        if password:
            protection.set_password(vantree_bin, home, password)
        self.home = home
        self.root = str(home.dropbox_root.path)
        self.server = request_server
        home.dropbox_root.add_session(SESSION)
        self.agent = launch_agent(home, request_server.url)
        assert request_server.wait_for_post() is not None, self.agent.lines
        # The agent made the computer identifier at start; status only reads it.
        self.computer_id = protection.status(vantree_bin, home)["computer_id"]
        self.key = protection.key_string(self.computer_id, password)
        self.proof = protection.proof(self.computer_id, password)

    def send(self, *requests):
        """Hands the requests out with the next reply; answers the index of later posts."""
        mark = len(self.server.posts)
        self.server.queue_requests([{"os_session": SESSION, **r} for r in requests])
        return mark

    def answers(self, mark, cases, settle=2.0):
        """The posted results from index mark on, by their "case" member, once every case in
        `cases` has answered and a little longer (so dropped ones would have come too)."""
        def found():
            results = {}
            for post in self.server.posts[mark:]:
                result = None
                if "result" in post.fields:
                    result = post.envelope("result")
                elif "result_encrypted" in post.fields:
                    result = json.loads(protection.decrypt(post.fields["result_encrypted"],
                                                           self.key))
                if result is not None and "case" in result:
                    results[result["case"]] = (post, result)
            return results

        deadline = time.monotonic() + 20
        while not set(cases) <= set(found()) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(settle)
        return found()


@pytest.fixture
def protected(vantree_bin, home, request_server, launch_agent):
    return Protected(vantree_bin, home, request_server, launch_agent, PASSWORD)


def test_the_gate_runs_refuses_or_drops_each_request(protected):
    right = protected.proof
    listing = protected.root
    cases = {
        # name: (request, outcome) -- "ran", "refused" (auth_error in the clear) or "dropped"
        "computer list": ({"request_type": "search", "search_dir": "root_folders"}, "ran"),
        "copy asking for the computer list":
            ({"request_type": "copy_to_dropbox", "search_dir": "root_folders"}, "dropped"),
        "own icon": ({"request_type": "thumb", "path": ".0.64.64.png"}, "ran"),
        "large own icon": ({"request_type": "thumb", "path": ".0.1024.1024.png"}, "dropped"),
        "search without proof": ({"request_type": "search", "search_dir": listing}, "refused"),
        "upper-case proof":
            ({"request_type": "search", "search_dir": listing, "pword_hash": right.upper()},
             "refused"),
        "claims to be decrypted":
            ({"request_type": "search", "search_dir": listing, "request_decrypted_ok": True},
             "refused"),
        "search with proof":
            ({"request_type": "search", "search_dir": listing, "pword_hash": right}, "ran"),
        # Only decryption may ask for an encrypted reply.
        "plain, asks for an encrypted reply":
            ({"request_type": "search", "search_dir": listing, "encrypt_reply": True},
             "refused"),
        "plain with proof, asks for an encrypted reply":
            ({"request_type": "search", "search_dir": listing, "pword_hash": right,
              "encrypt_reply": True}, "ran"),
        "info without proof": ({"request_type": "info", "path": listing}, "dropped"),
        "unknown type with proof": ({"request_type": "frobnicate", "pword_hash": right}, "ran"),
        "not to be posted":
            ({"request_type": "frobnicate", "pword_hash": right, "dont_post": True}, "dropped"),
    }
    mark = protected.send(*({**request, "case": name} for name, (request, _) in cases.items()))
    expected_posts = {name for name, (_, outcome) in cases.items() if outcome != "dropped"}
    answers = protected.answers(mark, expected_posts)

    assert set(answers) == expected_posts
    for name, (post, result) in answers.items():
        request, outcome = cases[name]
        assert post.path == "/result", name
        assert "result" in post.fields, name
        assert "encrypt_reply" not in result, name
        assert result["vantree_folder"] == protected.root, name
        assert result["request_type"] == request["request_type"], name
        if outcome == "ran":
            assert "auth_error" not in result, name
            assert abs(result["search_date"] - time.time()) < 60, name
        else:
            assert result["auth_error"] == "auth_pword_failed", name
            assert "search_date" not in result, name
    agent = protected.agent
    assert agent.wait_for_line(re.escape("unknown request type found, frobnicate")), agent.lines
    assert agent.count("unknown request type found") == 2  # the unposted one ran as well


def test_an_unknown_session_is_logged_and_not_answered(protected):
    mark = protected.send({"request_type": "search", "search_dir": "root_folders",
                           "os_session": "gone", "case": "gone", "pword_hash": protected.proof})
    assert protected.answers(mark, []) == {}
    agent = protected.agent
    assert agent.wait_for_line(re.escape("Can't find a storage path...")), agent.lines
    line = agent.wait_for_line("no session found for")
    assert line is not None, agent.lines
    assert '"gone"' in line
    assert protected.proof not in line  # the proof is never logged


def test_an_encrypted_search_is_answered_encrypted(protected):
    inner = {"request_type": "search", "search_dir": protected.root, "os_session": SESSION,
             "case": "encrypted"}
    mark = protected.send(protection.encrypted_request(
        inner, protected.key, os_session="outer-session-is-replaced", cache_key="ck-1",
        lifetime=300))
    answers = protected.answers(mark, ["encrypted"], settle=0.5)

    post, result = answers["encrypted"]
    assert post.path == "/result_encrypted"
    assert "result" not in post.fields
    assert post.fields["cache_key"] == "ck-1"
    assert post.fields["lifetime"] == "300"
    assert set(post.fields) >= {"computer_id", "os_sessions", "result_encrypted"}
    assert post.fields["computer_id"] == protected.computer_id
    assert result["request_type"] == "search"
    assert result["os_session"] == SESSION
    assert result["request_decrypted_ok"] is True
    assert result["encrypt_reply"] is True
    assert result["vantree_folder"] == protected.root
    assert "search_date" in result and "auth_error" not in result
    # The plaintext is the result's indented JSON text.
    plaintext = protection.decrypt(post.fields["result_encrypted"], protected.key)
    assert plaintext.startswith(b"{\n")


@pytest.mark.parametrize("make_request", [
    lambda key: protection.encrypted_request({"request_type": "search"}, key + "other"),
    lambda key: {"request_type": "encrypted", "encrypted_request": "not*base64!"},
    lambda key: {"request_type": "encrypted",
                 "encrypted_request": protection.encrypt(b"[1, 2]", key)},
    lambda key: {"request_type": "encrypted"},
], ids=["another password", "outside the alphabet", "JSON array", "nothing encrypted"])
def test_an_undecryptable_request_is_refused_in_the_clear(protected, make_request):
    mark = protected.send({**make_request(protected.key), "case": "undecryptable"})
    post, result = protected.answers(mark, ["undecryptable"], settle=0.5)["undecryptable"]
    assert post.path == "/result"
    assert result["request_type"] == "encrypted"
    assert result["request_decrypted_ok"] is False
    assert result["auth_error"] == "auth_pword_failed"
    assert "encrypt_reply" not in result and "search_date" not in result


def test_without_a_password_the_empty_password_must_be_proved(vantree_bin, home,
                                                              request_server, launch_agent):
    protected = Protected(vantree_bin, home, request_server, launch_agent, "")
    cases = {"empty-password proof": "ran", "no proof": "refused"}
    mark = protected.send(
        {"request_type": "search", "search_dir": protected.root,
         "pword_hash": protected.proof, "case": "empty-password proof"},
        {"request_type": "search", "search_dir": protected.root, "case": "no proof"})
    answers = protected.answers(mark, cases, settle=0.5)
    assert "auth_error" not in answers["empty-password proof"][1]
    assert answers["no proof"][1]["auth_error"] == "auth_pword_failed"


def test_the_password_commands_store_it_and_register_it(vantree_bin, home):
    protection.set_password(vantree_bin, home, PASSWORD)
    state = protection.status(vantree_bin, home)
    assert state["password_set"] is True
    secrets = home.path / ".config" / "vantree" / "secrets.json"
    assert secrets.stat().st_mode & 0o777 == 0o600
    assert PASSWORD in json.loads(secrets.read_text()).values()
    info_file = home.dropbox_root.data_folder / "computers" / f"{state['computer_id']}.json"
    assert json.loads(info_file.read_text())["pword_required"] is True

    cleared = protection.run_cli(vantree_bin, home, ["password", "clear"])
    assert cleared.returncode == 0, cleared.stderr
    assert protection.status(vantree_bin, home)["password_set"] is False
    assert set(json.loads(secrets.read_text()).values()) == {""}
    assert "pword_required" not in json.loads(info_file.read_text())


def test_a_password_of_4096_bytes_is_stored_whole(vantree_bin, home):
    completed = protection.run_cli(vantree_bin, home, ["password", "set", "--stdin"],
                                   stdin=b"x" * 4096 + b"\r\n")
    assert completed.returncode == 0, completed.stderr
    secrets = home.path / ".config" / "vantree" / "secrets.json"
    assert list(json.loads(secrets.read_text()).values()) == ["x" * 4096]


def test_status_reads_as_text(vantree_bin, home):
    protection.set_password(vantree_bin, home, PASSWORD)
    completed = protection.run_cli(vantree_bin, home, ["status"])
    assert completed.returncode == 0, completed.stderr
    identifier = protection.status(vantree_bin, home)["computer_id"]
    assert identifier in completed.stdout
    assert str(home.dropbox_root.path) in completed.stdout
    assert re.search(r"^Password:\s+set$", completed.stdout, re.M), completed.stdout
    assert re.search(r"^Password store:\s+file$", completed.stdout, re.M), completed.stdout


@pytest.mark.parametrize("args, stdin, secrets_before, code", [
    (["password"], b"", None, 2),
    (["password", "set"], b"pw\n", None, 2),
    (["password", "set", "--stdin", "extra"], b"pw\n", None, 2),
    (["status", "--yaml"], b"", None, 2),
    (["password", "set", "--stdin"], b"\xff\xfe\n", None, 1),
    (["password", "set", "--stdin"], b"x" * 4097 + b"\r\n", None, 1),
    (["password", "set", "--stdin"], b"pw\n", b"not json", 1),
    (["status", "--json"], b"", b"not json", 1),
], ids=["no action", "set without --stdin", "extra argument", "unknown status option",
        "not UTF-8", "longer than 4096 bytes", "store unreadable on set", "store unreadable on status"])
def test_command_line_errors(vantree_bin, home, args, stdin, secrets_before, code):
    secrets = home.path / ".config" / "vantree" / "secrets.json"
    if secrets_before is not None:
        secrets.parent.mkdir(parents=True, exist_ok=True)
        secrets.write_bytes(secrets_before)
    completed = protection.run_cli(vantree_bin, home, args, stdin=stdin)
    assert completed.returncode == code, completed.stderr
    assert completed.stderr.strip(), "no message for the failure"
    # Nothing was stored, and an unreadable store was left as it was.
    if secrets_before is None:
        assert not secrets.exists()
    else:
        assert secrets.read_bytes() == secrets_before
    if args == ["status", "--json"]:
        assert json.loads(completed.stdout)["password_set"] is None
