"""A plain-Python twin of kestrum_speedups, written for clarity rather than speed.

It has the same four classes (Offset, Size, Region, Spacing) with the same results, the same
exceptions and the same messages, so the differential test can run both side by side. It also
serves as executable documentation of the semantics:

* every field is a signed 32-bit coordinate, and every sum, difference, product and negation
  wraps modulo 2**32 (``add32`` and friends); comparisons, minima and maxima are signed;
* arguments are bound by one generic binder (``Signature.bind``) driven by each member's
  parameter description, then converted one by one, in parameter order;
* integers are read as 64-bit ints by CPython's own ``PyLong_AsLongLongAndOverflow`` and floats
  by ``PyFloat_AsDouble`` (both called through ctypes), so the errors of ``__index__`` and
  ``__float__`` are CPython's own; an int beyond 64 bits or beyond 32 gets the module's message,
  whatever the width of the platform's ``long``;
* a conversion ``TypeError`` of a named argument is reworded as "argument 'name': ...";
* iteration goes through ``__getitem__`` and ``__len__`` only, as for the extension's classes,
  which have no ``__iter__``; operators have no reflected forms.
"""

import copyreg
import ctypes
import math
import operator
import sys

__all__ = ["Offset", "Size", "Region", "Spacing"]

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


class InternalFailure(BaseException):
    """A broken invariant of the module itself (never raised by correct code)."""


# --- coordinate arithmetic -------------------------------------------------------------------


def wrap32(value):
    """The signed 32-bit two's-complement value with the low 32 bits of `value`."""
    value &= 0xFFFFFFFF
    return value - 2**32 if value > INT32_MAX else value


def add32(a, b):
    return wrap32(a + b)


def sub32(a, b):
    return wrap32(a - b)


def mul32(a, b):
    return wrap32(a * b)


def neg32(a):
    return wrap32(-a)


def floor_saturate(value):
    """A double as a coordinate: floor, then NaN to 0 and saturation at both ends."""
    if math.isnan(value):
        return 0
    if math.isinf(value):
        return INT32_MIN if value < 0 else INT32_MAX
    return max(INT32_MIN, min(INT32_MAX, math.floor(value)))


def clamp_to_zero_and(value, bound):
    """`value` limited to the closed range between 0 and `bound`, the smaller being the lower end."""
    if bound >= 0:
        return 0 if value < 0 else min(value, bound)
    return bound if value < bound else min(value, 0)


# --- the value hash: SipHash-1-3 under the all-zero key -----------------------------------------

_MASK64 = 2**64 - 1


def _rotl(x, bits):
    return ((x << bits) | (x >> (64 - bits))) & _MASK64


def _sipround(v0, v1, v2, v3):
    v0 = (v0 + v1) & _MASK64
    v1 = _rotl(v1, 13) ^ v0
    v0 = _rotl(v0, 32)
    v2 = (v2 + v3) & _MASK64
    v3 = _rotl(v3, 16) ^ v2
    v0 = (v0 + v3) & _MASK64
    v3 = _rotl(v3, 21) ^ v0
    v2 = (v2 + v1) & _MASK64
    v1 = _rotl(v1, 17) ^ v2
    v2 = _rotl(v2, 32)
    return v0, v1, v2, v3


def siphash13(message, k0=0, k1=0):
    """SipHash with one compression and three finalisation rounds, as an unsigned 64-bit int."""
    v0 = k0 ^ 0x736F6D6570736575
    v1 = k1 ^ 0x646F72616E646F6D
    v2 = k0 ^ 0x6C7967656E657261
    v3 = k1 ^ 0x7465646279746573
    whole = len(message) - len(message) % 8
    tail = message[whole:] + bytes(7 - len(message) % 8) + bytes([len(message) & 0xFF])
    for start in range(0, whole + 8, 8):
        block = message[start:start + 8] if start < whole else tail
        m = int.from_bytes(block, "little")
        v3 ^= m
        v0, v1, v2, v3 = _sipround(v0, v1, v2, v3)
        v0 ^= m
    v2 ^= 0xFF
    for _ in range(3):
        v0, v1, v2, v3 = _sipround(v0, v1, v2, v3)
    return v0 ^ v1 ^ v2 ^ v3


def value_hash(fields, width=sys.hash_info.width):
    """The fields as 4-byte little-endian integers, hashed; the low `width` bits (the width of
    the interpreter's hash, 32 bits on a 32-bit build) read as signed, and -1 becomes -2."""
    message = b"".join((f & 0xFFFFFFFF).to_bytes(4, "little") for f in fields)
    h = siphash13(message) & (2**width - 1)
    h = h - 2**width if h >= 2 ** (width - 1) else h
    return -2 if h == -1 else h


# --- errors ------------------------------------------------------------------------------------


def _qualname(cls):
    # The type's own qualified name (what PyType_GetQualName reads), whatever a metaclass says.
    return type.__dict__["__qualname__"].__get__(cls)


def cast_error(obj, target):
    return TypeError(f"'{_qualname(type(obj))}' object cannot be cast as '{target}'")


