"""Bytes to calls: the decoder of the coverage-guided fuzzer, and the check it runs.

`decode(data)` reads a byte string as a sequence of calls over every member of the four classes
(constructors, methods, class methods, properties and the protocol operations), with arguments
drawn from plain values, edge values and the hostile objects of tests/hostile.py and
tests/test_differential.py. Each call is Python source text, so a failure shows it as it is.
Every byte string decodes to something: a read past the end gives zeros. Each call has its own
length-prefixed stretch of the input (see `frames`), so calls join into one input and split
apart again exactly: the corpus in the repository is the minimal set of single calls that
libFuzzer kept, packed into a few files. A call starts with what it calls, by name ("Region.clip",
or a protocol template such as "{r} + {a}"), so a member added or moved changes nothing an
input stands for; bytes that name nothing are mapped onto a name by their hash (and `pack`
writes that name in).

`check(data)` runs each call against the extension and against the plain-Python twin
(tests/twin.py) and raises `Difference` unless both give the same result (value and type), or
the same exception (type, message and cause), with the same calls on the argument helpers.

`make fuzz-guided` drives `check` with libFuzzer through atheris (tests/fuzz_guided.py); the
suite replays the corpus in tests/fuzz_corpus/ (tests/test_guided_corpus.py). To see what a file
decodes to and what both sides do with it:
    PYTHONPATH=build/dev python tests/guided.py FILE...
"""

import copy
import ctypes
import hashlib
import os
import pathlib
import struct
import sys
import warnings
import zlib

import catalogue
import hostile
import test_differential as diff
from member_calls import REGISTRATION, kind_of, parameters

MAX_CALLS = 64
MAX_DEPTH = 2
MAX_ITEMS = 5


class Reader:
    """The input, consumed from the front; zeros once it is used up."""

    def __init__(self, data):
        self.data = data
        self.position = 0

    def take(self, n):
        chunk = self.data[self.position:self.position + n]
        self.position += n
        return chunk + bytes(n - len(chunk))

    def byte(self):
        return self.take(1)[0]

    def name(self):
        """The bytes up to the next NUL (which is consumed), or to the end."""
        end = self.data.find(b"\0", self.position)
        end = len(self.data) if end < 0 else end
        chunk = self.data[self.position:end]
        self.position = end + 1
        return chunk

    def below(self, n):
        return self.byte() % n

    def pick(self, options):
        return options[self.below(len(options))]

    def signed(self, size):
        # Little-endian and unaltered, so that libFuzzer can copy the operands of the
        # extension's comparisons straight into the input.
        return int.from_bytes(self.take(size), "little", signed=True)

    def double(self):
        return struct.unpack("<d", self.take(8))[0]


# --- values ------------------------------------------------------------------------------------

EDGE_COORDS = [str(v) for v in diff.EDGE_COORDS]
BIG_INTS = [str(v) for v in diff.BIG_INTS]
EDGE_FLOATS = [diff.float_source(v) for v in diff.EDGE_FLOATS]
TEXTS = [repr(t) for t in diff.TEXTS] + [f"Text({t!r})" for t in ("inflect", "none", "x")]
ODDITIES = ["None", "b''", "b'inflect'", "NotImplemented", "slice(0, 2)", "object()", "1j",
            "[]", "()", "{}"]
EXCEPTIONS = ['ValueError("bad value")', 'TypeError("bad type")', 'LookupError("lookup")',
              'OverflowError("too big")', 'IndexError("index")', 'Boom("boom")',
              'BoomBase("boom base")', 'StopIteration()', 'InternalFailure("from python")']
HOSTILE = ["RaisingIndex()", "RaisingIndex(BoomBase)", "RaisingIndex(unprintable_type_error)",
           "RaisingFloat()", "RaisingBool()", "OddBool()", "RaisingEq()", "RaisingIter()",
           "BadIter()", "NoTruth()", "ModuleRaises()", "Unprintable()", "NUMPY_TRUE",
           "NUMPY_FALSE", "NUMPY_RAISING", "NUMPY_ODD", "NUMPY_NO_BOOL", "FakeNumpyTrue()",
           "FakeNumpyFalse()", "FakeNumpyNoTruth()"]
CLASS_NAMES = tuple(REGISTRATION)


