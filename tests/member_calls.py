"""The members of the four classes (from tests/catalogue.py), and a table of calls that drive
each one down its success path and its error paths. Shared by the reference-count, thread and
fuzz tests.

Every constructor, property, method and class method gets its success calls from its catalogue
entry (`derived_cases`: each parameter given a value of its kind, from SAMPLES), so a member
added to the catalogue is called here without more ado. What cannot be derived is written by
hand in CASES: the protocol slots, the other success forms (hostile and edge arguments) and
every error path.

A call is a Python expression evaluated in a fresh `namespace()`; the names it uses are the
objects handed to the member, so a test can watch them.
"""

import itertools
import math
from dataclasses import dataclass

import catalogue
import kestrum_speedups as ks

try:
    import numpy
except ImportError:  # no wheel for this platform or interpreter (see pyproject.toml)
    numpy = None
from hostile import (
    NUMPY_NO_BOOL,
    NUMPY_RAISING,
    NUMPY_TRUE,
    Boom,
    Endless,
    Failing,
    GetItemOnly,
    Index,
    LyingTuple,
    OddBool,
    OddEq,
    RaisingEq,
    RaisingIndex,
    unprintable_type_error,
)

CLASSES = {name: getattr(ks, name) for name in catalogue.CLASS_NAMES}


@dataclass(frozen=True)
class Members:
    properties: tuple = ()
    methods: tuple = ()
    class_methods: tuple = ()
    slots: tuple = ()  # the constructor, then by the dunder each protocol slot installs


def _names(cls, *kinds):
    return tuple(m.name for m in catalogue.members(cls, *kinds))


REGISTRATION = {
    cls: Members(properties=_names(cls, "property"), methods=_names(cls, "method"),
                 class_methods=_names(cls, "class_method"),
                 slots=_names(cls, "constructor", "slot"))
    for cls in catalogue.CLASS_NAMES
}

FIELDS = catalogue.FIELDS

RECEIVER_NAME = {"Offset": "o", "Size": "s", "Region": "r", "Spacing": "sp"}


def all_members():
    """Every member as "Class.name", in registration order."""
    for cls, m in REGISTRATION.items():
        for name in m.properties + m.methods + m.class_methods + m.slots:
            yield f"{cls}.{name}"


KIND_GROUP = {"property": "properties", "method": "methods", "class_method": "class_methods",
              "constructor": "slots", "slot": "slots"}


def kind_of(member):
    return KIND_GROUP[catalogue.member(member).kind]


def parameters(member):
    """(positional names, required count, keyword-only names) of the member."""
    m = catalogue.member(member)
    return m.positional, m.required, m.keyword_only


def namespace():
    """Fresh objects for one table entry. Ints stay outside CPython's small-int cache, so that
    their reference counts are real."""
    Offset, Size, Region, Spacing = CLASSES.values()
    r, r2 = Region(100, 200, 300, 400), Region(150, 250, 1000, 1000)
    return {
        **CLASSES,
        "o": Offset(1000, -2000), "o2": Offset(-3000, 4000),
        "s": Size(300, 400), "s2": Size(-500, 600),
        "r": r, "r2": r2, "regions": [r, r2], "region_tuple": (r2, r),
        "sp": Spacing(10, 20, 30, 40), "sp2": Spacing(40, 30, -20, 10),
        "n": 1000, "m": 2000, "neg": -1000, "f": 0.75, "huge": 2**40, "vast": 2**70,
        "text": "not a number", "blob": b"inflect", "surrogate": "\ud800",
        "single": (1000,), "pair": (1000, 2000), "triple": (1000, 2000, 3000),
        "quad": (1000, 2000, 3000, 4000), "five": (1000, 2000, 3000, 4000, 5000),
        "fpair": (0.5, 1.5), "mixed": (1000, 0.5), "badpair": (1000, "not a number"),
        "bigpair": (2**40, 1000), "bigquad": (1000, 2000, 3000, 2**40),
        "lst2": [1000, 2000], "lst3": [1000, 2000, 3000], "lst4": [1000, 2000, 3000, 4000],
        "idx": Index(1000), "idx1": Index(1), "idx3": Index(3), "bad": RaisingIndex(),
        "unprintable": RaisingIndex(unprintable_type_error),
        "lying": LyingTuple((1000, 2000)), "old_style": GetItemOnly([1000, 2000]),
        "count": itertools.count, "Failing": Failing, "Endless": Endless,
        "np_true": NUMPY_TRUE, "np_raising": NUMPY_RAISING, "np_no_bool": NUMPY_NO_BOOL,
        "odd_eq": OddEq(OddBool()), "raising_eq": RaisingEq(),
        **({} if numpy is None else {"numpy_true": numpy.True_, "numpy_false": numpy.False_}),
    }


