"""A member's declaration is checked by the compiler: a declaration that could not bind as written,
or that would build a wrong member (a converter or a result that does not fit the formula, a
formula of another arity, a repeated or empty name), does not compile, and says why in one line,
as the only error. Each case compiles a few lines against the module's own headers
(-fsyntax-only, with the project's warning flags), beside a control that compiles."""
import shutil
import subprocess
import sysconfig
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
# Both compilers the module is built with, where installed: their messages and the point at
# which they stop differ.
COMPILERS = [c for c in dict.fromkeys(shutil.which(n) for n in ("g++", "clang++-19", "clang++"))
             if c is not None]
# The suite also runs against an installed wheel, from a copy of the tests without the sources.
pytestmark = [
    pytest.mark.skipif(not COMPILERS, reason="needs a C++ compiler"),
    pytest.mark.parametrize("compiler", COMPILERS, ids=lambda c: Path(c).name),
    pytest.mark.skipif(not (ROOT / "src" / "frame" / "class_def.hpp").exists(),
                       reason="needs the module's sources"),
]

WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wconversion", "-Wsign-conversion", "-Werror"]

UNIT = """
#include "frame/class_def.hpp"
#include "geometry/classes.hpp"
namespace ks {
using geo::Region;
template <typename... Args> Region formula(const Region& r, Args...) { return r; }
template <typename... Args> const char* text(const Region&, Args...) { return "no"; }
template <typename... Args> int32_t number(const Region&, Args...) { return 0; }
using Table = %s;
auto* defs = Table::defs;
}
"""

TYPES = "each converter's value type is exactly the formula's parameter type"
RESULT = "the formula's result type has a to_python of its own (no pointer-to-bool, no narrowing)"
NAMES = "parameter names are non-empty and distinct"


def method(*decl):
    return "MethodTable<Method<Region, \"m\", " + ", ".join(decl) + ">>"


C = "Arg<\"a\", AsCoord>, Arg<\"b\", AsCoord>, Arg<\"c\", AsCoord>"
CASES = {
    "six parameters": (method("formula<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>", C,
                              "Arg<\"d\", AsCoord>, Arg<\"e\", AsCoord>, Arg<\"f\", AsCoord>"),
                       "a member takes at most kMaxParams parameters"),
    "required after optional": (method("formula<int32_t, int32_t>", "Arg<\"a\", AsCoordOr<1>>",
                                       "Arg<\"b\", AsCoord>"),
                                "required parameters come before optional ones"),
    "positional after keyword-only": (method("formula<bool, int32_t>",
                                             "KeywordArg<\"a\", AsBoolOr<false>>",
                                             "Arg<\"b\", AsCoordOr<0>>"),
                                      "keyword-only parameters come last"),
    "required keyword-only": (method("formula<int32_t>", "KeywordArg<\"a\", AsCoord>"),
                              "keyword-only parameters are optional"),
    # Each of these compiled before, and built a member that answered wrongly.
    "float for a coordinate": (method("formula<int32_t>", "Arg<\"a\", AsFloat>"), TYPES),
    "coordinate for a bool": (method("formula<bool>", "Arg<\"a\", AsCoordOr<1>>"), TYPES),
    "bool for a coordinate": (method("formula<int32_t>", "Arg<\"a\", AsBoolOr<true>>"), TYPES),
    "object for a bool": (method("formula<bool>", "Arg<\"a\", AnyObject>"), TYPES),
    "receiver of another class": ("MethodTable<Method<geo::Size, \"m\", formula<int32_t>, "
                                  "Arg<\"a\", AsCoord>>>", TYPES),
    "repeated name": (method("formula<int32_t, int32_t>", "Arg<\"a\", AsCoord>",
                             "Arg<\"a\", AsCoord>"), NAMES),
    "empty name": (method("formula<int32_t>", "Arg<\"\", AsCoord>"), NAMES),
    "text result": (method("text<int32_t>", "Arg<\"a\", AsCoord>"), RESULT),
    "text property": ("PropertyTable<Property<Region, \"p\", text<>>>", RESULT),
    "one argument too few": (method("formula<int32_t, int32_t>", "Arg<\"a\", AsCoord>"),
                             "the formula takes one parameter per Arg, after the receiver's value "
                             "for a method"),
    "text repr slot": ("MethodTable<>; PyType_Slot slots[] = {{Py_tp_repr, slot(unary<Region, text<>>)}}",
                       RESULT),
    "number truth slot": ("MethodTable<>; PyType_Slot slots[] = {{Py_nb_bool, slot(truth<Region, number<>>)}}",
                          "the truth formula takes exactly the receiver's value and gives a bool"),
    "property of another class": ("PropertyTable<Property<geo::Size, \"p\", formula<>>>",
                                  "the formula takes exactly the receiver's value type"),
}


def compile_unit(compiler, table, tmp_path):
    source = tmp_path / "unit.cpp"
    source.write_text(UNIT % table)
    include = sysconfig.get_paths()["include"]
    # The project's warning flags: the sound declaration compiles without a warning.
    return subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-fno-exceptions", "-fno-rtti",
                           *WARNINGS, f"-I{ROOT / 'src'}", "-isystem", include, str(source)],
                          capture_output=True, text=True, timeout=120)


@pytest.mark.parametrize("case", list(CASES))
def test_a_wrong_declaration_does_not_compile(compiler, case, tmp_path):
    table, message = CASES[case]
    result = compile_unit(compiler, table, tmp_path)
    assert result.returncode != 0
    errors = [line for line in result.stderr.splitlines() if "error:" in line]
    # One error, the check's own: nothing further down the entry point adds to it.
    assert len(errors) == 1 and message in errors[0], result.stderr[-3000:]
    # The compiler names the declaration it was instantiating when the check failed: the
    # member by its name, a slot by its template.
    assert any(name in result.stderr for name in ("\"m\"", "\"p\"", "ks::unary", "ks::truth")), \
        result.stderr[-3000:]


def test_a_sound_declaration_compiles(compiler, tmp_path):
    table = ("MethodTable<Method<Region, \"m\", formula<int32_t, int32_t, bool>, "
             "Arg<\"a\", AsCoord>, Arg<\"b\", AsCoordOr<1>>, KeywordArg<\"c\", AsBoolOr<true>>>, "
             "NoArgs<Region, \"n\", formula<>>>")
    result = compile_unit(compiler, table, tmp_path)
    assert result.returncode == 0, result.stderr[-3000:]
