"""The module frame: import, class registration, argument binding, conversions, failures."""
import copy
import copyreg
import ctypes
import importlib
import io
import operator
import os
import pickle
import shutil
import subprocess
import sys
import textwrap
import weakref

import pytest

import catalogue
import hostile as h
import kestrum_speedups
from kestrum_speedups import Offset, Region, Size, Spacing

CLASSES = [(getattr(kestrum_speedups, name), catalogue.member(f"{name}.__new__").text_signature,
            catalogue.FIELDS[name]) for name in catalogue.CLASS_NAMES]


def run_python(code, **env):
    """Runs `code` in a fresh interpreter that imports this same build of the module, with the
    environment variables `env` added."""
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p), **env},
        timeout=60,
    )


# --- module and classes -------------------------------------------------------------------


def test_module_exports_the_four_classes():
    assert kestrum_speedups.__all__ == ["Offset", "Size", "Region", "Spacing"]
    assert [getattr(kestrum_speedups, n) for n in kestrum_speedups.__all__] == [
        Offset, Size, Region, Spacing]
    assert kestrum_speedups.__doc__


def test_reimport_returns_the_same_module():
    module = sys.modules.pop("kestrum_speedups")
    try:
        again = importlib.import_module("kestrum_speedups")
        assert again is module
        assert again.__all__ == ["Offset", "Size", "Region", "Spacing"]
    finally:
        sys.modules["kestrum_speedups"] = module


@pytest.mark.parametrize("cls, signature, fields", CLASSES)
def test_class_facts(cls, signature, fields):
    name = cls.__name__
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == name
    assert repr(cls) == f"<class 'builtins.{name}'>"
    assert cls.__doc__ == ""
    assert cls.__text_signature__ == signature
    assert cls.__mro__ == (cls, object)
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("cls, signature, fields", CLASSES)
def test_instances_are_immutable(cls, signature, fields):
    obj = cls(*range(1, len(fields) + 1))
    assert [getattr(obj, f) for f in fields] == list(range(1, len(fields) + 1))
    for f in fields:
        with pytest.raises(AttributeError):
            setattr(obj, f, 5)
        assert getattr(cls, f).__doc__ == ""
    with pytest.raises(AttributeError):
        obj.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(obj)
    assert sys.getsizeof(obj) == object.__basicsize__ + 4 * len(fields)


def test_class_attributes_may_be_set():
    Offset.extra = 1
    try:
        assert Offset().extra == 1
    finally:
        del Offset.extra


@pytest.mark.parametrize("cls, signature, fields", CLASSES)
def test_constructor_binding(cls, signature, fields):
    values = list(range(3, 3 + len(fields)))
    assert list(cls()) == [0] * len(fields)
    assert list(cls(*values)) == values
    assert list(cls(**dict(zip(fields, values)))) == values
    assert list(cls(**{fields[-1]: 7})) == [0] * (len(fields) - 1) + [7]
    for count in range(len(fields) + 1):
        assert list(cls(*values[:count])) == values[:count] + [0] * (len(fields) - count)
    # Both constructor entries (the type call and __new__) bind the same way.
    for make in (cls, lambda *a, **k: cls.__new__(cls, *a, **k)):
        assert list(make(*values)) == values
        with pytest.raises(TypeError) as err:
            make(*values, 1)
        assert str(err.value) == (
            f"{cls.__name__}.__new__() takes from 0 to {len(fields)} positional arguments "
            f"but {len(fields) + 1} were given")


def test_positional_arguments_fill_fields_in_order():
    assert (Spacing(1, 2).top, Spacing(1, 2).right, Spacing(1, 2).bottom) == (1, 2, 0)
    assert list(Region(width=5)) == [0, 0, 5, 0]


def test_non_interned_keyword_names_bind_by_content():
    name = "".join(["wid", "th"])
    assert list(Region(**{name: 4})) == [0, 0, 4, 0]
    assert Offset(0, 0).clamp(**{name: 3, "".join(["hei", "ght"]): 4}) == Offset(0, 0)
    assert Region.get_scroll_to_visible(Region(0, 0, 80, 25), Region(5, 5, 10, 3),
                                        **{"".join(["to", "p"]): True}) == Offset(0, 5)


def new_gets_any_keyword_name():
    """Whether CPython hands a keyword name that is no string on to a class's __new__: up to 3.14
    it does, and the module names it in its own message; 3.15 refuses it before any class sees
    it, object's __new__ included."""
    try:
        object.__new__(object, **{1: 5})
    except TypeError as e:
        return e.args != ("keywords must be strings",)
    return True


