"""Inputs sized to exhaust the agent: a compressed drawing that inflates to a gigabyte, a
query of 50,000 clauses, and hundreds of hand-over connections that never finish their
message. Each is answered soundly, the agent keeps answering afterwards, and its peak memory
stays far below what the input asks for."""

import re
import socket
import struct
import threading
import zlib

import pytest

from protection import run_cli
from test_index import wait_until_ready
from test_links import wait_for_socket
from test_search import Searches, write
from test_thumbnails import decoded, image_size, solid_png

# Loose: the agent itself needs well under 200 MB; each input costs gigabytes unbounded.
PEAK_RSS_LIMIT = 500 * 1024 * 1024


def peak_rss(agent):
    """The agent's peak resident set size in bytes (VmHWM)."""
    with open(f"/proc/{agent.pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


def svgz_bomb(megabytes):
    """A gzip-compressed drawing whose comment holds this many mebibytes of spaces, about
    1 KB compressed per mebibyte. One mebibyte's deflate blocks, flushed so that they stand
    alone, are repeated rather than compressing the whole text."""
    head = b'<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><!--'
    chunk = b" " * (1 << 20)
    tail = b'--><rect width="64" height="64" fill="red"/></svg>'

    def deflated(data, final):
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        return packer.compress(data) + packer.flush(zlib.Z_FINISH if final else zlib.Z_FULL_FLUSH)

    crc = zlib.crc32(head)
    for _ in range(megabytes):
        crc = zlib.crc32(chunk, crc)
    crc = zlib.crc32(tail, crc)
    size = len(head) + megabytes * len(chunk) + len(tail)
    return (b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + deflated(head, False)
            + deflated(chunk, False) * megabytes + deflated(tail, True)
            + struct.pack("<II", crc, size & 0xFFFFFFFF))


def thumb(searches, path, fields=".1400000000.400.400.png"):
    result = searches.server.answer({"request_type": "thumb", "os_session": "s1",
                                     "pword_hash": searches.proof, "path": f"{path}{fields}"})
    assert result is not None, searches.agent.lines[-20:]
    return result


def test_a_compressed_drawing_that_inflates_to_a_gigabyte_is_a_corrupt_file(
        home, request_server, launch_agent):
    pictures = home.path / "Pictures"
    bomb = write(pictures / "bomb.svgz", svgz_bomb(1024))
    # The same under the plain drawing's extension: readers decide by content.
    renamed = write(pictures / "bomb.svg", bomb.read_bytes())
    small = write(pictures / "small.svgz", zlib.compress(
        b'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">'
        b'<rect width="40" height="20" fill="blue"/></svg>', wbits=31))
    photo = write(pictures / "photo.png", solid_png(800, 600, (200, 30, 30)))
    searches = Searches(home, request_server, launch_agent)

    listing = searches.search(search_dir=str(pictures))
    assert sorted(item["display"] for item in listing["items"]) == [
        "bomb.svg", "bomb.svgz", "photo.png", "small.svgz"]

    for path in (bomb, renamed):
        result = thumb(searches, path)
        assert searches.agent.wait_for_line(
            "Quicklook threw exception. The file may be corrupt: " + re.escape(str(path)) + "$"
        ) is not None, searches.agent.lines[-20:]
        # A corrupt file is shown by its icon, as any other file without a picture is.
        assert "thumb" in result

    # A compressed drawing of ordinary size is still drawn, and a photo pictured.
    assert image_size(decoded(thumb(searches, small)["thumb"])) == ("png", 400, 200)
    assert image_size(decoded(thumb(searches, photo)["thumb"])) == ("png", 400, 300)
    assert searches.agent.count("The file may be corrupt") == 2
    assert peak_rss(searches.agent) < PEAK_RSS_LIMIT


@pytest.mark.parametrize("index", ["on", "off"])
def test_a_query_of_50000_clauses_answers_an_empty_page(vantree_bin, home, request_server,
                                                        launch_agent, index):
    env = ({"VANTREE_INDEX_ROOTS": str(home.path)} if index == "on"
           else {"VANTREE_INDEX": "off"})
    target = write(home.path / "Documents" / "quarterly findme.txt")
    searches = Searches(home, request_server,
                        lambda h, url: launch_agent(h, url, extra_env=env))
    if index == "on":
        wait_until_ready(vantree_bin, home, env)

    # 2.2 MB of clauses, each of which matches the text file.
    clause = 'kMDItemContentType == "public.plain-text"'
    result = searches.search(search_dir=str(home.path),
                             file_type=" || ".join([clause] * 50_000), timeout=60)
    assert result["items"] == []
    assert (result["total_item_count"], result["num_pages"], result["page_size"]) == (0, 1, 0)

    for fields in ({"file_type": " || ".join([clause] * 10)}, {"name_search": "findme"}):
        found = searches.search(search_dir=str(home.path), **fields)
        assert [item["path"] for item in found["items"]] == [str(target)], fields
    assert peak_rss(searches.agent) < PEAK_RSS_LIMIT


def test_300_unfinished_hand_over_messages_leave_the_agent_serving(vantree_bin, home,
                                                                   request_server,
                                                                   launch_agent):
    documents = home.path / "Documents"
    write(documents / "notes.txt", b"some notes")
    searches = Searches(home, request_server, launch_agent)
    wait_for_socket(home, searches.agent)
    before = peak_rss(searches.agent)

    clients = 300
    connected, sent = threading.Barrier(clients), threading.Barrier(clients)
    message = b"x" * (1 << 20)  # no newline: the request never ends

    def flood():
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            # Blocking, so that a connection waits while the agent's backlog is full, but
            # bounded all the same.
            client.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, struct.pack("ll", 30, 0))
            connected.wait()
            try:
                client.connect(str(home.path / ".run" / "vantree.socket"))
                # In small writes, as a slow sender's bytes arrive.
                for at in range(0, len(message), 4096):
                    client.sendall(message[at:at + 4096])
            except OSError:
                pass  # refused or dropped by the agent
            # Every connection stays open until all messages are sent.
            sent.wait()

    threads = [threading.Thread(target=flood) for _ in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    # A whole hand-over still reaches the running agent: the process prints nothing itself.
    handed = run_cli(vantree_bin, home, [str(documents / "notes.txt")])
    assert handed.returncode == 0, handed.stderr
    assert handed.stdout == ""
    assert searches.agent.wait_for_line(r"link \S+/notes\.txt$") is not None, \
        searches.agent.lines[-20:]
    found = searches.search(search_dir=str(documents))
    assert [item["display"] for item in found["items"]] == ["notes.txt"]
    peak = peak_rss(searches.agent)
    assert peak < PEAK_RSS_LIMIT
    # Unbounded, the flood alone held 300 MB and more.
    assert peak - before < 100 * 1024 * 1024
