"""The extension against its plain-Python twin (tests/twin.py), member by member.

Every case is one Python expression, for example ``Offset(0, 0).clamp(1, width=(1, 2))``. It is
compiled once and evaluated twice: with the class names bound to the extension's classes and
with them bound to the twin's, so each side gets its own fresh arguments (iterators included)
and instances used as arguments belong to the side under test. Both sides must give the same
outcome: the same result (instances compared by class name and fields, floats by repr) or the
same exception type and message, and the same calls on the argument helpers (items pulled from
iterators, __index__ and __float__ calls, ...).

A failure prints the expression; to see both outcomes again run
    PYTHONPATH=build/dev python tests/test_differential.py 'EXPRESSION'

Random calls seldom meet the receiver's edges, where off-by-one faults live, so every member
that takes coordinates, points or regions also runs on every combination of them drawn from the
receiver's own edges (test_extension_behaves_like_the_twin_at_the_edges), in every run.

The default search keeps the whole file to a few seconds. For a long search use
    pytest tests/test_differential.py --hypothesis-profile=long
or set KS_DIFF_LONG=1 in the environment (profiles are registered in tests/conftest.py).
The members come from tests/catalogue.py, which tests/test_catalogue.py holds against the module.
"""

import itertools
import math
import re
import shlex
import sys
from dataclasses import dataclass, field

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import catalogue
import kestrum_speedups as ext
import twin

try:
    import numpy
except ImportError:  # the numpy branch of the bool conversion is then covered by fakes only
    numpy = None

CLASS_NAMES = catalogue.CLASS_NAMES
FIELDS = catalogue.FIELDS
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1

# --- argument helpers: they log what the code under test does with them ------------------------

EVENTS = []


class counted:
    """A fresh iterator over `items`; an exception among them is raised when reached."""

    def __init__(self, items):
        self._items = iter(items)

    def __iter__(self):
        EVENTS.append("iter")
        return self

    def __next__(self):
        try:
            item = next(self._items)
        except StopIteration:
            EVENTS.append("stop")
            raise
        EVENTS.append("next")
        if isinstance(item, BaseException):
            raise item
        return item


class endless(counted):
    """Yields `item` again and again (and gives up loudly after 64 items)."""

    def __init__(self, item):
        self._item = item
        self._left = 64

    def __next__(self):
        EVENTS.append("next")
        self._left -= 1
        if self._left < 0:
            raise LookupError("endless iterator pulled 64 times")
        return self._item


class Idx:
    """An object with __index__ (returning `value`, or raising it when it is an exception)."""

    def __init__(self, value):
        self._value = value

    def __index__(self):
        EVENTS.append("index")
        if isinstance(self._value, BaseException):
            raise self._value
        return self._value


class Flt:
    """An object with __float__."""

    def __init__(self, value):
        self._value = value

    def __float__(self):
        EVENTS.append("float")
        return self._value


class Num(Idx, Flt):
    """Both __index__ and __float__."""

    def __init__(self, index, real):
        self._value, self._real = index, real

    def __float__(self):
        EVENTS.append("float")
        return self._real


class Pair(tuple):
    """A tuple subclass whose sequence methods log (and whose len() lies)."""

    def __iter__(self):
        EVENTS.append("tuple-iter")
        return tuple.__iter__(self)

    def __len__(self):
        EVENTS.append("tuple-len")
        return 99

    def __getitem__(self, index):
        EVENTS.append("tuple-getitem")
        return tuple.__getitem__(self, index)


class Text(str):
    """A str subclass with its own ==, str() and hash."""

    def __eq__(self, other):
        EVENTS.append("text-eq")
        return False

    __hash__ = str.__hash__

    def __str__(self):
        EVENTS.append("text-str")
        return "<" + str.__str__(self) + ">"


class EqAs:
    """An object whose == answers `value` (and logs it)."""

    def __init__(self, value):
        self._value = value

    def __eq__(self, other):
        EVENTS.append("eq")
        return self._value

    __hash__ = object.__hash__