# Each shape of a binding failure, with its exact message.
BINDING_ERRORS = [
    (lambda: Offset(1, 2, 3),
     "Offset.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda: Offset(1, x=2), "Offset.__new__() got multiple values for argument 'x'"),
    (lambda: Offset.__new__(Offset, 1, 2, 3, y=4),
     "Offset.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda: Offset(z=1), "Offset.__new__() got an unexpected keyword argument 'z'"),
    (lambda: Offset(**{"\udc80": 1}),
     "Offset.__new__() got an unexpected keyword argument '\udc80'"),
    (lambda: Offset(0, 0).clamp(),
     "Offset.clamp() missing 2 required positional arguments: 'width' and 'height'"),
    (lambda: Offset(0, 0).clamp(height=5),
     "Offset.clamp() missing 1 required positional argument: 'width'"),
    (lambda: Offset(0, 0).clamp(1, 2, 3, width=4),
     "Offset.clamp() takes 2 positional arguments but 3 were given"),
    (lambda: Offset(0, 0).clamp(1, width=4),
     "Offset.clamp() got multiple values for argument 'width'"),
    (lambda: Offset(0, 0).get_distance_to(1, 2),
     "Offset.get_distance_to() takes 1 positional arguments but 2 were given"),
    (lambda: Offset(0, 0).get_distance_to(),
     "Offset.get_distance_to() missing 1 required positional argument: 'other'"),
    (lambda: Offset(0, 0).blend(Offset(), 1, 2),
     "Offset.blend() takes 2 positional arguments but 3 were given"),
    (lambda: Region().constrain("none"),
     "Region.constrain() missing 3 required positional arguments: "
     "'constrain_y', 'margin', and 'container'"),
    (lambda: Region().grow((0, 0, 0, 0), (1, 1, 1, 1)),
     "Region.grow() takes 1 positional arguments but 2 were given"),
    (lambda: Region().grow(),
     "Region.grow() missing 1 required positional argument: 'margin'"),
    (lambda: Region.get_scroll_to_visible(Region(), Region(), True),
     "Region.get_scroll_to_visible() takes 2 positional arguments but 3 were given"),
    (lambda: Region.get_scroll_to_visible(Region(), Region(), top=True, bottom=1),
     "Region.get_scroll_to_visible() got an unexpected keyword argument 'bottom'"),
    (lambda: Region().translate_inside(),
     "Region.translate_inside() missing 1 required positional argument: 'container'"),
    (lambda: Region().translate_inside(Region(), True, True, True),
     "Region.translate_inside() takes from 1 to 3 positional arguments but 4 were given"),
    (lambda: Region().inflect(1, 1, None, 1),
     "Region.inflect() takes from 0 to 3 positional arguments but 4 were given"),
    (lambda: Spacing.unpack(),
     "Spacing.unpack() missing 1 required positional argument: 'pad'"),
    (lambda: Region.from_corners(1, 2),
     "Region.from_corners() missing 2 required positional arguments: 'x2' and 'y2'"),
    (lambda: Region.from_corners(y2=1),
     "Region.from_corners() missing 3 required positional arguments: 'x1', 'y1', and 'x2'"),
    (lambda: Size(3, 3).contains_point((1, 2), (3, 4)),
     "Size.contains_point() takes 1 positional arguments but 2 were given"),
    (lambda: Offset.__new__(Offset, **{1: 5}),
     "Offset.__new__() got an unexpected keyword argument '1'" if new_gets_any_keyword_name()
     else "keywords must be strings"),
]


@pytest.mark.parametrize("call, message", BINDING_ERRORS)
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as err:
        call()
    assert type(err.value) is TypeError
    assert err.value.args == (message,)


def test_constructor_keywords_bind_before_any_converts():
    """Keywords in field order and out of it give the same answer: the first bad field's error,
    and a binding error ahead of any conversion error."""
    for kwargs in ({"y": "a", "width": "b"}, {"width": "b", "y": "a"}):
        with pytest.raises(TypeError, match="^argument 'y':"):
            Region(**kwargs)
    with pytest.raises(TypeError, match="unexpected keyword argument 'z'"):
        Region(1, y="a", z=3)
    assert list(Region(1, height=4)) == [1, 0, 0, 4]


class UnprintableName(str):
    def __str__(self):
        raise h.Boom("__str__")


def test_an_unexpected_keyword_whose_str_raises_passes_that_error_on():
    for call in (lambda kw: Offset(**kw), lambda kw: Offset().clamp(1, 2, **kw)):
        with pytest.raises(h.Boom):
            call({UnprintableName("z"): 1})


# Members whose trailing parameters are optional, with each count of positional arguments.
@pytest.mark.parametrize("positional, keywords", [
    (lambda: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20)),
     lambda: Region(15, -5, 10, 10).translate_inside(container=Region(0, 0, 20, 20))),
    (lambda: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), False),
     lambda: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), x_axis=False)),
    (lambda: Region(10, 10, 5, 3).inflect(), lambda: Region(10, 10, 5, 3).inflect(x_axis=1)),
    (lambda: Region(10, 10, 5, 3).inflect(-1), lambda: Region(10, 10, 5, 3).inflect(x_axis=-1)),
    (lambda: Region(10, 10, 5, 3).inflect(-1, -1),
     lambda: Region(10, 10, 5, 3).inflect(y_axis=-1, x_axis=-1)),
])
def test_optional_parameters_bind_by_position(positional, keywords):
    assert positional() == keywords()


