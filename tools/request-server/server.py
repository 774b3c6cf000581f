#!/usr/bin/env python3
"""The reference request server and web page of the agent, on 127.0.0.1.

    server.py [--port 8765] [--storage-root PATH ...] [--hold S] [--offline-after S]
              [--answer-limit S] [--read-timeout S]

Without --storage-root the storage roots are found in $HOME the way the agent finds them
(~/.dropbox/info.json, ~/.dropbox/host.db or ~/Dropbox; ~/GDrive), each as Apps/vantree."""

import argparse
import logging
import os
import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from refserver.broker import Limits  # noqa: E402
from refserver.service import ReferenceServer  # noqa: E402
from refserver.storage import StorageRoot, discover_storage_roots  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8765, help="port on 127.0.0.1 (0: any)")
    parser.add_argument("--storage-root", "--root", action="append", default=[],
                        metavar="PATH", help="a storage root to serve (repeatable)")
    parser.add_argument("--verbose", action="store_true", help="log every HTTP request")
    defaults = Limits()
    parser.add_argument("--hold", type=float, default=defaults.hold, metavar="SECONDS",
                        help="longest wait of an agent's exchange that has nothing to hand "
                             "out (0: answer at once; default %(default)s)")
    parser.add_argument("--offline-after", type=float, default=defaults.offline_after,
                        metavar="SECONDS", help="a computer silent this long is not answering, "
                        "and requests for it fail (default %(default)s)")
    parser.add_argument("--answer-limit", type=float, default=defaults.answer_limit,
                        metavar="SECONDS", help="a request handed out and unanswered this "
                        "long fails (default %(default)s)")
    parser.add_argument("--read-timeout", type=float, default=20.0, metavar="SECONDS",
                        help="longest wait for a client to send (default %(default)s)")
    options = parser.parse_args()
    logging.basicConfig(level=logging.DEBUG if options.verbose else logging.INFO,
                        format="request-server: %(message)s")

    paths = [Path(path).expanduser().absolute() for path in options.storage_root]
    if not paths:
        paths = discover_storage_roots(Path(os.environ.get("HOME", "~")).expanduser())
    if not paths:
        sys.exit("request-server: no storage root: no Dropbox folder in $HOME "
                 "(name one with --storage-root PATH)")
    limits = Limits(hold=options.hold, offline_after=options.offline_after,
                    answer_limit=options.answer_limit)
    server = ReferenceServer([StorageRoot(path) for path in paths], port=options.port,
                             limits=limits, read_timeout=options.read_timeout)

    def stop(signum, frame):
        server.shutdown_from_signal()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    for path in paths:
        logging.info("storage root %s", path)
    logging.info("listening on %s", server.url)
    sys.stdout.flush()
    try:
        server.serve()
    finally:
        server.stop()


if __name__ == "__main__":
    main()