def named(name, convert, *args):
    """Runs a conversion for parameter `name`; an exact TypeError gets the argument's name."""
    try:
        return convert(*args)
    except TypeError as exc:
        if type(exc) is not TypeError:
            raise
        wrapped = TypeError(f"argument '{name}': {exc}")
        raise wrapped from exc.__cause__


def _forget(exc):
    """Drops the error of a failed attempt when it is an Exception other than MemoryError and
    RecursionError (the operand could not be evaluated, which says nothing of its form).
    Anything else raised by called code (KeyboardInterrupt, SystemExit, an InternalFailure)
    goes on."""
    if not isinstance(exc, Exception) or isinstance(exc, (MemoryError, RecursionError)):
        raise exc


def attempt(convert, *args):
    """(True, value) when the conversion succeeds, else (False, None) with its error dropped."""
    try:
        return True, convert(*args)
    except BaseException as exc:
        _forget(exc)
        return False, None


def _is_a(obj, cls):
    # The type test of the C API (PyTuple_Check and so on): no __class__ tricks.
    return issubclass(type(obj), cls)


# --- conversions -------------------------------------------------------------------------------

_PyLong_AsLongLongAndOverflow = ctypes.pythonapi.PyLong_AsLongLongAndOverflow
_PyLong_AsLongLongAndOverflow.argtypes = [ctypes.py_object, ctypes.POINTER(ctypes.c_int)]
_PyLong_AsLongLongAndOverflow.restype = ctypes.c_longlong

_PyFloat_AsDouble = ctypes.pythonapi.PyFloat_AsDouble
_PyFloat_AsDouble.argtypes = [ctypes.py_object]
_PyFloat_AsDouble.restype = ctypes.c_double


def to_index(obj):
    """A 64-bit int (ints, bools, __index__ objects); a pending CPython error is raised by ctypes.
    The message beyond 64 bits is the one CPython gives where `long` has 64 bits."""
    overflow = ctypes.c_int(0)
    value = _PyLong_AsLongLongAndOverflow(obj, ctypes.byref(overflow))
    if overflow.value:
        raise OverflowError("Python int too large to convert to C long")
    return value


def to_coordinate(obj):
    value = to_index(obj)
    if not INT32_MIN <= value <= INT32_MAX:
        raise OverflowError("out of range integral type conversion attempted")
    return value


def to_double(obj):
    if type(obj) is float:
        return obj
    return _PyFloat_AsDouble(obj)


def to_bool(obj):
    """True or False only; numpy's bool scalars answer through their own truth slot."""
    if type(obj) is bool:
        return obj
    cls = type(obj)
    found, module = attempt(getattr, cls, "__module__")
    if found and _is_a(module, str) and module == "numpy":
        if type.__dict__["__name__"].__get__(cls) in ("bool_", "bool"):
            if not any("__bool__" in vars(base) for base in cls.__mro__):
                raise TypeError(f"object of type '{cls}' does not define a '__bool__' conversion")
            return operator.truth(obj)
    raise cast_error(obj, "bool")


def to_text(obj):
    """The UTF-8 bytes of a str (or str subclass)."""
    if not _is_a(obj, str):
        raise cast_error(obj, "str")
    return str.encode(obj, "utf-8")


def strict_tuple(obj, n, convert=to_coordinate):
    """A tuple (or tuple subclass) of exactly n items, each converted."""
    if not _is_a(obj, tuple):
        raise cast_error(obj, "tuple")
    length = tuple.__len__(obj)
    if length != n:
        raise ValueError(f"expected tuple of length {n}, but got tuple of length {length}")
    return tuple(convert(tuple.__getitem__(obj, i)) for i in range(n))


def strict_pair(obj):
    return strict_tuple(obj, 2)


def strict_quad(obj):
    return strict_tuple(obj, 4)


def strict_float_pair(obj):
    return strict_tuple(obj, 2, to_double)


_EXHAUSTED = object()


def next_item(iterator):
    """The next item, as PyIter_Next fetches it: _EXHAUSTED at the end."""
    try:
        return next(iterator)
    except StopIteration:
        return _EXHAUSTED


def unpack(obj, n):
    """Pair (n=2) or quad (n=4) unpacking: a strict tuple, or else any iterable of n ints."""
    ok, values = attempt(strict_tuple, obj, n)
    if ok:
        return values
    iterator = iter(obj)
    values = []
    while (item := next_item(iterator)) is not _EXHAUSTED:
        values.append(to_coordinate(item))
        if len(values) > n:
            raise ValueError(f"Too many values to unpack (expected {n})")
    if len(values) != n:
        raise ValueError(f"Not enough values to unpack (expected {n}, got {len(values)})")
    return tuple(values)


def unpack_pair(obj):
    return unpack(obj, 2)


def unpack_quad(obj):
    return unpack(obj, 4)


def instance_of(cls, obj):
    """Strict argument extraction: the fields of an instance of `cls`."""
    if not _is_a(obj, cls):
        raise cast_error(obj, cls.__qualname__)
    return obj._fields


def spacing_or_none(obj):
    return None if obj is None or obj is OMITTED else instance_of(Spacing, obj)


# --- binding -----------------------------------------------------------------------------------


class _Omitted:
    def __repr__(self):
        return "OMITTED"


OMITTED = _Omitted()  # the slot of an optional parameter that was not given


