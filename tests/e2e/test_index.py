"""The metadata index seen from outside: the agent builds it over its home, `vantree status`
reports its state, and a search over the whole computer is answered from it."""

import time

import protection
from test_search import Searches, write


def wait_until_ready(vantree_bin, home, env, timeout=30):
    deadline = time.monotonic() + timeout
    state = None
    while time.monotonic() < deadline:
        state = protection.status(vantree_bin, home, env)["metadata_index"]
        if state["state"] == "ready":
            return state
        time.sleep(0.2)
    raise AssertionError(f"the index never became ready: {state}")


def test_a_whole_computer_name_search_is_answered_from_the_index(vantree_bin, home,
                                                                  request_server, launch_agent,
                                                                  tmp_path):
    env = {"VANTREE_INDEX_ROOTS": str(home.path)}
    target = write(home.path / "Documents" / "Projects" / "Quarterly Findme Report.txt")
    write(home.path / "Documents" / "unrelated.txt")
    # Outside the indexed roots: a scan of the whole computer would find it, the index not.
    outside = write(tmp_path / "elsewhere" / "findme outside.txt")

    searches = Searches(home, request_server,
                        lambda h, url: launch_agent(h, url, extra_env=env))
    state = wait_until_ready(vantree_bin, home, env)
    assert state["roots"] == [str(home.path)]
    assert state["items"] >= 4

    result = searches.search(search_dir="", name_search="findme")
    paths = [item["path"] for item in result["items"]]
    assert str(target) in paths
    assert str(outside) not in paths

    # A file made after the build is found once the change has reached the index.
    later = write(home.path / "Desktop" / "findme later.txt")
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        paths = [item["path"] for item in searches.search(search_dir="",
                                                          name_search="findme")["items"]]
        if str(later) in paths:
            break
        time.sleep(0.3)
    assert str(later) in paths


def test_status_reports_the_index_turned_off(vantree_bin, home):
    state = protection.status(vantree_bin, home, {"VANTREE_INDEX": "off"})["metadata_index"]
    assert state["state"] == "off"
    assert state["enabled"] is False
