/* The floor: the same four geometry classes with the least work CPython allows on valid
 * positional input. Used only by the benchmarks, to tell how much of a call's cost is the call
 * protocol itself (argument passing, attribute lookup, allocation) and how much is ours.
 *
 * Deliberately minimal: METH_FASTCALL | METH_KEYWORDS methods, a vectorcall constructor, exact ints of one digit
 * read in place (PyLong_AsLong with the 32-bit range check for the rest), exact tuple checks, one
 * allocation through the type's tp_alloc, the IndexError raised with a ready-made args tuple. It makes
 * the checks the module's behaviour requires (below), so that it is not cheaper for skipping them.
 * Errors are raised but their messages are generic; inputs outside the benchmarked forms may be refused.
 * Results on valid input match the real module (the benchmark checks this before timing).
 * The types are built like the real ones: heap types, Py_TPFLAGS_DEFAULT only, no tp_iter. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

/* The helpers of the common call are inlined into every caller, as a hand-written extension
 * would write them out in place: at -O2 the compiler keeps a helper that many functions share as
 * one out-of-line copy, and the call is work the module does not do. */
#if defined(__GNUC__) || defined(__clang__)
#define ALWAYS_INLINE inline __attribute__((always_inline))
#else
/* Other compilers get the plain hint and may keep shared helpers out of line, which changes timing
   but no result. */
#define ALWAYS_INLINE inline
#endif

/* The branch of the common case, laid out as the straight path, as the module marks its own:
 * without it the compiler may place the compact int's read after the call to PyLong_AsLong and
 * jump to it and back on every coordinate. */
#if defined(__GNUC__) || defined(__clang__)
#define LIKELY(x) __builtin_expect(!!(x), 1)
#else
/* Without the builtin the macro is just its argument, evaluated once as in the other form, so
   conditions with side effects behave the same. */
#define LIKELY(x) (x)
#endif

#if defined(__GNUC__) || defined(__clang__)
/* The double negation turns any non-zero value into 1, because the builtin compares the whole
   value with the expected constant. */
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
/* For failure paths: kept out of the callers' bodies, so that the inlined common path carries only
   the test and a jump. */
#define COLD __attribute__((cold, noinline))
#define NOINLINE __attribute__((noinline))
#else
#define UNLIKELY(x) (x)
#define COLD
#define NOINLINE
#endif

/* A loop over a pair's or a quad's values, written out by the compiler: a loop around a call
 * is not unrolled by itself, and its values would go through memory. */
#if defined(__GNUC__) || defined(__clang__)
#define UNROLLED _Pragma("GCC unroll 4")
#else
#define UNROLLED
#endif

/* The two values lie side by side right after the object header, in the order iteration yields
   them. The hash, indexing and read_values all walk them as an array starting at `a`, so no field
   may be put between or before them. They hold no references, so deallocation has nothing to
   release but the object and its type. */
typedef struct {
    PyObject_HEAD
    int32_t a, b;
} Pair; /* Offset (x, y), Size (width, height) */

/* Same layout rule as Pair, with four values. `a` must stay at the same offset as in Pair, because
   read_values reaches the values of both structs through a Quad pointer. Region comparison and
   Spacing addition also treat the four fields as one block of 16 bytes. */
typedef struct {
    PyObject_HEAD
    int32_t a, b, c, d;
} Quad; /* Region (x, y, width, height), Spacing (top, right, bottom, left) */

/* Filled once by the module's init function and NULL before it. Every class test in this file
   compares Py_TYPE with one of these pointers; exact comparison is enough because the types are
   created without the flag that permits subclassing. */
static PyTypeObject *OffsetT, *SizeT, *RegionT, *SpacingT;
/* A one-item tuple holding the message, built at init and shared by every IndexError that item_of
   raises. */
static PyObject *index_args;

/* --- the checks the module's behaviour requires ----------------------------------------------
 * Made here too, each the cheapest way, so that where the two differ it is in how the module
 * makes them, not in whether: their failures here are generic. */

static COLD PyObject *wrong_receiver(void) {
    PyErr_SetString(PyExc_TypeError, "wrong receiver");
    /* Always NULL, so RECEIVER can return the call's value as it stands, while RECEIVER_INT
       discards it through the comma operator and returns -1. */
    return NULL;
}

/* A member called on a foreign receiver fails (its C function may be called directly). */
#define RECEIVER(self, type)                                              \
    do {                                                                  \
        if (UNLIKELY(Py_TYPE(self) != (type))) return wrong_receiver();   \
    } while (0)
/* For slots that return an integer (hash, length, truth, containment), where CPython takes -1 with
   an exception set as the failure. */
#define RECEIVER_INT(self, type)                                          \
    do {                                                                  \
        if (UNLIKELY(Py_TYPE(self) != (type))) return wrong_receiver(), -1; \
    } while (0)

/* An int, float, str or tuple CPython could not make is an internal failure of the module. */
static COLD PyObject *api_failed(void) {
    /* Prints the pending exception and clears it first, since the SystemError set next would
       otherwise replace it and the original cause would be lost. */
    PyErr_Print();
    PyErr_SetString(PyExc_SystemError, "Python API call failed");
    return NULL;
}

/* Passes a new reference straight through to the caller, or turns NULL into the SystemError above.
   It wraps the creation of result objects, not the conversion of arguments, whose own exceptions
   reach the caller unchanged. */
static ALWAYS_INLINE PyObject *checked(PyObject *result) {
    if (UNLIKELY(result == NULL)) return api_failed();
    return result;
}

static ALWAYS_INLINE PyObject *int_result(int32_t v) { return checked(PyLong_FromLong(v)); }

/* Only sets the exception; read_values then returns its own failure value, 0. */
static COLD void not_own_iteration(void) {
    PyErr_SetString(PyExc_TypeError, "a replaced __getitem__ or __iter__ is not supported");
}

/* An instance read as the values its iteration yields: only while its __getitem__ and __iter__
 * are still the class's own (the types are mutable). */
static ALWAYS_INLINE int own_iteration(PyObject *obj, binaryfunc subscript, ssizeargfunc item) {
    PyTypeObject *type = Py_TYPE(obj);
    /* The classes define no tp_iter, so iteration goes through the item slot. Assigning __iter__
       from Python fills tp_iter, and assigning __getitem__ puts CPython's generic functions in the
       subscript and item slots, so comparing three pointers detects either change without a lookup
       by name. */
    return type->tp_iter == NULL && type->tp_as_mapping->mp_subscript == subscript &&
           type->tp_as_sequence->sq_item == item;
}

/* Declared ahead because pair and quad compare slots with these functions, whose bodies only
   appear later when PROTOCOL is expanded. */
static PyObject *offset_subscript(PyObject *self, PyObject *key);
static PyObject *size_subscript(PyObject *self, PyObject *key);
static PyObject *region_subscript(PyObject *self, PyObject *key);
static PyObject *spacing_subscript(PyObject *self, PyObject *key);
static PyObject *offset_item(PyObject *self, Py_ssize_t i);
static PyObject *size_item(PyObject *self, Py_ssize_t i);
static PyObject *region_item(PyObject *self, Py_ssize_t i);
static PyObject *spacing_item(PyObject *self, Py_ssize_t i);

/* --- wrapping arithmetic -------------------------------------------------------------------- */

static inline int32_t add32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
/* The subtraction is done unsigned, where overflow wraps by definition, and then converted back;
   signed overflow would be undefined. One less than INT32_MIN gives INT32_MAX. */
static inline int32_t sub32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
/* Keeps the low 32 bits of the product, so 65536 * 65536 gives 0 and 65536 * 32768 gives
   INT32_MIN. Areas and truth tests built on it follow the wrapped value. */
static inline int32_t mul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
/* INT32_MIN has no positive counterpart in 32 bits and comes back unchanged. */
static inline int32_t neg32(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
static inline int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }
static inline int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }

/* Limits v to the range between 0 and bound, whichever of the two is lower. With bound 10, -3
   becomes 0 and 12 becomes 10; with bound -5 the range is -5 to 0, so -8 becomes -5 and 3 becomes
   0. */
static inline int32_t clamp_zero_and(int32_t v, int32_t bound) {
    return bound >= 0 ? (v < 0 ? 0 : min32(v, bound)) : (v < bound ? bound : min32(v, 0));
}

/* Rounds towards negative infinity, so -1.5 becomes -2 where a plain cast would give -1. */
static inline int32_t floor_saturate(double v) {
    double f = floor(v);
    /* NaN must be caught before the limits: it compares false with both of them and would reach
       the cast, which is undefined for it. */
    if (isnan(f)) return 0;
    /* Both limits are tested before the cast because converting a double outside the int32_t range
       is undefined. Infinities end here too, at the nearest limit. */
    if (f <= -2147483648.0) return INT32_MIN;
    if (f >= 2147483647.0) return INT32_MAX;
    return (int32_t)f;
}

/* --- conversions ---------------------------------------------------------------------------- */

/* A coordinate. An exact int of one digit (|v| < 2**30) is read in place, as the module reads
 * it; anything else goes through PyLong_AsLong and the 32-bit range check. The slow path gives
 * its value back (or NO_COORD) in a register, as the module's does, so that a caller's
 * coordinates need no address and are not stored and loaded back on the common path. */
#define NO_COORD INT64_MIN

/* Handles int subclasses such as bool, ints that are not compact, and objects with __index__,
   which may run Python code. NO_COORD lies far outside 32 bits, so it cannot be confused with a
   coordinate. */
static int64_t coord_slow(PyObject *obj) {
    long v = PyLong_AsLong(obj);
    /* -1 is also an ordinary coordinate, so only a pending exception tells a failed conversion
       from the value -1. */
    if (v == -1 && PyErr_Occurred()) return NO_COORD;
    /* Matters where long has 64 bits: 2147483648 converts without error there and is refused here.
       Where long has 32 bits, PyLong_AsLong raises the overflow itself. */
    if (v < INT32_MIN || v > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        return NO_COORD;
    }
    return v;
}

/* Returns 1 with the value stored, or 0 with an exception set and `out` untouched. The other
   converters in this file follow the same 1 or 0 convention, so they can be chained with && and
   ||. */
static ALWAYS_INLINE int coord(PyObject *obj, int32_t *out) {
    /* The exact type is tested first because the compact accessors may only be applied to an int
       object. True and False are a subclass and take the slow path, giving 1 and 0. */
    if (LIKELY(PyLong_CheckExact(obj) && PyUnstable_Long_IsCompact((PyLongObject *)obj))) {
        *out = (int32_t)PyUnstable_Long_CompactValue((PyLongObject *)obj);
        return 1;
    }
    int64_t v = coord_slow(obj);
    if (v == NO_COORD) return 0;
    *out = (int32_t)v;
    return 1;
}