def cell(r):
    """One of the few cells of a small layout, where the geometry's cases (touching,
    overlapping, flipping, confining) meet."""
    return str(r.below(17) - 4)


def coordinate(r):
    form = r.below(4)
    if form == 0:
        return r.pick(EDGE_COORDS)
    if form == 1:
        return str(r.signed(4))
    return cell(r)


def fields(r, n):
    """n coordinates: half the time all cells, so that the edges of the instances in one call
    line up as often as they can meet."""
    field = cell if r.below(2) else coordinate
    return [field(r) for _ in range(n)]


def instance(r, cls=None):
    cls = cls or r.pick(CLASS_NAMES)
    return f"{cls}({', '.join(fields(r, len(diff.FIELDS[cls])))})"


def integer(r):
    form = r.below(3)
    if form == 0:
        return r.pick(BIG_INTS)
    if form == 1:
        return str(r.signed(8))
    return coordinate(r)


def floating(r):
    return r.pick(EDGE_FLOATS) if r.below(2) else diff.float_source(r.double())


def items(r, depth):
    return [value(r, depth + 1) for _ in range(r.below(MAX_ITEMS + 1))]


def container(r, depth):
    form = r.below(9)
    parts = items(r, depth)
    listed = diff.list_source(parts)
    if form == 8:
        return f"range({coordinate(r)}, {coordinate(r)})"
    return [diff.tuple_source(parts), listed, f"Pair({diff.tuple_source(parts)})",
            f"LyingTuple({diff.tuple_source(parts)})", f"counted({listed})", f"Once({listed})",
            f"Failing({listed})", f"GetItemOnly({listed}, {r.below(7) - 1})"][form]


def wrapper(r, depth):
    """A hostile object around another value."""
    inner = value(r, depth + 1)
    form = r.below(9)
    if form == 0:
        return f"Idx({r.pick(EXCEPTIONS)})"
    if form == 1:
        return f"counted([{coordinate(r)}, {r.pick(EXCEPTIONS)}])"
    return [f"Idx({inner})", f"Index({inner})", f"Flt({inner})", f"Float({inner})",
            f"Num({integer(r)}, {floating(r)})", f"EqAs({inner})", f"OddEq({inner})",
            ][form - 2]


def value(r, depth=0):
    """Any argument: mostly a value of a kind some parameter takes, sometimes a hostile one."""
    leaf = depth >= MAX_DEPTH
    form = r.below(12 if leaf else 16)
    if form < 3:
        return coordinate(r)
    return [
        None, None, None,
        lambda: integer(r),
        lambda: floating(r),
        lambda: r.pick(["True", "False"]),
        lambda: r.pick(TEXTS),
        lambda: r.pick(ODDITIES),
        lambda: instance(r),
        lambda: instance(r),
        lambda: r.pick(HOSTILE),
        # An int subclass, or a never-ending iterator of coordinates (hostile.Endless yields
        # forever, so it only ever yields what no consumer accepts for long).
        lambda: f"IntSub({coordinate(r)})" if r.below(2) else f"Endless({coordinate(r)})",
        lambda: container(r, depth),
        lambda: container(r, depth),
        lambda: wrapper(r, depth),
        lambda: f"endless({value(r, depth + 1)})",
    ][form]()


# Values of the kind a parameter takes, three times in four: hostile ones stop a call early, so
# the deep paths of a member need arguments that get past its first checks.


def shaped(r, parts):
    """The same items as a tuple, a list, a tuple subclass or an iterator."""
    listed = diff.list_source(parts)
    return r.pick([diff.tuple_source(parts), listed, f"Pair({diff.tuple_source(parts)})",
                   f"counted({listed})"])


def coordinates(r, n):
    return shaped(r, fields(r, n))


def pair(r):
    return r.pick([
        lambda: coordinates(r, 2), lambda: coordinates(r, 2), lambda: instance(r, "Offset"),
        lambda: instance(r, "Size"), lambda: f"range({coordinate(r)}, {coordinate(r)} + 2)",
        lambda: coordinates(r, r.below(4))])()


def quad(r):
    return r.pick([
        lambda: coordinates(r, 4), lambda: coordinates(r, 4), lambda: instance(r, "Spacing"),
        lambda: instance(r, "Region"), lambda: coordinates(r, r.below(3) + 3)])()


