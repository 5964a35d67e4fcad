"""Crash fuzzer: random and hostile arguments for every member.

Whatever it is given, a member must return or raise one of the exception types the module
raises for bad arguments (or what a hostile argument raised itself); it must never crash, never
raise SystemError or its internal failure, never pull more from an endless iterator than it
needs, and never change or keep a reference to its receiver or arguments.

The suite runs a short, fixed-seed pass. For a long random run against the sanitizer build:
    make fuzz FUZZ_EXAMPLES=5000
(or KS_FUZZ_EXAMPLES=5000 python -m pytest tests/test_fuzz.py with any build). The long run
splits the members between processes: KS_FUZZ_SHARD=i/n fuzzes every n-th member from the i-th.
"""

import contextlib
import gc
import json
import os
import subprocess
import sys
import textwrap
import warnings

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import hostile as h
from member_calls import CLASSES, FIELDS, all_members, kind_of, namespace, parameters

LONG_RUN = "KS_FUZZ_EXAMPLES" in os.environ
EXAMPLES = int(os.environ.get("KS_FUZZ_EXAMPLES", "10"))
fuzz_settings = settings(max_examples=EXAMPLES, deadline=None, derandomize=not LONG_RUN,
                         database=settings.default.database if LONG_RUN else None,
                         suppress_health_check=list(HealthCheck), print_blob=True)

ALLOWED = (TypeError, ValueError, IndexError, OverflowError, h.Boom, h.BoomBase)

# --- values ------------------------------------------------------------------------------------

coordinates = st.one_of(st.integers(-2**31, 2**31 - 1),
                        st.sampled_from([0, 1, -1, 2**31 - 1, -2**31, 65536]))
wide_ints = st.sampled_from([2**31, -2**31 - 1, 2**32, 2**63 - 1, 2**63, -2**63 - 1, 2**64,
                             10**30, -10**30])
ints = st.one_of(coordinates, wide_ints, st.integers(), st.booleans())
floats = st.floats(allow_nan=True, allow_infinity=True)
texts = st.one_of(st.text(max_size=8), st.sampled_from(["none", "inflect", "Inflect", "\ud800"]))


def instances(cls_name):
    cls = CLASSES[cls_name]
    return st.builds(cls, *[coordinates] * len(FIELDS[cls_name]))


any_instance = st.one_of(*[instances(name) for name in CLASSES])
odd_results = st.one_of(ints, floats, texts, st.none(), st.just(h.IntSub(5)),
                        st.builds(float), st.builds(object))
impostor_types = [type(i) for i in (h.NUMPY_TRUE, h.NUMPY_FALSE, h.NUMPY_RAISING, h.NUMPY_ODD,
                                    h.NUMPY_NO_BOOL)]
hostile_scalars = st.one_of(
    st.builds(h.Index, odd_results),
    st.builds(h.RaisingIndex, st.sampled_from([h.Boom, h.BoomBase, h.unprintable_type_error])),
    st.builds(h.Float, odd_results),
    st.builds(h.RaisingFloat),
    st.builds(h.RaisingBool),
    st.builds(h.OddBool),
    st.builds(h.OddEq, st.one_of(st.builds(h.OddBool), st.builds(h.RaisingBool), odd_results)),
    st.builds(h.RaisingEq),
    st.builds(h.RaisingIter),
    st.builds(h.ModuleRaises),
    st.builds(h.IntSub, coordinates),
    st.sampled_from(impostor_types).map(lambda cls: cls()),
    st.builds(h.Endless, st.one_of(ints, st.builds(h.RaisingIndex))),
)
leaves = st.one_of(ints, floats, texts, st.binary(max_size=4), st.none(), any_instance,
                   hostile_scalars)


def containers(children):
    items = st.lists(children, max_size=6)
    return st.one_of(
        items, items.map(tuple), items.map(h.LyingTuple), items.map(h.Once),
        items.map(h.Failing), st.builds(h.GetItemOnly, items, st.none() | st.integers(0, 5)),
        st.tuples(coordinates, coordinates), st.tuples(*[coordinates] * 4),
        st.tuples(floats, floats),
    )


values = st.recursive(leaves, containers, max_leaves=12)

# --- calling a member --------------------------------------------------------------------------

BINARY = {"__add__": lambda a, b: a + b, "__sub__": lambda a, b: a - b,
          "__mul__": lambda a, b: a * b}
COMPARE = [lambda a, b: a == b, lambda a, b: a != b, lambda a, b: a < b, lambda a, b: a <= b,
           lambda a, b: a > b, lambda a, b: a >= b]