@dataclass(frozen=True)
class Case:
    member: str
    expr: str
    raises: type | None

    @property
    def id(self):
        return f"{self.expr} -> {self.raises.__name__ if self.raises else 'ok'}"


def ok(member, *exprs):
    return [Case(member, e, None) for e in exprs]


def err(member, raises, *exprs):
    return [Case(member, e, raises) for e in exprs]


def binding_cases(member):
    """Calls that fail in argument binding: nothing given, too many, an unknown keyword, a
    parameter given twice. Built from the member's catalogue entry."""
    cls, name = member.split(".")
    positional, required, _ = parameters(member)
    if name == "__new__":
        callers = [cls, f"{cls}.__new__"]
        first_args = [[], [cls]]
    elif kind_of(member) == "class_methods":
        callers, first_args = [f"{cls}.{name}"], [[]]
    else:
        callers, first_args = [f"{RECEIVER_NAME[cls]}.{name}"], [[]]
    exprs = []
    for caller, lead in zip(callers, first_args):
        def call(*args):
            return f"{caller}({', '.join(lead + list(args))})"
        exprs.append(call(*["n"] * (len(positional) + 1)))
        exprs.append(call("bogus=n"))
        if positional:
            exprs.append(call("n", f"{positional[0]}=n"))
        if required:
            exprs.append(call())
        if required > 1:
            exprs.append(call(*["n"] * (required - 1)))
    return [Case(member, e, TypeError) for e in exprs]


# A value of each parameter kind (a name in namespace()) that every member taking that kind
# accepts. A new kind needs an entry here.
SAMPLES = {"coord": "n", "float": "f", "bool": "True", "text": "text", "pair": "pair",
           "quad": "quad", "offset": "o2", "region": "r2", "spacing": "sp2", "spacing?": "sp",
           "regions": "regions", "pad": "pair"}
assert set(SAMPLES) == set(catalogue.PARAMETER_KINDS)


def derived_cases():
    """Two success calls of every member but the protocol slots, from its catalogue entry: the
    required parameters by position, and every parameter by keyword."""
    cases = []
    for m in catalogue.members(None, "constructor", "property", "method", "class_method"):
        receiver = RECEIVER_NAME[m.cls]
        if m.kind == "property":
            cases += ok(str(m), f"{receiver}.{m.name}")
            continue
        caller = {"constructor": m.cls, "class_method": f"{m.cls}.{m.name}"}.get(
            m.kind, f"{receiver}.{m.name}")
        required = [SAMPLES[p.kind] for p in m.params if p.default is None and not p.keyword_only]
        by_keyword = [f"{p.name}={SAMPLES[p.kind]}" for p in m.params]
        cases += ok(str(m), *dict.fromkeys([f"{caller}({', '.join(required)})",
                                            f"{caller}({', '.join(by_keyword)})"]))
    return cases