def _name_list(names):
    quoted = [f"'{n}'" for n in names]
    if len(quoted) <= 2:
        return " and ".join(quoted)
    return ", ".join(quoted[:-1]) + ", and " + quoted[-1]


def _utf8_or_none(name):
    try:
        return str.encode(name, "utf-8") if _is_a(name, str) else None
    except UnicodeEncodeError:
        return None


class Signature:
    """A member's parameter description: positional names (the first `required` of them
    without a default) followed by keyword-only names; no parameter is positional-only."""

    def __init__(self, full_name, positional, required=None, keyword_only=()):
        self.full_name = full_name
        self.positional = tuple(positional)
        self.required = len(self.positional) if required is None else required
        self.names = self.positional + tuple(keyword_only)

    def bind(self, args, kwargs):
        """One slot per parameter (positional, then keyword-only), OMITTED where not given."""
        p = len(self.positional)
        slots = [OMITTED] * len(self.names)
        slots[:min(len(args), p)] = args[:p]
        if len(args) > p:
            raise TypeError(self._too_many(len(args)))
        for name, value in kwargs.items():
            index = self._find(name)
            if index is None:
                raise TypeError(f"{self.full_name} got an unexpected keyword argument '{str(name)}'")
            if slots[index] is not OMITTED:
                raise TypeError(f"{self.full_name} got multiple values for argument "
                                f"'{self.names[index]}'")
            slots[index] = value
        missing = [self.positional[i] for i in range(self.required) if slots[i] is OMITTED]
        if len(args) < self.required and missing:
            noun = "argument" if len(missing) == 1 else "arguments"
            raise TypeError(f"{self.full_name} missing {len(missing)} required positional "
                            f"{noun}: {_name_list(missing)}")
        return slots

    def _find(self, name):
        """The slot of the parameter called `name` (UTF-8, byte for byte); keyword-only first."""
        text = _utf8_or_none(name)
        p = len(self.positional)
        for index in [*range(p, len(self.names)), *range(p)]:
            if self.names[index].encode() == text:
                return index
        return None

    def _too_many(self, given):
        verb = "was" if given == 1 else "were"
        if self.required == len(self.positional):
            count = f"{len(self.positional)}"
        else:
            count = f"from {self.required} to {len(self.positional)}"
        return f"{self.full_name} takes {count} positional arguments but {given} {verb} given"


def takes(*positional, required=None, keyword_only=()):
    """A method: binds its arguments by this description, then checks the receiver, then
    runs the body, which converts the slots in parameter order."""

    def decorate(body):
        class_name = body.__qualname__.split(".")[0]
        sig = Signature(f"{body.__qualname__}()", positional, required, keyword_only)

        # `self` is positional-only so that a keyword called "self" reaches the binder too.
        def method(self, /, *args, **kwargs):
            slots = sig.bind(args, kwargs)
            if not _is_a(self, globals()[class_name]):
                raise cast_error(self, class_name)
            return body(self, *slots)

        method.__name__, method.__qualname__ = body.__name__, body.__qualname__
        return method

    return decorate


def class_takes(*positional, keyword_only=()):
    """The same for a class method, which ignores the class it is called on."""

    def decorate(body):
        sig = Signature(f"{body.__qualname__}()", positional, None, keyword_only)

        def method(cls, /, *args, **kwargs):
            return body(*sig.bind(args, kwargs))

        method.__name__, method.__qualname__ = body.__name__, body.__qualname__
        return classmethod(method)

    return decorate


def no_arguments(body):
    """A method without parameters, refusing arguments with CPython's own messages."""

    def method(self, /, *args, **kwargs):
        if kwargs:
            raise TypeError(f"{body.__qualname__}() takes no keyword arguments")
        if args:
            raise TypeError(f"{body.__qualname__}() takes no arguments ({len(args)} given)")
        return body(self)

    method.__name__, method.__qualname__ = body.__name__, body.__qualname__
    return method


# --- registration details the interpreter shows ---------------------------------------------


def _registered_name(cls):
    """The name the extension registers its classes under, which CPython's own messages about
    them show ("'builtins.Offset' object cannot be interpreted as an integer"); a class statement
    registers plain "Offset", so the comparison reads both alike (test_differential.py)."""
    return f"builtins.{cls.__qualname__}"


# --- the shared record -------------------------------------------------------------------------