GOOD = {
    "coord": lambda r: r.pick([coordinate, coordinate, integer,
                               lambda r: f"Idx({coordinate(r)})",
                               lambda r: r.pick(["True", "False"])])(r),
    "float": lambda r: r.pick([floating, floating, coordinate,
                               lambda r: f"Flt({floating(r)})",
                               lambda r: f"Idx({coordinate(r)})"])(r),
    "bool": lambda r: r.pick(["True", "False", "True", "False", "NUMPY_TRUE", "NUMPY_FALSE",
                              "FakeNumpyTrue()", "FakeNumpyFalse()", "FakeNumpyNoTruth()"]),
    "text": lambda r: r.pick(TEXTS),
    "pair": pair,
    "quad": quad,
    "offset": lambda r: instance(r, "Offset"),
    "region": lambda r: instance(r, "Region"),
    "spacing": lambda r: instance(r, "Spacing"),
    "spacing?": lambda r: "None" if r.below(2) else instance(r, "Spacing"),
    "regions": lambda r: shaped(r, [instance(r, "Region") if r.below(4) else value(r, 1)
                                    for _ in range(r.below(5))]),
    "pad": lambda r: r.pick([coordinate, lambda r: coordinates(r, r.pick([1, 2, 4])),
                             lambda r: coordinates(r, r.below(6)),
                             lambda r: instance(r, "Spacing")])(r),
    "index": lambda r: r.pick([lambda r: str(r.below(13) - 6), integer,
                               lambda r: f"Idx({r.below(13) - 6})",
                               lambda r: r.pick(["True", "False"])])(r),
    "operand": lambda r: r.pick([pair, quad, instance, lambda r: container(r, 0)])(r),
    "factor": lambda r: r.pick([coordinate, floating, integer, pair,
                                lambda r: instance(r, "Size"),
                                lambda r: diff.tuple_source([floating(r), floating(r)]),
                                lambda r: diff.tuple_source([floating(r), coordinate(r)])])(r),
}

assert set(catalogue.PARAMETER_KINDS) <= set(GOOD), "a parameter kind without values in GOOD"


def argument(r, kind):
    return GOOD[kind](r) if kind in GOOD and r.below(4) else value(r)


def kind_of_parameter(member, name):
    """The kind tests/catalogue.py gives the parameter; a name the member does not have (an
    unknown keyword, a surplus argument) gets a coordinate."""
    param = catalogue.member(member).param(name)
    return param.kind if param else "coord"


# --- calls -------------------------------------------------------------------------------------

UNKNOWN_KEYWORDS = diff.UNKNOWN_NAMES
KEYWORD_STYLES = ("plain", "plain", "joined", "text")


def arguments(r, member):
    """An argument list for a member. Three times in four it is well-formed: the first few
    parameters by position, every other required one and some optional ones by keyword.
    Otherwise any number of positional values, then a few keywords (its own parameters or
    unknown ones), each name given at most once."""
    positional, required, keyword_only = parameters(member)
    if r.below(4):
        count = r.below(len(positional) + 1)
        keywords = [name for i, name in enumerate(positional[count:], count)
                    if i < required or r.below(2)]
        keywords += [name for name in keyword_only if r.below(2)]
    else:
        count = r.below(len(positional) + 2)
        keywords = list(dict.fromkeys(r.pick(positional + keyword_only + UNKNOWN_KEYWORDS)
                                      for _ in range(r.below(3))))
    parts = [argument(r, kind_of_parameter(member, positional[i]) if i < len(positional) else "any")
             for i in range(count)]
    for name in keywords:
        style = r.pick(KEYWORD_STYLES)
        parts.append(diff.keyword_source(name, argument(r, kind_of_parameter(member, name)), style))
    return ", ".join(parts)


