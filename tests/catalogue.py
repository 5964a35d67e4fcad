"""The public members of the four classes, in the order the module registers them, with the
kind of value each parameter takes. Every other table of members in the suite derives from this
one: the differential test and the guided fuzzer (which arguments to draw), the call table of
tests/member_calls.py (the reference-count, thread and crash-fuzz tests) and the registration
checks. tests/test_catalogue.py holds it against the module both ways, so a member added to the
module without an entry here fails, and so does an entry whose member has gone.

A parameter is written "name:kind", "name:kind=default" (the default as the text signature
shows it) or "*name:kind=default" (keyword-only). The kinds:
    coord     a coordinate (a C int32 through __index__)
    float     a factor (a double through __float__, or an int)
    bool      an exact bool (or a numpy bool)
    text      a str
    pair      anything that unpacks to two coordinates
    quad      anything that unpacks to four coordinates
    offset, region, spacing    an instance of that class only
    spacing?  a Spacing or None
    regions   an iterable of regions
    pad       a CSS-style padding: one coordinate, or 1, 2 or 4 of them
"""

from dataclasses import dataclass

CLASS_NAMES = ("Offset", "Size", "Region", "Spacing")

FIELDS = {
    "Offset": ("x", "y"),
    "Size": ("width", "height"),
    "Region": ("x", "y", "width", "height"),
    "Spacing": ("top", "right", "bottom", "left"),
}

PARAMETER_KINDS = ("coord", "float", "bool", "text", "pair", "quad", "offset", "region",
                   "spacing", "spacing?", "regions", "pad")


@dataclass(frozen=True)
class Param:
    name: str
    kind: str
    default: str | None = None  # None: required
    keyword_only: bool = False

    @classmethod
    def parse(cls, text):
        keyword_only = text.startswith("*")
        name, _, rest = text.lstrip("*").partition(":")
        kind, _, default = rest.partition("=")
        assert kind in PARAMETER_KINDS, text
        return cls(name, kind, default or None, keyword_only)

    def __str__(self):
        return self.name if self.default is None else f"{self.name}={self.default}"


@dataclass(frozen=True)
class Member:
    cls: str
    name: str
    kind: str  # "constructor", "property", "method", "class_method" or "slot"
    params: tuple = ()

    def __str__(self):
        return f"{self.cls}.{self.name}"

    @property
    def positional(self):
        return [p.name for p in self.params if not p.keyword_only]

    @property
    def required(self):
        return sum(1 for p in self.params if not p.keyword_only and p.default is None)

    @property
    def keyword_only(self):
        return [p.name for p in self.params if p.keyword_only]

    def param(self, name):
        return next((p for p in self.params if p.name == name), None)

    @property
    def text_signature(self):
        """As __text_signature__ shows it (the class's own for the constructor)."""
        if self.kind == "constructor":
            return "(" + ", ".join(map(str, self.params)) + ")"
        lead = "$cls" if self.kind == "class_method" else "$self"
        parts = [lead] + [str(p) for p in self.params if not p.keyword_only]
        if self.keyword_only:
            parts += ["*"] + [str(p) for p in self.params if p.keyword_only]
        return "(" + ", ".join(parts) + ")"


def _params(texts):
    return tuple(Param.parse(t) for t in texts)


def prop(*names):
    return [("property", name, ()) for name in names]


def method(name, *params):
    return [("method", name, _params(params))]


def class_method(name, *params):
    return [("class_method", name, _params(params))]


# The protocol slots each class fills, by the dunder each installs (the one tp_richcompare slot
# as "__eq__"), in the order they appear in the class's __dict__.
SLOTS = {
    "Offset": ("__repr__", "__hash__", "__eq__", "__add__", "__sub__", "__mul__", "__neg__",
               "__bool__", "__len__", "__getitem__"),
    "Size": ("__repr__", "__hash__", "__eq__", "__add__", "__sub__", "__bool__", "__len__",
             "__getitem__", "__contains__"),
    "Region": ("__repr__", "__hash__", "__eq__", "__add__", "__sub__", "__bool__", "__len__",
               "__getitem__", "__contains__"),
    "Spacing": ("__repr__", "__hash__", "__eq__", "__add__", "__sub__", "__bool__", "__len__",
                "__getitem__"),
}