/* Returns 0 so that a converter can fail in one expression. Functions that return an object write
   `fail(...), NULL` instead, keeping the exception and replacing the value. */
static int fail(const char *message) {
    PyErr_SetString(PyExc_TypeError, message);
    return 0;
}

/* The n coordinates of a tuple (or subclass) of exactly n items. */
static ALWAYS_INLINE int tuple_items(PyObject *obj, int32_t *out, Py_ssize_t n) {
    /* The size is read without a type check, so callers must already know that obj is a tuple or a
       tuple subclass. */
    if (PyTuple_GET_SIZE(obj) != n) return fail("expected a tuple");
    UNROLLED
    for (Py_ssize_t i = 0; i < n; ++i) {
        /* Stops at the first item that fails, leaving the rest of `out` unset; callers must not
           read it after a 0. Items convert from left to right, so the leftmost bad one decides the
           exception. */
        if (!coord(PyTuple_GET_ITEM(obj, i), &out[i])) return 0;
    }
    return 1;
}

/* For operands where only a tuple will do: instances of the geometry classes are refused here,
   unlike in pair and quad. */
static ALWAYS_INLINE int strict_tuple(PyObject *obj, int32_t *out, Py_ssize_t n) {
    if (!PyTuple_Check(obj)) return fail("expected a tuple");
    return tuple_items(obj, out, n);
}

/* A bare cast with no check. The type of the object must have been established before, by RECEIVER
   or by a comparison with one of the type pointers. */
#define Q(o) ((Quad *)(o))
#define P(o) ((Pair *)(o))

/* The n values of an instance, while its iteration still yields them. */
static ALWAYS_INLINE int read_values(PyObject *obj, int32_t *out, int n, binaryfunc subscript,
                                     ssizeargfunc item) {
    /* The check comes before the copy because the stored fields stand for what iteration yields
       only while the class's own slots are in place. */
    if (UNLIKELY(!own_iteration(obj, subscript, item))) {
        not_own_iteration();
        return 0;
    }
    /* One copy serves Pair and Quad, since both start their values at the same offset. n must not
       exceed the object's own number of fields: 2 for Offset and Size, 4 for Region and Spacing. */
    memcpy(out, &Q(obj)->a, (size_t)n * sizeof(int32_t));
    return 1;
}

/* A pair: a 2-tuple, or an Offset or Size (what iterating them yields). */
static ALWAYS_INLINE int pair(PyObject *obj, int32_t *out) {
    /* Tuple subclasses are accepted here as well, and their stored items are read directly,
       without calling an overridden __iter__. */
    if (PyTuple_Check(obj)) return tuple_items(obj, out, 2);
    if (Py_TYPE(obj) == OffsetT) return read_values(obj, out, 2, offset_subscript, offset_item);
    if (Py_TYPE(obj) == SizeT) return read_values(obj, out, 2, size_subscript, size_item);
    return fail("expected a tuple");
}

/* Four values: a 4-tuple, or a Spacing or Region. */
static ALWAYS_INLINE int quad(PyObject *obj, int32_t *out) {
    /* Exact tuples are tested first, then the two classes, and only then tuple subclasses. Values
       are taken by position, so a Region given as a margin has its x read as top, y as right,
       width as bottom and height as left. */
    if (PyTuple_CheckExact(obj)) return tuple_items(obj, out, 4);
    if (Py_TYPE(obj) == SpacingT) return read_values(obj, out, 4, spacing_subscript, spacing_item);
    if (Py_TYPE(obj) == RegionT) return read_values(obj, out, 4, region_subscript, region_item);
    /* Reached by tuple subclasses, which are converted, and by everything else, which gets the
       TypeError. */
    return strict_tuple(obj, out, 4);
}

/* Accepts only True and False; 0 and 1 are refused rather than read as truth values. */
static ALWAYS_INLINE int flag(PyObject *obj, int *out) {
    if (!PyBool_Check(obj)) return fail("expected a bool");
    *out = obj == Py_True;
    return 1;
}

static inline int is_region(PyObject *obj) { return Py_TYPE(obj) == RegionT; }

static ALWAYS_INLINE int region_arg(PyObject *obj) { return is_region(obj) ? 1 : fail("expected a Region"); }

/* Both limits are inclusive. It must run before args is indexed, which is why the callers put it
   first in their conditions. */
static ALWAYS_INLINE int count_ok(Py_ssize_t nargs, Py_ssize_t lo, Py_ssize_t hi) {
    if (nargs < lo || nargs > hi) return fail("wrong number of arguments");
    return 1;
}

/* --- instances ------------------------------------------------------------------------------ */

/* Through the type's tp_alloc, or PyType_GenericAlloc for a type without one. */
static ALWAYS_INLINE PyObject *alloc(PyTypeObject *type) {
    /* The allocator returns a zeroed object with one reference and, for these heap types, takes a
       reference to the type. dealloc gives that reference back. */
    allocfunc allocate = type->tp_alloc != NULL ? type->tp_alloc : PyType_GenericAlloc;
    return allocate(type, 0);
}

/* Returns a new reference, or NULL with the allocator's exception set. The values are plain
   arguments, already computed before the allocation, so nothing is left to fail once the object
   exists. */
static inline PyObject *new_pair(PyTypeObject *type, int32_t a, int32_t b) {
    Pair *obj = (Pair *)alloc(type);
    if (obj != NULL) {
        obj->a = a;
        obj->b = b;
    }
    return (PyObject *)obj;
}

/* The meaning of the four values depends on the type: x, y, width, height for a Region and top,
   right, bottom, left for a Spacing. The constructor macros below fix that order. */
static inline PyObject *new_quad(PyTypeObject *type, int32_t a, int32_t b, int32_t c, int32_t d) {
    Quad *obj = (Quad *)alloc(type);
    if (obj != NULL) {
        obj->a = a;
        obj->b = b;
        obj->c = c;
        obj->d = d;
    }
    return (PyObject *)obj;
}

#define new_offset(x, y) new_pair(OffsetT, (x), (y))
#define new_size(w, h) new_pair(SizeT, (w), (h))
#define new_region(x, y, w, h) new_quad(RegionT, (x), (y), (w), (h))
#define new_spacing(t, r, b, l) new_quad(SpacingT, (t), (r), (b), (l))

/* Deallocation has no way to return an error, so the exception is reported as unraisable, which
   also clears it. */
static COLD void no_tp_free(void) {
    PyErr_SetString(PyExc_SystemError, "no tp_free");
    PyErr_WriteUnraisable(NULL);
}

/* Shared by all four classes. The type is read before the memory goes, because self can no longer
   be read after tp_free. */
static void dealloc(PyObject *self) {
    PyTypeObject *type = Py_TYPE(self);
    if (UNLIKELY(type->tp_free == NULL)) {
        no_tp_free();
    } else {
        type->tp_free(self);
    }
    /* Each instance of a heap type owns a reference to its type, taken at allocation. Without this
       release the type's count would grow with every instance made; done earlier, it could free
       the type while tp_free is still needed. */
    Py_DECREF(type);
}

/* Returns a new reference, as method and slot results must be owned by the caller. */
static PyObject *bool_of(int v) { return Py_NewRef(v ? Py_True : Py_False); }
/* Tells CPython that this slot cannot handle the operands, so it goes on to the other operand's
   slot and then to its default. */
static PyObject *not_implemented(void) { return Py_NewRef(Py_NotImplemented); }

/* --- constructors --------------------------------------------------------------------------- */

static PyObject *offset_names[2], *size_names[2], *region_names[4], *spacing_names[4];

/* Any field by pointer, then by content: for keywords out of field order or not interned. */
static NOINLINE int find_name(PyObject *const *names, int n, PyObject *key) {
    /* The pointer pass runs over all fields before any content is compared, because interned
       names, the usual case, match by identity. */
    for (int i = 0; i < n; ++i) {
        if (names[i] == key) return i;
    }
    for (int i = 0; i < n; ++i) {
        if (PyUnicode_Compare(names[i], key) == 0) return i;
    }
    return -1;
}

/* Keywords bind before anything is converted, as the type's call must: a doubled or unknown
 * keyword is refused before any argument's __index__ runs. Keywords mostly come in field order
 * and interned, so the fields after the previous keyword's are searched first, by pointer; a
 * field found there is after every field given so far, so it cannot be doubled. */
static ALWAYS_INLINE int bind_keywords(PyObject *const *names, int n, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames, PyObject **slots) {
    /* Called only when kwnames is not NULL. On success each slot holds a borrowed argument, or
       NULL for a field that was not given. */
    if (nargs > n) return fail("too many arguments"), 0;
    UNROLLED
    for (int i = 0; i < n; ++i) slots[i] = i < nargs ? args[i] : NULL;
    Py_ssize_t nk = PyTuple_GET_SIZE(kwnames);
    /* Positional arguments fill the first fields, so the first keyword normally names field nargs.
       For Region(1, 2, width=3, height=4) the search starts at field 2 and finds each keyword on
       its first comparison. */
    int next = (int)nargs;
    for (Py_ssize_t k = 0; k < nk; ++k) {
        PyObject *key = PyTuple_GET_ITEM(kwnames, k);
        int i = next;
        while (i < n && names[i] != key) ++i;
        if (UNLIKELY(i == n)) { /* out of order: the field may have been given already */
            i = find_name(names, n, key);
            if (i < 0) return fail("unexpected keyword"), 0;
            if (slots[i] != NULL) return fail("multiple values"), 0;
        }
        /* In a vectorcall the keyword values follow the positional ones in the same array, in the
           order of kwnames. */
        slots[i] = args[nargs + k];
        /* The next search starts just after this field. For Region(height=4, x=1, y=2), height
           ends the range, x is then found by find_name, and y is again found at once by pointer. */
        next = i + 1;
    }
    return 1;
}

/* Shared by tp_new and the vectorcall of every class. n must be 2 or 4 and is a constant at each
   expansion, so after inlining the choice between a pair and a quad costs nothing. Nothing is
   allocated until every coordinate has converted, so a failure has nothing to release. */
static ALWAYS_INLINE PyObject *construct(PyTypeObject *type, PyObject *const *names, int n,
                                  PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    int32_t f[4];
    /* The test needs the exact count: Region(1, 2) has no keywords either, but its width and
       height still need their zeros and it goes through the slots below. */
    if (LIKELY(kwnames == NULL && nargs == n)) { /* every field given by position: nothing to zero */
        UNROLLED
        for (int i = 0; i < n; ++i) {
            if (!coord(args[i], &f[i])) return NULL;
        }
        return n == 2 ? new_pair(type, f[0], f[1]) : new_quad(type, f[0], f[1], f[2], f[3]);
    }
    PyObject *slots[4];
    if (kwnames != NULL) {
        if (!bind_keywords(names, n, args, nargs, kwnames, slots)) return NULL;
    } else {
        /* Only positional arguments, but not exactly n. More than n is an error; fewer leave NULL
           slots that become 0. */
        if (nargs > n) return fail("too many arguments"), NULL;
        UNROLLED
        for (int i = 0; i < n; ++i) slots[i] = i < nargs ? args[i] : NULL;
    }
    UNROLLED
    for (int i = 0; i < n; ++i) {
        /* A field that was not given is 0. Conversion runs in field order whatever the order of
           the keywords, so with several bad arguments the earliest field decides the exception. */
        f[i] = 0;
        if (slots[i] != NULL && !coord(slots[i], &f[i])) return NULL;
    }
    return n == 2 ? new_pair(type, f[0], f[1]) : new_quad(type, f[0], f[1], f[2], f[3]);
}

static COLD PyObject *replaced_constructor(PyObject *obj) {
    /* obj is NULL when tp_new was found replaced before anything was built, and the finished
       instance when tp_init was; the instance must be dropped in the second case. */
    Py_XDECREF(obj);
    PyErr_SetString(PyExc_TypeError, "a replaced __new__ or __init__ is not supported");
    return NULL;
}

/* The vectorcall stands for the type's call, tp_new then tp_init: only while neither has been
 * replaced from Python (tp_init read after construction, as the type call reads it). */