class _Record:
    """The protocol every class shares: constructor, immutability, repr, value hash, length and
    indexing (which also gives iteration). Not a base class: `record` copies these members into
    each class, so that, as in the extension, every class owns its slots and derives from object
    alone."""

    def __init_subclass__(cls, **kwargs):
        raise TypeError(f"type '{_registered_name(cls.__base__)}' is not an acceptable base type")

    def __new__(cls, /, *args, **kwargs):
        """Every field optional (0), by position or keyword, stored as given."""
        slots = cls._new_signature.bind(args, kwargs)
        values = [0 if value is OMITTED else named(name, to_coordinate, value)
                  for name, value in zip(cls._field_names, slots)]
        return cls._make(*values)

    @classmethod
    def _make(cls, *fields):
        obj = object.__new__(cls)
        object.__setattr__(obj, "_fields", tuple(fields))
        return obj

    def __setattr__(self, name, value):
        """Instances are immutable: properties cannot be set, and there is no __dict__ to take
        new attributes."""
        raise _refusal(self, name)

    def __delattr__(self, name):
        raise _refusal(self, name)

    def __repr__(self):
        pairs = ", ".join(f"{n}={v}" for n, v in zip(self._field_names, self._fields))
        return f"{type(self).__qualname__}({pairs})"

    def __len__(self):
        return len(self._fields)

    def __getitem__(self, key):
        index = named("index", to_index, key)
        if index < 0:
            index += len(self._fields)
        if not 0 <= index < len(self._fields):
            raise IndexError(self._index_error)
        return self._fields[index]

    # Only == and != are answered; ordering is left to the interpreter, which refuses it.
    def __lt__(self, other):
        return NotImplemented

    __le__ = __gt__ = __ge__ = __lt__

    def __ne__(self, other):
        return not (self == other)  # the interpreter's full ==, reflected operand included

    def __hash__(self):
        return value_hash(self._fields)


def _refusal(obj, name):
    """The interpreter's own messages for a read-only property and for an object without
    __dict__ (which 3.13 explains)."""
    cls = _registered_name(type(obj))
    if isinstance(getattr(type(obj), name, None), property) or name == "_fields":
        return AttributeError(f"attribute '{name}' of '{cls}' objects is not writable")
    reason = " and no __dict__ for setting new attributes" if sys.version_info >= (3, 13) else ""
    return AttributeError(f"'{cls}' object has no attribute '{name}'{reason}")


def record(*field_names, index_error="index out of range"):
    """Makes a class an immutable record of these coordinate fields."""

    def install(cls):
        for name in ("__init_subclass__", "__new__", "_make", "__setattr__", "__delattr__",
                     "__repr__", "__len__", "__getitem__", "__lt__", "__le__", "__gt__", "__ge__",
                     "__ne__", "__hash__"):
            setattr(cls, name, vars(_Record)[name])
        for index, name in enumerate(field_names):
            setattr(cls, name, property(lambda self, i=index: self._fields[i], doc=""))
        cls._field_names = field_names
        cls._index_error = index_error
        cls._new_signature = Signature(f"{cls.__qualname__}.__new__()", field_names, required=0)
        # copy.copy and copy.deepcopy rebuild a value from its class and fields, as the
        # extension's copyreg entry does.
        copyreg.pickle(cls, lambda value: (cls, value._fields))
        return cls

    return install


def _contains_region(outer, inner):
    """Both corners of `inner` lie in the closed rectangle of `outer`."""
    x, y, w, h = outer
    ox, oy, ow, oh = inner
    right, bottom = add32(x, w), add32(y, h)
    return (x <= ox <= right and x <= add32(ox, ow) <= right
            and y <= oy <= bottom and y <= add32(oy, oh) <= bottom)


def _point_in(region, px, py):
    x, y, w, h = region
    return x <= px < add32(x, w) and y <= py < add32(y, h)


# --- Offset ------------------------------------------------------------------------------------


@record("x", "y", index_error="Offset index is out of range")
class Offset:
    __slots__ = ("_fields",)

    def __eq__(self, other):
        if not _is_a(self, Offset):
            return NotImplemented
        ok, pair = attempt(unpack_pair, other)
        return ok and pair == self._fields

    def __bool__(self):
        return self.x != 0 or self.y != 0

    @property
    def is_origin(self):
        return self.x == 0 and self.y == 0

    @property
    def clamped(self):
        return Offset._make(max(self.x, 0), max(self.y, 0))

    @property
    def transpose(self):
        return (self.y, self.x)

    def _operand(self, other):
        if _is_a(other, Offset):
            return other._fields
        ok, pair = attempt(strict_pair, other)
        if ok:
            return pair
        raise TypeError("Expected Offset or tuple of (int, int)")

    def __add__(self, other):
        if not _is_a(self, Offset):
            return NotImplemented
        a, b = self._operand(other)
        return Offset._make(add32(self.x, a), add32(self.y, b))

    def __sub__(self, other):
        if not _is_a(self, Offset):
            return NotImplemented
        a, b = self._operand(other)
        return Offset._make(sub32(self.x, a), sub32(self.y, b))

    def __mul__(self, other):
        if not _is_a(self, Offset):
            return NotImplemented
        x, y = self._fields
        ok, n = attempt(to_coordinate, other)
        if ok:
            return Offset._make(mul32(x, n), mul32(y, n))
        ok, f = attempt(to_double, other)
        if ok:
            return Offset._make(floor_saturate(x * f), floor_saturate(y * f))
        ok, pair = attempt(strict_pair, other)
        if ok:
            return Offset._make(mul32(x, pair[0]), mul32(y, pair[1]))
        ok, factors = attempt(strict_float_pair, other)
        if ok:
            return Offset._make(floor_saturate(x * factors[0]), floor_saturate(y * factors[1]))
        if _is_a(other, Size):
            return Offset._make(mul32(x, other.width), mul32(y, other.height))
        raise TypeError("Can't multiply by this type")

    def __neg__(self):
        return Offset._make(neg32(self.x), neg32(self.y))

    @takes("destination", "factor")
    def blend(self, destination, factor):
        dx, dy = named("destination", instance_of, Offset, destination)
        factor = named("factor", to_double, factor)

        def axis(s, d):
            return floor_saturate((float(d) - float(s)) * factor + float(s))

        return Offset._make(axis(self.x, dx), axis(self.y, dy))

    @takes("other")
    def get_distance_to(self, other):
        ox, oy = named("other", instance_of, Offset, other)
        dx, dy = float(sub32(ox, self.x)), float(sub32(oy, self.y))
        return math.sqrt(dx * dx + dy * dy)

    @takes("width", "height")
    def clamp(self, width, height):
        width = named("width", to_coordinate, width)
        height = named("height", to_coordinate, height)
        return Offset._make(clamp_to_zero_and(self.x, sub32(width, 1)),
                            clamp_to_zero_and(self.y, sub32(height, 1)))