class NoTruth:
    def __bool__(self):
        EVENTS.append("bool")
        raise ValueError("no truth value")


class BadIter:
    def __iter__(self):
        EVENTS.append("iter")
        raise LookupError("cannot iterate")


def _numpy_like(name, truth):
    def __bool__(self):
        EVENTS.append("bool")
        return truth

    namespace = {"__module__": "numpy", "__repr__": lambda self: f"FakeNumpy{name}()"}
    if truth is not None:
        namespace["__bool__"] = __bool__
    return type(name, (), namespace)


FakeNumpyTrue = _numpy_like("bool_", True)
FakeNumpyFalse = _numpy_like("bool_", False)
FakeNumpyNoTruth = _numpy_like("bool", None)

HELPERS = dict(counted=counted, endless=endless, Idx=Idx, Flt=Flt, Num=Num, Pair=Pair, Text=Text,
               EqAs=EqAs, NoTruth=NoTruth, BadIter=BadIter, FakeNumpyTrue=FakeNumpyTrue,
               FakeNumpyFalse=FakeNumpyFalse, FakeNumpyNoTruth=FakeNumpyNoTruth, numpy=numpy)

# --- running one expression on both sides ------------------------------------------------------

SIDES = {"extension": ext, "twin": twin}
OWN_CLASSES = {side: {getattr(m, n): n for n in CLASS_NAMES} for side, m in SIDES.items()}

# The twin's classes come from class statements, which differ from the extension's registration
# in what CPython itself reports, and the comparison reads both sides alike:
# - CPython's messages name a class by its registered name, "builtins.Offset" for the
#   extension's and plain "Offset" for the twin's: both are read with the plain name
#   (`plain_names`); test_protocol.py checks the registered name itself.
# - The extension's classes have a mapping length but no sequence length, which a class with
#   __len__ cannot leave out. reversed() asks for the sequence length, so on the twin's side it
#   refuses the twin's classes as CPython refuses the extension's. numpy asks for it too, to
#   tell a sequence from a scalar: numpy's scalars are kept out of operands (`ARGUMENT` below).


def reversed_without_sequence_length(value):
    if type(value) in OWN_CLASSES["twin"]:
        raise TypeError(f"{OWN_CLASSES['twin'][type(value)]} is not a sequence")
    return reversed(value)


NAMESPACES = {
    side: {**HELPERS, **{name: getattr(module, name) for name in CLASS_NAMES}}
    for side, module in SIDES.items()
}
NAMESPACES["twin"]["reversed"] = reversed_without_sequence_length


def describe(value, side):
    """A plain, comparable picture of a result."""
    kind = type(value)
    if kind in OWN_CLASSES[side]:
        name = OWN_CLASSES[side][kind]
        return (name, tuple(getattr(value, f) for f in FIELDS[name]))
    if kind is float:
        return ("float", repr(value))
    if kind in (bool, int, str, type(None)):
        return (kind.__name__, value)
    if kind in (tuple, list):
        return (kind.__name__, tuple(describe(item, side) for item in value))
    if kind is range:
        return ("range", value.start, value.stop, value.step)
    if value is NotImplemented:
        return ("NotImplemented",)
    return ("unexpected", kind.__qualname__)


REGISTERED_NAME = re.compile(r"\bbuiltins\.(%s)\b" % "|".join(CLASS_NAMES))


def plain_names(message):
    return REGISTERED_NAME.sub(r"\1", message)


def describe_error(exc):
    cause = exc.__cause__
    return (type(exc).__qualname__, plain_names(str(exc)),
            None if cause is None else (type(cause).__qualname__, plain_names(str(cause))))


def outcome(code, side):
    EVENTS.clear()
    try:
        result = ("returns", describe(eval(code, dict(NAMESPACES[side])), side))
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as exc:  # InternalFailure is a BaseException
        result = ("raises", describe_error(exc))
    return result + (tuple(EVENTS),)