#define CONSTRUCTORS(name, names, n)                                                              \
    static PyObject *name##_new(PyTypeObject *type, PyObject *args, PyObject *kwargs) {          \
        if (kwargs != NULL && PyDict_GET_SIZE(kwargs) != 0) return fail("use the call"), NULL;   \
        return construct(type, names, n, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args),      \
                         NULL);                                                                   \
    }                                                                                             \
    static PyObject *name##_vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf,  \
                                       PyObject *kwnames) {                                      \
        PyTypeObject *type = (PyTypeObject *)callable;                                            \
        if (UNLIKELY(type->tp_new != name##_new)) return replaced_constructor(NULL);              \
        PyObject *obj = construct(type, names, n, args, PyVectorcall_NARGS(nargsf), kwnames);     \
        if (UNLIKELY(obj != NULL && type->tp_init != PyBaseObject_Type.tp_init))                  \
            return replaced_constructor(obj);                                                     \
        return obj;                                                                               \
    }

/* Each expansion makes a `_new` function for the tp_new slot and a `_vectorcall` function for the
   type's call. The count must agree with the names array and with the struct that the class uses. */
CONSTRUCTORS(offset, offset_names, 2)
CONSTRUCTORS(size, size_names, 2)
CONSTRUCTORS(region, region_names, 4)
CONSTRUCTORS(spacing, spacing_names, 4)

/* --- shared protocol ------------------------------------------------------------------------ */

#define ROTL(x, b) (uint64_t)(((x) << (b)) | ((x) >> (64 - (b))))
#define SIPROUND                                                                                  \
    do {                                                                                          \
        v0 += v1; v1 = ROTL(v1, 13); v1 ^= v0; v0 = ROTL(v0, 32);                                 \
        v2 += v3; v3 = ROTL(v3, 16); v3 ^= v2;                                                    \
        v0 += v3; v3 = ROTL(v3, 21); v3 ^= v0;                                                    \
        v2 += v1; v1 = ROTL(v1, 17); v1 ^= v2; v2 = ROTL(v2, 32);                                 \
    } while (0)

/* SipHash-1-3, zero key, over n (2 or 4) coordinates as little-endian 32-bit words. */
static inline Py_hash_t value_hash(const int32_t *f, int n) {
    uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    for (int i = 0; i < n; i += 2) {
        /* Two coordinates form one word, the first in the low half. The cast to uint32_t comes
           first so that a negative value is not sign-extended over its neighbour: (-1, 1) packs as
           0x00000001FFFFFFFF. */
        uint64_t m = (uint64_t)(uint32_t)f[i] | ((uint64_t)(uint32_t)f[i + 1] << 32);
        v3 ^= m;
        SIPROUND;
        v0 ^= m;
    }
    /* The closing word carries the byte length in its top byte, 8 for a pair and 16 for a quad. No
       data bytes are left over to join it, since both lengths are multiples of eight. */
    uint64_t last = (uint64_t)(n * 4) << 56;
    v3 ^= last;
    SIPROUND;
    v0 ^= last;
    /* Marks the start of finalization, followed by its three rounds; each message word above got
       one. */
    v2 ^= 0xff;
    SIPROUND;
    SIPROUND;
    SIPROUND;
    int64_t h = (int64_t)(v0 ^ v1 ^ v2 ^ v3);
    /* CPython reserves -1 as the error result of a hash slot, so that one value is moved to -2. */
    return h == -1 ? -2 : (Py_hash_t)h;
}

/* Written into each class's slots, so that n is a constant there and the item needs no call
 * and no stack frame of its own. */
static ALWAYS_INLINE PyObject *item_of(const int32_t *f, int n, Py_ssize_t i) {
    /* A negative index counts from the end, once: with n = 4, -1 becomes 3, while -5 becomes -1
       and is out of range. The IndexError is also what ends iteration, which counts up from 0
       through the item slot. */
    if (i < 0) i += n;
    if (i < 0 || i >= n) {
        /* A tuple value is taken as the exception's args as it is: no tuple made per raise. */
        PyErr_SetObject(PyExc_IndexError, index_args);
        return NULL;
    }
    return int_result(f[i]);
}

/* Returns 1 with the index, or 0 with an exception. Ints that are not compact and int subclasses
   go through PyLong_AsSsize_t, which raises TypeError for a slice or any other non-int and
   OverflowError for an int too large. */
static inline int index_of(PyObject *key, Py_ssize_t *out) {
    if (PyLong_CheckExact(key) && PyUnstable_Long_IsCompact((PyLongObject *)key)) {
        *out = PyUnstable_Long_CompactValue((PyLongObject *)key);
        return 1;
    }
    *out = PyLong_AsSsize_t(key);
    /* An index of -1 is legitimate, so the exception state has to settle what it means. */
    return !(*out == -1 && PyErr_Occurred());
}

/* The sequence slot stands for PyObject_GetItem(self, i) while __getitem__ is the class's own. */
static COLD PyObject *item_by_getitem(PyObject *self, Py_ssize_t i) {
    /* Calling through the generic protocol reaches the __getitem__ now on the class. The key is a
       temporary reference and is released whether or not the call succeeded. */
    PyObject *key = PyLong_FromSsize_t(i);
    if (key == NULL) return NULL;
    PyObject *result = PyObject_GetItem(self, key);
    Py_DECREF(key);
    return result;
}

/* Hash, length, indexing and the sequence slot of class `cls` (type T, n fields). */
#define PROTOCOL(cls, T, Struct, n)                                                               \
    static Py_hash_t cls##_hash(PyObject *self) {                                                 \
        RECEIVER_INT(self, T);                                                                    \
        return value_hash(&((Struct *)self)->a, n);                                               \
    }                                                                                             \
    static Py_ssize_t cls##_length(PyObject *self) {                                              \
        RECEIVER_INT(self, T);                                                                    \
        return n;                                                                                 \
    }                                                                                             \
    static PyObject *cls##_subscript(PyObject *self, PyObject *key) {                             \
        RECEIVER(self, T);                                                                        \
        Py_ssize_t i;                                                                             \
        if (!index_of(key, &i)) return NULL;                                                      \
        return item_of(&((Struct *)self)->a, n, i);                                               \
    }                                                                                             \
    static PyObject *cls##_item(PyObject *self, Py_ssize_t i) {                                   \
        if (UNLIKELY(Py_TYPE(self)->tp_as_mapping->mp_subscript != cls##_subscript))              \
            return item_by_getitem(self, i);                                                      \
        RECEIVER(self, T);                                                                        \
        return item_of(&((Struct *)self)->a, n, i);                                               \
    }

/* Each expansion supplies the functions declared near the top plus the hash and length. The item
   slot looks for a replaced __getitem__ before it checks the receiver, so the replacement decides
   what iteration yields. */
PROTOCOL(offset, OffsetT, Pair, 2)
PROTOCOL(size, SizeT, Pair, 2)
PROTOCOL(region, RegionT, Quad, 4)
PROTOCOL(spacing, SpacingT, Quad, 4)

#define FIELD_GETTER(name, T, Struct, member)                                                     \
    static PyObject *name(PyObject *self, void *closure) {                                        \
        (void)closure;                                                                            \
        RECEIVER(self, T);                                                                        \
        return int_result(((Struct *)self)->member);                                              \
    }

FIELD_GETTER(offset_x, OffsetT, Pair, a)
FIELD_GETTER(offset_y, OffsetT, Pair, b)
FIELD_GETTER(size_width, SizeT, Pair, a)
FIELD_GETTER(size_height, SizeT, Pair, b)
FIELD_GETTER(region_x, RegionT, Quad, a)
FIELD_GETTER(region_y, RegionT, Quad, b)
FIELD_GETTER(region_width, RegionT, Quad, c)
FIELD_GETTER(region_height, RegionT, Quad, d)
FIELD_GETTER(spacing_top, SpacingT, Quad, a)
FIELD_GETTER(spacing_right, SpacingT, Quad, b)
FIELD_GETTER(spacing_bottom, SpacingT, Quad, c)
FIELD_GETTER(spacing_left, SpacingT, Quad, d)

/* --- Offset --------------------------------------------------------------------------------- */

static ALWAYS_INLINE int offset_operand(PyObject *obj, int32_t *out) {
    /* Fields are read directly here, without the iteration check that pair makes. */
    if (Py_TYPE(obj) == OffsetT) {
        out[0] = P(obj)->a;
        out[1] = P(obj)->b;
        return 1;
    }
    return strict_tuple(obj, out, 2);
}

/* CPython calls this slot when either operand is an Offset, so left may be something else, as in
   (1, 2) + offset; that case gives NotImplemented. A right operand of the wrong kind raises
   TypeError at once. Sums wrap at 32 bits. */
static PyObject *offset_add(PyObject *left, PyObject *right) {
    int32_t v[2];
    if (Py_TYPE(left) != OffsetT) return not_implemented();
    if (!offset_operand(right, v)) return NULL;
    return new_offset(add32(P(left)->a, v[0]), add32(P(left)->b, v[1]));
}

/* Takes the same operands as addition. The order matters: only an Offset on the left is subtracted
   from. */
static PyObject *offset_subtract(PyObject *left, PyObject *right) {
    int32_t v[2];
    if (Py_TYPE(left) != OffsetT) return not_implemented();
    if (!offset_operand(right, v)) return NULL;
    return new_offset(sub32(P(left)->a, v[0]), sub32(P(left)->b, v[1]));
}

/* The right operand is tried as an int, then a float, then a pair of factors, one for each axis.
   The left one must be the Offset, so 2 * offset is not handled here. */
static PyObject *offset_multiply(PyObject *left, PyObject *right) {
    if (Py_TYPE(left) != OffsetT) return not_implemented();
    int32_t x = P(left)->a, y = P(left)->b;
    if (PyLong_Check(right)) {
        int32_t n;
        /* An int is any int, bool included, so multiplying by True leaves the values as they are.
           One too large for 32 bits raises instead of wrapping; only the products wrap. */
        if (!coord(right, &n)) return NULL;
        return new_offset(mul32(x, n), mul32(y, n));
    }
    if (PyFloat_Check(right)) {
        double f = PyFloat_AS_DOUBLE(right);
        /* Products are rounded down and limited to the 32-bit range instead of wrapping: Offset(3,
           -3) * 0.5 gives (1, -2), from 1.5 and -1.5. A NaN factor gives (0, 0). */
        return new_offset(floor_saturate(x * f), floor_saturate(y * f));
    }
    int32_t v[2];
    /* Besides a 2-tuple this accepts another Offset or a Size and multiplies axis by axis. */
    if (!pair(right, v)) return NULL;
    return new_offset(mul32(x, v[0]), mul32(y, v[1]));
}

static PyObject *offset_negative(PyObject *self) {
    RECEIVER(self, OffsetT);
    return new_offset(neg32(P(self)->a), neg32(P(self)->b));
}

/* False only for (0, 0). */
static int offset_bool(PyObject *self) {
    RECEIVER_INT(self, OffsetT);
    return P(self)->a != 0 || P(self)->b != 0;
}

static int same_pair(PyObject *self, const int32_t *v) { return P(self)->a == v[0] && P(self)->b == v[1]; }

/* `==` or `!=` as the result object, from whether the two are equal (negative: an error). */
static ALWAYS_INLINE PyObject *equality_result(int equal, int op) {
    if (equal < 0) return NULL;
    return bool_of(op == Py_EQ ? equal : !equal);
}

/* Anything but an Offset: out of line, so that comparing two Offsets needs no stack frame for
 * the registers the tuple's conversion uses; it makes the result itself, so the caller passes
 * the call on and keeps nothing of its own across it. */
static NOINLINE PyObject *offset_compare_other(PyObject *self, PyObject *other, int op) {
    int32_t v[2];
    /* An Offset equals a Size when the two values match, so an Offset of (3, 4) equals a Size of
       width 3 and height 4. */
    if (Py_TYPE(other) == SizeT) {
        if (!read_values(other, v, 2, size_subscript, size_item)) return NULL;
        return equality_result(same_pair(self, v), op);
    }
    /* Only a real tuple of two items is compared by value; subclasses and other lengths are simply
       unequal. */
    if (PyTuple_CheckExact(other) && PyTuple_GET_SIZE(other) == 2) {
        if (!tuple_items(other, v, 2)) {
            /* Comparison must not fail because an item is not a coordinate: offset == ("a", 1) is
               False, so the conversion's exception is cleared before a result is returned. */
            PyErr_Clear();
            return equality_result(0, op);
        }
        return equality_result(same_pair(self, v), op);
    }
    /* Gives a definite answer instead of NotImplemented, so the other object's own comparison is
       not consulted after this one. */
    return equality_result(0, op);
}

/* Another Offset is what is compared most: tested first, and read in place. */
static PyObject *offset_richcompare(PyObject *self, PyObject *other, int op) {
    /* The ordering operators are not defined, so < and its kin end in Python's TypeError unless
       the other operand supports them. */
    if (Py_TYPE(self) != OffsetT || (op != Py_EQ && op != Py_NE)) return not_implemented();
    if (LIKELY(Py_TYPE(other) == OffsetT)) {
        int32_t v[2];
        /* Only the other operand is checked for replaced iteration; the left one is read through
           its fields in same_pair. */
        if (!read_values(other, v, 2, offset_subscript, offset_item)) return NULL;
        return equality_result(same_pair(self, v), op);
    }
    return offset_compare_other(self, other, op);
}

/* No setters are given, so the attributes are read-only. That keeps the value, and with it the
   hash, fixed after construction. */
static PyGetSetDef offset_getset[] = {
    {"x", offset_x, NULL, NULL, NULL},
    {"y", offset_y, NULL, NULL, NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* Both the hash and the comparison must be listed: a type that defines comparison alone does not
   inherit a hash. There is no iterator slot, so iterating uses the item slot until it raises
   IndexError. */
static PyType_Slot offset_slots[] = {
    {Py_tp_new, offset_new},
    {Py_tp_dealloc, dealloc},
    {Py_tp_hash, offset_hash},
    {Py_tp_richcompare, offset_richcompare},
    {Py_nb_add, offset_add},
    {Py_nb_subtract, offset_subtract},
    {Py_nb_multiply, offset_multiply},
    {Py_nb_negative, offset_negative},
    {Py_nb_bool, offset_bool},
    {Py_mp_subscript, offset_subscript},
    {Py_mp_length, offset_length},
    {Py_sq_item, offset_item},
    {Py_tp_getset, offset_getset},
    {0, NULL},
};

/* --- Size ----------------------------------------------------------------------------------- */

static PyObject *size_region(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, SizeT);
    /* Places the size at the origin: a Size of 80 by 24 gives the Region (0, 0, 80, 24). */
    return new_region(0, 0, P(self)->a, P(self)->b);
}

static PyObject *size_area(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, SizeT);
    return int_result(mul32(P(self)->a, P(self)->b));
}

static int size_bool(PyObject *self) {
    RECEIVER_INT(self, SizeT);
    /* Truth follows the wrapped area: a Size with a zero side is false, and a negative area counts
       as true, unlike in region_bool. */
    return mul32(P(self)->a, P(self)->b) != 0;
}

/* Whether a point lies inside a region of this size at the origin. The far edges are excluded: for
   80 by 24, (79, 23) is in and (80, 0) is not. Anything but a 2-tuple of coordinates raises
   instead of answering false. */
static int size_contains(PyObject *self, PyObject *item) {
    int32_t v[2];
    RECEIVER_INT(self, SizeT);
    if (!strict_tuple(item, v, 2)) return -1;
    return v[0] >= 0 && v[0] < P(self)->a && v[1] >= 0 && v[1] < P(self)->b;
}

static ALWAYS_INLINE int size_operand(PyObject *obj, int32_t *out) {
    if (Py_TYPE(obj) == SizeT) {
        out[0] = P(obj)->a;
        out[1] = P(obj)->b;
        return 1;
    }
    return strict_tuple(obj, out, 2);
}

/* Adds width to width and height to height, wrapping at 32 bits. Another Size or a 2-tuple is
   accepted on the right, but not an Offset. */
static PyObject *size_add(PyObject *left, PyObject *right) {
    int32_t v[2];
    if (Py_TYPE(left) != SizeT) return not_implemented();
    if (!size_operand(right, v)) return NULL;
    return new_size(add32(P(left)->a, v[0]), add32(P(left)->b, v[1]));
}

static PyGetSetDef size_getset[] = {
    {"width", size_width, NULL, NULL, NULL},
    {"height", size_height, NULL, NULL, NULL},
    {"region", size_region, NULL, NULL, NULL},
    {"area", size_area, NULL, NULL, NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyType_Slot size_slots[] = {
    {Py_tp_new, size_new},
    {Py_tp_dealloc, dealloc},
    {Py_tp_hash, size_hash},
    {Py_nb_add, size_add},
    {Py_nb_bool, size_bool},
    {Py_sq_contains, size_contains},
    {Py_mp_subscript, size_subscript},
    {Py_mp_length, size_length},
    {Py_sq_item, size_item},
    {Py_tp_getset, size_getset},
    {0, NULL},
};

/* --- Spacing -------------------------------------------------------------------------------- */

/* A tuple operand: out of line, so that adding two instances needs no stack frame for the
 * registers the tuple's conversion uses. */
static NOINLINE PyObject *spacing_add_tuple(PyObject *left, PyObject *right) {
    int32_t v[4];
    if (!strict_tuple(right, v, 4)) return NULL;
    /* left is known to be a Spacing here, because spacing_add tests it before passing the call on. */
    Quad *s = Q(left);
    return new_spacing(add32(s->a, v[0]), add32(s->b, v[1]), add32(s->c, v[2]), add32(s->d, v[3]));
}

/* A Spacing on the left is required; on the right another Spacing is read directly and everything
   else is left to spacing_add_tuple. */
static PyObject *spacing_add(PyObject *left, PyObject *right) {
    if (Py_TYPE(left) != SpacingT) return not_implemented();
    if (LIKELY(Py_TYPE(right) == SpacingT)) {
        /* As four lanes of one vector: summed before the allocation, one value kept across it. */
        int32_t sum[4];
        const int32_t *a = &Q(left)->a, *b = &Q(right)->a;
        UNROLLED
        for (int i = 0; i < 4; ++i) sum[i] = add32(a[i], b[i]);
        Quad *obj = (Quad *)alloc(SpacingT);
        /* The sum is complete before the object exists, so after a failed allocation there is only
           the NULL to return. */
        if (obj != NULL) memcpy(&obj->a, sum, sizeof sum);
        return (PyObject *)obj;
    }
    return spacing_add_tuple(left, right);
}

static int spacing_bool(PyObject *self) {
    RECEIVER_INT(self, SpacingT);
    Quad *s = Q(self);
    /* Each side is tested alone, so margins that would cancel in a sum, such as 1 and -1, still
       count as true. */
    return s->a != 0 || s->b != 0 || s->c != 0 || s->d != 0;
}

/* Writes v in decimal at p and returns the position just after it. No terminator is written, so
   the caller must work out the length from the pointers. */
static char *put_int(char *p, int32_t v) {
    char digits[12];
    int n = 0;
    /* The magnitude is taken unsigned so that INT32_MIN works: its 2147483648 does not fit in
       int32_t. It has ten digits, so the digit buffer is large enough for every value. */
    uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    /* The loop runs at least once, so that 0 is written as "0". Digits come out lowest first and
       are copied in reverse afterwards. */
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *p++ = '-';
    while (n > 0) *p++ = digits[--n];
    return p;
}

static PyObject *spacing_css(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, SpacingT);
    Quad *s = Q(self);
    /* Four values of at most 11 characters (a sign and ten digits) and three spaces need 47 bytes. */
    char text[48];
    char *p = put_int(text, s->a);
    /* Writes the shortest of three forms: one value if all sides agree, two if opposite sides
       agree, otherwise four. (1, 1, 1, 1) gives "1", (1, 2, 1, 2) gives "1 2" and (1, 2, 3, 2)
       gives "1 2 3 2"; there is no form with three values. */
    if (!(s->a == s->b && s->b == s->c && s->c == s->d)) {
        *p++ = ' ';
        p = put_int(p, s->b);
        if (!(s->a == s->c && s->b == s->d)) {
            *p++ = ' ';
            p = put_int(p, s->c);
            *p++ = ' ';
            p = put_int(p, s->d);
        }
    }
    Py_ssize_t n = p - text;
    /* A maximum character of 127 selects the ASCII layout with one byte for each character, so the
       bytes can be copied in directly. PyUnicode_New adds the terminator itself. */
    PyObject *result = checked(PyUnicode_New(n, 127));
    if (result != NULL) memcpy(PyUnicode_1BYTE_DATA(result), text, (size_t)n);
    return result;
}

/* Builds a Spacing from shorthand: one value for all sides, two for top and bottom then right and
   left, or four in the order top, right, bottom, left. */
static PyObject *spacing_unpack(PyObject *cls, PyObject *const *args, Py_ssize_t nargs) {
    (void)cls;
    int32_t v[4];
    if (!count_ok(nargs, 1, 1)) return NULL;
    PyObject *pad = args[0];
    if (PyLong_Check(pad)) {
        if (!coord(pad, &v[0])) return NULL;
        return new_spacing(v[0], v[0], v[0], v[0]);
    }
    /* The type must be settled before the switch, which reads the tuple's size without a check. */
    if (!PyTuple_Check(pad)) return fail("expected an int or a tuple"), NULL;
    switch (PyTuple_GET_SIZE(pad)) {
        case 1:
            if (!strict_tuple(pad, v, 1)) return NULL;
            return new_spacing(v[0], v[0], v[0], v[0]);
        case 2:
            if (!strict_tuple(pad, v, 2)) return NULL;
            /* unpack((1, 2)) gives top 1, right 2, bottom 1, left 2. */
            return new_spacing(v[0], v[1], v[0], v[1]);
        case 4:
            if (!strict_tuple(pad, v, 4)) return NULL;
            return new_spacing(v[0], v[1], v[2], v[3]);
        /* Catches the empty tuple as well as three values and more than four. */
        default:
            return fail("expected 1, 2 or 4 values"), NULL;
    }
}

/* The module's methods take their parameters by keyword too, so CPython calls them through the
 * keyword-capable protocol (METH_FASTCALL | METH_KEYWORDS), whose specialised call costs the
 * interpreter a few instructions more than METH_FASTCALL's: the floor's methods are declared
 * the same way. They refuse keywords, which the benchmark never passes. */
#define POSITIONAL_ONLY(f)                                                                   \
    static PyObject *f##_kw(PyObject *self, PyObject *const *args, Py_ssize_t nargs,          \
                            PyObject *kwnames) {                                              \
        if (kwnames != NULL) return fail("keywords are not supported"), NULL;                 \
        return f(self, args, nargs);                                                          \
    }
/* The same for a method of class T, which checks its receiver after binding, as the module's do. */
#define METHOD(f, T)                                                                         \
    static PyObject *f##_kw(PyObject *self, PyObject *const *args, Py_ssize_t nargs,          \
                            PyObject *kwnames) {                                              \
        if (kwnames != NULL) return fail("keywords are not supported"), NULL;                 \
        RECEIVER(self, T);                                                                    \
        return f(self, args, nargs);                                                          \
    }
