// Function attributes that only some compilers know, under one spelling. GCC and Clang (clang-cl
// too) take the gnu:: attributes; MSVC has its own words for the inlining hints and no "cold",
// and any other compiler gets no hints at all, which changes speed but never behaviour.
//   KS_COLD           rarely run (error formatting): kept out of the hot code's way
//   KS_NOINLINE       never inlined
//   KS_ALWAYS_INLINE  inlined wherever it is called, whatever the inliner's size estimate
//   KS_HIDDEN         on the declaration of the module's own global data: hidden visibility,
//                     which -fvisibility=hidden gives definitions only, so that code of other
//                     files addresses it directly rather than loading its address from the GOT
#pragma once
#include <Python.h>

#if defined(__GNUC__) || defined(__clang__)
#define KS_COLD [[gnu::cold]]
#define KS_NOINLINE [[gnu::noinline]]
#define KS_ALWAYS_INLINE [[gnu::always_inline]]
#elif defined(_MSC_VER)
#define KS_COLD
#define KS_NOINLINE __declspec(noinline)
#define KS_ALWAYS_INLINE __forceinline
#else
#define KS_COLD
#define KS_NOINLINE
#define KS_ALWAYS_INLINE
#endif

// Windows has no symbol interposition (and GCC there no visibility): nothing to say.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define KS_HIDDEN [[gnu::visibility("hidden")]]
#else
#define KS_HIDDEN
#endif

// A critical section on one object: on a free-threaded build it keeps other threads from
// changing the object (a list's items, say) until it ends; elsewhere the GIL already does, and
// CPython before 3.13 has no such sections.
#if PY_VERSION_HEX >= 0x030D0000
#define KS_BEGIN_CRITICAL_SECTION(op) Py_BEGIN_CRITICAL_SECTION(op)
#define KS_END_CRITICAL_SECTION() Py_END_CRITICAL_SECTION()
#else
#define KS_BEGIN_CRITICAL_SECTION(op) {
#define KS_END_CRITICAL_SECTION() }
#endif
