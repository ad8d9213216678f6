// KERNEL32: heaps, thread-local storage, critical sections, one-time initialisation,
// interlocked operations, modules, time, process, global memory and the last error.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Last error -----------------------------------------------------------------
#define ERROR_SUCCESS 0L
// ERROR_SUCCESS and NO_ERROR are both 0, so a result from GetLastError can be compared with
// either.
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_NOT_FOUND 1168L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#define ERROR_INVALID_HOOK_HANDLE 1404L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
// The codes are not listed in numeric order (1406 comes after 1413, and 2000 before 1004). Nothing
// here depends on their order, only on each name keeping its value.
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_INVALID_GW_COMMAND 1418L
#define ERROR_INVALID_PIXEL_FORMAT 2000L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NOACCESS 998L
#define ERROR_NOT_LOCKED 158L
#define ERROR_NO_MORE_ITEMS 259L

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);

// ---- Heaps ------------------------------------------------------------------------
#define HEAP_NO_SERIALIZE 0x00000001
// Each heap flag is a single bit, so flags combine with |. For example, HEAP_GROWABLE |
// HEAP_ZERO_MEMORY is 0x0A.
#define HEAP_GROWABLE 0x00000002
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010

HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initial_size, SIZE_T maximum_size);
BOOL WINAPI HeapDestroy(HANDLE heap);
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);
HANDLE WINAPI GetProcessHeap(void);

#define PROCESS_HEAP_REGION 0x0001
#define PROCESS_HEAP_UNCOMMITTED_RANGE 0x0002
#define PROCESS_HEAP_ENTRY_BUSY 0x0004
#define PROCESS_HEAP_ENTRY_MOVEABLE 0x0010
#define PROCESS_HEAP_ENTRY_DDESHARE 0x0020

typedef struct _PROCESS_HEAP_ENTRY {
    PVOID lpData;
    DWORD cbData;
    BYTE cbOverhead;
    BYTE iRegionIndex;
    WORD wFlags;
    // Block and Region overlay the same storage, so only one of them holds meaning for a given
    // entry. The bits in wFlags, such as PROCESS_HEAP_REGION, tell which one.
    union {
        struct {
            HANDLE hMem;
            DWORD dwReserved[3];
        } Block;
        struct {
            DWORD dwCommittedSize;
            DWORD dwUnCommittedSize;
            LPVOID lpFirstBlock;
            LPVOID lpLastBlock;
        } Region;
    };
} PROCESS_HEAP_ENTRY, *LPPROCESS_HEAP_ENTRY, *PPROCESS_HEAP_ENTRY;

BOOL WINAPI HeapLock(HANDLE heap);
BOOL WINAPI HeapUnlock(HANDLE heap);
BOOL WINAPI HeapWalk(HANDLE heap, LPPROCESS_HEAP_ENTRY entry);
DWORD WINAPI GetProcessHeaps(DWORD count, PHANDLE heaps);

// ---- Global memory ------------------------------------------------------------------
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
// GMEM_FIXED is 0, so GPTR works out to 0x0040 and GHND to 0x0042. A fixed block differs from a
// moveable one only by the absence of bit 0x0002.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
LPVOID WINAPI GlobalLock(HGLOBAL mem);
BOOL WINAPI GlobalUnlock(HGLOBAL mem);
SIZE_T WINAPI GlobalSize(HGLOBAL mem);

// ---- Thread-local storage -----------------------------------------------------------
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
#define TLS_MINIMUM_AVAILABLE 64

DWORD WINAPI TlsAlloc(void);
BOOL WINAPI TlsFree(DWORD index);
LPVOID WINAPI TlsGetValue(DWORD index);
BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);

// ---- Critical sections --------------------------------------------------------------
// The layout is our own; callers treat the record as opaque, as they must on Windows.
typedef struct _RTL_CRITICAL_SECTION {
    // The void* member only gives the record a pointer's alignment. The 64-byte array sets its
    // size, so changing 64 changes the size of every struct that embeds a CRITICAL_SECTION.
    union {
        void* align;
        unsigned char opaque[64];
    } u;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

// ---- One-time initialisation ----------------------------------------------------------
typedef union _RTL_RUN_ONCE {
    PVOID Ptr;
} RTL_RUN_ONCE, INIT_ONCE, *PINIT_ONCE, *LPINIT_ONCE;
// The initialiser leaves Ptr null, the state a record must be in before its first
// InitOnceExecuteOnce.
#define INIT_ONCE_STATIC_INIT \
    { 0 }
typedef BOOL(WINAPI* PINIT_ONCE_FN)(PINIT_ONCE init_once, PVOID parameter, PVOID* context);

BOOL WINAPI InitOnceExecuteOnce(PINIT_ONCE init_once, PINIT_ONCE_FN fn, PVOID parameter,
                                LPVOID* context);

// ---- Interlocked operations -----------------------------------------------------------
// Full barriers, as on Windows.
static inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange,
                                              LONG comparand) {
    // On failure __atomic_compare_exchange_n writes the value it found into comparand. On success
    // comparand already equals that value, so either way the prior *target is returned. Trace:
    // with *target 5, comparand 5 and exchange 9, *target becomes 9 and 5 is returned; with
    // *target 7 nothing changes and 7 is returned.
    __atomic_compare_exchange_n(target, &comparand, exchange, 0, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
static inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    // Returns the value held before the store.
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    // fetch_add returns the value before the addition: with *target 3, this returns 3 and leaves 3
    // + value.
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedIncrement(LONG volatile* target) {
    // add_fetch returns the value after the change: with *target 3, Increment returns 4, unlike
    // ExchangeAdd's 3.
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedDecrement(LONG volatile* target) {
    // Returns the new value, so counting down from 1 yields 0 to exactly one caller, even when
    // several threads decrement at once.
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
static inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                                      PVOID comparand) {
    // Same return rule as InterlockedCompareExchange: the pointer found in *target, whether or not
    // the swap took place.
    __atomic_compare_exchange_n(target, &comparand, exchange, 0, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
static inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// A sequentially consistent fence: no load or store on this thread is reordered across it.
static inline void MemoryBarrier(void) {
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

// ---- Modules --------------------------------------------------------------------------
HMODULE WINAPI LoadLibraryA(LPCSTR name);
BOOL WINAPI FreeLibrary(HMODULE module);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);

// ---- Time, threads, process -------------------------------------------------------------
#define INFINITE 0xFFFFFFFF

DWORD WINAPI GetTickCount(void);
// Elapsed seconds are a counter difference divided by the frequency: 3000000 ticks at 1000000 per
// second is 3 s.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetCurrentProcessId(void);
DWORD WINAPI GetCurrentThreadId(void);
// noreturn lets the compiler treat code after a call to ExitProcess as unreachable.
void WINAPI ExitProcess(UINT exit_code) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif
