"""MkDocs hooks of the documentation site (mkdocs.yml names this file).

- Before anything is built, the reference pages must be what the stubs give
  (scripts/reference.py --check): a stale page fails the build rather than reaching the site.
- The figures of a page sit between the markers of scripts/figures.py (`<!-- figures: NAME -->`
  ... `<!-- /figures -->`) and are rendered here by that script's renderers from the results
  files, so no page holds a figure typed by hand.
- The charts the pages show are the results files' own images, added to the site as they are.
"""

import importlib.util
from pathlib import Path

from mkdocs.exceptions import PluginError
from mkdocs.structure.files import File

ROOT = Path(__file__).resolve().parent.parent
# Images of benchmarks/results/ that pages show, under the name the pages use.
IMAGES = {"images/frame.png": ROOT / "benchmarks" / "results" / "frame.png"}


def script(name):
    spec = importlib.util.spec_from_file_location(f"ks_{name}", ROOT / "scripts" / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def on_pre_build(config):
    try:
        script("reference").main(["--check"])
    except SystemExit as stale:
        raise PluginError(str(stale)) from None


def on_files(files, config):
    for uri, path in IMAGES.items():
        files.append(File.generated(config, uri, abs_src_path=str(path)))
    return files


def on_page_markdown(markdown, page, config, files):
    try:
        return script("figures").rendered(markdown, page.file.src_uri)
    except SystemExit as unknown:
        raise PluginError(str(unknown)) from None