UNARY = {"__repr__": repr, "__hash__": hash, "__len__": len, "__bool__": bool,
         "__neg__": lambda a: -a}


def draw_call(data, member):
    """A (receiver, args, kwargs, call) tuple for `member`; call() makes the call."""
    cls_name, name = member.split(".")
    cls = CLASSES[cls_name]
    kind = kind_of(member)
    receiver = cls if kind == "class_methods" or name == "__new__" else data.draw(
        instances(cls_name), label="receiver")
    if kind == "properties":
        return receiver, [], {}, lambda: getattr(receiver, name)
    if name in UNARY:
        return receiver, [], {}, lambda: UNARY[name](receiver)
    if kind in ("methods", "class_methods") or name == "__new__":
        positional, _, keyword_only = parameters(member)
        args = data.draw(st.lists(values, max_size=len(positional) + 1), label="args")
        keys = st.sampled_from(positional + keyword_only + ["bogus"])
        kwargs = data.draw(st.dictionaries(keys, values, max_size=2), label="kwargs")
        if name == "__new__" and data.draw(st.booleans(), label="through tp_new"):
            return receiver, args, kwargs, lambda: cls.__new__(cls, *args, **kwargs)
        target = cls if name == "__new__" else getattr(receiver, name)
        return receiver, args, kwargs, lambda: target(*args, **kwargs)
    other = data.draw(values, label="other")
    swapped = data.draw(st.booleans(), label="swapped")
    pair = (other, receiver) if swapped else (receiver, other)
    if name in BINARY:
        return receiver, [other], {}, lambda: BINARY[name](*pair)
    if name == "__eq__":
        compare = data.draw(st.sampled_from(COMPARE), label="comparison")
        return receiver, [other], {}, lambda: compare(*pair)
    if name == "__getitem__":
        if data.draw(st.booleans(), label="iterate"):
            return receiver, [], {}, lambda: list(receiver)
        return receiver, [other], {}, lambda: receiver[other]
    if name == "__contains__":
        return receiver, [other], {}, lambda: other in receiver
    raise AssertionError(f"no fuzz call for {member}")


# --- what must hold ----------------------------------------------------------------------------

def describe(obj, depth=0):
    """A comparable picture of an argument: values of our instances, ints and strs, the
    contents of tuples and lists, and the identity of everything else."""
    if depth > 6:
        return ("deep", id(obj))
    name = type(obj).__name__
    if type(obj) in CLASSES.values():
        return (name, tuple(getattr(obj, f) for f in FIELDS[name]))
    if type(obj) in (int, str, bytes, bool) or obj is None:
        return (name, obj)
    if isinstance(obj, (tuple, list)):
        return (name, id(obj), [describe(item, depth + 1) for item in tuple.__iter__(obj)]
                if isinstance(obj, tuple) else [describe(i, depth + 1) for i in obj])
    if isinstance(obj, (h.Once, h.Failing, h.GetItemOnly)):
        return (name, id(obj), describe(obj.items, depth + 1))
    return (name, id(obj))


def watched(receiver, args, kwargs):
    objects = [receiver, *args, *kwargs.values()]
    for obj in list(objects):
        if isinstance(obj, (tuple, list)):
            objects.extend(tuple.__iter__(obj) if isinstance(obj, tuple) else obj)
    return objects


def endless_iterators(obj, depth=0):
    if isinstance(obj, h.Endless):
        yield obj
    elif depth < 6 and isinstance(obj, (tuple, list)):
        for item in (tuple.__iter__(obj) if isinstance(obj, tuple) else obj):
            yield from endless_iterators(item, depth + 1)
    elif depth < 6 and isinstance(obj, (h.Once, h.Failing, h.GetItemOnly)):
        yield from endless_iterators(obj.items, depth + 1)


@contextlib.contextmanager
def paused_gc():
    # A collection during the call could free garbage that also refers to an argument.
    enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if enabled:
            gc.enable()


def refcounts(objects):
    # Both readings go through this one function, so both load the objects the same way: 3.14's
    # compiler emits a borrowing load for a reading before a try statement and a plain one for a
    # reading after it, and only the plain one counts the reference it holds.
    return [sys.getrefcount(obj) for obj in objects]


