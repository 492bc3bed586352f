#include "platform/basic/ScriptStack.h"

#include <cstdint>
#include <exception>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <vector>

#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(PLATFORM_BASIC_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif
// Valgrind's client requests cost a few instructions outside Valgrind; a machine without
// the header builds without them.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/memcheck.h>
#include <valgrind/valgrind.h>
#define PLATFORM_BASIC_VALGRIND 1
#endif

namespace platform::basic {

namespace {

// Room kept below a suspended context for the switch itself, and the least room a new
// context needs to be worth starting.
constexpr uintptr_t kSwitchReserve = 4096;
constexpr uintptr_t kMinimumRoom = 256 * 1024;
// Unmapped at the low end of each segment (and kept free at the end of the thread's
// stack), so an overrun faults instead of writing into other memory.
constexpr size_t kGuardBytes = 64 * 1024;

uintptr_t currentAddress()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// One stack: the lowest usable address, and the highest free one while code runs
// elsewhere (below the frames of its suspended context).
struct Region
{
    uintptr_t low = 0;
    uintptr_t free = 0;
    void* mapping = nullptr;
    // Valgrind's id of the segment's stack, so memcheck follows a switch onto it as a
    // switch of stacks rather than a huge move of the stack pointer.
    unsigned stackId = 0;
};

struct StackState
{
    Region thread;
    std::vector<Region> segments;
    // Where code runs now: -1 the thread's stack, else a segment.
    int current = -1;
    // The segment script code last ran on.
    int lastSegment = 0;

    StackState()
    {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &address, &size) == 0) {
                thread.low = reinterpret_cast<uintptr_t>(address) + kGuardBytes;
            }
            pthread_attr_destroy(&attr);
        }
    }
    ~StackState()
    {
        for (const Region& r : segments) {
#if defined(PLATFORM_BASIC_VALGRIND)
            VALGRIND_STACK_DEREGISTER(r.stackId);
#endif
            munmap(r.mapping, kScriptSegmentBytes);
        }
    }
    StackState(const StackState&) = delete;
    StackState& operator=(const StackState&) = delete;

    Region& region(int index)
    {
        return index < 0 ? thread : segments[static_cast<size_t>(index)];
    }

    // Segment `index`, made when it does not exist yet.
    bool ensureSegment(int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= kMaxScriptSegments) {
            return false;
        }
        while (segments.size() <= static_cast<size_t>(index)) {
            void* p = mmap(nullptr, kScriptSegmentBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
            if (p == MAP_FAILED) {
                return false;
            }
            mprotect(p, kGuardBytes, PROT_NONE);
            Region r;
            r.mapping = p;
            r.low = reinterpret_cast<uintptr_t>(p) + kGuardBytes;
            r.free = reinterpret_cast<uintptr_t>(p) + kScriptSegmentBytes;
#if defined(PLATFORM_BASIC_VALGRIND)
            r.stackId = VALGRIND_STACK_REGISTER(r.low, r.free);
#endif
            segments.push_back(r);
        }
        return true;
    }
};

thread_local StackState t_state;

// What the new context runs, handed over through a thread-local pointer that the
// context reads first thing.
struct Switch
{
    const std::function<void()>* body = nullptr;
    std::exception_ptr error;
#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
    const void* callerBottom = nullptr;
    size_t callerSize = 0;
#endif
#if defined(PLATFORM_BASIC_THREAD_SANITIZER)
    void* callerFiber = nullptr;
#endif
};

#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
using SwapContext = int (*)(ucontext_t*, const ucontext_t*);

// The C library's own swapcontext. AddressSanitizer's stand-in for it knows nothing of the
// switches announced below: it warns on its first call that it does not support such stacks,
// and wipes the shadow of the whole stack switched to. The announcements keep the sanitizer's
// picture of the stack right without it.
SwapContext librarySwapContext()
{
    static const SwapContext own = [] {
        void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        void* symbol = library != nullptr ? dlsym(library, "swapcontext") : nullptr;
        return symbol != nullptr ? reinterpret_cast<SwapContext>(symbol) : &swapcontext;
    }();
    return own;
}
#endif

int switchTo(ucontext_t* from, const ucontext_t* to)
{
#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
    return librarySwapContext()(from, to);
#else
    return swapcontext(from, to);
#endif
}

thread_local Switch* t_switch = nullptr;

#if defined(PLATFORM_BASIC_VALGRIND)
// Valgrind maps the main thread's stack only as far down as its stack pointer has been: a
// context later made below the frames suspended here would be written into unmapped memory,
// from another stack. Going down past that place now, on this stack, maps it.
__attribute__((noinline)) void reachDown(uintptr_t address)
{
    volatile char block[1024];
    block[0] = 0;
    if (reinterpret_cast<uintptr_t>(&block[0]) > address) {
        reachDown(address);
    }
    // Read after the call, so the call is not made a jump that reuses this frame.
    block[1] = block[0];
}
#endif