# The protocol operations, as templates ({r} the receiver, {a} another value, {n} an attribute
# name), with the kind of {a}.
PROTOCOL = [("repr({r})", None), ("str({r})", None), ("hash({r})", None), ("bool({r})", None),
            ("len({r})", None), ("-{r}", None), ("list({r})", None), ("[*{r}]", None),
            ("list(reversed({r}))", None), ("{r}[{a}]", "index"), ("{a} in {r}", "operand"),
            ("{r} == {a}", "operand"), ("{r} != {a}", "operand"), ("{a} == {r}", "operand"),
            ("{a} != {r}", "operand"), ("{r} < {a}", "operand"), ("{r} >= {a}", "operand"),
            ("{r} + {a}", "operand"), ("{r} - {a}", "operand"), ("{r} * {a}", "factor"),
            ("{a} + {r}", "operand"), ("{a} - {r}", "operand"), ("{a} * {r}", "factor"),
            ("setattr({r}, {n}, {a})", "any"), ("delattr({r}, {n})", None),
            ("copy.copy({r})", None), ("copy.deepcopy({r})", None)]
MEMBERS = [f"{cls}.{name}" for cls, m in REGISTRATION.items()
           for name in m.properties + m.methods + m.class_methods + ("__new__",)]


def member_call(r, member):
    cls, name = member.split(".")
    kind = kind_of(member)
    if kind == "properties":
        return f"{instance(r, cls)}.{name}"
    if name == "__new__":
        args = arguments(r, member)
        if r.below(2):
            return f"{cls}({args})"
        return f"{cls}.__new__({cls}{', ' + args if args else ''})"
    if kind == "class_methods":
        on = cls if r.below(4) else instance(r, cls)
        return f"{on}.{name}({arguments(r, member)})"
    return f"{instance(r, cls)}.{name}({arguments(r, member)})"


def protocol_call(r, name):
    template, kind = PROTOCOL_BY_NAME[name]
    cls = r.pick(CLASS_NAMES)
    receiver = instance(r, cls)
    other = argument(r, kind) if kind else ""
    names = diff.FIELDS[cls] + ("area", "extra")
    return template.format(r=receiver, a=other, n=repr(r.pick(names)))


PROTOCOL_BY_NAME = {template: (template, kind) for template, kind in PROTOCOL}
assert len(PROTOCOL_BY_NAME) == len(PROTOCOL)


