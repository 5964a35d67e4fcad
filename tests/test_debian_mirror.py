"""scripts/debian-mirror.sh finds the Debian mirror in apt's sources as apt reads them: the main
archive's first URI in sources.list, then in sources.list.d's *.list and *.sources by name; not the
security archive, not another project's archive, not a disabled entry or a comment."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

pytestmark = [
    pytest.mark.checkout,
    pytest.mark.skipif(shutil.which("bash") is None, reason="the chroot scripts need bash"),
]

SCRIPT = Path(__file__).resolve().parent.parent / "scripts" / "debian-mirror.sh"

SECURITY_822 = """\
Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
"""
MAIN_822 = """\
Types: deb deb-src
# URIs: http://commented.example/debian
URIs: http://mirror.example/debian/
  http://second.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
OTHER_822 = """\
Types: deb
URIs: https://vendor.example/node_20.x
Suites: nodistro
Components: main
"""

CASES = {
    "deb822, security first, comments and a continued field": (
        {"sources.list.d/debian.sources": SECURITY_822 + "\n" + MAIN_822},
        "http://mirror.example/debian"),
    "one-line, options, comments and security first": (
        {"sources.list": "# deb http://commented.example/debian sid main\n"
                         "deb http://security.example/debian-security trixie-security main\n"
                         "deb [arch=amd64 signed-by=/k.gpg] http://cache.example:3142/debian "
                         "trixie main  # the local cache\n"},
        "http://cache.example:3142/debian"),
    "sources.list first": (
        {"sources.list.d/a.list": "deb http://a.example/debian sid main\n",
         "sources.list": "deb-src http://src.example/debian sid main\n"},
        "http://src.example/debian"),
    "then sources.list.d by name, *.list and *.sources together": (
        {"sources.list.d/c.list": "deb http://c.example/debian sid main\n",
         "sources.list.d/b.sources": MAIN_822.replace("mirror.example", "b.example"),
         "sources.list.d/d.list": "deb http://d.example/debian sid main\n"},
        "http://b.example/debian"),
    "another archive, a disabled entry and a file apt ignores are passed over": (
        {"sources.list.d/a-vendor.sources": OTHER_822,
         "sources.list.d/b.list.disabled": "deb http://disabled.example/debian sid main\n",
         "sources.list.d/c.sources": MAIN_822.replace("Types:", "Enabled: no\nTypes:"),
         "sources.list.d/d.list": "deb http://vendor.example/apt stable-vendor main\n"
                                  "deb http://d.example/debian stable-backports main\n"},
        "http://d.example/debian"),
}


def mirror(apt_etc, **env):
    environ = {key: value for key, value in os.environ.items() if key != "KS_DEBIAN_MIRROR"}
    return subprocess.run(["bash", str(SCRIPT), str(apt_etc)], env=environ | env,
                          capture_output=True, text=True, timeout=60)


def write(root, files):
    (root / "sources.list.d").mkdir(parents=True)
    for name, text in files.items():
        (root / name).write_text(text)


@pytest.mark.parametrize("files, expected", CASES.values(), ids=CASES)
def test_the_main_archive_s_first_uri_is_the_mirror(tmp_path, files, expected):
    write(tmp_path, files)
    result = mirror(tmp_path)
    assert (result.returncode, result.stdout.strip()) == (0, expected), result.stderr


def test_no_mirror_is_a_clear_failure_and_the_variable_overrides(tmp_path):
    write(tmp_path, {"sources.list.d/x.sources": SECURITY_822 + "\n" + OTHER_822})
    result = mirror(tmp_path)
    assert result.returncode == 1 and result.stdout == ""
    assert "no Debian mirror found" in result.stderr and "KS_DEBIAN_MIRROR" in result.stderr
    result = mirror(tmp_path, KS_DEBIAN_MIRROR="http://override.example/debian/")
    assert (result.returncode, result.stdout) == (0, "http://override.example/debian\n")