def show(result):
    verb, what, events = result
    if verb == "raises":
        name, message, cause = what
        text = f"raises {name}: {message}" + (f" (cause: {cause[0]}: {cause[1]})" if cause else "")
    else:
        text = f"returns {what}"
    text += f"\n      events: {' '.join(events)}" if events else ""
    return text.encode("utf-8", "backslashreplace").decode()  # lone surrogates stay printable


def both_outcomes(source):
    code = compile(source, "<case>", "eval")
    return {side: outcome(code, side) for side in SIDES}


def assert_same(source):
    got = both_outcomes(source)
    if got["extension"] != got["twin"]:
        raise AssertionError(
            "the extension and the twin differ for\n"
            f"    {source}\n"
            f"  extension: {show(got['extension'])}\n"
            f"  twin:      {show(got['twin'])}\n"
            f"  reproduce: PYTHONPATH=build/dev python tests/test_differential.py {shlex.quote(source)}")


# --- argument pools (each draws Python source text) --------------------------------------------


def float_source(v):
    if math.isnan(v):
        return 'float("nan")'
    if math.isinf(v):
        return 'float("inf")' if v > 0 else 'float("-inf")'
    return repr(v)


def tuple_source(parts):
    return "(" + ", ".join(parts) + ("," if len(parts) == 1 else "") + ")"


def list_source(parts):
    return "[" + ", ".join(parts) + "]"


EDGE_COORDS = [0, 1, -1, 2, -2, 3, 5, 10, -10, 65536, 46341, 1073741824, -1073741824,
               INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1]
BIG_INTS = [2**31, -(2**31) - 1, 2**32, 2**40, -(2**40), 2**63 - 1, -(2**63), 2**63, -(2**63) - 1,
            2**64, 2**70, -(2**70), 2**1100]
EDGE_FLOATS = [0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, 0.25, 1e-300, 1e300, -1e300, math.nan,
               math.inf, -math.inf, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0]
TEXTS = ["none", "inflect", "Inflect", "INFLECT", "", "x", "confine", "12", "\ud800", "infléct"]

# Leaves are drawn as ready source text: fewer nested draws keep examples cheap.
# Coordinates: mostly the few cells of a plausible layout, where the geometry's cases (touching,
# overlapping, flipping, confining) meet, and otherwise values at and around the wrap-around.
small_coords = st.integers(-4, 24).map(str)
coords = st.one_of(small_coords, small_coords, st.sampled_from([str(v) for v in EDGE_COORDS]),
                   st.integers(INT32_MIN, INT32_MAX).map(str))
big_ints = st.one_of(st.sampled_from([str(v) for v in BIG_INTS]),
                     st.integers(-(2**65), 2**65).map(str))
ints = st.one_of(coords, coords, big_ints)
bools = st.sampled_from(["True", "False"])
floats = st.one_of(st.sampled_from([float_source(v) for v in EDGE_FLOATS]),
                   st.floats().map(float_source))
texts = st.sampled_from([repr(t) for t in TEXTS])
numpy_bools = st.sampled_from(
    ["FakeNumpyTrue()", "FakeNumpyFalse()", "FakeNumpyNoTruth()"]
    + (["numpy.True_", "numpy.False_"] if numpy is not None else []))
exceptions = st.sampled_from(['ValueError("bad value")', 'TypeError("bad type")',
                              'LookupError("lookup")', 'OverflowError("too big")'])
index_objects = st.one_of(
    st.one_of(ints, exceptions).map("Idx({})".format),
    st.tuples(ints, floats).map(lambda t: "Num({}, {})".format(*t)))
float_objects = floats.map("Flt({})".format)


def exactly(n, item=coords):
    return st.tuples(*[item] * n)


INSTANCE = {cls: st.one_of(exactly(len(FIELDS[cls]), small_coords), exactly(len(FIELDS[cls])))
            .map(lambda f, cls=cls: f"{cls}({', '.join(f)})") for cls in CLASS_NAMES}