def chosen(selector):
    """The protocol template or member a call's leading name stands for. Any other bytes
    (libFuzzer's mutations make them) go to a protocol operation one time in three, as their
    hash says: the same bytes always to the same one while the lists stay as they are."""
    text = selector.decode("latin-1")
    if text in PROTOCOL_BY_NAME or text in MEMBERS:
        return text
    h = zlib.crc32(selector)
    return PROTOCOL[(h // 3) % len(PROTOCOL)][0] if h % 3 == 0 else MEMBERS[(h // 3) % len(MEMBERS)]


def call(r):
    name = chosen(r.name())
    return protocol_call(r, name) if name in PROTOCOL_BY_NAME else member_call(r, name)


def frames(data):
    """The input cut into calls: each is a length byte and that many bytes (zeros where the
    input ends early), so a change inside one call leaves the others alone, and inputs join
    and split exactly."""
    frames, position = [], 0
    while True:
        size = data[position] if position < len(data) else 0
        body = data[position + 1:position + 1 + size]
        frames.append(bytes([size]) + body + bytes(size - len(body)))
        position += 1 + size
        if position >= len(data) or len(frames) == MAX_CALLS:
            return frames


def decode(data):
    """The calls a byte string stands for (at least one)."""
    return [call(Reader(frame[1:])) for frame in frames(data)]


# --- running both sides ------------------------------------------------------------------------

def extension_internal_failure():
    """The extension's InternalFailure class, which it creates when it first needs it: an
    invalid operation code handed straight to a comparison slot makes it raise one."""
    get_slot = ctypes.pythonapi.PyType_GetSlot
    get_slot.restype = ctypes.c_void_p
    get_slot.argtypes = [ctypes.py_object, ctypes.c_int]
    compare = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object,
                                ctypes.c_int)(get_slot(diff.ext.Offset, 67))  # Py_tp_richcompare
    try:
        compare(diff.ext.Offset(), diff.ext.Offset(), 6)
    except BaseException as failure:
        return type(failure)
    raise AssertionError("an invalid comparison code was accepted")


HOSTILE_NAMES = {name: getattr(hostile, name) for name in dir(hostile) if not name.startswith("_")}
INTERNAL_FAILURE = {"extension": extension_internal_failure(), "twin": diff.twin.InternalFailure}
NAMESPACES = {side: {**HOSTILE_NAMES, **names, "InternalFailure": INTERNAL_FAILURE[side],
                     "copy": copy} for side, names in diff.NAMESPACES.items()}


def text_of(exc):
    try:
        return diff.plain_names(str(exc))
    except Exception as error:  # a hostile message: compare what str() raised instead
        return f"<str() raised {type(error).__qualname__}>"


def describe_error(exc):
    cause = exc.__cause__
    return (type(exc).__qualname__, text_of(exc),
            None if cause is None else (type(cause).__qualname__, text_of(cause)))


def outcome(code, side):
    """What a call did: returned or raised, what, the calls on the argument helpers and the
    warnings it gave (an __index__ returning an int subclass, for one)."""
    diff.EVENTS.clear()
    with warnings.catch_warnings(record=True) as given:
        warnings.simplefilter("always")
        try:
            result = ("returns", diff.describe(eval(code, dict(NAMESPACES[side])), side))
        except (KeyboardInterrupt, SystemExit):
            raise
        except BaseException as exc:  # the twin's InternalFailure is a BaseException
            result = ("raises", describe_error(exc))
    events = tuple(diff.EVENTS) + tuple(f"{w.category.__name__}: {w.message}" for w in given)
    return result + (events,)


class Difference(AssertionError):
    pass


def compare(source):
    """Both outcomes of one call: {"extension": ..., "twin": ...}."""
    code = compile(source, "<guided>", "eval")
    return {side: outcome(code, side) for side in diff.SIDES}


def check(data):
    for source in decode(data):
        got = compare(source)
        if got["extension"] != got["twin"]:
            raise Difference(
                "the extension and the twin differ for\n"
                f"    {source}\n"
                f"  extension: {diff.show(got['extension'])}\n"
                f"  twin:      {diff.show(got['twin'])}")


# --- the corpus in the repository -------------------------------------------------------------


def split(paths, out):
    """Every call of the inputs as an input of its own, in directory `out` (named by content)."""
    os.makedirs(out, exist_ok=True)
    for path in paths:
        with open(path, "rb") as f:
            for frame in frames(f.read()):
                with open(os.path.join(out, hashlib.sha1(frame).hexdigest()), "wb") as g:
                    g.write(frame)


def named(frame):
    """The frame with the name its call stands for written in, the bytes after the name kept:
    the same call, which no later change of the lists moves. The frame as it was when the name
    does not fit its length byte."""
    r = Reader(frame[1:])
    name = chosen(r.name()).encode("latin-1")
    rest = frame[1:][r.position:].rstrip(b"\0")  # a read past the end gives zeros anyway
    body = name + b"\0" + rest
    return bytes([len(body)]) + body if len(body) < 256 else frame


def pack(paths, out):
    """Single calls joined into as few inputs as MAX_CALLS allows, in directory `out`, each
    under the name of what it calls."""
    calls = sorted({named(pathlib.Path(p).read_bytes()) for p in paths}, key=lambda c: (len(c), c))
    os.makedirs(out, exist_ok=True)
    for start in range(0, len(calls), MAX_CALLS):
        bundle = b"".join(calls[start:start + MAX_CALLS])
        with open(os.path.join(out, hashlib.sha1(bundle).hexdigest()[:16]), "wb") as f:
            f.write(bundle)


def files_in(paths):
    return [os.path.join(p, n) for p in paths for n in sorted(os.listdir(p))] \
        if all(os.path.isdir(p) for p in paths) else paths


def show(paths):
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        print(f"{path}:")
        for source in decode(data):
            got = compare(source)
            mark = "  " if got["extension"] == got["twin"] else "!!"
            print(f"{mark} {source}")
            for side, result in got.items():
                print(f"     {side:>9}: {diff.show(result)}")


USAGE = """usage: guided.py FILE...              the calls of each input and both outcomes
       guided.py split OUT DIR...       every call of the inputs in DIR... as a file in OUT
       guided.py pack OUT DIR...        the single calls in DIR... joined into few files in OUT"""

if __name__ == "__main__":
    match sys.argv[1:]:
        case ["split", out, *dirs] if dirs:
            split(files_in(dirs), out)
        case ["pack", out, *dirs] if dirs:
            pack(files_in(dirs), out)
        case [_, *_] as paths:
            show(files_in(paths))
        case _:
            sys.exit(USAGE)
