// Linked only into a Linux module that carries libstdc++ and libgcc's unwinder statically and is
// built against glibc 2.34 or newer (see CMakeLists.txt). Those archives were compiled against
// the build machine's glibc and reference a few of its newest symbols, which would keep the
// module from loading on an older system. The linker redirects these references here
// (--wrap=NAME sends them to __wrap_NAME); this file answers them with what every glibc has.
// Nothing here is on a hot path: the unwinder runs only for an internal failure.
#include <features.h>

#if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 34)
#error "only needed, and only correct, when building against glibc 2.34 or newer"
#endif

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <cstdint>

// The oldest symbol version of the architecture: the threads API has had it from the start.
#if defined(__x86_64__)
#define KS_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define KS_GLIBC_BASE "GLIBC_2.17"
#else
#error "no baseline glibc version known for this architecture"
#endif

extern "C" {

// glibc 2.34 moved the threads API into libc under new versions; the old ones still resolve
// (to libpthread before 2.34, to libc since).
int ks_pthread_once_base(pthread_once_t* once, void (*init)());
int ks_pthread_key_create_base(pthread_key_t* key, void (*destroy)(void*));
__asm__(".symver ks_pthread_once_base, pthread_once@" KS_GLIBC_BASE);
__asm__(".symver ks_pthread_key_create_base, __pthread_key_create@" KS_GLIBC_BASE);

[[gnu::visibility("hidden")]] int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
    return ks_pthread_once_base(once, init);
}

[[gnu::visibility("hidden")]] int __wrap___pthread_key_create(pthread_key_t* key,
                                                              void (*destroy)(void*)) {
    return ks_pthread_key_create_base(key, destroy);
}

// libstdc++ skips atomic reference counts while this is non-zero; glibc has it only since 2.32.
// A private copy that stays 0 keeps the atomic path, which is always correct.
[[gnu::visibility("hidden")]] char __libc_single_threaded = 0;

}  // extern "C"

#if __GLIBC_PREREQ(2, 35)
namespace {

struct Search {
    std::uintptr_t pc;
    dl_find_object* result;
};

// Fills the search's result if `pc` lies in one of the object's loaded segments.
int find_object(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    bool inside = false;
    void* eh_frame = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_GNU_EH_FRAME) eh_frame = reinterpret_cast<void*>(start);
        if (segment.p_type != PT_LOAD) continue;
        std::uintptr_t end = start + segment.p_memsz;
        if (start < low) low = start;
        if (end > high) high = end;
        if (search->pc >= start && search->pc < end) inside = true;
    }
    if (!inside) return 0;
    *search->result = dl_find_object{};
    search->result->dlfo_map_start = reinterpret_cast<void*>(low);
    search->result->dlfo_map_end = reinterpret_cast<void*>(high);
    search->result->dlfo_eh_frame = eh_frame;
    return 1;
}

}  // namespace

// The unwinder's lookup of the object that holds a code address (glibc 2.35), answered by
// walking the loaded objects as unwinders did before it. Only the fields the unwinder reads are
// filled; dlfo_link_map stays null.
extern "C" [[gnu::visibility("hidden")]] int __wrap__dl_find_object(void* pc,
                                                                   dl_find_object* result) {
    Search search{reinterpret_cast<std::uintptr_t>(pc), result};
    return dl_iterate_phdr(find_object, &search) != 0 ? 0 : -1;
}
#endif