instances = st.one_of(*INSTANCE.values())
items = st.one_of(coords, coords, coords, ints, floats, bools, texts,
                  st.sampled_from(["None", "b'ab'"]), index_objects)


def containers(parts):
    """The same items as a tuple, a list, a tuple subclass and an iterator."""
    return st.one_of(parts.map(tuple_source), parts.map(list_source),
                     parts.map(lambda p: f"Pair({tuple_source(p)})"),
                     parts.map(lambda p: f"counted({list_source(p)})"))


anything_else = st.one_of(
    ints, bools, floats, texts,
    st.sampled_from(["None", "b''", "b'ab'", "Text('inflect')", "Text('x')", "BadIter()",
                     "NoTruth()", "slice(0, 2)"]),
    containers(st.lists(items, max_size=5)),
    st.lists(st.one_of(items, exceptions), max_size=5).map(lambda p: f"counted({list_source(p)})"),
    st.one_of(coords, instances).map("endless({})".format),
    st.tuples(coords, coords).map(lambda t: "range({}, {})".format(*t)),
    index_objects, float_objects, instances,
    st.sampled_from(["True", "False", "1", "''", "NotImplemented", "NoTruth()"]).map("EqAs({})".format),
)
anything = st.one_of(anything_else, numpy_bools)


def sequences_of(n):
    """n coordinates as a tuple, list, tuple subclass, iterator or (for two) a range."""
    forms = containers(exactly(n))
    if n == 2:
        forms |= coords.map(lambda start: f"range({start}, {start} + 2)")
    return forms


GOOD = {
    "coord": st.one_of(coords, coords, coords, index_objects, bools, ints),
    "float": st.one_of(floats, floats, coords, float_objects, index_objects),
    "bool": st.one_of(bools, bools, numpy_bools),
    "text": st.one_of(st.sampled_from(["'inflect'", "'none'", "'confine'"]), texts,
                      st.sampled_from(["Text('inflect')", "Text('none')"])),
    "pair": st.one_of(sequences_of(2), INSTANCE["Offset"], INSTANCE["Size"],
                      containers(st.lists(coords, max_size=3))),
    "quad": st.one_of(sequences_of(4), INSTANCE["Spacing"], INSTANCE["Region"],
                      containers(st.lists(coords, min_size=3, max_size=5))),
    "offset": INSTANCE["Offset"],
    "region": INSTANCE["Region"],
    "spacing": INSTANCE["Spacing"],
    "spacing?": st.one_of(st.just("None"), INSTANCE["Spacing"]),
    "regions": st.one_of(
        st.lists(INSTANCE["Region"], min_size=1, max_size=4).map(list_source),
        st.lists(INSTANCE["Region"], max_size=4).map(tuple_source),
        st.lists(st.one_of(INSTANCE["Region"], INSTANCE["Region"], anything), max_size=4)
        .map(lambda p: f"counted({list_source(p)})")),
    "pad": st.one_of(coords, containers(st.lists(coords, max_size=5)), sequences_of(2),
                     sequences_of(4)),
    "index": st.one_of(st.integers(-6, 6).map(str), big_ints, index_objects, bools),
    "operand": st.one_of(sequences_of(2), sequences_of(4), instances,
                         containers(st.lists(items, max_size=5))),
    "factor": st.one_of(coords, floats, big_ints, sequences_of(2), INSTANCE["Size"],
                        exactly(2, st.one_of(floats, coords)).map(tuple_source)),
}
GOOD["any"] = anything

# Mostly a well-formed argument of its kind, sometimes anything at all.
ARGUMENT = {kind: st.one_of(good, good, good, anything) for kind, good in GOOD.items()}
# An operator between a numpy scalar and an instance has numpy ask the instance for its sequence
# length (see `reversed_without_sequence_length`): operands leave numpy's scalars out.
for kind in ("operand", "factor"):
    ARGUMENT[kind] = st.one_of(GOOD[kind], GOOD[kind], GOOD[kind], anything_else)