# One argument of each kind, different for each position, so that a parameter bound to another
# one's slot changes the result.
ARGUMENT_OF_KIND = {
    "coord": lambda i: 3 + i, "float": lambda i: 0.25 * (i + 1), "bool": lambda i: i % 2 == 1,
    "text": lambda i: ("inflect", "none")[i % 2], "pair": lambda i: (i + 1, 2 * i + 3),
    "quad": lambda i: (i, i + 1, 0, 2), "offset": lambda i: Offset(i + 7, -i),
    "region": lambda i: Region(i, 2 * i, 20 - i, 12 + i),
    "spacing": lambda i: Spacing(i, 1, i + 1, 2), "spacing?": lambda i: Spacing(1, i, 2, 0),
    "regions": lambda i: [Region(i, i, 4, 4), Region(5, 1, 3, 9)], "pad": lambda i: (i + 1, 2),
}
RECEIVERS = {"Offset": Offset(5, 9), "Size": Size(12, 7), "Region": Region(2, 3, 30, 20),
             "Spacing": Spacing(1, 2, 3, 4)}


def outcome_of(call):
    try:
        return "returns", call()
    except Exception as error:
        return "raises", type(error), str(error)


@pytest.mark.parametrize("member", [m for m in catalogue.members(None, "constructor", "method",
                                                                 "class_method") if m.params],
                         ids=str)
def test_every_parameter_binds_by_keyword(member):
    """Every parameter of every member, named by the keyword the catalogue gives it, binds where
    its position does."""
    cls = getattr(kestrum_speedups, member.cls)
    owner = RECEIVERS[member.cls] if member.kind == "method" else cls
    target = cls if member.kind == "constructor" else getattr(owner, member.name)
    values = {p.name: ARGUMENT_OF_KIND[p.kind](i) for i, p in enumerate(member.params)}
    by_position = [values[name] for name in member.positional]
    by_keyword = {name: values[name] for name in member.keyword_only}
    positional = outcome_of(lambda: target(*by_position, **by_keyword))
    assert positional[0] == "returns", positional
    assert outcome_of(lambda: target(**values)) == positional
    assert outcome_of(lambda: target(**dict(reversed(values.items())))) == positional


# --- conversions --------------------------------------------------------------------------


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Real:
    def __float__(self):
        return 2.5


@pytest.mark.parametrize("value, expected", [
    (2147483647, 2147483647),
    (-2147483648, -2147483648),
    (True, 1),
    (False, 0),
    (Index(7), 7),
    (Index(-1), -1),
    (2**30, 2**30),
    (-(2**30) - 1, -(2**30) - 1),
])
def test_coordinate_conversion_accepts(value, expected):
    assert Offset(value).x == expected


@pytest.mark.parametrize("value, error, message", [
    (2147483648, OverflowError, "out of range integral type conversion attempted"),
    (-2147483649, OverflowError, "out of range integral type conversion attempted"),
    (Index(2**31), OverflowError, "out of range integral type conversion attempted"),
    (2**40, OverflowError, "out of range integral type conversion attempted"),
    (2**63 - 1, OverflowError, "out of range integral type conversion attempted"),
    (-(2**63), OverflowError, "out of range integral type conversion attempted"),
    (2**63, OverflowError, "Python int too large to convert to C long"),
    (-(2**63) - 1, OverflowError, "Python int too large to convert to C long"),
    (Index(2**63), OverflowError, "Python int too large to convert to C long"),
    (1.5, TypeError, "argument 'x': 'float' object cannot be interpreted as an integer"),
    ("1", TypeError, "argument 'x': 'str' object cannot be interpreted as an integer"),
    (b"1", TypeError, "argument 'x': 'bytes' object cannot be interpreted as an integer"),
    (None, TypeError, "argument 'x': 'NoneType' object cannot be interpreted as an integer"),
])
def test_coordinate_conversion_refuses(value, error, message):
    with pytest.raises(error) as err:
        Offset(value)
    assert type(err.value) is error
    assert str(err.value) == message


