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

The default search keeps the whole file to a few seconds. For a long search use
    pytest tests/test_differential.py --hypothesis-profile=long
or set KS_DIFF_LONG=1 in the environment (profiles are registered in tests/conftest.py).
A member that the extension does not have yet is skipped, and the skip names it.
"""

import math
import os
import shlex
import subprocess
import sys
from dataclasses import dataclass, field

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kestrum_speedups as ext
import twin

try:
    import numpy
except ImportError:  # the numpy branch of the bool conversion is then covered by fakes only
    numpy = None

CLASS_NAMES = ("Offset", "Size", "Region", "Spacing")
FIELDS = {
    "Offset": ("x", "y"),
    "Size": ("width", "height"),
    "Region": ("x", "y", "width", "height"),
    "Spacing": ("top", "right", "bottom", "left"),
}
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
NAMESPACES = {
    side: {**HELPERS, **{name: getattr(module, name) for name in CLASS_NAMES}}
    for side, module in SIDES.items()
}
OWN_CLASSES = {side: {getattr(m, n): n for n in CLASS_NAMES} for side, m in SIDES.items()}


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


def describe_error(exc):
    cause = exc.__cause__
    return (type(exc).__qualname__, str(exc),
            None if cause is None else (type(cause).__qualname__, str(cause)))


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
coord_values = st.one_of(st.integers(-4, 24), st.sampled_from(EDGE_COORDS),
                         st.integers(INT32_MIN, INT32_MAX))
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


anything = st.one_of(
    ints, bools, floats, texts,
    st.sampled_from(["None", "b''", "b'ab'", "Text('inflect')", "Text('x')", "BadIter()",
                     "NoTruth()", "slice(0, 2)"]),
    containers(st.lists(items, max_size=5)),
    st.lists(st.one_of(items, exceptions), max_size=5).map(lambda p: f"counted({list_source(p)})"),
    st.one_of(coords, instances).map("endless({})".format),
    st.tuples(coords, coords).map(lambda t: "range({}, {})".format(*t)),
    index_objects, float_objects, instances, numpy_bools,
    st.sampled_from(["True", "False", "1", "''", "NotImplemented", "NoTruth()"]).map("EqAs({})".format),
)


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


# --- the members -------------------------------------------------------------------------------


@dataclass
class Member:
    cls: str
    label: str
    requires: str | None  # the attribute the extension class needs for this member
    template: str  # {r}: a receiver, {a}: an argument, {call}: an argument list, {op}, {C}
    args: st.SearchStrategy = st.just("")
    call: st.SearchStrategy = st.just("")
    ops: tuple = ("",)
    cases: st.SearchStrategy = field(init=False, repr=False)

    def __post_init__(self):
        parts = st.tuples(INSTANCE[self.cls], self.args, self.call, st.sampled_from(self.ops))
        one = parts.filter(self.runnable).map(self.render)
        # Members with arguments get a few cases per example: examples are the costly part.
        takes_arguments = "{a}" in self.template or "{call}" in self.template
        self.cases = st.lists(one, min_size=1, max_size=4 if takes_arguments else 1)

    def runnable(self, parts):
        """An operand of another class takes part in the operation (reflected operators,
        comparisons): wait until the extension has that class's protocol in full."""
        return not ("{a}" in self.template and "{r}" in self.template
                    and any(name + "(" in parts[1] for name in incomplete_protocols()))

    def render(self, parts):
        r, a, call, op = parts
        return self.template.format(r=r, a=a, call=call, op=op, C=self.cls)

    def __str__(self):
        return f"{self.cls}:{self.label}"


def constructor(cls):
    params = [(f, "coord") for f in FIELDS[cls]]
    return Member(cls, "__new__", "__new__", "{C}({call})", call=call_of(params, 0))


def method(cls, name, *params, required=None, keyword_only=()):
    return Member(cls, name, name, "{r}." + name + "({call})",
                  call=call_of(params, required, keyword_only))


def class_method(cls, name, *params, keyword_only=()):
    return Member(cls, name, name, "{C}." + name + "({call})",
                  call=call_of(params, None, keyword_only))


def no_args(cls, name):
    # Mostly called correctly; the rest shows how surplus arguments are refused.
    return Member(cls, name, name, "{r}." + name + "({call})",
                  call=st.one_of(st.just(""), st.just(""), call_of([("extra", "any")], 0)))