# --- call shapes -------------------------------------------------------------------------------

UNKNOWN_NAMES = ["zz", "self", "cls", "Width", "kwargs", "", "wid th", "\ud800"]
KEYWORD_STYLES = st.sampled_from(["plain", "plain", "joined", "text"])
WELL_FORMED = st.integers(0, 3).map(bool)  # three times in four


def keyword_source(name, value, style):
    if style == "plain" and name.isidentifier():
        return f"{name}={value}"
    if style != "text":  # a name that is not interned
        return f'**{{"".join({list(name)!r}): {value}}}'
    return f"**{{Text({name!r}): {value}}}"


class CallShapes:
    """The argument lists of one member, in every binding shape: well-formed ones (required
    arguments given, by position or keyword, nothing twice) and free ones (missing, surplus,
    doubled and unknown arguments)."""

    def __init__(self, params, required, keyword_only):
        self.positional = [name for name, _ in params]
        self.kinds = dict(params + keyword_only)
        every = self.positional + [name for name, _ in keyword_only]
        self.required = required
        self.valid_count = st.integers(required, len(self.positional))
        self.optional = {count: [n for n in every[count:] if n not in self.positional[count:required]]
                         for count in range(len(self.positional) + 1)}
        self.subsets = {count: st.lists(st.sampled_from(names), unique=True) if names else st.just([])
                        for count, names in self.optional.items()}
        self.free_count = st.integers(0, len(self.positional) + 2)
        self.free_keywords = st.lists(st.sampled_from(every + UNKNOWN_NAMES), unique=True,
                                      max_size=3)
        self.strategy = self._shape()

    def _shape(self):
        @st.composite
        def shape(draw):
            if draw(WELL_FORMED):
                count = draw(self.valid_count)
                keywords = self.positional[count:self.required] + draw(self.subsets[count])
                keywords = draw(st.permutations(keywords)) if len(keywords) > 1 else keywords
            else:
                count = draw(self.free_count)
                keywords = draw(self.free_keywords)
            parts = [draw(ARGUMENT[self.kinds[self.positional[i]]] if i < len(self.positional)
                          else anything) for i in range(count)]
            for name in keywords:
                value = draw(ARGUMENT[self.kinds.get(name, "any")])
                parts.append(keyword_source(name, value, draw(KEYWORD_STYLES)))
            return ", ".join(parts)

        return shape()


def call_of(params=(), required=None, keyword_only=()):
    params = list(params)
    required = len(params) if required is None else required
    return CallShapes(params, required, list(keyword_only)).strategy


# --- the members (from tests/catalogue.py) -----------------------------------------------------


@dataclass
class Member:
    cls: str
    label: str
    template: str  # {r}: a receiver, {a}: an argument, {call}: an argument list, {op}, {C}
    args: st.SearchStrategy = st.just("")
    call: st.SearchStrategy = st.just("")
    ops: tuple = ("",)
    cases: st.SearchStrategy = field(init=False, repr=False)

    def __post_init__(self):
        parts = st.tuples(INSTANCE[self.cls], self.args, self.call, st.sampled_from(self.ops))
        one = parts.map(self.render)
        # Members with arguments get a few cases per example: examples are the costly part.
        takes_arguments = "{a}" in self.template or "{call}" in self.template
        self.cases = st.lists(one, min_size=1, max_size=4 if takes_arguments else 1)

    def render(self, parts):
        r, a, call, op = parts
        return self.template.format(r=r, a=a, call=call, op=op, C=self.cls)

    def __str__(self):
        return f"{self.cls}:{self.label}"


def call_of_member(m):
    kinds = [(p.name, p.kind) for p in m.params]
    return call_of([k for k, p in zip(kinds, m.params) if not p.keyword_only], m.required,
                   [k for k, p in zip(kinds, m.params) if p.keyword_only])


