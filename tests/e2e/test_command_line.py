"""The command line as a new user meets it: what each command line answers (exit code and
first line printed), that a password is never cleared by an empty pipe, that web links
resolve as zep URLs do, that every command refuses the addresses the agent refuses, and
that `vantree status` only reads."""

import zlib

import pytest

from protection import run_cli, set_password, status

LINK = "https://links.example.com/l"
ITEM = "Documents/Work/report.txt"
CONTENT = b"quarterly numbers"
KEPT = "kept password"
END_OF_INPUT = ("vantree: no password line on standard input (end of input): nothing changed; "
                "an empty line clears the password")
REFUSED = ('vantree: the request server URL "http://host.example" uses http on a host that '
           "is not loopback; use https")


def web_link(home):
    return (f"{LINK}/p/{len(CONTENT)}/{zlib.crc32(CONTENT):08x}/{home.path.name}/"
            f"{ITEM}")


def zep_link(home):
    return "zep://" + web_link(home)[len(LINK) + 1:]


# (id, arguments, standard input, exit code, stream of the first line, first line, whether
# the password set beforehand is still set afterwards). In arguments and first lines,
# {web} and {zep} stand for the item's links, {path} for its path.
CASES = [
    ("empty pipe keeps the password", ["password", "set", "--stdin"], b"", 1, "stderr",
     END_OF_INPUT, True),
    ("empty line clears", ["password", "set", "--stdin"], b"\n", 0, "stdout",
     "password cleared", False),
    ("clear clears", ["password", "clear"], b"", 0, "stdout", "password cleared", False),
    ("link prints the web link", ["link", ITEM], b"", 0, "stdout", "{web}", True),
    ("open takes the web link", ["open", "--print", "{web}"], b"", 0, "stdout", "{path}", True),
    ("open takes the zep URL", ["open", "--print", "{zep}"], b"", 0, "stdout", "{path}", True),
    ("open refuses other addresses", ["open", "--print", "https://example.com/p/1/2/a/b/c"],
     b"", 2, "stderr",
     f"vantree: https://example.com/p/1/2/a/b/c is neither a zep URL nor a web link under "
     f"{LINK}", True),
    ("open --help", ["open", "--help"], b"", 0, "stdout", "usage: vantree open [--print] URL",
     True),
    ("link --help", ["link", "--help"], b"", 0, "stdout", "usage: vantree link PATH...", True),
    ("mistyped command", ["stats"], b"", 2, "stderr",
     "vantree: unknown command or no such file: stats", True),
    ("help", ["help"], b"", 0, "stdout", "Usage:", True),
    ("help of a command", ["help", "status"], b"", 0, "stdout",
     "usage: vantree status [--json]", True),
    ("a bare existing path still makes its link", [ITEM], b"", 0, "stdout", "{web}", True),
    ("unknown status option", ["status", "--bogus"], b"", 2, "stderr",
     "vantree: unknown option --bogus", True),
    ("set without --stdin", ["password", "set"], b"pw\n", 2, "stderr",
     "vantree: password set reads the password from standard input: use --stdin", True),
    ("status refuses the address", ["status", "--server-url", "http://host.example"], b"", 2,
     "stderr", REFUSED, True),
    ("password refuses the address", ["--server-url", "http://host.example", "password",
                                      "clear"], b"", 2, "stderr", REFUSED, True),
    ("link refuses the address", ["link", "--server-url", "http://host.example", ITEM], b"",
     2, "stderr", REFUSED, True),
    ("the agent refuses the address", ["--headless", "--server-url", "http://host.example"],
     b"", 2, "stderr", REFUSED, True),
]


@pytest.mark.parametrize("args, stdin, code, stream, first_line, still_set",
                         [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_command_lines(vantree_bin, home, args, stdin, code, stream, first_line, still_set):
    item = home.path / ITEM
    item.parent.mkdir(parents=True)
    item.write_bytes(CONTENT)
    set_password(vantree_bin, home, KEPT)
    fill = {"web": web_link(home), "zep": zep_link(home), "path": str(item)}

    completed = run_cli(vantree_bin, home, ["--link-url", LINK] +
                        [arg.format(**fill) for arg in args], stdin=stdin)
    output = completed.stdout if stream == "stdout" else completed.stderr
    assert completed.returncode == code, (completed.stdout, completed.stderr)
    assert output.splitlines()[:1] == [first_line.format(**fill)], output
    assert status(vantree_bin, home)["password_set"] is still_set


def test_help_of_the_link_commands_says_what_a_zep_url_is(vantree_bin, home):
    for args in (["link", "--help"], ["help", "open"]):
        completed = run_cli(vantree_bin, home, ["--link-url", LINK] + args)
        assert completed.returncode == 0, completed.stderr
        assert "zep://p/SIZE/CRC32/ANCESTOR/.../NAME" in completed.stdout, args
        assert f"{LINK}/p/SIZE/CRC32/ANCESTOR/.../NAME" in completed.stdout, args


def test_status_on_a_fresh_home_reads_only(vantree_bin, home):
    home.environment()  # the runtime folder the runner makes
    before = sorted(home.path.rglob("*"))
    completed = run_cli(vantree_bin, home, ["status"])
    assert completed.returncode == 0, completed.stderr
    assert sorted(home.path.rglob("*")) == before
    lines = completed.stdout.splitlines()
    assert lines[0] == "Computer identifier: not made yet (the agent makes it when it first runs)"
    assert "Metadata index:      not built yet" in lines, lines