def test_argument_name_wrapping_keeps_the_cause_and_spares_subclasses():
    class Cause(Exception):
        pass

    class RaisesTypeError:
        def __index__(self):
            raise TypeError("inner") from Cause("root")

    class CustomTypeError(TypeError):
        pass

    class RaisesSubclass:
        def __index__(self):
            raise CustomTypeError("custom")

    with pytest.raises(TypeError) as err:
        Offset(0, RaisesTypeError())
    assert str(err.value) == "argument 'y': inner"
    assert err.value.args == ("argument 'y': inner",)
    assert isinstance(err.value.__cause__, Cause)

    with pytest.raises(CustomTypeError) as err:
        Offset(RaisesSubclass())
    assert str(err.value) == "custom"

    class RaisesValueError:
        def __index__(self):
            raise ValueError("plain")

    with pytest.raises(ValueError, match="^plain$"):
        Offset(RaisesValueError())


def test_index_conversion():
    assert Offset(5, 6)[Index(-1)] == 6
    # Any index of 64 bits is an index, out of range or not; only a wider int overflows.
    for index in (2**31, 2**63 - 1, -(2**63), Index(2**40)):
        with pytest.raises(IndexError, match="^Offset index is out of range$"):
            Offset(5, 6)[index]
    for index in (2**63, -(2**63) - 1, 2**70, Index(2**63)):
        with pytest.raises(OverflowError, match="^Python int too large to convert to C long$"):
            Offset(5, 6)[index]
    with pytest.raises(TypeError) as err:
        Offset(5, 6)[0:1]
    assert str(err.value).startswith("argument 'index': ")
    for cls in (Offset, Size, Region, Spacing):
        with pytest.raises(TypeError, match="^argument 'index': 'str' object cannot be interp"):
            cls()["x"]
        assert cls(*range(1, len(cls()) + 1))[Index(-1)] == len(cls())


class FloatSubclass(float):
    pass


def test_float_conversion():
    assert Offset(0, 0).blend(Offset(10, 10), 1) == Offset(10, 10)
    assert Offset(4, 4) * FloatSubclass(0.5) == Offset(4, 4).blend(Offset(), FloatSubclass(0.5))
    assert Offset(0, 0).blend(Offset(10, 10), Real()) == Offset(25, 25)
    with pytest.raises(TypeError, match="^argument 'factor': must be real number, not str$"):
        Offset(0, 0).blend(Offset(10, 10), "0.5")


class NotNumpyModule:
    __module__ = None  # not a str: no numpy type


@pytest.mark.parametrize("value", [1, 0, None, "True", 1.0, NotNumpyModule(),
                                   h.numpy_bool_impostor("int64", lambda self: True)])
def test_boolean_conversion_refuses_non_bools(value):
    with pytest.raises(TypeError) as err:
        Region().translate_inside(Region(), value)
    assert str(err.value) == (
        f"argument 'x_axis': '{type(value).__qualname__}' object cannot be cast as 'bool'")


def test_boolean_conversion_accepts_bools():
    r = Region(15, -5, 10, 10)
    assert r.translate_inside(Region(0, 0, 20, 20), False, True) == Region(15, 0, 10, 10)
    with pytest.raises(TypeError, match="^argument 'top': 'int' object cannot be cast as 'bool'$"):
        Region.get_scroll_to_visible(Region(), Region(), top=1)


# Every bool flag of the module, as (call with the flag set to `flag`, result for True, for False).
FLAGS = [
    (lambda flag: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), x_axis=flag),
     Region(10, 0, 10, 10), Region(15, 0, 10, 10)),
    (lambda flag: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), y_axis=flag),
     Region(10, 0, 10, 10), Region(10, -5, 10, 10)),
    (lambda flag: Region.get_scroll_to_visible(Region(0, 0, 80, 25), Region(5, 5, 10, 3), top=flag),
     Offset(0, 5), Offset(0, 0)),
]


@pytest.mark.parametrize("call, if_true, if_false", FLAGS)
def test_numpy_style_bools_read_as_their_truth(call, if_true, if_false):
    assert call(True) == call(h.NUMPY_TRUE) == if_true
    assert call(False) == call(h.NUMPY_FALSE) == if_false


def test_text_conversion():
    spacing = Spacing(0, 0, 0, 0)
    container = Region(0, 0, 20, 20)

    class Text(str):
        pass

    assert Region(18, 2, 5, 5).constrain(Text("inflect"), "x", spacing, container) == Region(
        13, 2, 5, 5)
    with pytest.raises(TypeError) as err:
        Region().constrain(b"none", "none", spacing, container)
    assert str(err.value) == "argument 'constrain_x': 'bytes' object cannot be cast as 'str'"
    with pytest.raises(UnicodeEncodeError):
        Region().constrain("none", "\ud800", spacing, container)


class Endless:
    """An iterator that never ends and counts what was taken from it."""

    def __init__(self):
        self.taken = 0

    def __iter__(self):
        return self

    def __next__(self):
        self.taken += 1
        return 1


class TupleSubclass(tuple):
    pass