def named_member(m):
    """A catalogued constructor, property, method or class method."""
    if m.kind == "property":
        return Member(m.cls, m.name, "{r}." + m.name)
    if m.kind == "constructor":
        return Member(m.cls, m.name, "{C}({call})", call=call_of_member(m))
    if not m.params:
        # Mostly called correctly; the rest shows how surplus arguments are refused.
        call = st.one_of(st.just(""), st.just(""), call_of([("extra", "any")], 0))
    else:
        call = call_of_member(m)
    on = "{C}" if m.kind == "class_method" else "{r}"
    return Member(m.cls, m.name, on + "." + m.name + "({call})", call=call)


# Protocol operations: label, template, the argument kind. Every class gets every one of them:
# an operation whose slot a class leaves empty must be refused alike.
PROTOCOL = [
    ("repr", "repr({r})", None),
    ("str", "str({r})", None),
    ("hash", "hash({r})", None),
    ("==", "{r} == {a}", "operand"),
    ("!=", "{r} != {a}", "operand"),
    ("ordering", "{r} {op} {a}", "operand"),
    ("bool", "bool({r})", None),
    ("len", "len({r})", None),
    ("reversed", "list(reversed({r}))", None),
    ("[]", "{r}[{a}]", "index"),
    ("iter", "list({r})", None),
    ("star-unpack", "[*{r}, *{r}]", None),
    ("in", "{a} in {r}", "operand"),
    ("+", "{r} + {a}", "operand"),
    ("-", "{r} - {a}", "operand"),
    ("*", "{r} * {a}", "factor"),
    ("unary -", "-{r}", None),
    ("reflected +", "{a} + {r}", "operand"),
    ("reflected -", "{a} - {r}", "operand"),
    ("reflected *", "{a} * {r}", "factor"),
    ("reflected ==", "{a} == {r}", "operand"),
    ("reflected !=", "{a} != {r}", "operand"),
]


def protocol(cls):
    members = []
    for label, template, kind in PROTOCOL:
        args = ARGUMENT[kind] if kind else st.just("")
        ops = ("<", "<=", ">", ">=") if label == "ordering" else ("",)
        members.append(Member(cls, label, template, args=args, ops=ops))
    return members


def attributes(cls):
    """Assigning or deleting any attribute of an instance is refused."""
    names = st.sampled_from([repr(n) for n in catalogue.properties(cls) + ("extra",)])
    return [Member(cls, "setattr", "setattr({r}, {a}, 0)", args=names),
            Member(cls, "delattr", "delattr({r}, {a})", args=names)]


MEMBERS = [
    member
    for cls in CLASS_NAMES
    for member in [*(named_member(m) for m in catalogue.members(cls, "constructor", "property",
                                                                 "method", "class_method")),
                   *protocol(cls), *attributes(cls)]
]


# An ordinary run gives each member a quick look, which keeps the file to a few seconds; the
# long profile gives each member its own full count. The edges, where a quick look is least
# likely to land, are covered in full by the test after this one.
QUICK = settings(max_examples=4) if settings.get_current_profile_name() != "long" else settings()


@pytest.mark.parametrize("member", MEMBERS, ids=str)
@QUICK
@given(data=st.data())
def test_extension_behaves_like_the_twin(member, data):
    for source in data.draw(member.cases, label="cases"):
        assert_same(source)


# --- every argument at the receiver's edges ------------------------------------------------------