/* METH_KEYWORDS functions have a different signature from PyCFunction. Casting through void
   (*)(void) avoids a warning about mismatched function types, and CPython casts back according to
   the flags in the method table, so those flags must match the function's real parameters. */
#define KEYWORDS(f) (PyCFunction)(void (*)(void))(f##_kw)

/* A class method receives the class and not an instance as its first argument, so this wrapper
   makes no receiver check. */
POSITIONAL_ONLY(spacing_unpack)

static PyMethodDef spacing_methods[] = {
    {"unpack", KEYWORDS(spacing_unpack), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, NULL},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef spacing_getset[] = {
    {"top", spacing_top, NULL, NULL, NULL},
    {"right", spacing_right, NULL, NULL, NULL},
    {"bottom", spacing_bottom, NULL, NULL, NULL},
    {"left", spacing_left, NULL, NULL, NULL},
    {"css", spacing_css, NULL, NULL, NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyType_Slot spacing_slots[] = {
    {Py_tp_new, spacing_new},
    {Py_tp_dealloc, dealloc},
    {Py_tp_hash, spacing_hash},
    {Py_nb_add, spacing_add},
    {Py_nb_bool, spacing_bool},
    {Py_mp_subscript, spacing_subscript},
    {Py_mp_length, spacing_length},
    {Py_sq_item, spacing_item},
    {Py_tp_methods, spacing_methods},
    {Py_tp_getset, spacing_getset},
    {0, NULL},
};

/* --- Region --------------------------------------------------------------------------------- */

#define X(o) (Q(o)->a)
#define Y(o) (Q(o)->b)
#define WIDTH(o) (Q(o)->c)
#define HEIGHT(o) (Q(o)->d)
/* The edge just past the last column, wrapping at 32 bits. The macro evaluates its argument twice,
   so pass a plain variable. */
#define RIGHT(o) add32(X(o), WIDTH(o))
#define BOTTOM(o) add32(Y(o), HEIGHT(o))

/* Near edges belong to the region and far edges do not: with x 10 and width 20, columns 10 to 29
   are inside. A region with a zero or negative side contains no point unless its far edge has
   wrapped. */
static inline int point_in(PyObject *r, int32_t px, int32_t py) {
    return X(r) <= px && px < RIGHT(r) && Y(r) <= py && py < BOTTOM(r);
}

/* Far edges are compared inclusively here, because they are positions just past the end: a region
   contains itself. Both ends of `o` are tested against both limits, so a negative side cannot slip
   past through one end alone. */
static inline int region_in(PyObject *r, PyObject *o) {
    int32_t x = X(r), y = Y(r), right = RIGHT(r), bottom = BOTTOM(r);
    int32_t ox = X(o), oy = Y(o), oright = RIGHT(o), obottom = BOTTOM(o);
    return x <= ox && ox <= right && x <= oright && oright <= right && y <= oy && oy <= bottom &&
           y <= obottom && obottom <= bottom;
}

static PyObject *region_right(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, RegionT);
    return int_result(RIGHT(self));
}

static PyObject *region_bottom(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, RegionT);
    return int_result(BOTTOM(self));
}

static PyObject *region_area(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, RegionT);
    return int_result(mul32(WIDTH(self), HEIGHT(self)));
}

static PyObject *region_offset(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, RegionT);
    return new_offset(X(self), Y(self));
}

static PyObject *region_size(PyObject *self, void *closure) {
    (void)closure;
    RECEIVER(self, RegionT);
    /* Together with region_offset this splits a Region into the two parts that from_offset takes. */
    return new_size(WIDTH(self), HEIGHT(self));
}

/* Moves the region and keeps its size. pair decides what may stand on the right: a 2-tuple, an
   Offset or a Size. */
static PyObject *region_add(PyObject *left, PyObject *right) {
    int32_t v[2];
    if (!is_region(left)) return not_implemented();
    if (!pair(right, v)) return NULL;
    return new_region(add32(X(left), v[0]), add32(Y(left), v[1]), WIDTH(left), HEIGHT(left));
}

static PyObject *region_richcompare(PyObject *self, PyObject *other, int op) {
    /* Unlike Offset, a Region gives NotImplemented for any other class, so Python tries the other
       operand and then falls back to identity. */
    if (!is_region(self) || !is_region(other) || (op != Py_EQ && op != Py_NE)) {
        return not_implemented();
    }
    /* A byte comparison is exact here, since the four int32_t fields are contiguous and have no
       padding between them. */
    int equal = memcmp(&Q(self)->a, &Q(other)->a, 4 * sizeof(int32_t)) == 0;
    return bool_of(op == Py_EQ ? equal : !equal);
}

static int region_bool(PyObject *self) {
    RECEIVER_INT(self, RegionT);
    /* The wrapped area must be positive, so a zero side, or exactly one negative side without
       wrapping, makes the region false. */
    return mul32(WIDTH(self), HEIGHT(self)) > 0;
}

/* Backs the `in` operator. A 2-tuple or an Offset is tested as a point and a Region as a whole;
   any other object is not contained, and no exception is raised for it. */
static int region_contains_slot(PyObject *self, PyObject *item) {
    RECEIVER_INT(self, RegionT);
    if (PyTuple_Check(item) && PyTuple_GET_SIZE(item) == 2) {
        int32_t v[2];
        if (tuple_items(item, v, 2)) return point_in(self, v[0], v[1]);
        /* A pair that does not convert, such as ("a", 1), cannot be inside, so its exception is
           dropped and the answer is false. */
        PyErr_Clear();
        return 0;
    }
    if (is_region(item)) return region_in(self, item);
    if (Py_TYPE(item) == OffsetT) return point_in(self, P(item)->a, P(item)->b);
    return 0;
}

/* Takes x and y as two separate arguments and, unlike the `in` operator, raises when one of them
   is not a coordinate. */
static PyObject *region_contains(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t x, y;
    if (!count_ok(nargs, 2, 2) || !coord(args[0], &x) || !coord(args[1], &y)) return NULL;
    return bool_of(point_in(self, x, y));
}

/* Takes an Offset or a 2-tuple. A wrong type or length raises here, where `in` would answer false. */
static PyObject *region_contains_point(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t v[2];
    if (!count_ok(nargs, 1, 1)) return NULL;
    if (Py_TYPE(args[0]) == OffsetT) {
        v[0] = P(args[0])->a;
        v[1] = P(args[0])->b;
    } else if (!strict_tuple(args[0], v, 2)) {
        return NULL;
    }
    return bool_of(point_in(self, v[0], v[1]));
}

static PyObject *region_contains_region(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    if (!count_ok(nargs, 1, 1) || !region_arg(args[0])) return NULL;
    return bool_of(region_in(self, args[0]));
}

static PyObject *region_overlaps(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    if (!count_ok(nargs, 1, 1) || !region_arg(args[0])) return NULL;
    PyObject *o = args[0];
    int32_t x = X(self), y = Y(self), right = RIGHT(self), bottom = BOTTOM(self);
    int32_t ox = X(o), oy = Y(o), oright = RIGHT(o), obottom = BOTTOM(o);
    /* On one axis the spans overlap if the other starts inside, ends strictly inside, or starts
       before and reaches at least the end. Spans that only touch do not count: for 0 to 10 against
       10 to 20 all three tests fail. Both axes must overlap. */
    int across = (x <= ox && ox < right) || (x < oright && oright < right) ||
                 (ox < x && oright >= right);
    int down = (y <= oy && oy < bottom) || (y < obottom && obottom < bottom) ||
               (oy < y && obottom >= bottom);
    return bool_of(across && down);
}