def prop(cls, name):
    return Member(cls, name, name, "{r}." + name)


# Protocol operations: label, template, the dunder the extension needs, the argument kind.
PROTOCOL = [
    ("repr", "repr({r})", "__repr__", None),
    ("str", "str({r})", "__repr__", None),
    ("hash", "hash({r})", "__hash__", None),
    ("==", "{r} == {a}", "__eq__", "operand"),
    ("!=", "{r} != {a}", "__eq__", "operand"),
    ("ordering", "{r} {op} {a}", "__eq__", "operand"),
    ("bool", "bool({r})", "__bool__", None),
    ("len", "len({r})", "__len__", None),
    ("reversed", "list(reversed({r}))", "__len__", None),
    ("[]", "{r}[{a}]", "__getitem__", "index"),
    ("iter", "list({r})", "__getitem__", None),
    ("star-unpack", "[*{r}, *{r}]", "__getitem__", None),
    ("in", "{a} in {r}", "__contains__", "operand"),
    ("+", "{r} + {a}", "__add__", "operand"),
    ("-", "{r} - {a}", "__sub__", "operand"),
    ("*", "{r} * {a}", "__mul__", "factor"),
    ("unary -", "-{r}", "__neg__", None),
    ("reflected +", "{a} + {r}", "__add__", "operand"),
    ("reflected -", "{a} - {r}", "__sub__", "operand"),
    ("reflected *", "{a} * {r}", "__mul__", "factor"),
    ("reflected ==", "{a} == {r}", "__eq__", "operand"),
    ("reflected !=", "{a} != {r}", "__eq__", "operand"),
]

# The protocol slots each class fills; the other operations must be refused alike.
SLOTS = {
    "Offset": {"__repr__", "__hash__", "__eq__", "__bool__", "__len__", "__getitem__", "__add__",
               "__sub__", "__mul__", "__neg__"},
    "Size": {"__repr__", "__hash__", "__eq__", "__bool__", "__len__", "__getitem__",
             "__contains__", "__add__", "__sub__"},
    "Region": {"__repr__", "__hash__", "__eq__", "__bool__", "__len__", "__getitem__",
               "__contains__", "__add__", "__sub__"},
    "Spacing": {"__repr__", "__hash__", "__eq__", "__bool__", "__len__", "__getitem__",
                "__add__", "__sub__"},
}


def protocol(cls):
    members = []
    for label, template, dunder, kind in PROTOCOL:
        if dunder == "__contains__" and dunder not in SLOTS[cls]:
            dunder = "__getitem__"  # `in` falls back to iteration
        needed = dunder if dunder in SLOTS[cls] else None
        args = ARGUMENT[kind] if kind else st.just("")
        ops = ("<", "<=", ">", ">=") if label == "ordering" else ("",)
        members.append(Member(cls, label, needed, template, args=args, ops=ops))
    return members


PROPERTIES = {
    "Offset": ("is_origin", "clamped", "transpose"),
    "Size": ("region", "area", "line_range"),
    "Region": ("column_span", "line_span", "right", "bottom", "area", "offset", "center",
               "bottom_left", "top_right", "bottom_right", "bottom_right_inclusive", "size",
               "corners", "column_range", "line_range", "reset_offset"),
    "Spacing": ("width", "height", "max_width", "max_height", "top_left", "bottom_right",
                "totals", "css"),
}


def properties(cls):
    return [prop(cls, name) for name in FIELDS[cls] + PROPERTIES[cls]]


def attributes(cls):
    """Assigning or deleting any attribute of an instance is refused."""
    names = st.sampled_from([repr(n) for n in FIELDS[cls] + PROPERTIES[cls] + ("extra",)])
    return [Member(cls, "setattr", None, "setattr({r}, {a}, 0)", args=names),
            Member(cls, "delattr", None, "delattr({r}, {a})", args=names)]


C, F, B, T = "coord", "float", "bool", "text"