# Off-by-one faults live where a coordinate meets an edge: a point on a region's first or last
# cell or one step outside, a region sharing an edge or overhanging by one. Random coordinates
# seldom land there, so each member that takes coordinates, points or regions is also run on
# every combination of them drawn from the receiver's own edges, for receivers of each shape:
# plain, a single cell, empty, a negative extent, and wrapping around the 32-bit limits.
RECEIVERS = {
    "Offset": [(3, -2), (0, 0), (INT32_MAX, INT32_MIN)],
    "Size": [(5, 4), (1, 1), (0, 0), (-3, 2), (INT32_MAX, INT32_MIN)],
    "Region": [(2, 3, 5, 4), (-3, 7, 1, 1), (4, 4, 0, 0), (6, 2, -3, 2),
               (INT32_MAX - 2, INT32_MIN, 4, 3)],
    # Spacing takes no coordinates against itself: its receivers are the shapes its properties
    # tell apart (all sides equal, opposite sides equal, one pair only, one side set).
    "Spacing": [(0, 0, 0, 0), (1, 1, 1, 1), (1, 2, 1, 3), (2, 1, 3, 1), (1, 2, 1, 2),
                (0, 0, 0, -1), (INT32_MAX, INT32_MIN, -1, 0)],
}
# The axis a coordinate parameter lies on; the others (a cut of either axis) take both axes'.
AXIS = {"x": 0, "width": 0, "cut_x": 0, "x_axis": 0, "y": 1, "height": 1, "cut_y": 1, "y_axis": 1}
# One plain value for the parameters whose kinds have no edges.
PLAIN = {"float": "0.5", "bool": "True", "text": "'inflect'", "spacing": "Spacing(1, 2, 0, 1)",
         "spacing?": "Spacing(0, 1, 2, 0)", "quad": "(1, 0, 2, 1)", "pad": "1"}


def wrap(v):
    return (v + 2**31) % 2**32 - 2**31


def spans(cls, fields):
    """The receiver's (start, length) on each axis: a size starts at 0, an offset is one cell."""
    if cls == "Region":
        return [(fields[0], fields[2]), (fields[1], fields[3])]
    if cls == "Size":
        return [(0, fields[0]), (0, fields[1])]
    if cls == "Offset":
        return [(fields[0], 1), (fields[1], 1)]
    return []


def edges(start, length):
    """A span's first and last cells and the cells just outside them."""
    end = start + length
    return sorted({wrap(v) for v in (start - 1, start, end - 1, end)})


def coordinates(start, length):
    """The edges, and the extents a size or a cut is measured against."""
    extents = (0, 1, -1, length - 1, length, length + 1, -length)
    return sorted(set(edges(start, length)) | {wrap(v) for v in extents})


def edge_values(kind, name, axes):
    """Source texts for one parameter of the given kind, or None for a kind without edges."""
    if kind == "coord":
        spans_ = [axes[AXIS[name]]] if name in AXIS else axes
        return [str(v) for v in sorted({v for span in spans_ for v in coordinates(*span)})]
    if kind in ("pair", "offset"):
        points = itertools.product(coordinates(*axes[0]), coordinates(*axes[1]))
        return [f"({px}, {py})" if kind == "pair" else f"Offset({px}, {py})" for px, py in points]
    if kind in ("region", "regions"):
        xs, ys = edges(*axes[0]), edges(*axes[1])
        # Every start with every end on both axes: shared edges, overhangs by one, and empty
        # and negative extents among them.
        return [f"Region({x}, {y}, {wrap(right - x)}, {wrap(bottom - y)})"
                for x, right, y, bottom in itertools.product(xs, xs, ys, ys)]
    return None


@dataclass
class EdgeMember:
    cls: str
    label: str
    template: str  # {r}: the receiver, {call}: the argument list
    params: list  # (name, kind) by position

    def sources(self):
        for fields in RECEIVERS[self.cls]:
            receiver = f"{self.cls}({', '.join(map(str, fields))})"
            axes = spans(self.cls, fields)
            choices = []
            for name, kind in self.params:
                if kind == "receiver":
                    choices.append([receiver])
                elif kind == "regions":
                    choices.append([f"[{receiver}, {v}]" for v in edge_values(kind, name, axes)])
                else:
                    choices.append(edge_values(kind, name, axes) or [PLAIN[kind]])
            for args in itertools.product(*choices):
                yield self.template.format(r=receiver, call=", ".join(args))

    def __str__(self):
        return f"{self.cls}:{self.label}"