@pytest.mark.parametrize("make", [
    lambda: (1, 2), lambda: [1, 2], lambda: Offset(1, 2), lambda: Size(1, 2),
    lambda: iter([1, 2]), lambda: range(1, 3), lambda: TupleSubclass((1, 2)),
    lambda: (True, Index(2)),
])
def test_pair_unpacking_accepts(make):
    assert Region(10, 10, 1, 1).translate(make()) == Region(11, 12, 1, 1)
    assert Region(10, 10, 1, 1) + make() == Region(11, 12, 1, 1)


@pytest.mark.parametrize("value, error, message", [
    ((1,), ValueError, "Not enough values to unpack (expected 2, got 1)"),
    ([], ValueError, "Not enough values to unpack (expected 2, got 0)"),
    ((1, 2, 3), ValueError, "Too many values to unpack (expected 2)"),
    (Region(1, 2, 3, 4), ValueError, "Too many values to unpack (expected 2)"),
    (Spacing(1, 2, 3, 4), ValueError, "Too many values to unpack (expected 2)"),
    ([1, 2, "x"], TypeError, "'str' object cannot be interpreted as an integer"),
    (("x", 2), TypeError, "'str' object cannot be interpreted as an integer"),
    ((1, 2**31), OverflowError, "out of range integral type conversion attempted"),
    (5, TypeError, "'int' object is not iterable"),
    (None, TypeError, "'NoneType' object is not iterable"),
])
def test_pair_unpacking_errors_are_unnamed(value, error, message):
    with pytest.raises(error) as err:
        Region().translate(value)
    assert type(err.value) is error
    assert str(err.value) == message


def test_unpacking_stops_after_the_count_it_needs():
    endless = Endless()
    with pytest.raises(ValueError, match=r"^Too many values to unpack \(expected 2\)$"):
        Region().translate(endless)
    assert endless.taken == 3
    endless = Endless()
    with pytest.raises(ValueError, match=r"^Too many values to unpack \(expected 4\)$"):
        Region().grow(endless)
    assert endless.taken == 5


@pytest.mark.parametrize("value, error, message", [
    ((1, 2, 3), ValueError, "Not enough values to unpack (expected 4, got 3)"),
    ([1, 2, 3, 4, 5], ValueError, "Too many values to unpack (expected 4)"),
    (Offset(1, 2), ValueError, "Not enough values to unpack (expected 4, got 2)"),
    (4, TypeError, "'int' object is not iterable"),
])
def test_quad_unpacking_errors(value, error, message):
    with pytest.raises(error) as err:
        Region().grow(value)
    assert str(err.value) == message


@pytest.mark.parametrize("value", [(1, 2, 3, 4), [1, 2, 3, 4], Spacing(1, 2, 3, 4),
                                   Region(1, 2, 3, 4), iter(range(1, 5))])
def test_quad_unpacking_accepts(value):
    assert Region(10, 10, 5, 5).grow(value) == Region(6, 9, 11, 9)


@pytest.mark.parametrize("value, error, message", [
    ([1, 2], TypeError, "argument 'size': 'list' object cannot be cast as 'tuple'"),
    (Size(1, 2), TypeError, "argument 'size': 'Size' object cannot be cast as 'tuple'"),
    ((1, 2, 3), ValueError, "expected tuple of length 2, but got tuple of length 3"),
    ((1, "x"), TypeError, "argument 'size': 'str' object cannot be interpreted as an integer"),
    ((1, 2**31), OverflowError, "out of range integral type conversion attempted"),
])
def test_strict_tuple_extraction(value, error, message):
    with pytest.raises(error) as err:
        Region().expand(value)
    assert type(err.value) is error
    assert str(err.value) == message


def test_strict_instance_extraction_names_the_parameter():
    with pytest.raises(TypeError) as err:
        Region().contains_region((0, 0, 1, 1))
    assert str(err.value) == "argument 'other': 'tuple' object cannot be cast as 'Region'"
    with pytest.raises(TypeError) as err:
        Offset().get_distance_to((1, 1))
    assert str(err.value) == "argument 'other': 'tuple' object cannot be cast as 'Offset'"


def test_range_results_have_an_explicit_step():
    assert Size(5, 3).line_range == range(0, 3)
    assert Region(1, 2, 3, 4).column_range.step == 1


# --- own instances read directly, unless their sequence protocol was replaced -------------