# --- Size --------------------------------------------------------------------------------------


@record("width", "height")
class Size:
    __slots__ = ("_fields",)

    def __eq__(self, other):
        if not _is_a(self, Size):
            return NotImplemented
        ok, pair = attempt(unpack_pair, other)
        return ok and pair == self._fields

    def __bool__(self):
        return mul32(self.width, self.height) != 0

    def __contains__(self, item):
        ok, pair = attempt(strict_pair, item)
        if not ok:
            raise TypeError("Dimensions.__contains__ requires an iterable of two integers")
        return self._holds(*pair)

    def _holds(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def _operand(self, other):
        ok, pair = attempt(strict_pair, other)
        if ok:
            return pair
        if _is_a(other, Size):
            return other._fields
        raise TypeError("Expected tuple of (int, int) or Size")

    def __add__(self, other):
        if not _is_a(self, Size):
            return NotImplemented
        a, b = self._operand(other)
        return Size._make(add32(self.width, a), add32(self.height, b))

    def __sub__(self, other):
        if not _is_a(self, Size):
            return NotImplemented
        a, b = self._operand(other)
        return Size._make(sub32(self.width, a), sub32(self.height, b))

    @property
    def area(self):
        return mul32(self.width, self.height)

    @property
    def region(self):
        return Region._make(0, 0, self.width, self.height)

    @property
    def line_range(self):
        return range(0, self.height, 1)

    @no_arguments
    def _as_tuple(self):
        return (self.width, self.height)

    @takes("width")
    def with_width(self, width):
        return Size._make(named("width", to_coordinate, width), self.height)

    @takes("height")
    def with_height(self, height):
        return Size._make(self.width, named("height", to_coordinate, height))

    @takes("x", "y")
    def contains(self, x, y):
        x = named("x", to_coordinate, x)
        y = named("y", to_coordinate, y)
        return self._holds(x, y)

    @takes("point")
    def contains_point(self, point):
        ok, pair = attempt(strict_pair, point)
        if ok:
            return self._holds(*pair)
        if _is_a(point, Offset):
            return self._holds(point.x, point.y)
        return False

    @takes("offset")
    def clamp_offset(self, offset):
        x, y = named("offset", instance_of, Offset, offset)
        return Offset._make(clamp_to_zero_and(x, sub32(self.width, 1)),
                            clamp_to_zero_and(y, sub32(self.height, 1)))


# --- Spacing -----------------------------------------------------------------------------------


@record("top", "right", "bottom", "left")
class Spacing:
    __slots__ = ("_fields",)

    def __eq__(self, other):
        if not _is_a(self, Spacing) or not _is_a(other, Spacing):
            return NotImplemented
        return self._fields == other._fields

    def __bool__(self):
        return any(side != 0 for side in self._fields)

    def _operand(self, other):
        ok, quad = attempt(strict_quad, other)
        if ok:
            return quad
        if _is_a(other, Spacing):
            return other._fields
        raise TypeError("Expected tuple of (int, int, int, int)")

    def __add__(self, other):
        if not _is_a(self, Spacing):
            return NotImplemented
        return Spacing._make(*map(add32, self._fields, self._operand(other)))

    def __sub__(self, other):
        if not _is_a(self, Spacing):
            return NotImplemented
        return Spacing._make(*map(sub32, self._fields, self._operand(other)))

    @property
    def width(self):
        return add32(self.left, self.right)

    @property
    def height(self):
        return add32(self.top, self.bottom)

    @property
    def max_width(self):
        return max(self.left, self.right)

    @property
    def max_height(self):
        return max(self.top, self.bottom)

    @property
    def top_left(self):
        return (self.left, self.top)

    @property
    def bottom_right(self):
        return (self.right, self.bottom)

    @property
    def totals(self):
        return (self.width, self.height)

    @property
    def css(self):
        top, right, bottom, left = self._fields
        if top == right == bottom == left:
            sides = [top]
        elif top == bottom and right == left:
            sides = [top, right]
        else:
            sides = [top, right, bottom, left]
        return " ".join(str(side) for side in sides)

    @no_arguments
    def _as_tuple(self):
        return self._fields

    @takes("other")
    def grow_maximum(self, other):
        theirs = named("other", instance_of, Spacing, other)
        return Spacing._make(*map(max, self._fields, theirs))

    @class_takes("pad")
    def unpack(pad):
        ok, v = attempt(to_coordinate, pad)
        if ok:
            return Spacing._make(v, v, v, v)
        if _is_a(pad, tuple) and tuple.__len__(pad) == 1:
            ok, v = attempt(to_coordinate, tuple.__getitem__(pad, 0))
            if ok:
                return Spacing._make(v, v, v, v)
        ok, pair = attempt(strict_pair, pad)
        if ok:
            return Spacing._make(*pair, *pair)
        ok, quad = attempt(strict_quad, pad)
        if ok:
            return Spacing._make(*quad)
        iterator = iter(pad)
        values = []
        while (item := next_item(iterator)) is not _EXHAUSTED:
            values.append(to_coordinate(item))
            if len(values) == 5:
                raise ValueError("Too many values to unpack (expected max 4)")
        if len(values) == 1:
            return Spacing._make(*values * 4)
        if len(values) == 2:
            return Spacing._make(*values * 2)
        if len(values) == 4:
            return Spacing._make(*values)
        raise ValueError("Expected integer or tuple of 1, 2, 4 integers")

    @class_takes("amount")
    def vertical(amount):
        amount = named("amount", to_coordinate, amount)
        return Spacing._make(amount, 0, amount, 0)

    @class_takes("amount")
    def horizontal(amount):
        amount = named("amount", to_coordinate, amount)
        return Spacing._make(0, amount, 0, amount)

    @class_takes("amount")
    def all(amount):
        amount = named("amount", to_coordinate, amount)
        return Spacing._make(amount, amount, amount, amount)


# --- Region ------------------------------------------------------------------------------------


def _grown(region, margin):
    x, y, w, h = region
    top, right, bottom, left = margin
    if margin == (0, 0, 0, 0):
        return region
    width = add32(add32(right, left), w)
    height = add32(add32(bottom, top), h)
    return (sub32(x, left), sub32(y, top), max(width, 0), max(height, 0))


def _shrunk(region, margin):
    x, y, w, h = region
    top, right, bottom, left = margin
    if margin == (0, 0, 0, 0):
        return region
    width = sub32(w, add32(left, right))
    height = sub32(h, add32(top, bottom))
    return (add32(x, left), add32(y, top), max(width, 0), max(height, 0))


def _confined(start, extent, lo, span):
    """The start of an extent moved the least distance into [lo, lo + span]; near edge wins."""
    return max(lo, min(start, sub32(add32(lo, span), extent)))


def _magnitude(v):
    return neg32(v) if v < 0 else v  # wraps: the magnitude of INT32_MIN is INT32_MIN


def _scroll_step(start, extent, window_start, window_extent):
    clipped_end = add32(start, min(extent, window_extent))
    window_end = add32(window_start, window_extent)
    if window_start <= start < window_end and window_start <= clipped_end < window_end:
        return 0
    to_start = sub32(start, window_start)
    to_end = sub32(clipped_end, window_end)
    return to_start if _magnitude(to_start) < _magnitude(to_end) else to_end


def _inflection(start, extent, container_start, container_extent):
    """-1, 0 or +1: the side on which a span that does not fit is flipped."""
    end = add32(start, extent)
    if container_start < start and end <= add32(container_start, container_extent):
        return 0
    return 1 if start < container_start else -1


@record("x", "y", "width", "height")
class Region:
    __slots__ = ("_fields",)

    def __eq__(self, other):
        if not _is_a(self, Region) or not _is_a(other, Region):
            return NotImplemented
        return self._fields == other._fields

    def __bool__(self):
        return mul32(self.width, self.height) > 0

    def __contains__(self, item):
        if _is_a(item, Region):
            return _contains_region(self._fields, item._fields)
        ok, pair = attempt(strict_pair, item)
        if ok:
            return _point_in(self._fields, *pair)
        if _is_a(item, Offset):
            return _point_in(self._fields, item.x, item.y)
        return False

    def __add__(self, other):
        if not _is_a(self, Region):
            return NotImplemented
        dx, dy = unpack_pair(other)
        return Region._make(add32(self.x, dx), add32(self.y, dy), self.width, self.height)

    def __sub__(self, other):
        if not _is_a(self, Region):
            return NotImplemented
        dx, dy = unpack_pair(other)
        return Region._make(sub32(self.x, dx), sub32(self.y, dy), self.width, self.height)

    # Derived edges and properties.

    @property
    def right(self):
        return add32(self.x, self.width)

    @property
    def bottom(self):
        return add32(self.y, self.height)

    @property
    def area(self):
        return mul32(self.width, self.height)

    @property
    def offset(self):
        return Offset._make(self.x, self.y)

    @property
    def size(self):
        return Size._make(self.width, self.height)

    @property
    def center(self):
        return (self.x + self.width * 0.5, self.y + self.height * 0.5)

    @property
    def top_right(self):
        return Offset._make(self.right, self.y)

    @property
    def bottom_left(self):
        return Offset._make(self.x, self.bottom)

    @property
    def bottom_right(self):
        return Offset._make(self.right, self.bottom)

    @property
    def bottom_right_inclusive(self):
        return Offset._make(sub32(self.right, 1), sub32(self.bottom, 1))

    @property
    def corners(self):
        return (self.x, self.y, self.right, self.bottom)

    @property
    def column_span(self):
        return (self.x, self.right)

    @property
    def line_span(self):
        return (self.y, self.bottom)

    @property
    def column_range(self):
        return range(self.x, self.right, 1)

    @property
    def line_range(self):
        return range(self.y, self.bottom, 1)

    @property
    def reset_offset(self):
        return Region._make(0, 0, self.width, self.height)

    # Constructors.

    @class_takes("regions")
    def from_union(regions):
        iterator = iter(regions)
        items = []
        while (item := next_item(iterator)) is not _EXHAUSTED:
            if not _is_a(item, Region):
                raise cast_error(item, "Region")
            items.append(item)
        if not items:
            raise ValueError("At least one region expected")
        min_x = min(r.x for r in items)
        min_y = min(r.y for r in items)
        max_right = max(r.right for r in items)
        max_bottom = max(r.bottom for r in items)
        return Region._make(min_x, min_y, sub32(max_right, min_x), sub32(max_bottom, min_y))

    @class_takes("x1", "y1", "x2", "y2")
    def from_corners(x1, y1, x2, y2):
        x1 = named("x1", to_coordinate, x1)
        y1 = named("y1", to_coordinate, y1)
        x2 = named("x2", to_coordinate, x2)
        y2 = named("y2", to_coordinate, y2)
        return Region._make(x1, y1, sub32(x2, x1), sub32(y2, y1))

    @class_takes("offset", "size")
    def from_offset(offset, size):
        ox, oy = unpack_pair(offset)
        w, h = unpack_pair(size)
        return Region._make(ox, oy, w, h)

    @class_takes("window_region", "region", keyword_only=("top",))
    def get_scroll_to_visible(window_region, region, top):
        wx, wy, ww, wh = named("window_region", instance_of, Region, window_region)
        rx, ry, rw, rh = named("region", instance_of, Region, region)
        top = False if top is OMITTED else named("top", to_bool, top)
        if not top and _contains_region((wx, wy, ww, wh), (rx, ry, rw, rh)):
            return Offset._make(0, 0)
        dx = _scroll_step(rx, rw, wx, ww)
        dy = sub32(ry, wy) if top else _scroll_step(ry, rh, wy, wh)
        return Offset._make(dx, dy)

    # Queries.

    @takes("x", "y")
    def contains(self, x, y):
        x = named("x", to_coordinate, x)
        y = named("y", to_coordinate, y)
        return _point_in(self._fields, x, y)

    @takes("point")
    def contains_point(self, point):
        ok, pair = attempt(strict_pair, point)
        if ok:
            return _point_in(self._fields, *pair)
        if _is_a(point, Offset):
            return _point_in(self._fields, point.x, point.y)
        raise TypeError("Expected tuple of (int, int)")

    @takes("other")
    def contains_region(self, other):
        return _contains_region(self._fields, named("other", instance_of, Region, other))

    @takes("other")
    def overlaps(self, other):
        ox, oy, ow, oh = named("other", instance_of, Region, other)

        def along(start, end, o_start, o_end):
            return (start <= o_start < end or start < o_end < end
                    or (o_start < start and o_end >= end))

        return (along(self.x, self.right, ox, add32(ox, ow))
                and along(self.y, self.bottom, oy, add32(oy, oh)))

    @takes("region")
    def get_spacing_between(self, region):
        ox, oy, ow, oh = named("region", instance_of, Region, region)
        return Spacing._make(sub32(oy, self.y), sub32(self.right, add32(ox, ow)),
                             sub32(self.bottom, add32(oy, oh)), sub32(ox, self.x))

    # Resizing.

    @takes("width", "height")
    def clip(self, width, height):
        width = named("width", to_coordinate, width)
        height = named("height", to_coordinate, height)
        x1 = clamp_to_zero_and(self.x, width)
        y1 = clamp_to_zero_and(self.y, height)
        x2 = clamp_to_zero_and(self.right, width)
        y2 = clamp_to_zero_and(self.bottom, height)
        return Region._make(x1, y1, sub32(x2, x1), sub32(y2, y1))

    @takes("margin")
    def grow(self, margin):
        return Region._make(*_grown(self._fields, unpack_quad(margin)))

    @takes("margin")
    def _grow(self, margin):
        return Region._make(*_grown(self._fields, named("margin", strict_quad, margin)))

    @takes("margin")
    def shrink(self, margin):
        return Region._make(*_shrunk(self._fields, unpack_quad(margin)))

    @takes("margin")
    def _shrink(self, margin):
        return Region._make(*_shrunk(self._fields, named("margin", strict_quad, margin)))

    @takes("size")
    def expand(self, size):
        sw, sh = named("size", strict_pair, size)
        return Region._make(sub32(self.x, sw), sub32(self.y, sh),
                            add32(self.width, mul32(2, sw)), add32(self.height, mul32(2, sh)))

    @takes("size")
    def crop_size(self, size):
        cw, ch = unpack_pair(size)
        return Region._make(self.x, self.y, min(self.width, cw), min(self.height, ch))

    @takes("size")
    def _crop_size(self, size):
        cw, ch = named("size", strict_pair, size)
        return Region._make(self.x, self.y, min(self.width, cw), min(self.height, ch))

    # Splitting and combining.

    @takes("region")
    def intersection(self, region):
        ox, oy, ow, oh = named("region", instance_of, Region, region)

        def clamp_hi(v, lo, hi):
            return hi if v > hi else max(v, lo)

        o_right, o_bottom = add32(ox, ow), add32(oy, oh)
        x1 = clamp_hi(self.x, ox, o_right)
        y1 = clamp_hi(self.y, oy, o_bottom)
        x2 = clamp_hi(self.right, ox, o_right)
        y2 = clamp_hi(self.bottom, oy, o_bottom)
        return Region._make(x1, y1, sub32(x2, x1), sub32(y2, y1))

    @takes("region")
    def union(self, region):
        ox, oy, ow, oh = named("region", instance_of, Region, region)
        x1, y1 = min(self.x, ox), min(self.y, oy)
        x2, y2 = max(self.right, add32(ox, ow)), max(self.bottom, add32(oy, oh))
        return Region._make(x1, y1, sub32(x2, x1), sub32(y2, y1))

    @takes("cut_x", "cut_y")
    def split(self, cut_x, cut_y):
        cut_x = named("cut_x", to_coordinate, cut_x)
        cut_y = named("cut_y", to_coordinate, cut_y)
        x, y, w, h = self._fields
        cx = add32(cut_x, w) if cut_x < 0 else cut_x
        cy = add32(cut_y, h) if cut_y < 0 else cut_y
        return (Region._make(x, y, cx, cy),
                Region._make(add32(x, cx), y, sub32(w, cx), cy),
                Region._make(x, add32(y, cy), cx, sub32(h, cy)),
                Region._make(add32(x, cx), add32(y, cy), sub32(w, cx), sub32(h, cy)))

    @takes("cut")
    def split_vertical(self, cut):
        cut = named("cut", to_coordinate, cut)
        x, y, w, h = self._fields
        c = add32(cut, w) if cut < 0 else cut
        return (Region._make(x, y, c, h), Region._make(add32(x, c), y, sub32(w, c), h))

    @takes("cut")
    def split_horizontal(self, cut):
        cut = named("cut", to_coordinate, cut)
        x, y, w, h = self._fields
        c = add32(cut, h) if cut < 0 else cut
        return (Region._make(x, y, w, c), Region._make(x, add32(y, c), w, sub32(h, c)))

    # Placement.

    @takes("offset")
    def at_offset(self, offset):
        ox, oy = unpack_pair(offset)
        return Region._make(ox, oy, self.width, self.height)

    @takes("offset")
    def translate(self, offset):
        ox, oy = unpack_pair(offset)
        return Region._make(add32(self.x, ox), add32(self.y, oy), self.width, self.height)

    @takes("container", "x_axis", "y_axis", required=1)
    def translate_inside(self, container, x_axis, y_axis):
        cx, cy, cw, ch = named("container", instance_of, Region, container)
        x_axis = True if x_axis is OMITTED else named("x_axis", to_bool, x_axis)
        y_axis = True if y_axis is OMITTED else named("y_axis", to_bool, y_axis)
        x, y, w, h = self._fields
        return Region._make(_confined(x, w, cx, cw) if x_axis else x,
                            _confined(y, h, cy, ch) if y_axis else y, w, h)

    @takes("x_axis", "y_axis", "margin", required=0)
    def inflect(self, x_axis, y_axis, margin):
        x_axis = 1 if x_axis is OMITTED else named("x_axis", to_coordinate, x_axis)
        y_axis = 1 if y_axis is OMITTED else named("y_axis", to_coordinate, y_axis)
        margin = named("margin", spacing_or_none, margin)
        return Region._make(*self._inflected(x_axis, y_axis, margin))

    def _inflected(self, fx, fy, margin):
        top, right, bottom, left = margin if margin is not None else (0, 0, 0, 0)
        x, y, w, h = self._fields
        return (add32(x, mul32(fx, add32(w, max(left, right)))),
                add32(y, mul32(fy, add32(h, max(top, bottom)))), w, h)

    @takes("constrain_x", "constrain_y", "margin", "container")
    def constrain(self, constrain_x, constrain_y, margin, container):
        mode_x = named("constrain_x", to_text, constrain_x)
        mode_y = named("constrain_y", to_text, constrain_y)
        margin = named("margin", instance_of, Spacing, margin)
        cx, cy, cw, ch = named("container", instance_of, Region, container)
        x, y, w, h = self._fields
        gx, gy, gw, gh = _grown(self._fields, margin)
        fx = _inflection(gx, gw, cx, cw) if mode_x == b"inflect" else 0
        fy = _inflection(gy, gh, cy, ch) if mode_y == b"inflect" else 0
        if b"inflect" in (mode_x, mode_y):
            x1, y1, _, _ = self._inflected(fx, fy, margin)
        else:
            x1, y1 = x, y
        sx, sy, sw, sh = _shrunk((cx, cy, cw, ch), margin)
        x2 = x1 if mode_x == b"none" else _confined(x1, w, sx, sw)
        y2 = y1 if mode_y == b"none" else _confined(y1, h, sy, sh)
        return Region._make(x2, y2, w, h)
