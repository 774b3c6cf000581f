"""The Debian package, built from the finished build folder with packaging/make-deb and
checked as a user's machine would see it: lintian, its file list and control fields, the
desktop files under their validators, and the agent run from a `dpkg -x` tree, where it
must find its own document module."""

import gzip
import importlib.util
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import peers
import protection
from test_search import Searches

REPOSITORY = Path(__file__).resolve().parents[2]

# Every file a desktop and a headless machine need, as dpkg-deb -c lists them.
REQUIRED_FILES = [
    "usr/bin/vantree",
    "usr/lib/vantree/libvantree_documents.so",
    "usr/lib/vantree/vantree-preview",
    "usr/lib/vantree/vantree-desktop",
    "usr/share/applications/vantree.desktop",
    "usr/share/icons/hicolor/scalable/apps/vantree.svg",
    "usr/share/icons/hicolor/256x256/apps/vantree.png",
    "usr/lib/systemd/user/vantree.service",
    "usr/share/man/man1/vantree.1.gz",
    "usr/share/doc/vantree/copyright",
    "usr/share/doc/vantree/changelog.gz",
    "usr/share/metainfo/com.vantree.agent.metainfo.xml",
]


def run(command, **options):
    """Runs the command; answers the completed process with text output."""
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          timeout=300, **options)


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    """The .deb made from the build folder the tests run against."""
    build = os.environ.get("VANTREE_BUILD_DIR")
    if not build or not Path(build, "CMakeCache.txt").is_file():
        pytest.fail("VANTREE_BUILD_DIR must name the configured and built CMake folder")
    out = tmp_path_factory.mktemp("deb")
    made = run([REPOSITORY / "packaging" / "make-deb", build, out])
    assert made.returncode == 0, made.stdout[-3000:] + made.stderr[-3000:]
    deb = Path(made.stdout.strip().splitlines()[-1])
    assert deb.parent == out and deb.is_file(), made.stdout[-2000:]
    return deb


@pytest.fixture(scope="module")
def tree(package, tmp_path_factory):
    """The package's files unpacked with dpkg -x, as a root folder."""
    root = tmp_path_factory.mktemp("root")
    unpacked = run(["dpkg", "-x", package, root])
    assert unpacked.returncode == 0, unpacked.stderr
    return root


def control_field(package, name):
    field = run(["dpkg-deb", "--field", package, name])
    assert field.returncode == 0, field.stderr
    return field.stdout.strip()


def version_of(binary, home):
    """The version and the commit that `vantree --version` prints."""
    completed = protection.run_cli(binary, home, ["--version"])
    assert completed.returncode == 0, completed.stderr
    found = re.fullmatch(r"vantree (\S+) \((\S+)\)\n", completed.stdout)
    assert found, completed.stdout
    return found.group(1), found.group(2)


def test_lintian_finds_nothing_to_fix(package):
    checked = run(["lintian", "--fail-on", "error,warning", package])
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert not re.search(r"^[EW]: ", checked.stdout, re.MULTILINE), checked.stdout


def test_the_package_holds_every_file_and_nothing_outside_usr(package):
    listing = run(["dpkg-deb", "-c", package])
    assert listing.returncode == 0, listing.stderr
    entries = [line.split()[-1].removeprefix("./") for line in listing.stdout.splitlines()]
    files = {entry for entry in entries if entry and not entry.endswith("/")}
    assert set(REQUIRED_FILES) <= files, sorted(set(REQUIRED_FILES) - files)
    # Staging debris (a stray root folder, build files) would land outside /usr.
    assert [entry for entry in entries if entry and not entry.startswith("usr/")] == []


def test_version_and_commit_come_from_the_build(package, tree, home):
    version, commit = version_of(tree / "usr/bin/vantree", home)
    assert control_field(package, "Version") == version
    changelog = gzip.decompress(
        (tree / "usr/share/doc/vantree/changelog.gz").read_bytes()).decode()
    assert changelog.startswith(f"vantree ({version}) ")
    assert f"built from commit {commit}." in changelog
    metainfo = (tree / "usr/share/metainfo/com.vantree.agent.metainfo.xml").read_text()
    assert f'<release version="{version}"' in metainfo


def test_dependencies_are_computed_and_the_loaded_pieces_recommended(package):
    depends = control_field(package, "Depends")
    # Computed from the ELF files: the agent's Qt, and the document module's poppler and exiv2.
    for library in ("libqt6core6", "libpoppler-qt6-3", "libexiv2-27", "libssl3"):
        assert re.search(rf"(^|, ){library} \(>= ", depends), depends
    assert re.search(r"(^|, )ffmpegthumbnailer(,|$)", control_field(package, "Recommends"))