/* The upper limit is tested first, so if lo is greater than hi a value above hi gives hi and any
   other gives lo. */
static inline int32_t clamp_hi(int32_t v, int32_t lo, int32_t hi) { return v > hi ? hi : max32(v, lo); }

/* Clamps both corners of self into the other region and rebuilds the size from them. (0, 0, 10,
   10) with (5, 5, 10, 10) gives (5, 5, 5, 5). Regions that are apart give an empty one on the
   other's edge: (0, 0, 5, 5) with (10, 10, 5, 5) gives (10, 10, 0, 0). */
static PyObject *region_intersection(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    if (!count_ok(nargs, 1, 1) || !region_arg(args[0])) return NULL;
    PyObject *o = args[0];
    int32_t oright = RIGHT(o), obottom = BOTTOM(o);
    int32_t x1 = clamp_hi(X(self), X(o), oright), y1 = clamp_hi(Y(self), Y(o), obottom);
    int32_t x2 = clamp_hi(RIGHT(self), X(o), oright), y2 = clamp_hi(BOTTOM(self), Y(o), obottom);
    return new_region(x1, y1, sub32(x2, x1), sub32(y2, y1));
}

/* The smallest rectangle around both, including any gap: (0, 0, 2, 2) and (5, 5, 2, 2) give (0, 0,
   7, 7). An empty region still contributes its position. */
static PyObject *region_union(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    if (!count_ok(nargs, 1, 1) || !region_arg(args[0])) return NULL;
    PyObject *o = args[0];
    int32_t x1 = min32(X(self), X(o)), y1 = min32(Y(self), Y(o));
    int32_t x2 = max32(RIGHT(self), RIGHT(o)), y2 = max32(BOTTOM(self), BOTTOM(o));
    return new_region(x1, y1, sub32(x2, x1), sub32(y2, y1));
}

/* Cuts the region to the area between the origin and (w, h). For (-5, 0, 10, 10) clipped to 20 by
   5, the horizontal edges become 0 and 5 and the vertical ones 0 and 5, giving (0, 0, 5, 5). */
static PyObject *region_clip(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t w, h;
    if (!count_ok(nargs, 2, 2) || !coord(args[0], &w) || !coord(args[1], &h)) return NULL;
    int32_t x1 = clamp_zero_and(X(self), w), y1 = clamp_zero_and(Y(self), h);
    int32_t x2 = clamp_zero_and(RIGHT(self), w), y2 = clamp_zero_and(BOTTOM(self), h);
    return new_region(x1, y1, sub32(x2, x1), sub32(y2, y1));
}

static inline int32_t positive(int32_t v) { return v > 0 ? v : 0; }

/* Grown by (top, right, bottom, left); a zero margin leaves the values untouched. */
static ALWAYS_INLINE void grown(const int32_t *r, const int32_t *m, int32_t *out) {
    /* The OR is zero only when all four margins are zero. Without this exit a region with a
       negative side would have it raised to 0 by `positive`, even though no margin was asked for. */
    if ((m[0] | m[1] | m[2] | m[3]) == 0) {
        memcpy(out, r, 4 * sizeof(int32_t));
        return;
    }
    /* Margins are in the order top, right, bottom, left, so x moves by m[3] and y by m[0]. (10,
       10, 5, 5) grown by (1, 2, 3, 4) gives (6, 9, 11, 9). */
    out[0] = sub32(r[0], m[3]);
    out[1] = sub32(r[1], m[0]);
    out[2] = positive(add32(add32(m[1], m[3]), r[2]));
    out[3] = positive(add32(add32(m[2], m[0]), r[3]));
}

/* The reverse of grown, with the same exit for zero margins. (0, 0, 10, 10) shrunk by (1, 2, 3, 4)
   gives (4, 1, 4, 6). If the margins exceed a side it stops at 0, but the origin still moves by
   the full margin. */
static ALWAYS_INLINE void shrunk(const int32_t *r, const int32_t *m, int32_t *out) {
    if ((m[0] | m[1] | m[2] | m[3]) == 0) {
        memcpy(out, r, 4 * sizeof(int32_t));
        return;
    }
    out[0] = add32(r[0], m[3]);
    out[1] = add32(r[1], m[0]);
    out[2] = positive(sub32(r[2], add32(m[3], m[1])));
    out[3] = positive(sub32(r[3], add32(m[0], m[2])));
}

static ALWAYS_INLINE PyObject *region_from(const int32_t *v) { return new_region(v[0], v[1], v[2], v[3]); }

static PyObject *region_grow(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t m[4], out[4];
    /* quad accepts a Spacing, a Region or a 4-tuple, all read as top, right, bottom, left. */
    if (!count_ok(nargs, 1, 1) || !quad(args[0], m)) return NULL;
    grown(&Q(self)->a, m, out);
    return region_from(out);
}

static PyObject *region_shrink(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t m[4], out[4];
    if (!count_ok(nargs, 1, 1) || !quad(args[0], m)) return NULL;
    shrunk(&Q(self)->a, m, out);
    return region_from(out);
}

/* Each side becomes the smaller of its own and the given one, with the origin kept. A negative
   limit is taken as it is, since nothing clamps it to 0. */
static PyObject *region_crop_size(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t v[2];
    if (!count_ok(nargs, 1, 1) || !pair(args[0], v)) return NULL;
    return new_region(X(self), Y(self), min32(WIDTH(self), v[0]), min32(HEIGHT(self), v[1]));
}

/* Adds v[0] on the left and right and v[1] above and below: (10, 10, 5, 5) expanded by (2, 1)
   gives (8, 9, 9, 7). Only a tuple is accepted, and negative results are not raised to 0. */
static PyObject *region_expand(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t v[2];
    if (!count_ok(nargs, 1, 1) || !strict_tuple(args[0], v, 2)) return NULL;
    return new_region(sub32(X(self), v[0]), sub32(Y(self), v[1]), add32(WIDTH(self), mul32(2, v[0])),
                      add32(HEIGHT(self), mul32(2, v[1])));
}

/* Computes the same as region_add but is a named method, so an argument of the wrong count or type
   raises. */
static PyObject *region_translate(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t v[2];
    if (!count_ok(nargs, 1, 1) || !pair(args[0], v)) return NULL;
    return new_region(add32(X(self), v[0]), add32(Y(self), v[1]), WIDTH(self), HEIGHT(self));
}

/* Replaces the position outright and keeps the size, where translate adds to it. */
static PyObject *region_at_offset(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t v[2];
    if (!count_ok(nargs, 1, 1) || !pair(args[0], v)) return NULL;
    return new_region(v[0], v[1], WIDTH(self), HEIGHT(self));
}

/* Moves v so that a span of length `own` fits between start and start + extent. For start 0,
   extent 20 and own 5, v = 30 becomes 15. If the span is too long, say own 25, the upper limit is
   -5 and the max brings it back to start, so the near edge wins. */
static inline int32_t confine(int32_t v, int32_t start, int32_t extent, int32_t own) {
    return max32(start, min32(v, sub32(add32(start, extent), own)));
}

/* Both axes are confined by default; passing False for one leaves that coordinate alone. The
   region is only moved and never resized, so one larger than the container still sticks out at the
   far side. */
static PyObject *region_translate_inside(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int x_axis = 1, y_axis = 1;
    if (!count_ok(nargs, 1, 3) || !region_arg(args[0])) return NULL;
    if (nargs > 1 && !flag(args[1], &x_axis)) return NULL;
    if (nargs > 2 && !flag(args[2], &y_axis)) return NULL;
    PyObject *c = args[0];
    int32_t x = x_axis ? confine(X(self), X(c), WIDTH(c), WIDTH(self)) : X(self);
    int32_t y = y_axis ? confine(Y(self), Y(c), HEIGHT(c), HEIGHT(self)) : Y(self);
    return new_region(x, y, WIDTH(self), HEIGHT(self));
}

/* Moves the region by fx and fy times its own size plus margin; the factors default to 1.
   Region(10, 10, 5, 4) with factors 1 and -1 goes to (15, 6). A factor of 0 leaves that axis in
   place. */
static PyObject *region_inflect(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t fx = 1, fy = 1, gx = 0, gy = 0;
    if (!count_ok(nargs, 0, 3)) return NULL;
    if (nargs > 0 && !coord(args[0], &fx)) return NULL;
    if (nargs > 1 && !coord(args[1], &fy)) return NULL;
    /* None means the same as leaving the margin out. */
    if (nargs > 2 && args[2] != Py_None) {
        if (Py_TYPE(args[2]) != SpacingT) return fail("expected a Spacing"), NULL;
        Quad *m = Q(args[2]);
        /* Opposite margins overlap rather than add up, so the larger of left and right, and of top
           and bottom, sets the gap. */
        gx = max32(m->d, m->b);
        gy = max32(m->a, m->c);
    }
    return new_region(add32(X(self), mul32(fx, add32(WIDTH(self), gx))),
                      add32(Y(self), mul32(fy, add32(HEIGHT(self), gy))), WIDTH(self), HEIGHT(self));
}

/* MODE_INFLECT includes confining: region_constrain flips first and then confines for every mode
   but MODE_NONE. */
enum { MODE_NONE, MODE_INFLECT, MODE_CONFINE };

static ALWAYS_INLINE int mode_of(PyObject *obj, int *out) {
    Py_ssize_t n;
    if (!PyUnicode_Check(obj)) return fail("expected a str");
    /* The text belongs to the str object and must not be freed. The call fails for strings that
       UTF-8 cannot encode, such as lone surrogates. */
    const char *text = PyUnicode_AsUTF8AndSize(obj, &n);
    if (text == NULL) return 0;
    /* The length is compared first, so memcmp never reads past the text. Any string other than the
       two tested selects MODE_CONFINE without an error. */
    if (n == 4 && memcmp(text, "none", 4) == 0) {
        *out = MODE_NONE;
    } else if (n == 7 && memcmp(text, "inflect", 7) == 0) {
        *out = MODE_INFLECT;
    } else {
        *out = MODE_CONFINE;
    }
    return 1;
}

/* Direction in which to flip a span g of length gw against a container c of length cw. For a
   container from 0 to 20: start 5, length 10 fits and gives 0; start -3 gives 1; start 15, length
   10 ends at 25 and gives -1. */
static inline int32_t flip_factor(int32_t g, int32_t gw, int32_t c, int32_t cw) {
    if (c < g && add32(g, gw) <= add32(c, cw)) return 0;
    return g < c ? 1 : -1;
}

