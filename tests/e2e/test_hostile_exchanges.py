"""Exchanges with a request server that misbehaves: reply bodies that are huge, endless,
dripping or stalled, posts that are cut off, and one reply carrying thousands of requests.
Whatever the server does, the agent posts every result, keeps answering and stays small."""

import pytest

from peers import ClosedReply, DrippingReply, StalledReply, StreamedReply, is_poll, is_result

MB = 1 << 20
# A loose bound on the agent's peak resident set size.
PEAK_RSS_MB = 500
ERROR_ZERO = "Error status code: 0"


def root_folders(case):
    """The computer-list request, which runs without a password proof."""
    return {"request_type": "search", "os_session": "x", "search_dir": "root_folders",
            "case": case}


def assert_still_answering(server, agent):
    server.behave()
    result = server.answer(root_folders("afterwards"), timeout=60)
    assert result is not None, agent.lines[-20:]
    assert result.get("items"), result
    assert agent.running()


@pytest.mark.parametrize("bad_reply", [
    StreamedReply(size=200 * MB),
    StreamedReply(rate=20 * MB),
    DrippingReply(interval=0.5),
    StalledReply(announced=1 << 30),
], ids=["200 MB body", "endless body", "dripping", "announces 1 GB and stalls"])
def test_bad_replies_lose_no_result(home, request_server, launch_agent, bad_reply):
    # More bad polls than the client has connections to the host, then bad answers to the
    # first result posts, which therefore have to be posted again.
    request_server.misbehave(bad_reply, count=8, when=is_poll)
    request_server.misbehave(bad_reply, count=3, when=is_result)
    cases = [f"r{index}" for index in range(20)]
    request_server.queue_requests([root_folders(case) for case in cases])
    home.dropbox_root.add_session("x")
    agent = launch_agent(home, request_server.url,
                         extra_env={"VANTREE_EXCHANGE_DEADLINE": "3"})

    missing = request_server.wait_for_results(cases, timeout=180)
    assert not missing, (sorted(missing), agent.lines[-20:])
    assert request_server.bad_replies_sent == 8 + 3
    # Each bad reply ended its exchange as a transport failure.
    assert agent.count(ERROR_ZERO) >= 8 + 3, agent.lines
    assert_still_answering(request_server, agent)
    assert agent.peak_rss_mb() < PEAK_RSS_MB


def test_dripping_results_leave_room_for_polls(home, request_server, launch_agent):
    # Every result post drips until its exchange reaches the deadline. The Dropbox root's
    # results hold both of that root's slots, and the Google Drive root still polls.
    request_server.misbehave(DrippingReply(interval=0.5), count=5, when=is_result)
    cases = [f"r{index}" for index in range(5)]
    request_server.queue_requests([root_folders(case) for case in cases])
    home.dropbox_root.add_session("x")
    home.add_gdrive_root().add_session("y")
    agent = launch_agent(home, request_server.url,
                         extra_env={"VANTREE_EXCHANGE_DEADLINE": "20"})

    poll = request_server.wait_for_post(
        lambda post: is_poll(post) and post.sessions() == ["y"] and
        post.bad_replies_in_progress == 2, timeout=60)
    assert poll is not None, "no poll went out while results dripped"
    missing = request_server.wait_for_results(cases, timeout=180)
    assert not missing, (sorted(missing), agent.lines[-20:])
    assert_still_answering(request_server, agent)


def test_a_result_that_cannot_be_posted_is_given_up(home, request_server, launch_agent):
    request_server.misbehave(ClosedReply(), when=is_result)
    home.dropbox_root.add_session("x")
    agent = launch_agent(home, request_server.url)
    request_server.queue_requests([root_folders("lost")])

    assert agent.wait_for_line("given up", timeout=120) is not None, agent.lines
    attempts = [post for post in request_server.posts
                if is_result(post) and post.envelope("result").get("case") == "lost"]
    assert len(attempts) > 1
    # Polling goes on after the result was given up, and the result is not posted again.
    mark = len(request_server.posts)
    for _ in range(3):
        poll = request_server.wait_for_post(is_poll, after=mark)
        assert poll is not None
        mark = request_server.posts.index(poll) + 1
    assert [post for post in request_server.posts
            if is_result(post) and post.envelope("result").get("case") == "lost"] == attempts
    assert_still_answering(request_server, agent)


def test_ten_thousand_requests_in_one_reply_are_all_answered(home, request_server,
                                                             launch_agent):
    cases = [f"r{index}" for index in range(10000)]
    request_server.queue_requests([root_folders(case) for case in cases])
    home.dropbox_root.add_session("x")
    # A short inactivity limit, ample for a live local exchange: it must not run while an
    # exchange still waits for a connection behind the others.
    agent = launch_agent(home, request_server.url, extra_env={"VANTREE_EXCHANGE_TIMEOUT": "3"})

    missing = request_server.wait_for_results(cases, timeout=300)
    assert not missing, (len(missing), agent.lines[-20:])
    assert agent.count("Error status code:") == 0, agent.lines[-20:]
    assert_still_answering(request_server, agent)
    assert agent.peak_rss_mb() < PEAK_RSS_MB