MEMBERS = [
    constructor("Offset"),
    *properties("Offset"),
    method("Offset", "blend", ("destination", "offset"), ("factor", F)),
    method("Offset", "get_distance_to", ("other", "offset")),
    method("Offset", "clamp", ("width", C), ("height", C)),
    *protocol("Offset"),
    *attributes("Offset"),

    constructor("Size"),
    *properties("Size"),
    no_args("Size", "_as_tuple"),
    method("Size", "with_width", ("width", C)),
    method("Size", "with_height", ("height", C)),
    method("Size", "contains", ("x", C), ("y", C)),
    method("Size", "contains_point", ("point", "pair")),
    method("Size", "clamp_offset", ("offset", "offset")),
    *protocol("Size"),
    *attributes("Size"),

    constructor("Region"),
    *properties("Region"),
    class_method("Region", "from_union", ("regions", "regions")),
    class_method("Region", "from_corners", ("x1", C), ("y1", C), ("x2", C), ("y2", C)),
    class_method("Region", "from_offset", ("offset", "pair"), ("size", "pair")),
    class_method("Region", "get_scroll_to_visible", ("window_region", "region"),
                 ("region", "region"), keyword_only=[("top", B)]),
    method("Region", "get_spacing_between", ("region", "region")),
    method("Region", "at_offset", ("offset", "pair")),
    method("Region", "crop_size", ("size", "pair")),
    method("Region", "_crop_size", ("size", "pair")),
    method("Region", "expand", ("size", "pair")),
    method("Region", "overlaps", ("other", "region")),
    method("Region", "contains", ("x", C), ("y", C)),
    method("Region", "contains_point", ("point", "pair")),
    method("Region", "contains_region", ("other", "region")),
    method("Region", "translate", ("offset", "pair")),
    method("Region", "clip", ("width", C), ("height", C)),
    method("Region", "grow", ("margin", "quad")),
    method("Region", "_grow", ("margin", "quad")),
    method("Region", "shrink", ("margin", "quad")),
    method("Region", "_shrink", ("margin", "quad")),
    method("Region", "intersection", ("region", "region")),
    method("Region", "union", ("region", "region")),
    method("Region", "split", ("cut_x", C), ("cut_y", C)),
    method("Region", "split_horizontal", ("cut", C)),
    method("Region", "split_vertical", ("cut", C)),
    method("Region", "translate_inside", ("container", "region"), ("x_axis", B), ("y_axis", B),
           required=1),
    method("Region", "inflect", ("x_axis", C), ("y_axis", C), ("margin", "spacing?"), required=0),
    method("Region", "constrain", ("constrain_x", T), ("constrain_y", T), ("margin", "spacing"),
           ("container", "region")),
    *protocol("Region"),
    *attributes("Region"),

    constructor("Spacing"),
    *properties("Spacing"),
    no_args("Spacing", "_as_tuple"),
    class_method("Spacing", "unpack", ("pad", "pad")),
    class_method("Spacing", "vertical", ("amount", C)),
    class_method("Spacing", "horizontal", ("amount", C)),
    class_method("Spacing", "all", ("amount", C)),
    method("Spacing", "grow_maximum", ("other", "spacing")),
    *protocol("Spacing"),
    *attributes("Spacing"),
]


def incomplete_protocols():
    return [cls for cls in CLASS_NAMES
            if any(vars(getattr(ext, cls)).get(d) is None for d in SLOTS[cls])]


def skip_unless_on_extension(member):
    if member.requires is None:
        return
    cls = getattr(ext, member.cls)
    if vars(cls).get(member.requires) is None:
        pytest.skip(f"{member.cls}.{member.requires} is not on the extension yet")


# An ordinary run gives each member a quick look, which keeps the file to a few seconds; the
# long profile gives each member its own full count.
QUICK = settings(max_examples=4) if settings.get_current_profile_name() != "long" else settings()


@pytest.mark.parametrize("member", MEMBERS, ids=str)
@QUICK
@given(data=st.data())
def test_extension_behaves_like_the_twin(member, data):
    skip_unless_on_extension(member)
    for source in data.draw(member.cases, label="cases"):
        assert_same(source)


# The slot wrappers CPython derives from one slot, by the name the table above uses for it.
SLOT_OF = {"__ne__": "__eq__", "__lt__": "__eq__", "__le__": "__eq__", "__gt__": "__eq__",
           "__ge__": "__eq__", "__radd__": "__add__", "__rsub__": "__sub__", "__rmul__": "__mul__"}