// The first function of a new context. Not instrumented for ThreadSanitizer: its exit runs
// after the switch back to the caller's fiber and must not pop the caller's call stack.
#if defined(PLATFORM_BASIC_THREAD_SANITIZER)
__attribute__((no_sanitize_thread))
#endif
void enter()
{
    Switch* s = t_switch;
#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
    // A new context has no fake stack of its own yet; the caller's bounds are kept for the
    // switch back.
    __sanitizer_finish_switch_fiber(nullptr, &s->callerBottom, &s->callerSize);
#endif
    try {
        (*s->body)();
    } catch (...) {
        s->error = std::current_exception();
    }
#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
    // The context ends for good: no place to save its fake stack, so the sanitizer frees it.
    __sanitizer_start_switch_fiber(nullptr, s->callerBottom, s->callerSize);
#endif
#if defined(PLATFORM_BASIC_THREAD_SANITIZER)
    __tsan_switch_to_fiber(s->callerFiber, 0);
#endif
    // Returning resumes the caller through uc_link.
}

} // namespace

bool runOnStack(StackKind stack, const std::function<void()>& body)
{
    StackState& st = t_state;
    int target = -1;
    switch (stack) {
    case StackKind::Thread:
        target = -1;
        break;
    case StackKind::Script:
        target = st.current >= 0 ? st.current : st.lastSegment;
        break;
    case StackKind::NextSegment:
        target = st.current >= 0 ? st.current + 1 : st.lastSegment;
        break;
    }
    if (target == st.current) {
        body();
        return true;
    }
    if (target >= 0 && !st.ensureSegment(target)) {
        return false;
    }
    Region& to = st.region(target);
    if (to.low == 0 || to.free < to.low + kMinimumRoom) {
        return false;
    }
    const uintptr_t top = (to.free - kSwitchReserve) & ~uintptr_t{15};
    const size_t size = top - to.low;

    Switch s;
    s.body = &body;
    ucontext_t back;
    ucontext_t context;
    if (getcontext(&context) != 0) {
        return false;
    }
    context.uc_stack.ss_sp = reinterpret_cast<void*>(to.low);
    context.uc_stack.ss_size = size;
    context.uc_link = &back;
#if defined(PLATFORM_BASIC_VALGRIND)
    // Memcheck takes the memory below a stack's last known stack pointer for freed: the
    // context's first frames, which makecontext and the switch write from the other stack,
    // are made usable (as yet unwritten) first.
    VALGRIND_MAKE_MEM_UNDEFINED(reinterpret_cast<void*>(top - kSwitchReserve),
                                to.free - (top - kSwitchReserve));
#endif
    makecontext(&context, &enter, 0);

    const int from = st.current;
    const int savedLast = st.lastSegment;
    Region& here = st.region(from);
    const uintptr_t savedFree = here.free;
#if defined(PLATFORM_BASIC_VALGRIND)
    if (from < 0 && RUNNING_ON_VALGRIND) {
        reachDown(currentAddress() - 3 * kSwitchReserve);
    }
#endif
    here.free = currentAddress() - kSwitchReserve;
    st.current = target;
    if (target >= 0) {
        st.lastSegment = target;
    }
    Switch* savedSwitch = t_switch;
    t_switch = &s;
    // The sanitizers are told of each switch: AddressSanitizer of the stack the code runs
    // on (so a fault there is reported as one on a stack, and an exception clears the right
    // stack's shadow), ThreadSanitizer of a fiber of its own for the context.
#if defined(PLATFORM_BASIC_THREAD_SANITIZER)
    s.callerFiber = __tsan_get_current_fiber();
    void* fiber = __tsan_create_fiber(0);
    __tsan_switch_to_fiber(fiber, 0);
#endif
#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, reinterpret_cast<void*>(to.low), size);
#endif
    const int rc = switchTo(&back, &context);
#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
#if defined(PLATFORM_BASIC_THREAD_SANITIZER)
    __tsan_destroy_fiber(fiber);
#endif
    t_switch = savedSwitch;
    st.current = from;
    st.lastSegment = savedLast;
    st.region(from).free = savedFree;
    if (stack == StackKind::NextSegment && from >= 0) {
        // Give back the memory of a segment that deep recursion filled.
        Region& done = st.region(target);
        madvise(reinterpret_cast<char*>(done.low), top - done.low, MADV_DONTNEED);
    }
    if (rc != 0) {
        return false;
    }
    if (s.error) {
        std::rethrow_exception(s.error);
    }
    return true;
}

size_t stackLeft()
{
    StackState& st = t_state;
    const uintptr_t low = st.region(st.current).low;
    const uintptr_t here = currentAddress();
    if (low == 0) {
        return SIZE_MAX;
    }
    return here < low ? 0 : here - low;
}

} // namespace platform::basic