def check_call(receiver, args, kwargs, call):
    objects = watched(receiver, args, kwargs)
    pictures = [describe(obj) for obj in objects]
    with paused_gc(), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        counts = refcounts(objects)
        try:
            call()
        except ALLOWED:
            pass
        except BaseException as exc:  # noqa: BLE001 - anything else is what is hunted here
            raise AssertionError(f"{type(exc).__module__}.{type(exc).__name__}: {exc}") from exc
        now = refcounts(objects)
    assert [describe(obj) for obj in objects] == pictures, "an argument changed"
    leaked = [(objects[i], counts[i], now[i]) for i in range(len(objects)) if now[i] != counts[i]]
    assert not leaked, f"reference counts changed (object, before, after): {leaked}"
    for iterator in {id(e): e for arg in objects for e in endless_iterators(arg)}.values():
        assert iterator.pulled <= 5, f"took {iterator.pulled} items from an endless iterator"


def members_of_this_shard():
    index, count = map(int, os.environ.get("KS_FUZZ_SHARD", "0/1").split("/"))
    return list(all_members())[index::count]


@pytest.mark.parametrize("member", members_of_this_shard())
@fuzz_settings
@given(data=st.data())
def test_member_survives_hostile_arguments(member, data):
    check_call(*draw_call(data, member))


# --- targeted hostility ------------------------------------------------------------------------

@pytest.mark.parametrize("member, expr, pulled", [
    ("Offset.__eq__", "o == it", 3), ("Offset.__eq__", "o != it", 3),
    ("Size.__eq__", "s == it", 3), ("Region.__add__", "r + it", 3),
    ("Region.__sub__", "r - it", 3), ("Region.at_offset", "r.at_offset(it)", 3),
    ("Region.translate", "r.translate(it)", 3), ("Region.crop_size", "r.crop_size(it)", 3),
    ("Region.from_offset", "Region.from_offset(it, pair)", 3),
    ("Region.from_offset", "Region.from_offset(pair, it)", 3),
    ("Region.grow", "r.grow(it)", 5), ("Region.shrink", "r.shrink(it)", 5),
    ("Spacing.unpack", "Spacing.unpack(it)", 5), ("Region.from_union", "Region.from_union(it)", 1),
])
def test_endless_iterator_is_read_only_as_far_as_needed(member, expr, pulled):
    ns = namespace() | {"it": h.Endless()}
    try:
        eval(expr, ns)
    except (TypeError, ValueError):
        pass
    assert ns["it"].pulled == pulled


PATCH_SCRIPT = textwrap.dedent("""
    import json, sys
    sys.path[:0] = sys.argv[1:]
    import hostile as h
    from member_calls import CASES, CLASSES, namespace

    ALLOWED = (TypeError, ValueError, IndexError, OverflowError, h.Boom, h.BoomBase)
    Offset = CLASSES["Offset"]

    def seven_eight(self, i):
        if i >= 2:
            raise IndexError(i)
        return 7 + i

    def odd_item(self, i):
        if i >= 5:
            raise IndexError(i)
        return "item"

    def raising(self, *args):
        raise h.Boom("patched")

    # (attribute, replacement, whether the instance then iterates as 7, 8)
    PATCHES = [("__getitem__", seven_eight, True), ("__iter__", lambda self: iter((7, 8)), True),
               ("__getitem__", raising, False), ("__getitem__", odd_item, False),
               ("__iter__", raising, False), ("__len__", raising, False),
               ("__init__", lambda self, *args, **kwargs: None, False)]
    failures = []

    def run_cases(label):
        for case in CASES:
            try:
                eval(case.expr, namespace())
            except ALLOWED:
                pass
            except BaseException as exc:
                failures.append([*label, case.expr, repr(exc)])

    for name, cls in CLASSES.items():
        fields = [1000 + i for i in range(len(cls()))]
        for attr, replacement, iterates_as_seven_eight in PATCHES:
            saved = cls.__dict__.get(attr)
            setattr(cls, attr, replacement)
            run_cases([name, attr, replacement.__name__])
            if iterates_as_seven_eight and not Offset(7, 8) == cls(*fields):
                failures.append([name, attr, "unpacking ignored the patched method"])
            if saved is None:
                delattr(cls, attr)
            else:
                setattr(cls, attr, saved)
        pair_like = Offset(1000, 1001) == cls(*fields)
        if list(cls(*fields)) != fields or pair_like != (len(fields) == 2):
            failures.append([name, "restored", repr(list(cls(*fields)))])
    print(json.dumps(failures))
""")


def test_patched_sequence_methods_are_honoured_safely():
    # Replacing __getitem__, __iter__, __len__ or __init__ on a class must switch off every
    # shortcut that relies on them, and must not crash anything. Runs apart, since it changes
    # the classes.
    here = os.path.dirname(__file__)
    result = subprocess.run([sys.executable, "-c", PATCH_SCRIPT, here], capture_output=True,
                            text=True, timeout=600)
    assert result.returncode == 0, result.stderr[-4000:]
    assert json.loads(result.stdout) == []
