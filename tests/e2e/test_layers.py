"""The include direction of the layers: the sources keep it, and the check sees a break."""

import subprocess
import sys
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
CHECK = SOURCE_DIR / "scripts" / "check-layers"


def run_check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True,
                          text=True, check=False)


def test_the_sources_include_only_their_own_layer_and_those_below():
    result = run_check(SOURCE_DIR)
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize("source, include, allowed", [
    ("utils/Clock.cpp", "platform/settings/UserDefaults.h", False),
    ("platform/metadata/scan/Scan.cpp", "service/vt_Searcher.h", False),
    ("search/Listings.cpp", "app/CommandLine.h", False),
    ("platform/quicklook/QuickLook.cpp", "utils/Logging.h", True),
    ("search/Listings.cpp", "service/vt_Searcher.h", True),
    ("app/StatusCommand.cpp", "storage/StorageRoots.h", True),
    # Outside the layers: a system header, a file of the same folder, the tests.
    ("utils/Clock.cpp", "Clock.h", True),
    ("tests/utils/ClockTest.cpp", "app/CommandLine.h", True),
])
def test_an_include_against_the_direction_fails_with_its_place(tmp_path, source, include,
                                                               allowed):
    path = tmp_path / source
    path.parent.mkdir(parents=True)
    path.write_text(f'// first line\n#include <QString>\n#include "{include}"\n')
    result = run_check(tmp_path)
    if allowed:
        assert result.returncode == 0, result.stdout
        assert result.stdout == ""
    else:
        assert result.returncode == 1
        assert result.stdout.startswith(f"{source}:3: includes {include}"), result.stdout