@pytest.mark.parametrize("cls", CLASS_NAMES)
def test_every_member_of_the_extension_is_compared(cls):
    names = {name for name in vars(getattr(ext, cls)) if name not in ("__doc__", "__module__")}
    methods = {name for name in names if not name.startswith("__")} | {"__new__"}
    slots = {SLOT_OF.get(name, name) for name in names - methods}
    assert methods <= {m.label for m in MEMBERS if m.cls == cls}
    assert slots <= SLOTS[cls]


# --- the hash against CPython's own SipHash-1-3 -------------------------------------------------

# With PYTHONHASHSEED=0 CPython hashes bytes with SipHash-1-3 under the all-zero key, the same
# function the classes use over their fields as 4-byte little-endian integers.
BYTES_HASHER = """
import struct, sys
print(sys.hash_info.algorithm, flush=True)
for line in sys.stdin:
    records = [[int(f) for f in record.split()] for record in line.split(",")]
    print(" ".join(str(hash(struct.pack("<%di" % len(r), *r))) for r in records), flush=True)
"""


@pytest.fixture(scope="module")
def bytes_hash():
    env = dict(os.environ, PYTHONHASHSEED="0")
    # The context closes both pipes: one left to the garbage collector warns wherever the
    # collection happens to run, inside a later test's check for warnings.
    with subprocess.Popen([sys.executable, "-c", BYTES_HASHER], env=env, text=True,
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE) as process:
        algorithm = process.stdout.readline().strip()
        if algorithm != "siphash13":
            process.kill()
            pytest.skip(f"this CPython hashes bytes with {algorithm}, not siphash13")

        def hashes_of(records):
            process.stdin.write(",".join(" ".join(map(str, r)) for r in records) + "\n")
            process.stdin.flush()
            return [int(h) for h in process.stdout.readline().split()]

        yield hashes_of


@pytest.mark.parametrize("cls", CLASS_NAMES)
@QUICK
@given(data=st.data())
def test_hash_is_siphash13_of_the_fields(bytes_hash, cls, data):
    records = data.draw(st.lists(exactly(len(FIELDS[cls]), coord_values), min_size=1,
                                 max_size=40), label="records")
    expected = bytes_hash(records)
    for fields, want in zip(records, expected):
        assert twin.value_hash(fields) == want, f"twin: hash({cls}{fields})"
        assert hash(getattr(ext, cls)(*fields)) == want, f"extension: hash({cls}{fields})"


# --- plain cases for the differences found so far ------------------------------------------------


def raises(kind, message):
    return ("raises", (kind.__name__, message, None))


def returns(value):
    return ("returns", describe(value, "twin"))


FOUND = [
    # Copies are rebuilt from the class and the stored fields.
    ("__import__('copy').deepcopy(Region(1, 2, 3, 4))", returns(twin.Region(1, 2, 3, 4))),
    # CPython's own messages name the classes by their registered name.
    ("Offset(Offset(0, 0))",
     raises(TypeError, "argument 'x': 'builtins.Offset' object cannot be interpreted as an integer")),
    ("Size(1, 2) * 2",
     raises(TypeError, "unsupported operand type(s) for *: 'builtins.Size' and 'int'")),
    # A mapping length only: len() works, the sequence protocol's length does not.
    ("len(Spacing())", returns(4)),
    ("reversed(Offset(1, 2))", raises(TypeError, "builtins.Offset is not a sequence")),
    # A keyword that happens to be the receiver's name is just an unknown keyword.
    ("Offset(0, 0).clamp(1, 2, self=3)",
     raises(TypeError, "Offset.clamp() got an unexpected keyword argument 'self'")),
    ("Spacing.all(cls=1)", raises(TypeError, "Spacing.all() got an unexpected keyword argument 'cls'")),
]
if numpy is not None:  # numpy asks for the sequence length when it meets an instance
    FOUND.append(("numpy.True_ == Offset(0, 0)", returns(False)))


@pytest.mark.parametrize("side", SIDES)
@pytest.mark.parametrize("source, expected", FOUND)
def test_differences_found_before(side, source, expected):
    verb, what, _ = outcome(compile(source, "<case>", "eval"), side)
    assert (verb, what) == expected


if __name__ == "__main__":
    for side, result in both_outcomes(sys.argv[1]).items():
        print(f"{side:>9}: {show(result)}")