# Hand-written cases: the slots, the other success forms, every conversion failure, the class's
# own errors. Binding failures of members with parameters come from binding_cases().
HAND_CASES = [
    # --- Offset ------------------------------------------------------------------------------
    *ok("Offset.__new__", "Offset()", "Offset(n, m)", "Offset(x=n, y=m)", "Offset(idx, idx)",
        "Offset.__new__(Offset, n, y=m)", "Offset.__new__(Offset)"),
    *err("Offset.__new__", TypeError, "Offset(text)", "Offset.__new__(Offset, n, y=text)"),
    *err("Offset.__new__", OverflowError, "Offset(huge)", "Offset(y=vast)"),
    *err("Offset.__new__", Boom, "Offset(bad)", "Offset.__new__(Offset, y=bad)",
         "Offset(unprintable)"),
    *ok("Offset.__repr__", "repr(o)", "str(o2)"),
    *ok("Offset.__bool__", "bool(o)"),
    *ok("Offset.__hash__", "hash(o)"),
    *ok("Offset.__len__", "len(o)"),
    *ok("Offset.__neg__", "-o"),
    *ok("Offset.__getitem__", "o[0]", "o[-1]", "o[idx1]", "list(o)", "tuple(o2)", "n in o"),
    *err("Offset.__getitem__", IndexError, "o[2]", "o[-3]"),
    *err("Offset.__getitem__", TypeError, "o[text]", "o[0:1]"),
    *err("Offset.__getitem__", OverflowError, "o[vast]"),
    *err("Offset.__getitem__", Boom, "o[bad]"),
    *ok("Offset.__add__", "o + o2", "o + pair", "o + lying"),
    *err("Offset.__add__", TypeError, "o + lst2", "o + triple", "o + bigpair", "o + badpair",
         "o + (bad, n)", "o + s", "n + o", "pair + o"),
    *ok("Offset.__sub__", "o - o2", "o - pair"),
    *err("Offset.__sub__", TypeError, "o - lst2", "o - single", "o - (n, bad)", "n - o"),
    *ok("Offset.__mul__", "o * n", "o * f", "o * huge", "o * idx", "o * pair", "o * fpair",
        "o * mixed", "o * s"),
    *err("Offset.__mul__", TypeError, "o * text", "o * lst2", "o * bad", "o * triple",
         "o * badpair", "n * o", "f * o"),
    *ok("Offset.__eq__", "o == o2", "o == pair", "o == lst2", "o == s", "o == triple",
        "o == text", "o == n", "o == count(n)", "o == Failing(lst2)", "o == (bad, n)",
        "o == old_style", "o != pair", "pair == o", "o != raising_eq", "o != odd_eq"),
    *err("Offset.__eq__", TypeError, "o < o2", "o >= pair"),
    *ok("Offset.blend", "o.blend(o2, f)", "o.blend(destination=o2, factor=f)", "o.blend(o2, n)",
        "o.blend(o2, idx)"),
    *err("Offset.blend", TypeError, "o.blend(pair, f)", "o.blend(o2, text)"),
    *err("Offset.blend", Boom, "o.blend(o2, bad)"),
    *ok("Offset.get_distance_to", "o.get_distance_to(o2)", "o.get_distance_to(other=o2)"),
    *err("Offset.get_distance_to", TypeError, "o.get_distance_to(pair)",
         "o.get_distance_to(s)"),
    *ok("Offset.clamp", "o.clamp(n, m)", "o.clamp(width=n, height=m)", "o.clamp(idx, neg)"),
    *err("Offset.clamp", TypeError, "o.clamp(text, m)", "o.clamp(n, f)"),
    *err("Offset.clamp", OverflowError, "o.clamp(huge, m)", "o.clamp(n, vast)"),
    *err("Offset.clamp", Boom, "o.clamp(n, bad)", "o.clamp(unprintable, m)"),
    # --- Size --------------------------------------------------------------------------------
    *ok("Size.__new__", "Size()", "Size(n, m)", "Size(height=m)", "Size.__new__(Size, n, m)"),
    *err("Size.__new__", TypeError, "Size(text)", "Size.__new__(Size, width=f)"),
    *err("Size.__new__", OverflowError, "Size(n, huge)"),
    *err("Size.__new__", Boom, "Size(bad)"),
    *ok("Size.line_range", "s.line_range", "s2.line_range"),
    *ok("Size._as_tuple", "s._as_tuple()"),
    *err("Size._as_tuple", TypeError, "s._as_tuple(n)"),
    *ok("Size.with_width", "s.with_width(n)", "s.with_width(width=idx)"),
    *err("Size.with_width", TypeError, "s.with_width(text)"),
    *err("Size.with_width", OverflowError, "s.with_width(huge)"),
    *err("Size.with_width", Boom, "s.with_width(bad)"),
    *ok("Size.with_height", "s.with_height(m)", "s.with_height(height=neg)"),
    *err("Size.with_height", TypeError, "s.with_height(f)"),
    *err("Size.with_height", OverflowError, "s.with_height(vast)"),
    *err("Size.with_height", Boom, "s.with_height(bad)"),
    *ok("Size.contains", "s.contains(n, m)", "s.contains(x=idx, y=neg)"),
    *err("Size.contains", TypeError, "s.contains(text, m)"),
    *err("Size.contains", OverflowError, "s.contains(n, huge)"),
    *err("Size.contains", Boom, "s.contains(bad, m)"),
    *ok("Size.contains_point", "s.contains_point(pair)", "s.contains_point(o)",
        "s.contains_point(lst2)", "s.contains_point(text)", "s.contains_point(badpair)",
        "s.contains_point((bad, n))", "s.contains_point(bigpair)"),
    *ok("Size.clamp_offset", "s.clamp_offset(o)", "s2.clamp_offset(offset=o2)"),
    *err("Size.clamp_offset", TypeError, "s.clamp_offset(pair)"),
    *ok("Size.__repr__", "repr(s)"),
    *ok("Size.__hash__", "hash(s)"),
    *ok("Size.__len__", "len(s)"),
    *ok("Size.__bool__", "bool(s)"),
    *ok("Size.__getitem__", "s[1]", "s[-2]", "s[idx1]", "list(s)"),
    *err("Size.__getitem__", IndexError, "s[2]", "s[-3]"),
    *err("Size.__getitem__", TypeError, "s[text]"),
    *err("Size.__getitem__", OverflowError, "s[vast]"),
    *err("Size.__getitem__", Boom, "s[bad]"),
    *ok("Size.__contains__", "pair in s", "lying in s"),
    *err("Size.__contains__", TypeError, "lst2 in s", "triple in s", "badpair in s",
         "(bad, n) in s", "o in s"),
    *ok("Size.__add__", "s + pair", "s + s2"),
    *err("Size.__add__", TypeError, "s + lst2", "s + o", "s + bigpair", "s + (n, bad)",
         "pair + s", "n + s"),
    *ok("Size.__sub__", "s - pair", "s - s2"),
    *err("Size.__sub__", TypeError, "s - triple", "n - s"),
    *ok("Size.__eq__", "s == s2", "s == pair", "s == lst2", "s == o", "s == text",
        "s == count(n)", "s == Failing(lst2)", "s != pair", "pair == s"),
    *err("Size.__eq__", TypeError, "s < s2"),
    # --- Region ------------------------------------------------------------------------------
    *ok("Region.__new__", "Region()", "Region(n, m, n, m)", "Region(width=n)",
        "Region.__new__(Region, n, m, height=idx)"),
    *err("Region.__new__", TypeError, "Region(text)", "Region.__new__(Region, height=f)"),
    *err("Region.__new__", OverflowError, "Region(n, n, huge)"),
    *err("Region.__new__", Boom, "Region(n, bad)"),
    *ok("Region.__repr__", "repr(r)"),
    *ok("Region.__hash__", "hash(r)"),
    *ok("Region.__len__", "len(r)"),
    *ok("Region.__bool__", "bool(r)"),
    *ok("Region.__getitem__", "r[0]", "r[-1]", "r[idx3]", "list(r)"),
    *err("Region.__getitem__", IndexError, "r[4]", "r[-5]"),
    *err("Region.__getitem__", TypeError, "r[text]"),
    *err("Region.__getitem__", OverflowError, "r[vast]"),
    *err("Region.__getitem__", Boom, "r[bad]"),
    *ok("Region.__contains__", "r2 in r", "pair in r", "o in r", "triple in r", "text in r",
        "n in r", "badpair in r", "(bad, n) in r", "lst2 in r"),
    *ok("Region.__add__", "r + pair", "r + o", "r + s", "r + lst2", "r + old_style"),
    *err("Region.__add__", ValueError, "r + r2", "r + single", "r + count(n)", "r + lst3"),
    *err("Region.__add__", TypeError, "r + n", "r + badpair", "pair + r"),
    *err("Region.__add__", Boom, "r + Failing(lst2)", "r + (bad, n)"),
    *ok("Region.__sub__", "r - pair", "r - o"),
    *err("Region.__sub__", ValueError, "r - quad"),
    *err("Region.__sub__", TypeError, "r - f"),
    *ok("Region.__eq__", "r == r2", "r == quad", "r != quad", "quad == r"),
    *err("Region.__eq__", TypeError, "r < r2"),
    *err("Region.__eq__", Boom, "r != raising_eq"),
    *err("Region.__eq__", TypeError, "r != odd_eq"),
    *ok("Region.from_union", "Region.from_union(regions)", "Region.from_union(iter(regions))",
        "Region.from_union(region_tuple)"),
    *err("Region.from_union", ValueError, "Region.from_union([])"),
    *err("Region.from_union", TypeError, "Region.from_union([r, quad])",
         "Region.from_union(n)", "Region.from_union(count(n))"),
    *err("Region.from_union", Boom, "Region.from_union(Failing(regions))"),
    *ok("Region.from_corners", "Region.from_corners(n, n, m, m)",
        "Region.from_corners(x1=n, y1=neg, x2=idx, y2=m)"),
    *err("Region.from_corners", TypeError, "Region.from_corners(n, n, text, m)"),
    *err("Region.from_corners", OverflowError, "Region.from_corners(n, n, m, huge)"),
    *err("Region.from_corners", Boom, "Region.from_corners(bad, n, m, m)"),
    *ok("Region.from_offset", "Region.from_offset(pair, pair)", "Region.from_offset(o, s)",
        "Region.from_offset(offset=lst2, size=iter(lst2))"),
    *err("Region.from_offset", ValueError, "Region.from_offset(r, pair)",
         "Region.from_offset(pair, single)"),
    *err("Region.from_offset", TypeError, "Region.from_offset(pair, n)"),
    *err("Region.from_offset", Boom, "Region.from_offset(pair, Failing(lst2))"),
    *ok("Region.get_scroll_to_visible", "Region.get_scroll_to_visible(r, r2)",
        "Region.get_scroll_to_visible(window_region=r, region=r2, top=True)",
        "Region.get_scroll_to_visible(r, r2, top=np_true)"),
    *err("Region.get_scroll_to_visible", TypeError, "Region.get_scroll_to_visible(r, quad)",
         "Region.get_scroll_to_visible(quad, r)", "Region.get_scroll_to_visible(r, r2, top=n)",
         "Region.get_scroll_to_visible(r, r2, top=np_no_bool)"),
    *err("Region.get_scroll_to_visible", Boom,
         "Region.get_scroll_to_visible(r, r2, top=np_raising)"),
    *ok("Region.get_spacing_between", "r.get_spacing_between(r2)"),
    *err("Region.get_spacing_between", TypeError, "r.get_spacing_between(quad)"),
    *ok("Region.at_offset", "r.at_offset(pair)", "r.at_offset(o)", "r.at_offset(offset=lst2)"),
    *err("Region.at_offset", ValueError, "r.at_offset(triple)", "r.at_offset(count(n))"),
    *err("Region.at_offset", TypeError, "r.at_offset(n)", "r.at_offset(badpair)"),
    *err("Region.at_offset", Boom, "r.at_offset(Failing(lst2))"),
    *ok("Region.translate", "r.translate(pair)", "r.translate(s)"),
    *err("Region.translate", ValueError, "r.translate(lst3)"),
    *err("Region.translate", TypeError, "r.translate(f)"),
    *err("Region.translate", OverflowError, "r.translate(bigpair)"),
    *ok("Region.crop_size", "r.crop_size(pair)", "r.crop_size(s)", "r.crop_size(lst2)"),
    *err("Region.crop_size", ValueError, "r.crop_size(quad)"),
    *err("Region.crop_size", TypeError, "r.crop_size(n)"),
    *ok("Region._crop_size", "r._crop_size(pair)", "r._crop_size(size=lying)"),
    *err("Region._crop_size", TypeError, "r._crop_size(s)", "r._crop_size(badpair)"),
    *err("Region._crop_size", ValueError, "r._crop_size(triple)"),
    *err("Region._crop_size", OverflowError, "r._crop_size(bigpair)"),
    *ok("Region.expand", "r.expand(pair)"),
    *err("Region.expand", TypeError, "r.expand(s)", "r.expand(lst2)"),
    *err("Region.expand", ValueError, "r.expand(triple)"),
    *err("Region.expand", OverflowError, "r.expand(bigpair)"),
    *ok("Region.overlaps", "r.overlaps(r2)"),
    *err("Region.overlaps", TypeError, "r.overlaps(quad)"),
    *ok("Region.contains", "r.contains(n, m)", "r.contains(x=idx, y=neg)"),
    *err("Region.contains", TypeError, "r.contains(text, m)"),
    *err("Region.contains", OverflowError, "r.contains(n, huge)"),
    *err("Region.contains", Boom, "r.contains(n, bad)"),
    *ok("Region.contains_point", "r.contains_point(pair)", "r.contains_point(o)"),
    *err("Region.contains_point", TypeError, "r.contains_point(lst2)",
         "r.contains_point(triple)", "r.contains_point(badpair)", "r.contains_point(s)",
         "r.contains_point((bad, n))"),
    *ok("Region.contains_region", "r.contains_region(r2)"),
    *err("Region.contains_region", TypeError, "r.contains_region(quad)"),
    *ok("Region.clip", "r.clip(n, m)", "r.clip(width=neg, height=idx)"),
    *err("Region.clip", TypeError, "r.clip(text, m)"),
    *err("Region.clip", OverflowError, "r.clip(n, huge)"),
    *err("Region.clip", Boom, "r.clip(bad, m)"),
    *[c for name in ("grow", "shrink") for c in [
        *ok(f"Region.{name}", f"r.{name}(quad)", f"r.{name}(sp)", f"r.{name}(lst4)",
            f"r.{name}(margin=r2)"),
        *err(f"Region.{name}", ValueError, f"r.{name}(triple)", f"r.{name}(five)",
             f"r.{name}(count(n))"),
        *err(f"Region.{name}", TypeError, f"r.{name}(n)"),
        *err(f"Region.{name}", OverflowError, f"r.{name}(bigquad)"),
        *err(f"Region.{name}", Boom, f"r.{name}(Failing(lst4))"),
    ]],
    *[c for name in ("_grow", "_shrink") for c in [
        *ok(f"Region.{name}", f"r.{name}(quad)", f"r.{name}(margin=quad)"),
        *err(f"Region.{name}", TypeError, f"r.{name}(sp)", f"r.{name}(lst4)"),
        *err(f"Region.{name}", ValueError, f"r.{name}(triple)"),
        *err(f"Region.{name}", OverflowError, f"r.{name}(bigquad)"),
        *err(f"Region.{name}", Boom, f"r.{name}((n, n, n, bad))"),
    ]],
    *[c for name in ("intersection", "union") for c in [
        *ok(f"Region.{name}", f"r.{name}(r2)", f"r2.{name}(region=r)"),
        *err(f"Region.{name}", TypeError, f"r.{name}(quad)"),
    ]],
    *ok("Region.split", "r.split(n, m)", "r.split(cut_x=neg, cut_y=idx)"),
    *err("Region.split", TypeError, "r.split(text, m)"),
    *err("Region.split", OverflowError, "r.split(n, huge)"),
    *err("Region.split", Boom, "r.split(n, bad)"),
    *[c for name in ("split_horizontal", "split_vertical") for c in [
        *ok(f"Region.{name}", f"r.{name}(n)", f"r.{name}(cut=neg)"),
        *err(f"Region.{name}", TypeError, f"r.{name}(text)"),
        *err(f"Region.{name}", OverflowError, f"r.{name}(huge)"),
        *err(f"Region.{name}", Boom, f"r.{name}(bad)"),
    ]],
    *ok("Region.translate_inside", "r.translate_inside(r2)",
        "r.translate_inside(r2, False, True)", "r.translate_inside(container=r2, y_axis=False)",
        "r.translate_inside(r2, np_true)"),
    *err("Region.translate_inside", TypeError, "r.translate_inside(quad)",
         "r.translate_inside(r2, n)", "r.translate_inside(r2, True, None)",
         "r.translate_inside(r2, np_no_bool)"),
    *err("Region.translate_inside", Boom, "r.translate_inside(r2, y_axis=np_raising)"),
    # numpy's own bool scalars: a static type, whose module and name are made on each lookup
    # (and so can fail to be made).
    *([] if numpy is None else [
        *ok("Region.translate_inside", "r.translate_inside(r2, numpy_false, numpy_true)",
            "r.translate_inside(r2, y_axis=numpy_false)"),
        *ok("Region.get_scroll_to_visible",
            "Region.get_scroll_to_visible(r, r2, top=numpy_true)",
            "Region.get_scroll_to_visible(window_region=r, region=r2, top=numpy_false)"),
    ]),
    *ok("Region.inflect", "r.inflect()", "r.inflect(neg, n, sp)", "r.inflect(margin=None)",
        "r.inflect(x_axis=idx)"),
    *err("Region.inflect", TypeError, "r.inflect(text)", "r.inflect(None)",
         "r.inflect(margin=quad)"),
    *err("Region.inflect", OverflowError, "r.inflect(n, huge)"),
    *err("Region.inflect", Boom, "r.inflect(bad)"),
    *ok("Region.constrain", "r.constrain('inflect', 'none', sp, r2)",
        "r.constrain(text, 'inflect', sp2, r)",
        "r.constrain(constrain_x='none', constrain_y=text, margin=sp, container=r2)"),
    *err("Region.constrain", TypeError, "r.constrain(n, 'none', sp, r2)",
         "r.constrain('inflect', blob, sp, r2)", "r.constrain('inflect', 'none', quad, r2)",
         "r.constrain('inflect', 'none', sp, quad)"),
    *err("Region.constrain", UnicodeEncodeError, "r.constrain(surrogate, 'none', sp, r2)"),
    # --- Spacing -----------------------------------------------------------------------------
    *ok("Spacing.__new__", "Spacing()", "Spacing(n, m)", "Spacing(n, m, n, m)",
        "Spacing(left=n)", "Spacing.__new__(Spacing, n, bottom=idx)"),
    *err("Spacing.__new__", TypeError, "Spacing(text)", "Spacing.__new__(Spacing, left=f)"),
    *err("Spacing.__new__", OverflowError, "Spacing(n, n, n, huge)"),
    *err("Spacing.__new__", Boom, "Spacing(bad)"),
    *ok("Spacing._as_tuple", "sp._as_tuple()"),
    *err("Spacing._as_tuple", TypeError, "sp._as_tuple(n)"),
    *ok("Spacing.unpack", "Spacing.unpack(n)", "Spacing.unpack(single)", "Spacing.unpack(pair)",
        "Spacing.unpack(quad)", "Spacing.unpack(lst2)", "Spacing.unpack(lst4)",
        "Spacing.unpack(pad=[n])", "Spacing.unpack(idx)", "Spacing.unpack(sp)",
        "Spacing.unpack(old_style)"),
    *err("Spacing.unpack", ValueError, "Spacing.unpack(triple)", "Spacing.unpack([])",
         "Spacing.unpack(five)", "Spacing.unpack(count(n))"),
    *err("Spacing.unpack", TypeError, "Spacing.unpack(huge)", "Spacing.unpack(f)",
         "Spacing.unpack(bad)", "Spacing.unpack((n, n, n, n, text))"),
    *err("Spacing.unpack", OverflowError, "Spacing.unpack([huge])"),
    *err("Spacing.unpack", Boom, "Spacing.unpack(Failing(lst2))", "Spacing.unpack([n, bad])"),
    *[c for name in ("vertical", "horizontal", "all") for c in [
        *ok(f"Spacing.{name}", f"Spacing.{name}(n)", f"Spacing.{name}(amount=idx)"),
        *err(f"Spacing.{name}", TypeError, f"Spacing.{name}(text)"),
        *err(f"Spacing.{name}", OverflowError, f"Spacing.{name}(huge)"),
        *err(f"Spacing.{name}", Boom, f"Spacing.{name}(bad)"),
    ]],
    *ok("Spacing.grow_maximum", "sp.grow_maximum(sp2)", "sp.grow_maximum(other=sp)"),
    *err("Spacing.grow_maximum", TypeError, "sp.grow_maximum(quad)"),
    *ok("Spacing.__repr__", "repr(sp)"),
    *ok("Spacing.__hash__", "hash(sp)"),
    *ok("Spacing.__len__", "len(sp)"),
    *ok("Spacing.__bool__", "bool(sp)"),
    *ok("Spacing.__getitem__", "sp[3]", "sp[-4]", "sp[idx3]", "list(sp)", "n in sp"),
    *err("Spacing.__getitem__", IndexError, "sp[4]", "sp[-5]"),
    *err("Spacing.__getitem__", TypeError, "sp[text]"),
    *err("Spacing.__getitem__", OverflowError, "sp[vast]"),
    *err("Spacing.__getitem__", Boom, "sp[bad]"),
    *ok("Spacing.__add__", "sp + quad", "sp + sp2"),
    *err("Spacing.__add__", TypeError, "sp + lst4", "sp + pair", "sp + bigquad", "quad + sp",
         "sp + r"),
    *ok("Spacing.__sub__", "sp - quad", "sp - sp2"),
    *err("Spacing.__sub__", TypeError, "sp - five", "n - sp"),
    *ok("Spacing.__eq__", "sp == sp2", "sp == quad", "sp != quad", "quad == sp"),
    *err("Spacing.__eq__", TypeError, "sp < sp2"),
    *err("Spacing.__eq__", Boom, "sp != raising_eq", "sp == raising_eq"),
    *err("Spacing.__eq__", TypeError, "sp != odd_eq"),
]

# Derived first; a hand-written call that is also derived is kept once.
CASES = list({(c.member, c.expr): c for c in derived_cases() + HAND_CASES}.values())


def members_with_parameters():
    for member in all_members():
        cls, name = member.split(".")
        kind = kind_of(member)
        if name == "__new__" or (kind in ("methods", "class_methods") and name != "_as_tuple"):
            yield member


def canonical(value):
    """A value as comparable data: instances by class and fields, containers item by item."""
    name = type(value).__name__
    if type(value) in CLASSES.values():
        return name, tuple(getattr(value, f) for f in FIELDS[name])
    if isinstance(value, (tuple, list)):
        return name, [canonical(item) for item in value]
    if isinstance(value, range):
        return name, value.start, value.stop, value.step
    if isinstance(value, float):
        return name, "nan" if math.isnan(value) else value
    return name, value


def outcome(code, ns):
    """What evaluating `code` in `ns` gives: its canonical value or the type of its error."""
    try:
        return canonical(eval(code, ns))
    except Exception as exc:  # noqa: BLE001 - the type of the error is the outcome
        return "raises", type(exc).__name__
