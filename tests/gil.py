"""The GIL on a free-threaded CPython (3.13t). The module declares nothing about free-threading,
so importing it turns the GIL back on, and CPython says so once per process with a
RuntimeWarning on stderr. It does not when PYTHON_GIL has fixed the GIL's state before (0: kept
off, at the user's risk; 1: on from the start), and a default build never warns."""

import os
import re
import sysconfig

FREE_THREADED = bool(sysconfig.get_config_var("Py_GIL_DISABLED"))

# CPython's own text; the location in front is the import system's frame that ran the import.
IMPORT_WARNING = re.compile(
    r"[^\n]*: RuntimeWarning: The global interpreter lock \(GIL\) has been enabled to load "
    r"module 'kestrum_speedups', which has not declared that it can run safely without the "
    r"GIL\. To override this behavior and keep the GIL disabled \(at your own risk\), run with "
    r"PYTHON_GIL=0 or -Xgil=0\.\n")


def import_warns(env=None):
    """Whether a fresh interpreter with the environment `env` (default: this process's) warns
    when it imports the module."""
    env = os.environ if env is None else env
    return FREE_THREADED and not env.get("PYTHON_GIL")


def after_import_warning(stderr, env=None):
    """The stderr of a fresh interpreter that imported the module first of all, less CPython's
    warning, which must be there exactly when `import_warns(env)`."""
    found = IMPORT_WARNING.match(stderr)
    assert bool(found) == import_warns(env), stderr
    return stderr[found.end():] if found else stderr
