"""Arguments that fight back: conversions that raise or return odd values, iterators that fail
part-way or never end, and impostors of the types the module recognises.

Every exception these objects raise on purpose is a `Boom` (or `BoomBase`), so a test can tell
what the object raised from what the module raised.
"""


class Boom(Exception):
    """Raised on purpose by a hostile object."""


class BoomBase(BaseException):
    """Like Boom, but outside the Exception hierarchy."""


class Index:
    """An int stand-in whose __index__ returns whatever it was given."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __repr__(self):
        return f"Index({self.value!r})"


class RaisingIndex:
    def __init__(self, error=Boom):
        self.error = error

    def __index__(self):
        raise self.error("__index__")

    def __repr__(self):
        return f"RaisingIndex({self.error.__name__})"


class Unprintable:
    """An object whose str() raises."""

    def __str__(self):
        raise Boom("__str__")

    __repr__ = __str__


def unprintable_type_error(_message):
    """A TypeError whose message cannot be made: rewording it with an argument name fails."""
    return TypeError(Unprintable())


class Float:
    """A float stand-in whose __float__ returns whatever it was given."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value

    def __repr__(self):
        return f"Float({self.value!r})"


class RaisingFloat:
    def __float__(self):
        raise Boom("__float__")

    def __repr__(self):
        return "RaisingFloat()"


class RaisingBool:
    def __bool__(self):
        raise Boom("__bool__")

    def __repr__(self):
        return "RaisingBool()"


class OddBool:
    """__bool__ returns a non-bool, which CPython refuses with TypeError."""

    def __bool__(self):
        return 2

    def __repr__(self):
        return "OddBool()"


class OddEq:
    """__eq__ answers with an object whose truth test misbehaves (or with anything given)."""

    __hash__ = None

    def __init__(self, answer):
        self.answer = answer

    def __eq__(self, other):
        return self.answer

    def __ne__(self, other):
        return self.answer

    def __repr__(self):
        return f"OddEq({self.answer!r})"


class RaisingEq:
    __hash__ = None

    def __eq__(self, other):
        raise Boom("__eq__")

    def __ne__(self, other):
        raise Boom("__ne__")

    def __repr__(self):
        return "RaisingEq()"


class RaisingIter:
    """iter() of it raises."""

    def __iter__(self):
        raise Boom("__iter__")

    def __repr__(self):
        return "RaisingIter()"


class Failing:
    """Iterable whose iterator yields `items`, then raises instead of stopping."""

    def __init__(self, items):
        self.items = list(items)

    def __iter__(self):
        yield from self.items
        raise Boom("__next__")

    def __repr__(self):
        return f"Failing({self.items!r})"


class Once:
    """A plain one-pass iterator over `items` that, unlike a list iterator, keeps its items
    when exhausted (so reference counts around a call stay comparable)."""

    def __init__(self, items):
        self.items = list(items)
        self.position = 0

    def __iter__(self):
        return self

    def __next__(self):
        if self.position >= len(self.items):
            raise StopIteration
        self.position += 1
        return self.items[self.position - 1]

    def __repr__(self):
        return f"Once({self.items!r})"


class Endless:
    """An iterator that never ends; `pulled` counts the items taken from it."""

    def __init__(self, item=1000):
        self.item = item
        self.pulled = 0

    def __iter__(self):
        return self

    def __next__(self):
        self.pulled += 1
        return self.item

    def __repr__(self):
        return f"Endless({self.item!r})"


class GetItemOnly:
    """An old-style sequence: iterated through __getitem__ until IndexError."""

    def __init__(self, items, fail_at=None):
        self.items = list(items)
        self.fail_at = fail_at

    def __getitem__(self, i):
        if i == self.fail_at:
            raise Boom("__getitem__")
        return self.items[i]

    def __repr__(self):
        return f"GetItemOnly({self.items!r}, fail_at={self.fail_at!r})"


class LyingTuple(tuple):
    """A tuple subclass whose Python-level sequence methods disagree with its storage."""

    def __iter__(self):
        return iter((7, 8, 9))

    def __len__(self):
        return 99

    def __getitem__(self, i):
        raise Boom("__getitem__")

    def __repr__(self):
        return f"LyingTuple({tuple.__repr__(self)})"


class IntSub(int):
    """An int subclass: converted by value, its methods are never asked."""

    def __index__(self):
        raise Boom("__index__")


def numpy_bool_impostor(name="bool_", truth=None):
    """A class that claims to be numpy's bool scalar. `truth` is a __bool__ body (a callable),
    or None for a class without __bool__."""
    body = {"__module__": "numpy", "__repr__": lambda self: f"<numpy impostor {name}>",
            "impostor": True}
    if truth is not None:
        body["__bool__"] = truth
    return type(name, (), body)()


def _raise_boom(self):
    raise Boom("__bool__")


NUMPY_TRUE = numpy_bool_impostor("bool_", lambda self: True)
NUMPY_FALSE = numpy_bool_impostor("bool", lambda self: False)
NUMPY_RAISING = numpy_bool_impostor("bool_", _raise_boom)
NUMPY_ODD = numpy_bool_impostor("bool_", lambda self: 2)
NUMPY_NO_BOOL = numpy_bool_impostor("bool", None)


class _RaisingModuleMeta(type):
    @property
    def __module__(cls):
        raise Boom("__module__")


class ModuleRaises(metaclass=_RaisingModuleMeta):
    """A type whose __module__ cannot be read."""

    def __repr__(self):
        return "ModuleRaises()"