/* The region's, the margin's and the container's values are kept in scalars: arrays of four
 * here are vectorised by the compiler, stored whole and loaded back in halves. */
static PyObject *region_constrain(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int mx, my;
    /* Each argument is checked before any geometry is read, in order, so the first bad one decides
       the exception. */
    if (!count_ok(nargs, 4, 4) || !mode_of(args[0], &mx) || !mode_of(args[1], &my)) return NULL;
    if (Py_TYPE(args[2]) != SpacingT) return fail("expected a Spacing"), NULL;
    if (!region_arg(args[3])) return NULL;
    PyObject *m = args[2], *c = args[3];
    int32_t top = Q(m)->a, right = Q(m)->b, bottom = Q(m)->c, left = Q(m)->d;
    int32_t x = X(self), y = Y(self), w = WIDTH(self), h = HEIGHT(self);
    /* Kept separate for the same reason as in grown: without a margin the sizes are used raw, with
       a negative one not raised to 0. */
    int no_margin = (top | right | bottom | left) == 0;
    /* Flipping comes before confining, so that a flip landing outside is still pulled back in. The
       fit is judged with the margin included, but the region moves by its own width plus the
       larger margin. With container 0 to 20, x 18, width 5 and no margin, x becomes 13. */
    if (mx == MODE_INFLECT) {
        int32_t gx = no_margin ? x : sub32(x, left);
        int32_t gw = no_margin ? w : positive(add32(add32(right, left), w));
        x = add32(x, mul32(flip_factor(gx, gw, X(c), WIDTH(c)), add32(w, max32(left, right))));
    }
    if (my == MODE_INFLECT) {
        int32_t gy = no_margin ? y : sub32(y, top);
        int32_t gh = no_margin ? h : positive(add32(add32(bottom, top), h));
        y = add32(y, mul32(flip_factor(gy, gh, Y(c), HEIGHT(c)), add32(h, max32(top, bottom))));
    }
    /* Confines to the container reduced by the margin. For a container from 0 to 20 with left and
       right 1, the usable span starts at 1 and is 18 long, so a region of width 5 may start
       between 1 and 14. */
    if (mx != MODE_NONE) {
        int32_t sx = no_margin ? X(c) : add32(X(c), left);
        int32_t sw = no_margin ? WIDTH(c) : positive(sub32(WIDTH(c), add32(left, right)));
        x = confine(x, sx, sw, w);
    }
    if (my != MODE_NONE) {
        int32_t sy = no_margin ? Y(c) : add32(Y(c), top);
        int32_t sh = no_margin ? HEIGHT(c) : positive(sub32(HEIGHT(c), add32(top, bottom)));
        y = confine(y, sy, sh, h);
    }
    return new_region(x, y, w, h);
}

/* Releases the first n pieces made, after a failure. */
static COLD PyObject *drop_pieces(PyObject **made, Py_ssize_t n) {
    for (Py_ssize_t i = 0; i < n; ++i) Py_DECREF(made[i]);
    return NULL;
}

/* The pieces made in order, each checked as it is made, then the tuple. */
static ALWAYS_INLINE PyObject *pieces(const int32_t (*values)[4], Py_ssize_t n) {
    /* Room for the largest split; n must not be greater than 4. */
    PyObject *made[4];
    for (Py_ssize_t i = 0; i < n; ++i) {
        made[i] = new_region(values[i][0], values[i][1], values[i][2], values[i][3]);
        /* Exactly i pieces exist at this point, since the failed one is NULL, so only those are
           released. */
        if (made[i] == NULL) return drop_pieces(made, i);
    }
    PyObject *tuple = PyTuple_New(n);
    if (tuple == NULL) return drop_pieces(made, n);
    /* PyTuple_SET_ITEM takes over each reference, so the pieces must not be released after this,
       and nothing can fail any more. */
    for (Py_ssize_t i = 0; i < n; ++i) PyTuple_SET_ITEM(tuple, i, made[i]);
    return tuple;
}

/* A negative cut counts back from the far edge: -3 in an extent of 10 becomes 7. The result is not
   limited, so a cut of 12 in 10 stays 12 and the second piece gets a size of -2. */
static inline int32_t from_far_edge(int32_t cut, int32_t extent) {
    return cut < 0 ? add32(cut, extent) : cut;
}

static PyObject *region_split(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t cx, cy;
    if (!count_ok(nargs, 2, 2) || !coord(args[0], &cx) || !coord(args[1], &cy)) return NULL;
    int32_t x = X(self), y = Y(self), w = WIDTH(self), h = HEIGHT(self);
    cx = from_far_edge(cx, w);
    cy = from_far_edge(cy, h);
    /* The order is upper left, upper right, lower left, lower right. Region(0, 0, 10, 10) split at
       (3, -2) gives (0, 0, 3, 8), (3, 0, 7, 8), (0, 8, 3, 2) and (3, 8, 7, 2). */
    const int32_t values[4][4] = {
        {x, y, cx, cy},
        {add32(x, cx), y, sub32(w, cx), cy},
        {x, add32(y, cy), cx, sub32(h, cy)},
        {add32(x, cx), add32(y, cy), sub32(w, cx), sub32(h, cy)},
    };
    return pieces(values, 4);
}

/* Cuts across the width into a left and a right piece, returned in that order, both with the full
   height. */
static PyObject *region_split_vertical(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t cut;
    if (!count_ok(nargs, 1, 1) || !coord(args[0], &cut)) return NULL;
    int32_t x = X(self), y = Y(self), w = WIDTH(self), h = HEIGHT(self);
    cut = from_far_edge(cut, w);
    const int32_t values[2][4] = {{x, y, cut, h}, {add32(x, cut), y, sub32(w, cut), h}};
    return pieces(values, 2);
}

/* Cuts across the height, so a negative cut is measured from the bottom. The upper piece comes
   first. */
static PyObject *region_split_horizontal(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    int32_t cut;
    if (!count_ok(nargs, 1, 1) || !coord(args[0], &cut)) return NULL;
    int32_t x = X(self), y = Y(self), w = WIDTH(self), h = HEIGHT(self);
    cut = from_far_edge(cut, h);
    const int32_t values[2][4] = {{x, y, w, cut}, {x, add32(y, cut), w, sub32(h, cut)}};
    return pieces(values, 2);
}

/* The margins that would shrink self to the other region. For (0, 0, 10, 10) and (2, 1, 5, 6) they
   are top 1, right 3, bottom 3, left 2. A side where the other sticks out is negative. */
static PyObject *region_get_spacing_between(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    if (!count_ok(nargs, 1, 1) || !region_arg(args[0])) return NULL;
    PyObject *o = args[0];
    return new_spacing(sub32(Y(o), Y(self)), sub32(RIGHT(self), RIGHT(o)),
                       sub32(BOTTOM(self), BOTTOM(o)), sub32(X(o), X(self)));
}

/* Corner form, with x2 and y2 just past the far edges. A running union needs only a min or max on
   each value in this form; the size is worked out once at the end. */
typedef struct {
    int32_t x1, y1, x2, y2;
} Bounds;

static inline void widen(Bounds *b, PyObject *r, int first) {
    int32_t x = X(r), y = Y(r), right = RIGHT(r), bottom = BOTTOM(r);
    /* The first region must replace the starting zeros; merging with them would pull the origin
       into every union. */
    if (first) {
        *b = (Bounds){x, y, right, bottom};
        return;
    }
    b->x1 = min32(b->x1, x);
    b->y1 = min32(b->y1, y);
    b->x2 = max32(b->x2, right);
    b->y2 = max32(b->y2, bottom);
}

static PyObject *bounds_region(const Bounds *b) {
    return new_region(b->x1, b->y1, sub32(b->x2, b->x1), sub32(b->y2, b->y1));
}

static PyObject *region_from_union(PyObject *cls, PyObject *const *args, Py_ssize_t nargs) {
    (void)cls;
    Bounds b = {0, 0, 0, 0};
    if (!count_ok(nargs, 1, 1)) return NULL;
    PyObject *regions = args[0];
    /* Only exact lists and tuples are read through their item array, since a subclass could define
       its own __iter__, which the general path below respects. */
    if (PyList_CheckExact(regions) || PyTuple_CheckExact(regions)) {
        /* No Python code runs in this loop, so the items need no references of their own. */
        Py_ssize_t n = PySequence_Fast_GET_SIZE(regions);
        PyObject **items = PySequence_Fast_ITEMS(regions);
        /* Tested before items[0] is read, as an empty sequence has no first item. */
        if (n == 0) return PyErr_SetString(PyExc_ValueError, "At least one region expected"), NULL;
        if (!region_arg(items[0])) return NULL;
        widen(&b, items[0], 1);
        for (Py_ssize_t i = 1; i < n; ++i) {
            if (!region_arg(items[i])) return NULL;
            widen(&b, items[i], 0);
        }
        return bounds_region(&b);
    }
    /* The general path for generators, sets and other iterables. Each item is an owned reference
       and must be released after its bounds have been merged. */
    PyObject *iterator = PyObject_GetIter(regions);
    if (iterator == NULL) return NULL;
    int count = 0;
    PyObject *item;
    while ((item = PyIter_Next(iterator)) != NULL) {
        int ok = region_arg(item);
        /* count becomes 1 with the first accepted region, which tells widen to start the bounds
           from it, and later separates an empty iterable from a used one. */
        if (ok) widen(&b, item, count++ == 0);
        Py_DECREF(item);
        if (!ok) break;
    }
    Py_DECREF(iterator);
    /* PyIter_Next returns NULL both at the end and on an error, and the loop also stops at an item
       that is not a Region. The exception state covers both failures and must be read before the
       count, or an iterator that failed at once would be reported as empty. */
    if (PyErr_Occurred()) return NULL;
    if (count == 0) return PyErr_SetString(PyExc_ValueError, "At least one region expected"), NULL;
    return bounds_region(&b);
}

static PyObject *region_from_corners(PyObject *cls, PyObject *const *args, Py_ssize_t nargs) {
    (void)cls;
    int32_t v[4];
    if (!count_ok(nargs, 4, 4)) return NULL;
    for (int i = 0; i < 4; ++i) {
        if (!coord(args[i], &v[i])) return NULL;
    }
    /* The corners (2, 3) and (10, 8) give (2, 3, 8, 5). Corners in the reverse order are not
       swapped and give negative sizes. */
    return new_region(v[0], v[1], sub32(v[2], v[0]), sub32(v[3], v[1]));
}