# Each validator fails with a non-zero status, or reports on the stream marked.
@pytest.mark.parametrize("command, path, report", [
    # Exits 0 on warnings, which it prints to standard output.
    (["desktop-file-validate"], "usr/share/applications/vantree.desktop", "stdout"),
    (["appstreamcli", "validate", "--no-net"],
     "usr/share/metainfo/com.vantree.agent.metainfo.xml", "stderr"),
    # As lintian renders manual pages: troff's warnings go to standard error.
    (["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z"],
     "usr/share/man/man1/vantree.1.gz", "stderr"),
], ids=["desktop-entry", "metainfo", "manual"])
def test_the_desktop_files_pass_their_validators(tree, command, path, report):
    env = {**os.environ, "LC_ALL": "C.UTF-8", "MANROFFSEQ": "", "MANWIDTH": "80"}
    checked = run(command + [tree / path], env=env)
    problems = checked.stderr + checked.stdout[-2000:]
    assert checked.returncode == 0, problems
    assert getattr(checked, report).strip() == "", problems


def test_the_unit_runs_the_packaged_agent_headless(tree, tmp_path):
    unit = (tree / "usr/lib/systemd/user/vantree.service").read_text()
    assert re.search(r"^ExecStart=/usr/bin/vantree --headless$", unit, re.MULTILINE), unit
    # Verified with ExecStart pointing into the unpacked tree, since the package is not
    # installed; the manual page of Documentation= is looked up there too.
    relocated = tmp_path / "vantree.service"
    relocated.write_text(unit.replace("/usr/bin/vantree", str(tree / "usr/bin/vantree")))
    checked = run(["systemd-analyze", "verify", relocated],
                  env={**os.environ, "MANPATH": str(tree / "usr/share/man")})
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_desktop_database_makes_the_agent_the_zep_handler(tree, tmp_path):
    # What the desktop database trigger runs when the package is installed.
    applications = tmp_path / "share" / "applications"
    shutil.copytree(tree / "usr/share/applications", applications)
    updated = run(["update-desktop-database", applications])
    assert updated.returncode == 0, updated.stderr
    env = {"PATH": os.environ["PATH"], "HOME": str(tmp_path / "home"),
           "XDG_CONFIG_HOME": str(tmp_path / "config"), "XDG_DATA_HOME": str(tmp_path / "data"),
           "XDG_CONFIG_DIRS": str(tmp_path / "config-dirs"),
           "XDG_DATA_DIRS": str(tmp_path / "share")}
    query = run(["xdg-mime", "query", "default", "x-scheme-handler/zep"], env=env)
    assert (query.returncode, query.stdout.strip()) == (0, "vantree.desktop"), query.stderr


def test_the_unpacked_agent_reports_its_status(tree, home):
    status = protection.status(tree / "usr/bin/vantree", home)
    assert status["storage_roots"] == [str(home.dropbox_root.path)]
    # A fresh home: status reads only, so no identifier has been made yet.
    assert status["password_set"] is False and status["computer_id"] is None


def demo_pdf(title, pages):
    """A PDF of the given pages, made by the demo home's generator."""
    location = importlib.util.spec_from_file_location(
        "make_demo_home", REPOSITORY / "tools" / "demo" / "make-demo-home.py")
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module.pdf_bytes(title, pages)


def test_the_unpacked_agent_reads_pdfs_with_its_unpacked_module(tree, home, request_server,
                                                                launch_agent):
    binary = tree / "usr/bin/vantree"
    documents = home.path / "Documents"
    documents.mkdir()
    (documents / "three pages.pdf").write_bytes(demo_pdf("Three", [["one"], ["two"], ["3"]]))
    searches = Searches(home, request_server,
                        lambda home, url: launch_agent(home, url, binary=binary))

    listing = searches.search(search_dir=str(documents))

    [item] = listing["items"]
    assert "3 pages" in item["extra_info"], (item, searches.agent.lines[-20:])
    # Read by the unpacked preview worker, never by the agent itself.
    module = os.path.realpath(tree / "usr/lib/vantree/libvantree_documents.so")
    assert module not in peers.mapped_files(searches.agent.pid)
    [worker] = searches.agent.child_ids()
    assert module in peers.mapped_files(worker)
    assert os.path.realpath(f"/proc/{worker}/exe") == os.path.realpath(
        tree / "usr/lib/vantree/vantree-preview")
    assert not any("Document module not loaded" in line for line in searches.agent.lines)


def test_the_manual_names_every_documented_variable(tree):
    # The agent's variables, as the settings tables of the README and docs/devel.md list them.
    documented = set()
    for text in (REPOSITORY / "README.md", REPOSITORY / "docs" / "devel.md"):
        for row in text.read_text().splitlines():
            if row.startswith("|"):
                documented |= set(re.findall(r"\bVANTREE_[A-Z_]+\b", row))
    rendered = run(["man", "-l", tree / "usr/share/man/man1/vantree.1.gz"],
                   env={**os.environ, "MANWIDTH": "200"})
    assert rendered.returncode == 0, rendered.stderr
    assert documented and sorted(name for name in documented if name not in rendered.stdout) == []