EDGE_KINDS = {"coord", "pair", "offset", "region", "regions"}
UNARY = [("repr", "repr({r})"), ("hash", "hash({r})"), ("bool", "bool({r})"),
         ("iter", "list({r})"), ("unary -", "-{r}")]


def edge_members():
    for cls in RECEIVERS:
        # Each receiver shape through the members that take nothing but the receiver.
        for name in catalogue.properties(cls):
            yield EdgeMember(cls, name, "{r}." + name, [])
        for label, template in UNARY:
            yield EdgeMember(cls, label, template, [])
        for m in catalogue.members(cls, "method", "class_method"):
            params = [(p.name, p.kind) for p in m.params if not p.keyword_only]
            if not EDGE_KINDS & {kind for _, kind in params}:
                continue
            if m.kind == "class_method":
                # Without a receiver of its own, a class method gets one as its first region.
                first = next((i for i, (_, k) in enumerate(params) if k == "region"), None)
                if first is None and params[0][1] != "regions":
                    continue
                if first is not None:
                    params[first] = (params[first][0], "receiver")
                template = f"{cls}.{m.name}({{call}})"
            else:
                template = f"{{r}}.{m.name}({{call}})"
            yield EdgeMember(cls, m.name, template, params)
        if "__contains__" in catalogue.SLOTS[cls]:
            kinds = ["pair", "region"] if cls == "Region" else ["pair"]
            for kind in kinds:
                yield EdgeMember(cls, f"in ({kind})", "{call} in {r}", [("item", kind)])


EDGE_MEMBERS = list(edge_members())


@pytest.mark.parametrize("member", EDGE_MEMBERS, ids=str)
def test_extension_behaves_like_the_twin_at_the_edges(member):
    for source in member.sources():
        assert_same(source)


# --- plain cases for the differences found so far ------------------------------------------------


def raises(kind, message):
    return ("raises", (kind.__name__, message, None))


def returns(value):
    return ("returns", describe(value, "twin"))


FOUND = [
    # Copies are rebuilt from the class and the stored fields.
    ("__import__('copy').deepcopy(Region(1, 2, 3, 4))", returns(twin.Region(1, 2, 3, 4))),
    # CPython's own messages name the classes by their registered name, read as the plain one.
    ("Offset(Offset(0, 0))",
     raises(TypeError, "argument 'x': 'Offset' object cannot be interpreted as an integer")),
    ("Size(1, 2) * 2",
     raises(TypeError, "unsupported operand type(s) for *: 'Size' and 'int'")),
    # A mapping length only: len() works, the sequence protocol's length does not.
    ("len(Spacing())", returns(4)),
    ("reversed(Offset(1, 2))", raises(TypeError, "Offset is not a sequence")),
    # A keyword that happens to be the receiver's name is just an unknown keyword.
    ("Offset(0, 0).clamp(1, 2, self=3)",
     raises(TypeError, "Offset.clamp() got an unexpected keyword argument 'self'")),
    ("Spacing.all(cls=1)", raises(TypeError, "Spacing.all() got an unexpected keyword argument 'cls'")),
]
CASES = [(side, source, expected) for side in SIDES for source, expected in FOUND]
if numpy is not None:
    # numpy asks for the sequence length when it meets an instance, finds none and takes the
    # instance for a scalar; the twin's classes have one, so this is the extension's alone.
    CASES.append(("extension", "numpy.True_ == Offset(0, 0)", returns(False)))


@pytest.mark.parametrize("side, source, expected", CASES)
def test_differences_found_before(side, source, expected):
    verb, what, _ = outcome(compile(source, "<case>", "eval"), side)
    assert (verb, what) == expected


if __name__ == "__main__":
    for side, result in both_outcomes(sys.argv[1]).items():
        print(f"{side:>9}: {show(result)}")