def test_replaced_getitem_is_honoured_when_unpacking():
    result = run_python("""
        from kestrum_speedups import Offset, Region
        original = Offset.__dict__["__getitem__"]
        Offset.__getitem__ = lambda self, i: (10, 20)[i]
        replaced = Region(0, 0, 1, 1) + Offset(1, 2)
        Offset.__getitem__ = original
        restored = Region(0, 0, 1, 1) + Offset(1, 2)
        Offset.__iter__ = lambda self: iter((7, 8))
        with_iter = Region(0, 0, 1, 1) + Offset(1, 2)
        print(list(replaced), list(restored), list(with_iter))
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[0] == "[10, 20, 1, 1] [1, 2, 1, 1] [7, 8, 1, 1]"


def test_an_init_given_during_the_call_is_called_as_by_the_type_call():
    result = run_python("""
        from kestrum_speedups import Region
        calls = []
        class GivesInit:
            def __index__(self):
                Region.__init__ = lambda self, *a, **k: calls.append(
                    (list(self), type(a[0]).__name__, a[1:], k))
                return 3
        Region(GivesInit(), 1, height=2)
        print(calls)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "[([3, 1, 0, 2], 'GivesInit', (1,), {'height': 2})]"


def test_a_failed_keyword_name_allocation_lasts_one_call():
    result = run_python("""
        import _testcapi
        from kestrum_speedups import Region
        outcomes = set()
        for k in range(8):
            _testcapi.set_nomemory(k, k + 1)
            try:
                Region(x=7, y=8)
                outcomes.add("ok")
            except MemoryError:
                outcomes.add("MemoryError")
            finally:
                _testcapi.remove_mem_hooks()
            assert list(Region(width=5)) == [0, 0, 5, 0]
            assert list(Region(x=7, y=8)) == [7, 8, 0, 0]
            assert list(Region(0, 0, 9, 9).clip(width=3, height=4)) == [0, 0, 3, 4]
        print(sorted(outcomes))
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "['MemoryError', 'ok']"


def test_replaced_init_is_honoured_by_the_constructor():
    result = run_python("""
        from kestrum_speedups import Offset
        calls = []
        Offset.__init__ = lambda self, *a, **k: calls.append(a)
        o = Offset(1, y=2)
        print(o.x, o.y, calls)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "1 2 [(1,)]"


def test_replaced_new_is_honoured_by_the_constructor():
    result = run_python("""
        from kestrum_speedups import Size
        Size.__new__ = lambda cls, *args, **kwargs: (cls.__name__, args, kwargs)
        print(Size(1, height=2), Size())
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "('Size', (1,), {'height': 2}) ('Size', (), {})"


# --- copying and pickling -----------------------------------------------------------------

EXTREMES = [Offset(-2**31, 2**31 - 1), Size(0, -5), Region(-2**31, 2**31 - 1, -1, 0),
            Spacing(1, -2, 2**31 - 1, -2**31)]


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy], ids=["copy", "deepcopy"])
@pytest.mark.parametrize("value", EXTREMES, ids=repr)
def test_copies_are_equal_values_of_the_same_class(value, copier):
    duplicate = copier(value)
    assert type(duplicate) is type(value)
    assert duplicate == value and list(duplicate) == list(value)


def test_deepcopy_of_a_structure_holding_values():
    shared = Region(1, 2, 3, 4)
    state = {"layout": [shared, (Offset(5, 6), {"pad": Spacing(1, 2, 3, 4)})],
             "again": shared, "size": Size(7, 8)}
    duplicate = copy.deepcopy(state)
    assert duplicate == state
    assert duplicate["again"] is duplicate["layout"][0]


def test_copying_adds_nothing_to_the_module_or_the_classes():
    assert set(vars(kestrum_speedups)) == {
        "Offset", "Size", "Region", "Spacing", "__all__", "__doc__", "__file__", "__loader__",
        "__name__", "__package__", "__spec__"}
    copy_hooks = {"__reduce__", "__reduce_ex__", "__copy__", "__deepcopy__", "__getstate__",
                  "__getnewargs__", "__getnewargs_ex__"}
    for cls, _, _ in CLASSES:
        assert not copy_hooks & set(vars(cls))
    reducer = copyreg.dispatch_table[Offset]
    assert [copyreg.dispatch_table[cls] for cls, _, _ in CLASSES] == [reducer] * 4
    assert reducer(Region(1, 2, 3, 4)) == (Region, (1, 2, 3, 4))
    with pytest.raises(TypeError, match="^cannot reduce 'tuple' object$"):
        reducer((1, 2))


def test_copying_reads_the_stored_fields_even_with_a_replaced_getitem():
    result = run_python("""
        import copy
        from kestrum_speedups import Offset, Region
        Region.__getitem__ = lambda self, i: (9, 9, 9, 9)[i]
        Offset.__iter__ = lambda self: iter((7, 8))
        print(list(copy.copy(Region(1, 2, 3, 4)).corners), copy.deepcopy(Offset(1, 2)).x)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "[1, 2, 4, 6] 1"


def pure_python_pickle(value, protocol):
    pickle._Pickler(io.BytesIO(), protocol).dump(value)


@pytest.mark.parametrize("dump", [pickle.dumps, pure_python_pickle], ids=["C", "Python"])
@pytest.mark.parametrize("value", EXTREMES, ids=repr)
def test_pickling_is_refused_naming_the_class(value, dump):
    # The classes say they live in builtins, where pickle cannot find them.
    name = type(value).__name__
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        with pytest.raises((TypeError, pickle.PicklingError), match=rf"\bbuiltins\.{name}\b"):
            dump([value], protocol)


# --- internal failures --------------------------------------------------------------------


def call_richcompare(obj, other, op):
    """Calls the class's comparison slot directly, with any operation code."""
    get_slot = ctypes.pythonapi.PyType_GetSlot
    get_slot.restype = ctypes.c_void_p
    get_slot.argtypes = [ctypes.py_object, ctypes.c_int]
    py_tp_richcompare = 67
    address = get_slot(type(obj), py_tp_richcompare)
    compare = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object,
                                ctypes.c_int)(address)
    return compare(obj, other, op)


@pytest.fixture(scope="module")
def internal_failure():
    with pytest.raises(BaseException) as err:
        call_richcompare(Offset(), Offset(), 6)
    return err


def test_a_broken_invariant_raises_internal_failure(internal_failure):
    cls = internal_failure.type
    assert cls.__bases__ == (BaseException,)
    assert not issubclass(cls, Exception)
    assert internal_failure.value.args == ("invalid compareop",)
    for cls_ in (Size, Region, Spacing):
        with pytest.raises(cls):
            call_richcompare(cls_(), cls_(), 7)


def raising(error):
    """An argument whose every conversion (__index__, __float__, __iter__) raises `error`."""
    class Hostile:
        def __index__(self):
            raise error("from python")
        __float__ = __iter__ = __index__
    return Hostile()


def module_raising(error):
    """A flag whose type's __module__ cannot be read (the bool conversion's numpy check)."""
    class Meta(type):
        @property
        def __module__(cls):
            raise error("from python")
    return Meta("Flag", (), {})()


# Each of these would drop the error of a failed attempt, were it an ordinary Exception.
FALLBACKS = [
    pytest.param(lambda e: Offset(1, 2) == [raising(e), 2], id="pair equality, list"),
    pytest.param(lambda e: Offset(1, 2) == (raising(e), 2), id="pair equality, tuple"),
    pytest.param(lambda e: Offset(1, 2) + (raising(e), 2), id="Offset + tuple"),
    pytest.param(lambda e: Offset(1, 2) * raising(e), id="Offset * int"),
    pytest.param(lambda e: Offset(1, 2) * (1.5, raising(e)), id="Offset * float pair"),
    pytest.param(lambda e: Size(3, 3).contains_point((raising(e), 1)), id="Size.contains_point"),
    pytest.param(lambda e: (raising(e), 1) in Size(3, 3), id="in Size"),
    pytest.param(lambda e: Size(3, 3) + (raising(e), 1), id="Size + tuple"),
    pytest.param(lambda e: (raising(e), 1) in Region(0, 0, 5, 5), id="in Region"),
    pytest.param(lambda e: Region(0, 0, 5, 5) + (raising(e), 1), id="Region + tuple"),
    pytest.param(lambda e: Spacing() + (raising(e), 0, 0, 0), id="Spacing + 4-tuple"),
    pytest.param(lambda e: Spacing.unpack(raising(e)), id="Spacing.unpack int"),
    pytest.param(lambda e: Spacing.unpack((raising(e), 1)), id="Spacing.unpack tuple"),
    pytest.param(lambda e: Region().translate_inside(Region(), module_raising(e)), id="bool flag, numpy check"),
]


@pytest.mark.parametrize("attempt", FALLBACKS)
def test_internal_failure_from_python_code_is_never_swallowed(attempt, internal_failure, capfd):
    with pytest.raises(internal_failure.type) as err:
        attempt(internal_failure.type)
    assert err.value.args == ("from python",)
    assert "Python stack trace below" in capfd.readouterr().err


def test_internal_failure_from_python_without_a_message_gets_the_generic_one(internal_failure):
    cls = internal_failure.type

    class Unprintable(cls):
        def __str__(self):
            raise ValueError("no text")

    class NotUtf8(cls):
        def __str__(self):
            return "\udc80"

    class Hostile:
        def __init__(self, error):
            self.error = error

        def __index__(self):
            raise self.error

    for error in (cls(), Unprintable("lost"), NotUtf8("lost")):
        with pytest.raises(cls) as err:
            Offset(1, 2) == [Hostile(error), 2]
        assert err.value.args == ("internal failure without a message",)


def test_an_interrupt_before_any_internal_failure_is_not_swallowed():
    result = run_python("""
        from kestrum_speedups import Offset
        class Interrupting:
            def __index__(self):
                raise KeyboardInterrupt("from python")
        try:
            Offset(1, 2) == [Interrupting(), 2]
        except KeyboardInterrupt as exc:
            print("raised", exc)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "raised from python"


# Running out of memory or of stack is no answer about the operand either, though MemoryError
# and RecursionError are Exceptions: the next form is not tried.
@pytest.mark.parametrize("error", [KeyboardInterrupt, SystemExit, GeneratorExit, h.BoomBase,
                                   MemoryError, RecursionError])
@pytest.mark.parametrize("attempt", FALLBACKS)
def test_an_interrupt_in_a_fallback_is_never_swallowed(attempt, error):
    with pytest.raises(error) as err:
        attempt(error)
    assert err.value.args == ("from python",)


# At the recursion limit the operand's own methods (Pair's __iter__, Index's __index__, Real's
# __float__) cannot run: the interpreter could not evaluate the operand, which is no answer
# about its form, so no fallback may try the next form.
class Pair:
    def __iter__(self):
        yield 1
        yield 2


# The expression, and its answer when there is stack to spare. Its operands are made beforehand
# (`index` has an __init__ of Python code, which could not run at the limit either).
AT_THE_LIMIT = {
    "Offset ==": ("Offset(1, 2) == pair", True),
    "Offset !=": ("Offset(1, 2) != pair", False),
    "Size ==": ("Size(1, 2) == pair", True),
    "Size !=": ("Size(1, 2) != pair", False),
    "Offset * __index__": ("Offset(1, 2) * index", Offset(1, 2)),
    "Offset * __float__": ("Offset(2, 4) * real", Offset(5, 10)),
    "in Size": ("(index, 1) in Size(3, 3)", True),
    "in Region": ("(index, 1) in Region(0, 0, 5, 5)", True),
    "Size.contains_point": ("Size(3, 3).contains_point((index, 1))", True),
    "pair unpacking": ("Offset(1, 2) + (index, 1)", Offset(2, 3)),
    "quad unpacking": ("Spacing() + (index, 0, 0, 0)", Spacing(1, 0, 0, 0)),
    "Spacing.unpack int": ("Spacing.unpack(index)", Spacing(1, 1, 1, 1)),
    "Spacing.unpack tuple": ("Spacing.unpack((index, 2))", Spacing(1, 2, 1, 2)),
}

# `expr` evaluated in the deepest frame the recursion limit allows, so that any Python code it
# runs in turn (an operand's method) raises RecursionError. It is written into that frame, not
# called, since a call would need one more frame; and it is evaluated once: its RecursionError
# is its outcome, not a sign to try again one frame higher up.
DIVE = """
def dive():
    try:
        return dive()
    except RecursionError:
        if evaluated:
            raise
    evaluated.append(True)
    return {expr}
"""


def at_the_recursion_limit(expr):
    namespace = {**globals(), **OPERANDS, "evaluated": []}
    exec(DIVE.format(expr=expr), namespace)
    return namespace["dive"]()


OPERANDS = {"pair": Pair(), "index": Index(1), "real": Real()}


@pytest.mark.parametrize("control", ["tuple(pair)", "operator.index(index)", "float(real)"])
def test_at_the_recursion_limit_an_operands_methods_cannot_run(control):
    assert eval(control, globals(), OPERANDS) is not None
    with pytest.raises(RecursionError):
        at_the_recursion_limit(control)


@pytest.mark.parametrize("expr, answer", AT_THE_LIMIT.values(), ids=AT_THE_LIMIT)
def test_a_recursion_error_in_a_fallback_is_not_taken_for_an_answer(expr, answer):
    assert eval(expr, globals(), OPERANDS) == answer
    with pytest.raises(RecursionError):
        at_the_recursion_limit(expr)


# --- the shared object --------------------------------------------------------------------


def exported_names(path):
    """The names the shared object exports, read with each platform's own tool: the dynamic
    symbol table on ELF, the external symbols of a Mach-O bundle (whose C names carry a leading
    underscore), the export table of a Windows DLL."""
    if sys.platform == "win32":
        pefile = pytest.importorskip("pefile", reason="reading a DLL's exports needs pefile "
                                     "(in the 'test' extra on Windows)")
        image = pefile.PE(path, fast_load=True)
        image.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
        table = getattr(image, "DIRECTORY_ENTRY_EXPORT", None)
        return [] if table is None else [
            s.name.decode() if s.name else f"#{s.ordinal}" for s in table.symbols]
    if shutil.which("nm") is None:
        pytest.skip("reading the exports needs nm (binutils, or Xcode's command-line tools)")
    command = ["nm", "-gU"] if sys.platform == "darwin" else ["nm", "-D", "--defined-only"]
    listing = subprocess.run([*command, path], capture_output=True, text=True, check=True).stdout
    names = [line.split()[-1] for line in listing.splitlines() if line.strip()]
    return [n.removeprefix("_") for n in names] if sys.platform == "darwin" else names


def test_only_the_init_function_is_exported():
    assert exported_names(kestrum_speedups.__file__) == ["PyInit_kestrum_speedups"]
