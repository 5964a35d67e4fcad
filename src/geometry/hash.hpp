// The value hash shared by the four classes: SipHash-1-3 under the all-zero key over the fields
// as 4-byte little-endian two's-complement integers, in storage order. It depends on nothing but
// the values, so it is the same in every process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace geo {

namespace siphash_detail {
constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    uint64_t v0 = 0x736f6d6570736575ULL;  // the constants xor a zero key
    uint64_t v1 = 0x646f72616e646f6dULL;
    uint64_t v2 = 0x6c7967656e657261ULL;
    uint64_t v3 = 0x7465646279746573ULL;

    constexpr void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    constexpr void compress(uint64_t m) {  // one compression round: the "1" of SipHash-1-3
        v3 ^= m;
        round();
        v0 ^= m;
    }
    constexpr uint64_t finish() {  // three finalisation rounds: the "3"
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};
}  // namespace siphash_detail

// One 8-byte word of the message: two coordinates as 4-byte little-endian two's-complement
// integers, `lo` first. Built from the values, not from their bytes in memory, so it is the same
// word on a big-endian machine.
constexpr uint64_t le_pair(int32_t lo, int32_t hi) {
    return static_cast<uint64_t>(static_cast<uint32_t>(lo)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
}

// SipHash-1-3 with a zero key of a record of Count (2 or 4) coordinates. Count is known at
// compile time, so the compression rounds unroll and the state stays in registers.
template <size_t Count>
constexpr uint64_t record_hash(const int32_t (&fields)[Count]) {
    static_assert(Count == 2 || Count == 4);
    siphash_detail::State s;
    [&]<size_t... W>(std::index_sequence<W...>) {
        (s.compress(le_pair(fields[2 * W], fields[2 * W + 1])), ...);
    }(std::make_index_sequence<Count / 2>{});
    s.compress(uint64_t{Count * 4} << 56);  // final block: only the length byte
    return s.finish();
}

// The hash as the interpreter's hash type H (a signed integer of 64 bits, or of 32 on a 32-bit
// build): the 64-bit result read as signed and narrowed to H, then -1, reserved for errors,
// becomes -2. Narrowing first keeps -1 out at every width.
template <typename H>
constexpr H as_hash(uint64_t hash) {
    static_assert(std::is_signed_v<H> && sizeof(H) <= sizeof(uint64_t));
    auto narrowed = static_cast<H>(hash);
    return narrowed == -1 ? -2 : narrowed;  // GCOVR_EXCL_BR_LINE: no input is known to hash to -1
}

// A 64-bit result that is -1 only in its low half must not reach a 32-bit interpreter as -1.
static_assert(as_hash<int32_t>(0x00000000ffffffffULL) == -2 && as_hash<int64_t>(0x00000000ffffffffULL) > 0);
static_assert(as_hash<int64_t>(~0ULL) == -2 && as_hash<int32_t>(0x8000000000000001ULL) == 1);

template <typename H, typename V>
inline H value_hash(const V& value) {
    int32_t fields[sizeof(V) / sizeof(int32_t)];
    std::memcpy(fields, &value, sizeof fields);  // the field values, in storage order
    return as_hash<H>(record_hash(fields));
}

}  // namespace geo
