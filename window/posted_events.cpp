// Posted events from other threads, and event bindings.
#include "window/posted_events.h"

#include <string.h>

#include "runtime/block_pool.h"
#include "runtime/heaps.h"
#include "window/events.h"
#include "runtime/string_map.h"

HWND PostedEventWindow;
UINT PostedEventMessage;
struct StringMap* Bindings;

namespace {

// The bindings map's value type code: stored with the map, never read back.
constexpr int32_t kBindingsTypeCode = 7;

void InitQueue(void* record) {
    auto* q = static_cast<EventQueue*>(record);
    q->node_pool = Pool_Create(sizeof(QueuedEvent), 16, 256, POOL_UNLOCKED);
    // One node stays taken for good, so the pool never gives its first chunk back.
    Pool_Alloc(q->node_pool);
}

// Writes a signed decimal, as "%d" does; returns the end.
char* PutInt(char* out, int32_t value) {
    uint32_t v = uint32_t(value);
    if (value < 0) {
        *out++ = '-';
        v = 0u - v;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *out++ = digits[--n];
    return out;
}

// The key "%d:%d:%d:%d" (at most 47 characters). Every posted event formats five of
// them, so this avoids the general formatter.
void FormatKey(char (&key)[64], int32_t code, int32_t window, int32_t object, int32_t type) {
    char* p = PutInt(key, code);
    *p++ = ':';
    p = PutInt(p, window);
    *p++ = ':';
    p = PutInt(p, object);
    *p++ = ':';
    p = PutInt(p, type);
    *p = 0;
}

}  // namespace

void PostedEvents_Init(void) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PostedEvents_WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "PostEventClass";
    RegisterClassA(&wc);
    PostedEventWindow = CreateWindowExA(0, "PostEventClass", nullptr, WS_CAPTION, 0, 0, 1, 1,
                                        nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    PostedEventMessage = RegisterWindowMessageA("QX_PostEventMessage");
    Events = static_cast<EventQueue*>(Global_Alloc(sizeof(EventQueue), InitQueue, nullptr));
    // 8 bytes where pointers take 4: the value is an EventBinding.
    Map_New(sizeof(EventBinding), kBindingsTypeCode, nullptr, &Bindings, 1024);
}

void PostedEvents_End(void) {
    DestroyWindow(PostedEventWindow);
    PostedEventWindow = nullptr;
}

LRESULT CALLBACK PostedEvents_WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == PostedEventMessage && PostedEventMessage) {
        auto* block = reinterpret_cast<PostedEventBlock*>(lparam);
        if (block) {
            Event_PostWithData(block->code, block->object, block->window, block->type, block->data,
                               nullptr);
            Runtime_Free(block);
        }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

namespace {

// Bindings_Call runs callers' code, which may remove bindings (a window closing) while a
// walk stands on their callback nodes. Removed nodes are therefore only retired while a
// call is running: their callbacks are cleared, so no walk runs them, and they are freed
// when the outermost call is over.
int32_t g_call_depth = 0;
BindingCallback* g_retired = nullptr;

void ReleaseNodes(BindingCallback* node) {
    while (node) {
        BindingCallback* next = node->next;
        Runtime_Free(node);
        node = next;
    }
}

void RetireNodes(BindingCallback* first) {
    if (!first) return;
    if (g_call_depth == 0) {
        ReleaseNodes(first);
        return;
    }
    // A walk that reaches the end of this list goes on through older retired ones, whose
    // callbacks are cleared too.
    BindingCallback* last = first;
    for (;; last = last->next) {
        last->callback = nullptr;
        if (!last->next) break;
    }
    last->next = g_retired;
    g_retired = first;
}

// The chain that holds a key's elements. A key has one binding per owner; they all sit in
// the same chain, newest first.
MapElement* KeyChain(StringMap* map, const char* key) {
    return map->buckets[Map_Hash(key, 0) % (uint32_t)map->bucket_count];
}

EventBinding* FindBinding(StringMap* map, const char* key, int32_t owner) {
    for (MapElement* e = KeyChain(map, key); e; e = e->next) {
        auto* binding = static_cast<EventBinding*>(MapElement_Value(e));
        if (binding->window == owner && strcmp(e->key.text, key) == 0) return binding;
    }
    return nullptr;
}

// Room for the callback lists of one key when it has many owners.
constexpr int32_t kLocalLists = 16;

}  // namespace

void Bindings_Call(int32_t code, int32_t window, int32_t object, int32_t type) {
    StringMap* map = Bindings;
    if (!map) return;
    char key[64];
    FormatKey(key, code, window, object, type);
    // The lists are gathered before any callback runs: the map's elements may go or move
    // meanwhile, the nodes stay (see RetireNodes).
    BindingCallback* local[kLocalLists];
    BindingCallback** lists = local;
    int32_t count = 0, capacity = kLocalLists;
    for (MapElement* e = KeyChain(map, key); e; e = e->next) {
        auto* binding = static_cast<EventBinding*>(MapElement_Value(e));
        if (!binding->callbacks || strcmp(e->key.text, key) != 0) continue;
        if (count == capacity) {
            auto* grown = static_cast<BindingCallback**>(
                Runtime_Alloc(2 * (SIZE_T)capacity * sizeof(BindingCallback*), FALSE));
            if (!grown) break;  // the oldest owners' callbacks still run
            memcpy(grown, lists, (SIZE_T)count * sizeof(BindingCallback*));
            if (lists != local) Runtime_Free(lists);
            lists = grown;
            capacity *= 2;
        }
        lists[count++] = binding->callbacks;
    }
    ++g_call_depth;
    // Oldest owner first, so that a key with one owner runs its callbacks as they were added.
    for (int32_t i = count - 1; i >= 0; --i) {
        for (BindingCallback* node = lists[i]; node; node = node->next) {
            if (BindingCallbackFn callback = node->callback) callback();
        }
    }
    if (--g_call_depth == 0) {
        BindingCallback* retired = g_retired;
        g_retired = nullptr;
        ReleaseNodes(retired);
    }
    if (lists != local) Runtime_Free(lists);
}

void Bindings_Dispatch(int32_t code, int32_t window, int32_t object, int32_t type) {
    if (!Bindings) return;
    Bindings_Call(code, window, object, type);
    Bindings_Call(code, window, object, EVENT_ANY);
    Bindings_Call(code, window, EVENT_ANY, EVENT_ANY);
    Bindings_Call(code, EVENT_ANY, EVENT_ANY, EVENT_ANY);
    Bindings_Call(code, EVENT_ANY, object, type);
}

void Bindings_RemoveWindow(int32_t window) {
    if (!Bindings) return;
    // The walk ends at the last element rather than at the last bucket: most closes find
    // a map of a few bindings spread over many empty buckets.
    int32_t unseen = Bindings->element_count;
    Map_Reset(Bindings);
    while (unseen > 0) {
        auto* binding = static_cast<EventBinding*>(Map_Next(Bindings));
        if (!binding) break;
        --unseen;
        if (binding->window != window) continue;
        BindingCallback* callbacks = binding->callbacks;
        binding->callbacks = nullptr;
        Map_DeleteCurrent(Bindings);
        RetireNodes(callbacks);
    }
}

int32_t Bindings_Add(int32_t code, int32_t window, int32_t object, int32_t type, int32_t owner,
                     BindingCallbackFn callback) {
    if (!Bindings || !callback) return 0;
    auto* node = static_cast<BindingCallback*>(Runtime_Alloc(sizeof(BindingCallback), TRUE));
    if (!node) return 0;
    node->callback = callback;
    char key[64];
    FormatKey(key, code, window, object, type);
    // Each owner has a binding of its own under the key, so that closing one owner removes
    // its callbacks and only those.
    EventBinding* binding = FindBinding(Bindings, key, owner);
    if (!binding) {
        binding = static_cast<EventBinding*>(Map_Add(Bindings, key, 0));
        if (!binding) {
            Runtime_Free(node);
            return 0;
        }
        binding->window = owner;
    }
    BindingCallback** link = &binding->callbacks;
    while (*link)
        link = &(*link)->next;
    *link = node;
    return 1;
}
