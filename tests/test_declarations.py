"""A member's declaration is checked by the compiler: a declaration that could not bind as written
does not compile, and says why in one line. Each case compiles a few lines against the module's
own headers (-fsyntax-only), beside a control that compiles."""
import shutil
import subprocess
import sysconfig
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
COMPILER = shutil.which("g++") or shutil.which("clang++")
# The suite also runs against an installed wheel, from a copy of the tests without the sources.
pytestmark = [
    pytest.mark.skipif(COMPILER is None, reason="needs a C++ compiler"),
    pytest.mark.skipif(not (ROOT / "src" / "frame" / "class_def.hpp").exists(),
                       reason="needs the module's sources"),
]

UNIT = """
#include "frame/class_def.hpp"
#include "geometry/classes.hpp"
namespace ks {
using geo::Region;
Region keep(const Region& r, ...) { return r; }
template <typename... Args> Region formula(const Region& r, Args...) { return r; }
using Table = MethodTable<%s>;
PyMethodDef* defs = Table::defs;
}
"""

C = "Arg<\"a\", AsCoord>, Arg<\"b\", AsCoord>, Arg<\"c\", AsCoord>"
CASES = {
    "six parameters": ("Method<Region, \"m\", formula<int32_t, int32_t, int32_t, int32_t, int32_t, "
                       "int32_t>, " + C + ", Arg<\"d\", AsCoord>, Arg<\"e\", AsCoord>, "
                       "Arg<\"f\", AsCoord>>", "a member takes at most kMaxParams parameters"),
    "required after optional": ("Method<Region, \"m\", formula<int32_t, int32_t>, "
                                "Arg<\"a\", AsCoordOr<1>>, Arg<\"b\", AsCoord>>",
                                "required parameters come before optional ones"),
    "positional after keyword-only": ("Method<Region, \"m\", formula<bool, int32_t>, "
                                      "KeywordArg<\"a\", AsBoolOr<false>>, Arg<\"b\", AsCoordOr<0>>>",
                                      "keyword-only parameters come last"),
    "required keyword-only": ("Method<Region, \"m\", formula<int32_t>, KeywordArg<\"a\", AsCoord>>",
                              "keyword-only parameters are optional"),
}


def compile_unit(member, tmp_path):
    source = tmp_path / "unit.cpp"
    source.write_text(UNIT % member)
    include = sysconfig.get_paths()["include"]
    return subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", "-fno-exceptions", "-fno-rtti",
                           f"-I{ROOT / 'src'}", f"-I{include}", str(source)],
                          capture_output=True, text=True, timeout=120)


@pytest.mark.parametrize("case", list(CASES))
def test_a_declaration_that_cannot_bind_does_not_compile(case, tmp_path):
    member, message = CASES[case]
    result = compile_unit(member, tmp_path)
    assert result.returncode != 0
    assert message in result.stderr


def test_a_sound_declaration_compiles(tmp_path):
    member = ("Method<Region, \"m\", formula<int32_t, int32_t, bool>, Arg<\"a\", AsCoord>, "
              "Arg<\"b\", AsCoordOr<1>>, KeywordArg<\"c\", AsBoolOr<true>>>")
    result = compile_unit(member, tmp_path)
    assert result.returncode == 0, result.stderr[-3000:]