# The wrappers CPython derives from a slot, by the name SLOTS uses for that slot.
SLOT_OF = {"__ne__": "__eq__", "__lt__": "__eq__", "__le__": "__eq__", "__gt__": "__eq__",
           "__ge__": "__eq__", "__radd__": "__add__", "__rsub__": "__sub__",
           "__rmul__": "__mul__"}

_NAMED = {
    "Offset": [
        *method("blend", "destination:offset", "factor:float"),
        *method("get_distance_to", "other:offset"),
        *method("clamp", "width:coord", "height:coord"),
        *prop("x", "y", "is_origin", "clamped", "transpose"),
    ],
    "Size": [
        *method("_as_tuple"),
        *method("with_width", "width:coord"),
        *method("with_height", "height:coord"),
        *method("contains", "x:coord", "y:coord"),
        *method("contains_point", "point:pair"),
        *method("clamp_offset", "offset:offset"),
        *prop("width", "height", "region", "area", "line_range"),
    ],
    "Region": [
        *class_method("from_union", "regions:regions"),
        *class_method("from_corners", "x1:coord", "y1:coord", "x2:coord", "y2:coord"),
        *class_method("from_offset", "offset:pair", "size:pair"),
        *class_method("get_scroll_to_visible", "window_region:region", "region:region",
                      "*top:bool=False"),
        *method("get_spacing_between", "region:region"),
        *method("at_offset", "offset:pair"),
        *method("crop_size", "size:pair"),
        *method("_crop_size", "size:pair"),
        *method("expand", "size:pair"),
        *method("overlaps", "other:region"),
        *method("contains", "x:coord", "y:coord"),
        *method("contains_point", "point:pair"),
        *method("contains_region", "other:region"),
        *method("translate", "offset:pair"),
        *method("clip", "width:coord", "height:coord"),
        *method("grow", "margin:quad"),
        *method("_grow", "margin:quad"),
        *method("shrink", "margin:quad"),
        *method("_shrink", "margin:quad"),
        *method("intersection", "region:region"),
        *method("union", "region:region"),
        *method("split", "cut_x:coord", "cut_y:coord"),
        *method("split_horizontal", "cut:coord"),
        *method("split_vertical", "cut:coord"),
        *method("translate_inside", "container:region", "x_axis:bool=True", "y_axis:bool=True"),
        *method("inflect", "x_axis:coord=1", "y_axis:coord=1", "margin:spacing?=None"),
        *method("constrain", "constrain_x:text", "constrain_y:text", "margin:spacing",
                "container:region"),
        *prop("x", "y", "width", "height", "column_span", "line_span", "right", "bottom",
              "area", "offset", "center", "bottom_left", "top_right", "bottom_right",
              "bottom_right_inclusive", "size", "corners", "column_range", "line_range",
              "reset_offset"),
    ],
    "Spacing": [
        *method("_as_tuple"),
        *class_method("unpack", "pad:pad"),
        *class_method("vertical", "amount:coord"),
        *class_method("horizontal", "amount:coord"),
        *class_method("all", "amount:coord"),
        *method("grow_maximum", "other:spacing"),
        *prop("top", "right", "bottom", "left", "width", "height", "max_width", "max_height",
              "top_left", "bottom_right", "totals", "css"),
    ],
}


def _members(cls):
    constructor = Member(cls, "__new__", "constructor",
                         tuple(Param(f, "coord", "0") for f in FIELDS[cls]))
    named = [Member(cls, name, kind, params) for kind, name, params in _NAMED[cls]]
    return (constructor, *(Member(cls, s, "slot") for s in SLOTS[cls]), *named)


MEMBERS = {cls: _members(cls) for cls in CLASS_NAMES}
BY_NAME = {str(m): m for members in MEMBERS.values() for m in members}


def members(cls=None, *kinds):
    """The members of one class (or of all), in registration order, of the given kinds."""
    for name in ([cls] if cls else CLASS_NAMES):
        for m in MEMBERS[name]:
            if not kinds or m.kind in kinds:
                yield m


def member(full_name):
    return BY_NAME[full_name]


def properties(cls):
    return tuple(m.name for m in members(cls, "property"))


def names_in_module(cls_object):
    """The names a class defines, as MEMBERS names them: derived slot wrappers under the slot's
    name, in the order of the class's __dict__."""
    names = [SLOT_OF.get(n, n) for n in vars(cls_object) if n not in ("__doc__", "__module__")]
    return list(dict.fromkeys(names))