static PyObject *region_from_offset(PyObject *cls, PyObject *const *args, Py_ssize_t nargs) {
    (void)cls;
    int32_t o[2], s[2];
    /* Both arguments accept any pair, so a 2-tuple, an Offset or a Size may be given in either
       place. */
    if (!count_ok(nargs, 2, 2) || !pair(args[0], o) || !pair(args[1], s)) return NULL;
    return new_region(o[0], o[1], s[0], s[1]);
}

static inline int32_t abs32(int32_t v) { return v < 0 ? neg32(v) : v; }

/* The scroll needed along one axis: w, wend and ws are the window's start, end and length, r and
   rs the region's start and length. A region longer than the window is cut to the window's length
   first, so that its beginning is what gets shown. */
static ALWAYS_INLINE int32_t scroll_step(int32_t w, int32_t wend, int32_t ws, int32_t r, int32_t rs) {
    int32_t clipped = add32(r, min32(rs, ws));
    if (w <= r && r < wend && w <= clipped && clipped < wend) return 0;
    /* The candidates align the starts or the ends, and the shorter move wins, with a tie going to
       the ends. For a window 0 to 10, a region at 12 of length 3 gives 12 or 5, so 5; one at -4 of
       length 3 gives -4 or -11, so -4. */
    int32_t a = sub32(r, w), b = sub32(clipped, wend);
    return abs32(a) < abs32(b) ? a : b;
}

static PyObject *top_name;

/* Reads its one optional keyword itself, so it enters the method table directly through FASTCALL,
   without a generated wrapper. */
static PyObject *region_get_scroll_to_visible(PyObject *cls, PyObject *const *args, Py_ssize_t nargs,
                                              PyObject *kwnames) {
    (void)cls;
    int top = 0;
    /* nargs counts only positional arguments, so two are required whether or not the keyword is
       given. */
    if (!count_ok(nargs, 2, 2) || !region_arg(args[0]) || !region_arg(args[1])) return NULL;
    if (kwnames != NULL) {
        if (PyTuple_GET_SIZE(kwnames) != 1 || PyUnicode_Compare(PyTuple_GET_ITEM(kwnames, 0), top_name) != 0)
            return fail("unexpected keyword"), NULL;
        /* The keyword's value comes right after the two positional arguments, so it is args[2]. */
        if (!flag(args[2], &top)) return NULL;
    }
    PyObject *w = args[0], *r = args[1];
    /* A region already inside the window needs no scroll, unless `top` asks for it to be brought
       to the upper edge anyway. */
    if (!top && region_in(w, r)) return new_offset(0, 0);
    int32_t dx = scroll_step(X(w), RIGHT(w), WIDTH(w), X(r), WIDTH(r));
    /* With `top` the vertical move aligns the upper edges, whatever the distance; the horizontal
       move is still the shorter one. */
    int32_t dy = top ? sub32(Y(r), Y(w)) : scroll_step(Y(w), BOTTOM(w), HEIGHT(w), Y(r), HEIGHT(r));
    return new_offset(dx, dy);
}

/* Generates the `_kw` functions that the method table names. Instance methods use METHOD, whose
   check allows the bodies above to read self as a Region without testing it; class methods use
   POSITIONAL_ONLY. */
METHOD(region_contains, RegionT)
METHOD(region_contains_point, RegionT)
METHOD(region_contains_region, RegionT)
METHOD(region_overlaps, RegionT)
METHOD(region_intersection, RegionT)
METHOD(region_union, RegionT)
METHOD(region_clip, RegionT)
METHOD(region_grow, RegionT)
METHOD(region_shrink, RegionT)
METHOD(region_crop_size, RegionT)
METHOD(region_expand, RegionT)
METHOD(region_translate, RegionT)
METHOD(region_at_offset, RegionT)
METHOD(region_translate_inside, RegionT)
METHOD(region_inflect, RegionT)
METHOD(region_constrain, RegionT)
METHOD(region_split, RegionT)
METHOD(region_split_vertical, RegionT)
METHOD(region_split_horizontal, RegionT)
METHOD(region_get_spacing_between, RegionT)
POSITIONAL_ONLY(region_from_union)
POSITIONAL_ONLY(region_from_corners)
POSITIONAL_ONLY(region_from_offset)
#define FASTCALL(f) (PyCFunction)(void (*)(void))(f)

static PyMethodDef region_methods[] = {
    {"contains", KEYWORDS(region_contains), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"contains_point", KEYWORDS(region_contains_point), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"contains_region", KEYWORDS(region_contains_region), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"overlaps", KEYWORDS(region_overlaps), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"intersection", KEYWORDS(region_intersection), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"union", KEYWORDS(region_union), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"clip", KEYWORDS(region_clip), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"grow", KEYWORDS(region_grow), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"shrink", KEYWORDS(region_shrink), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"crop_size", KEYWORDS(region_crop_size), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"expand", KEYWORDS(region_expand), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"translate", KEYWORDS(region_translate), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"at_offset", KEYWORDS(region_at_offset), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"translate_inside", KEYWORDS(region_translate_inside), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"inflect", KEYWORDS(region_inflect), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"constrain", KEYWORDS(region_constrain), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"split", KEYWORDS(region_split), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"split_vertical", KEYWORDS(region_split_vertical), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"split_horizontal", KEYWORDS(region_split_horizontal), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"get_spacing_between", KEYWORDS(region_get_spacing_between), METH_FASTCALL | METH_KEYWORDS, NULL},
    {"from_union", KEYWORDS(region_from_union), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, NULL},
    {"from_corners", KEYWORDS(region_from_corners), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, NULL},
    {"from_offset", KEYWORDS(region_from_offset), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, NULL},
    {"get_scroll_to_visible", FASTCALL(region_get_scroll_to_visible),
     METH_FASTCALL | METH_KEYWORDS | METH_CLASS, NULL},
    {NULL, NULL, 0, NULL},
};

/* All read-only. The first four return stored fields; the others are worked out on each access,
   and offset and size make a new object every time. */
static PyGetSetDef region_getset[] = {
    {"x", region_x, NULL, NULL, NULL},
    {"y", region_y, NULL, NULL, NULL},
    {"width", region_width, NULL, NULL, NULL},
    {"height", region_height, NULL, NULL, NULL},
    {"right", region_right, NULL, NULL, NULL},
    {"bottom", region_bottom, NULL, NULL, NULL},
    {"area", region_area, NULL, NULL, NULL},
    {"offset", region_offset, NULL, NULL, NULL},
    {"size", region_size, NULL, NULL, NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* `in` uses region_contains_slot, while the methods in the table have stricter versions of their
   own that raise on bad arguments. */
static PyType_Slot region_slots[] = {
    {Py_tp_new, region_new},
    {Py_tp_dealloc, dealloc},
    {Py_tp_hash, region_hash},
    {Py_tp_richcompare, region_richcompare},
    {Py_nb_add, region_add},
    {Py_nb_bool, region_bool},
    {Py_sq_contains, region_contains_slot},
    {Py_mp_subscript, region_subscript},
    {Py_mp_length, region_length},
    {Py_sq_item, region_item},
    {Py_tp_methods, region_methods},
    {Py_tp_getset, region_getset},
    {0, NULL},
};

/* --- module --------------------------------------------------------------------------------- */

static PyTypeObject *make_type(PyObject *module, const char *name, int basicsize, PyType_Slot *slots,
                               vectorcallfunc vectorcall) {
    /* The default flags leave out the one for subclassing, which is why exact type comparison
       finds every instance. They also leave the type mutable from Python, which is why the slots
       are checked for replacements. */
    PyType_Spec spec = {name, basicsize, 0, Py_TPFLAGS_DEFAULT, slots};
    PyTypeObject *type = (PyTypeObject *)PyType_FromSpec(&spec);
    if (type == NULL) return NULL;
    /* Set after creation, because it is not among the slots passed in. From here on, calling the
       class goes straight to this function instead of through tp_new and tp_init. */
    type->tp_vectorcall = vectorcall;
    /* The name must contain a dot, as in "ks_floor.Offset"; the part after the last one becomes
       the module attribute. */
    const char *short_name = strrchr(name, '.') + 1;
    /* The module takes a reference of its own, so the one returned here stays with the global type
       pointer. */
    if (PyModule_AddObjectRef(module, short_name, (PyObject *)type) < 0) return NULL;
    return type;
}

static int intern_all(PyObject **out, const char *const *names, int n) {
    for (int i = 0; i < n; ++i) {
        /* Keyword names in compiled calls are interned too, so most keywords can be matched to
           these strings by pointer alone. */
        out[i] = PyUnicode_InternFromString(names[i]);
        if (out[i] == NULL) return 0;
    }
    return 1;
}

static struct PyModuleDef floor_module = {
    PyModuleDef_HEAD_INIT, "ks_floor", "The least-work reference for the geometry benchmarks.", 0,
    NULL, NULL, NULL, NULL, NULL,
};

/* Names, the index error's arguments and `top_name` are made before the types, since constructors
   and methods read them without checking for NULL. The order of each names array must match the
   field order of its struct. */
PyMODINIT_FUNC PyInit_ks_floor(void) {
    static const char *const pair_xy[] = {"x", "y"}, *const pair_wh[] = {"width", "height"};
    static const char *const region_f[] = {"x", "y", "width", "height"};
    static const char *const spacing_f[] = {"top", "right", "bottom", "left"};
    if (!intern_all(offset_names, pair_xy, 2) || !intern_all(size_names, pair_wh, 2) ||
        !intern_all(region_names, region_f, 4) || !intern_all(spacing_names, spacing_f, 4)) {
        return NULL;
    }
    PyObject *index_message = PyUnicode_InternFromString("index out of range");
    if (index_message == NULL) return NULL;
    index_args = PyTuple_Pack(1, index_message);
    /* The tuple holds its own reference to the message, so the local one is released; this is
       correct even if packing failed. */
    Py_DECREF(index_message);
    top_name = PyUnicode_InternFromString("top");
    if (index_args == NULL || top_name == NULL) return NULL;
    PyObject *module = PyModule_Create(&floor_module);
    if (module == NULL) return NULL;
    /* The size passed must be that of the struct the class's functions cast to: Pair for Offset
       and Size, Quad for Region and Spacing. */
    OffsetT = make_type(module, "ks_floor.Offset", sizeof(Pair), offset_slots, offset_vectorcall);
    SizeT = make_type(module, "ks_floor.Size", sizeof(Pair), size_slots, size_vectorcall);
    RegionT = make_type(module, "ks_floor.Region", sizeof(Quad), region_slots, region_vectorcall);
    SpacingT = make_type(module, "ks_floor.Spacing", sizeof(Quad), spacing_slots, spacing_vectorcall);
    /* One test covers all four types, so a module is returned only when every type pointer is set. */
    if (OffsetT == NULL || SizeT == NULL || RegionT == NULL || SpacingT == NULL) {
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
