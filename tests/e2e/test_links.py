"""File links from the command line: links printed as built, a zep URL resolved to the
linked file among same-named decoys, and URLs and files handed to the running agent."""

import re
import time
import zlib

from protection import run_cli

LINK_BASE = "https://links.example.com/l"
NAME = "Q3 report #2.txt"


def zep_url(link):
    assert link.startswith(LINK_BASE + "/"), link
    return "zep://" + link[len(LINK_BASE) + 1:]


def make_tree(home):
    """The linked file and decoys of the same name elsewhere in the home, one of the same
    size."""
    original = home.path / "Documents" / "Work" / NAME
    original.parent.mkdir(parents=True)
    original.write_bytes(b"quarterly numbers")
    for folder, content in (("Backup/Old", b"QUARTERLY NUMBERS"), ("Work/Drafts", b"draft")):
        decoy = home.path / folder / NAME
        decoy.parent.mkdir(parents=True)
        decoy.write_bytes(content)
    return original


def link_of(vantree_bin, home, path):
    completed = run_cli(vantree_bin, home, ["--link-url", LINK_BASE, "link", str(path)])
    assert completed.returncode == 0, completed.stderr
    return completed.stdout.strip()


def test_links_are_printed_encoded_and_resolve_to_the_linked_file(vantree_bin, home):
    original = make_tree(home)
    folder = home.path / "Documents"
    completed = run_cli(vantree_bin, home, ["--link-url", LINK_BASE, "link", str(original),
                                            str(home.path / "gone.txt"), str(folder)])
    assert completed.returncode == 0, completed.stderr
    file_link, folder_link = completed.stdout.splitlines()
    checksum = zlib.crc32(b"quarterly numbers")
    assert file_link == (f"{LINK_BASE}/p/17/{checksum:08x}/{home.path.name}/Documents/Work/"
                         "Q3%20report%20%232.txt")
    assert folder_link.startswith(f"{LINK_BASE}/f/1/FOLDER/"), folder_link
    assert "gone.txt" in completed.stderr

    found = run_cli(vantree_bin, home, ["open", "--print", zep_url(file_link)])
    assert found.returncode == 0, found.stderr
    assert found.stdout == f"{original}\n"


def test_link_and_open_failures(vantree_bin, home):
    make_tree(home)
    cases = [
        (["link", str(home.path / "missing")], 1),
        (["link"], 2),
        (["open", "--print", "zep://p/1/2/" + "a.txt"], 1),
        (["open", "--print", "zep://p/17/00000000/x/y/z/nothing-like-it.txt"], 1),
        (["open", "--print", "https://example.com/a/b/c/d"], 2),
        (["open", "--print"], 2),
    ]
    for args, code in cases:
        completed = run_cli(vantree_bin, home, args)
        assert completed.returncode == code, (args, completed.stderr)
        assert completed.stdout == "", args
        assert completed.stderr.strip(), args


def wait_for_socket(home, agent, timeout=10.0):
    socket = home.path / ".run" / "vantree.socket"
    deadline = time.monotonic() + timeout
    while not socket.exists() and time.monotonic() < deadline and agent.running():
        time.sleep(0.05)
    assert socket.exists(), agent.lines


def test_a_second_process_hands_urls_and_files_to_the_running_agent(
        vantree_bin, home, request_server, launch_agent):
    original = make_tree(home)
    link = link_of(vantree_bin, home, original)
    agent = launch_agent(home, request_server.url, args=("--link-url", LINK_BASE))
    wait_for_socket(home, agent)

    handed = run_cli(vantree_bin, home, [zep_url(link), "zep://p/1/2/a.txt", str(original)])
    assert handed.returncode == 0, handed.stderr
    assert handed.stdout == ""

    assert agent.wait_for_line("best match " + re.escape(str(original)) + "$") is not None, agent.lines
    assert agent.wait_for_line(r"tell user nothing found") is not None, agent.lines
    assert agent.wait_for_line("link " + re.escape(link) + "$") is not None, agent.lines


def test_without_a_running_agent_the_process_handles_them_itself(vantree_bin, home):
    original = make_tree(home)
    link = link_of(vantree_bin, home, original)
    completed = run_cli(vantree_bin, home, ["--log-stderr", "--link-url", LINK_BASE,
                                            zep_url(link), str(original)])
    assert completed.returncode == 0, completed.stderr
    assert completed.stdout == f"{link}\n"
    assert f"best match {original}" in completed.stderr
