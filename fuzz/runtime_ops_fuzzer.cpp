// The runtime driven by programs of operations. Each input is read as a sequence of
// operations with their arguments (windows, events, bindings, hooks, the screen and its
// drawing, sprites, containers, object tables, block pools, allocation failures). The
// callbacks the runtime calls (bindings, window hooks, release routines, close routines)
// take further operations from the same input, a few levels deep, so whatever re-enters
// is explored like any other path. After each program everything is shut down and the
// heaps' blocks, the GDI objects and the Direct3D objects must be back where they began;
// anything else aborts, so the fuzzer reports it.
#include <fuzzer/FuzzedDataProvider.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <zorvane_test/d3d9.h>
#include <zorvane_test/gdi32.h>
#include <zorvane_test/host.h>
#include <zorvane_test/kernel32.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/drawing_context.h"
#include "drawing/images.h"
#include "runtime/arrays.h"
#include "runtime/block_pool.h"
#include "runtime/heaps.h"
#include "runtime/object_table.h"
#include "runtime/string_map.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/events.h"
#include "window/gadgets.h"
#include "window/posted_events.h"
#include "window/window.h"
#include "window/window_proc.h"

namespace {

// ---- The program being run -------------------------------------------------------------

FuzzedDataProvider* g_in;
int g_depth;           // callbacks running operations, nested
int g_budget;          // operations left for this program, nested ones included
bool g_shutting_down;  // callbacks run nothing once the program is over
bool g_trace;
constexpr int kMaxDepth = 3;
constexpr int kMaxOperations = 400;

void Check(bool ok, const char* what, long long expected = 0, long long found = 0) {
    if (!ok) {
        fprintf(stderr, "runtime_ops_fuzzer: %s (expected %lld, found %lld)\n", what, expected,
                found);
        abort();
    }
}

// ---- The model: what the program made and still owns -------------------------------------

constexpr int kWindowNumbers = 4;  // numbered windows 0..3
// The model's own containers are reserved at start-up and never grow past that.
std::vector<int32_t> g_dynamic_windows;  // identifiers handed out (some may be closed)
std::vector<int32_t> g_owners;           // every owner a binding was made for
std::vector<int32_t> g_dynamic_things;   // identifiers of the object table's dynamic objects
constexpr size_t kModelCapacity = 16;

// Data words posted with a release routine: each is a malloc block, released exactly once.
constexpr size_t kMaxWords = 64;
INT_PTR g_words[kMaxWords];
size_t g_word_count;

bool ForgetWord(INT_PTR word) {
    for (size_t i = 0; i < g_word_count; ++i) {
        if (g_words[i] == word) {
            g_words[i] = g_words[--g_word_count];
            return true;
        }
    }
    return false;
}

struct Rec {
    char* name;
    void* list;
    StringMap* map;
    int32_t value;
};
const LayoutWord kRecLayout[] = {(LayoutWord)offsetof(Rec, name),
                                 LAYOUT_ARRAY,
                                 (LayoutWord)offsetof(Rec, list),
                                 4,
                                 2,
                                 ARRAY_TYPE_INT32,
                                 0,
                                 LAYOUT_MAP,
                                 (LayoutWord)offsetof(Rec, map),
                                 4,
                                 0,
                                 0,
                                 4,
                                 LAYOUT_END};

constexpr int kVariables = 3;
void* g_arrays[kVariables];
StringMap* g_maps[kVariables];
Rec g_recs[kVariables];
struct {
    void* elements;
    int32_t strides[3];
} g_multi;

struct Thing {
    int32_t handle;  // non-zero while live
    int32_t tag;
};
ObjectTable* g_things;

struct PoolModel {
    BlockPool* pool = nullptr;
    int32_t block_size = 0;
    std::vector<uint8_t*> blocks;
};
PoolModel g_pools[2];
constexpr size_t kMaxPoolBlocks = 256;

HBITMAP g_bitmap;  // a picture for the drawing table's image operations

// ---- Small readers ---------------------------------------------------------------------

int32_t Coordinate() {
    switch (g_in->ConsumeIntegralInRange(0, 7)) {
        case 0:
            return INT32_MAX;
        case 1:
            return INT32_MIN;
        case 2:
            return g_in->ConsumeIntegral<int32_t>();
        default:
            return g_in->ConsumeIntegralInRange(-40, 120);
    }
}

int32_t WindowNumber() {
    int pick = g_in->ConsumeIntegralInRange(0, kWindowNumbers + 1);
    if (pick < kWindowNumbers) return pick;
    if (pick == kWindowNumbers && !g_dynamic_windows.empty())
        return g_dynamic_windows[g_in->ConsumeIntegralInRange<size_t>(
            0, g_dynamic_windows.size() - 1)];
    return EVENT_ANY;
}

int32_t EventCode() {
    static const int32_t kCodes[] = {
        EVENT_GADGET,       EVENT_MENU,        EVENT_ACTIVATE_WINDOW, EVENT_DEACTIVATE_WINDOW,
        EVENT_CLOSE_WINDOW, EVENT_SIZE_WINDOW, EVENT_MOVE_WINDOW,     EVENT_TIMER,
        EVENT_REPAINT,      EVENT_LEFT_CLICK};
    return kCodes[g_in->ConsumeIntegralInRange<size_t>(0, sizeof kCodes / sizeof *kCodes - 1)];
}

const char* Key() {
    static const char* const kKeys[] = {"a", "b", "key", "", "A", "long key beyond sixteen bytes"};
    return kKeys[g_in->ConsumeIntegralInRange(0, 5)];
}

void RunOperations(int count);
size_t Blocks(HANDLE heap);
size_t KeptBlocks();

// A callback's turn: maybe a few operations of its own, never too deep.
void Reenter() {
    if (g_shutting_down || g_depth >= kMaxDepth || g_budget <= 0 || !g_in->ConsumeBool()) return;
    ++g_depth;
    RunOperations(g_in->ConsumeIntegralInRange(1, 4));
    --g_depth;
}

// ---- Callbacks -------------------------------------------------------------------------

void ReleaseWord(INT_PTR word) {
    Check(ForgetWord(word), "a data word released twice, or one never posted");
    free(reinterpret_cast<void*>(word));
    Reenter();
}

void BindingRunsOperations() {
    Reenter();
}

LRESULT HookRunsOperations(HWND window, UINT message, WPARAM, LPARAM) {
    if (g_shutting_down) return LRESULT(RESULT_CONTINUE);
    if (g_trace)
        fprintf(stderr, "%*s(hook: window %p, message 0x%x)\n", 2 * g_depth, "",
                static_cast<void*>(window), message);
    Reenter();
    if (g_shutting_down || g_budget <= 0) return LRESULT(RESULT_CONTINUE);
    switch (g_in->ConsumeIntegralInRange(0, 7)) {
        case 0:
            return 0;
        case 1:
            return LRESULT(RESULT_DEFAULT);
        default:
            return LRESULT(RESULT_CONTINUE);
    }
}

int32_t CloseThing(int32_t number) {
    if (number == OBJECT_DYNAMIC) return Objects_FreeAll(g_things);
    if (!Objects_Find(g_things, number)) return 0;
    Reenter();
    // The record is looked up again: what ran may have closed or replaced it.
    if (Objects_Find(g_things, number)) Objects_Free(g_things, number);
    return 1;
}

// ---- Operations: windows ---------------------------------------------------------------

void OpWindowOpen() {
    int32_t number = g_in->ConsumeBool() ? OBJECT_DYNAMIC : g_in->ConsumeIntegralInRange(0, 3);
    static const uint32_t kFlags[] = {0,
                                      WINDOW_HIDDEN,
                                      WINDOW_TOOL,
                                      WINDOW_NO_ACTIVATE,
                                      WINDOW_CENTRE_SCREEN,
                                      WINDOW_NO_GADGETS | WINDOW_HIDDEN};
    uint32_t flags = kFlags[g_in->ConsumeIntegralInRange(0, 5)];
    int32_t size = g_in->ConsumeIntegralInRange(-2, 80);
    HWND h = Window_Open(number, POSITION_DEFAULT, POSITION_DEFAULT, size, size, "fuzz", flags);
    if (h && number == OBJECT_DYNAMIC && g_dynamic_windows.size() < kModelCapacity)
        g_dynamic_windows.push_back(int32_t(reinterpret_cast<INT_PTR>(h)));
}

void OpWindowClose() {
    int32_t number = g_in->ConsumeIntegralInRange(0, 5) == 0 ? OBJECT_DYNAMIC : WindowNumber();
    if (g_trace) fprintf(stderr, "%*s  (number %d)\n", 2 * g_depth, "", number);
    Window_Close(number);
}

void OpWindowHook() {
    auto* record = static_cast<WindowRecord*>(Objects_Find(WindowTable, WindowNumber()));
    if (record) record->hook = g_in->ConsumeBool() ? HookRunsOperations : nullptr;
}

void OpGlobalHook() {
    if (Messages) Messages->global_hook = g_in->ConsumeBool() ? HookRunsOperations : nullptr;
}

// Input as the host would report it, to a window's top-level handle.
void OpInject() {
    HWND h = Window_Handle(WindowNumber());
    if (!h) return;
    switch (g_in->ConsumeIntegralInRange(0, 7)) {
        case 0:
            zv_test::InjectClose(h);
            break;
        case 1:
            zv_test::InjectFocus(h, g_in->ConsumeBool());
            break;
        case 2:
            zv_test::InjectResize(h, g_in->ConsumeIntegralInRange(0, 90),
                                  g_in->ConsumeIntegralInRange(0, 90));
            break;
        case 3:
            // Anywhere a host may report, the ends of the range included.
            zv_test::InjectMove(h, Coordinate(), Coordinate());
            break;
        case 4:
            zv_test::InjectMinimize(h);
            break;
        case 5:
            zv_test::InjectMaximize(h);
            break;
        case 6:
            zv_test::InjectRestore(h);
            break;
        default: {
            bool down = g_in->ConsumeBool();
            zv_test::InjectMouseButton(h, g_in->ConsumeIntegralInRange(0, 1), down, 5, 5);
            break;
        }
    }
}

// ---- Operations: events and bindings ---------------------------------------------------

void OpPost() {
    int32_t code = EventCode();
    int32_t window = WindowNumber();
    int32_t object = g_in->ConsumeBool() ? window : g_in->ConsumeIntegralInRange(-1, 2);
    int32_t type = g_in->ConsumeIntegralInRange(-1, 1);
    switch (g_in->ConsumeIntegralInRange(0, 2)) {
        case 0:
            Event_Post(code, object, window, type);
            break;
        case 1:
            Event_PostWithData(code, object, window, type, g_in->ConsumeIntegral<int32_t>(),
                               nullptr);
            break;
        default: {
            if (g_word_count == kMaxWords) return;
            void* block = malloc(8);
            if (!block) return;
            INT_PTR word = reinterpret_cast<INT_PTR>(block);
            g_words[g_word_count++] = word;
            Event_PostWithData(code, object, window, type, word, ReleaseWord);
            break;
        }
    }
}

void OpTake() {
    switch (g_in->ConsumeIntegralInRange(0, 2)) {
        case 0:
            Event_Poll();
            break;
        case 1:
            Event_TakeQueued();
            break;
        default:
            Event_Wait(g_in->ConsumeIntegralInRange(0, 40));
            break;
    }
}

void OpPurge() {
    Event_PurgeWindow(WindowNumber());
}

void OpBind() {
    int32_t owner = WindowNumber();
    bool known = false;
    for (int32_t o : g_owners)
        known |= o == owner;
    if (!known) {
        if (g_owners.size() == kModelCapacity) return;
        g_owners.push_back(owner);
    }
    Bindings_Add(EventCode(), WindowNumber(), g_in->ConsumeIntegralInRange(-1, 2),
                 g_in->ConsumeIntegralInRange(-1, 1), owner, BindingRunsOperations);
}

void OpUnbind() {
    Bindings_RemoveWindow(WindowNumber());
}

// ---- Operations: the screen, drawing and sprites ---------------------------------------

void OpScreenOpen() {
    if (!Screen_Init()) return;
    HWND parent = Window_Handle(g_in->ConsumeIntegralInRange(0, kWindowNumbers - 1));
    int32_t w = g_in->ConsumeIntegralInRange(-1, 48), h = g_in->ConsumeIntegralInRange(-1, 48);
    Screen_OpenWindowed(parent, g_in->ConsumeIntegralInRange(-4, 8),
                        g_in->ConsumeIntegralInRange(-4, 8), w, h, g_in->ConsumeBool(),
                        g_in->ConsumeIntegralInRange(0, 8), g_in->ConsumeIntegralInRange(0, 8));
}

void OpScreenClose() {
    Screen_Close();
}

void OpFlip() {
    Screen_Flip();
}

void OpDrawBegin() {
    if (g_in->ConsumeBool() && Drawing_Current) {
        Draw_Begin(Drawing_Current);  // a second begin of the same bracket
        return;
    }
    Draw_Begin(Screen_DrawingTarget());
}

void OpDrawEnd() {
    Draw_End();
}

// One operation of the current context's table, on arguments taken from the input.
void OpDraw() {
    DrawingContext* dc = Drawing_Current;
    if (!dc) return;
    const DrawingOps& ops = dc->ops;
    COLORREF colour = g_in->ConsumeIntegral<uint32_t>() & 0xFFFFFF;
    const int which = g_in->ConsumeIntegralInRange(0, 25);
    if (g_trace) fprintf(stderr, "%*s  table entry %d\n", 2 * g_depth, "", which);
    switch (which) {
        case 0:
            ops.set_back_colour(dc, colour);
            break;
        case 1:
            ops.box(dc, Coordinate(), Coordinate(), Coordinate(), Coordinate());
            break;
        case 2:
            ops.round_box(dc, Coordinate(), Coordinate(), Coordinate(), Coordinate(), Coordinate(),
                          Coordinate());
            break;
        case 3:
            ops.circle(dc, Coordinate(), Coordinate(), Coordinate());
            break;
        case 4:
            ops.set_font(dc, g_in->ConsumeBool() ? DRAWING_DEFAULT_FONT : nullptr);
            break;
        case 5: {
            // Direct access: the pixel memory, if given, holds at least one row.
            auto* pixels = static_cast<uint8_t*>(ops.buffer(dc));
            if (pixels && dc->buffer_pitch > 0) pixels[0] ^= 0x5A;
            break;
        }
        case 6:
            ops.buffer_pitch(dc);
            break;
        case 7:
            ops.buffer_format(dc);
            break;
        case 8:
            ops.set_mode(dc, g_in->ConsumeIntegralInRange(0, 7));
            break;
        case 9:
            ops.image(dc, g_bitmap, Coordinate(), Coordinate());
            break;
        case 10:
            ops.image_sized(dc, g_bitmap, Coordinate(), Coordinate(), Coordinate(), Coordinate());
            break;
        case 11:
            ops.alpha_image(dc, g_bitmap, Coordinate(), Coordinate(),
                            g_in->ConsumeIntegralInRange(-1, 256));
            break;
        case 12:
            ops.text(dc, Coordinate(), Coordinate(), Key());
            break;
        case 13: {
            static const float kAngles[] = {
                0.0f, 45.0f, -720.5f, 1e30f, __builtin_nanf(""), __builtin_inff()};
            ops.rotated_text(dc, Coordinate(), Coordinate(), Key(),
                             kAngles[g_in->ConsumeIntegralInRange(0, 5)]);
            break;
        }
        case 14:
            ops.ellipse(dc, Coordinate(), Coordinate(), Coordinate(), Coordinate());
            break;
        case 15:
            ops.fill_area(dc, g_in->ConsumeIntegralInRange(-2, 50),
                          g_in->ConsumeIntegralInRange(-2, 50), colour);
            break;
        case 16:
            ops.set_front_colour(dc, colour);
            break;
        case 17: {
            int32_t number =
                g_in->ConsumeBool() ? OBJECT_DYNAMIC : g_in->ConsumeIntegralInRange(0, 2);
            ops.grab_image(dc, number, Coordinate(), Coordinate(),
                           g_in->ConsumeIntegralInRange(-2, 40),
                           g_in->ConsumeIntegralInRange(-2, 40));
            break;
        }
        case 18:
            ops.line(dc, Coordinate(), Coordinate(), Coordinate(), Coordinate());
            break;
        case 19:
            ops.plot(dc, Coordinate(), Coordinate());
            break;
        case 20:
            ops.plot_colour(dc, Coordinate(), Coordinate(), colour);
            break;
        case 21:
            ops.point(dc, Coordinate(), Coordinate());
            break;
        case 22:
            // The table's begin and end are the bracket's own steps: they run through
            // Draw_Begin (here a second begin of the same context) and Draw_End.
            Draw_Begin(dc);
            break;
        case 23:
            Draw_Box(Coordinate(), Coordinate(), Coordinate(), Coordinate(), colour);
            break;
        case 24:
            ops.text_height(dc, Key());
            break;
        default:
            ops.text_width(dc, Key());
            break;
    }
}

void OpSpriteMake() {
    if (!Screen.device || !Screen.sprites) return;
    int32_t number = g_in->ConsumeBool() ? OBJECT_DYNAMIC : g_in->ConsumeIntegralInRange(0, 2);
    int32_t w = g_in->ConsumeIntegralInRange(1, 16), h = g_in->ConsumeIntegralInRange(1, 16);
    auto* sprite = static_cast<SpriteRecord*>(Objects_Create(Screen.sprites, number));
    if (!sprite) return;
    auto* r = static_cast<SpriteResources*>(Runtime_Alloc(sizeof(SpriteResources), TRUE));
    if (!r) {
        Objects_Free(Screen.sprites, number == OBJECT_DYNAMIC
                                         ? Objects_IdentifierOf(Screen.sprites, sprite)
                                         : number);
        return;
    }
    r->width = sprite->width = w;
    r->height = sprite->height = h;
    D3DPOOL pool = g_in->ConsumeBool() ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    Screen.device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_X1R5G5B5, pool, &r->texture,
                                 nullptr);
    sprite->resources = r;
    sprite->flags = SPRITE_OWNS_PIXEL_COPY;
    sprite->pixel_copy = Runtime_Alloc(16, FALSE);
}

void OpSpriteTarget() {
    Sprite_SetTarget(g_in->ConsumeIntegralInRange(-1, 3));
}

void OpSpriteClose() {
    Sprite_Close(g_in->ConsumeIntegralInRange(-1, 3));
}

// ---- Operations: arrays, maps, structured values ---------------------------------------

int Variable() {
    return g_in->ConsumeIntegralInRange(0, kVariables - 1);
}

void OpArrayAlloc() {
    int v = Variable();
    int32_t count = g_in->ConsumeIntegralInRange(-1, 6);
    if (g_in->ConsumeBool())
        Array_Alloc(4, count, ARRAY_TYPE_INT32, nullptr, &g_arrays[v]);
    else
        Array_Alloc(sizeof(Rec), count, 0, kRecLayout, &g_arrays[v]);
}

void OpArrayFree() {
    int v = Variable();
    // Array_Free clears the variable the array was made for; after a move that is
    // another one, so the holder clears itself.
    if (g_arrays[v]) Array_Free(g_arrays[v]);
    g_arrays[v] = nullptr;
}

void OpArrayCopy() {
    int from = Variable(), to = Variable();
    Array_Copy(g_arrays[from], g_arrays[to], g_in->ConsumeBool());
}

// A container belongs to one variable at a time: the target's old one is freed first.
void OpArrayMove() {
    int from = Variable(), to = Variable();
    if (from == to) return;
    if (g_arrays[to]) Array_Free(g_arrays[to]);
    g_arrays[to] = g_arrays[from];
    g_arrays[from] = nullptr;
}

void OpArrayWrite() {
    void* elements = g_arrays[Variable()];
    if (!elements) return;
    ArrayHeader* header = Array_Header(elements);
    if (header->element_count <= 0) return;
    int32_t i = g_in->ConsumeIntegralInRange(0, header->element_count - 1);
    if (header->layout) {
        Rec* rec = static_cast<Rec*>(elements) + i;
        String_Free(rec->name);
        rec->name = nullptr;
        String_Duplicate(&rec->name, Key());
        if (rec->map) Map_Add(rec->map, Key(), 1);
    } else {
        static_cast<int32_t*>(elements)[i] = g_in->ConsumeIntegral<int32_t>();
    }
}

void OpArrayMulti() {
    if (g_multi.elements) Array_Free(g_multi.elements);
    g_multi.elements = nullptr;
    int32_t n = g_in->ConsumeIntegralInRange(1, 3);
    static const int32_t kSizes[] = {0, 1, 3, 65536, INT32_MAX, -1};
    for (int32_t i = 0; i < n; ++i)
        g_multi.strides[i] = kSizes[g_in->ConsumeIntegralInRange(0, 5)];
    Array_AllocMulti(n, 4, ARRAY_TYPE_INT32, nullptr, &g_multi);
}

void OpStructCopy() {
    int from = Variable(), to = Variable();
    Struct_Copy(&g_recs[to], sizeof(Rec), kRecLayout, &g_recs[from]);
}

// Moves a record's array or map field into another record's, the old one freed first.
void OpStructMoveField() {
    int from = Variable(), to = Variable();
    if (from == to) return;
    if (g_in->ConsumeBool()) {
        if (g_recs[to].list) Array_Free(g_recs[to].list);
        g_recs[to].list = g_recs[from].list;
        g_recs[from].list = nullptr;
    } else {
        if (g_recs[to].map) Map_Free(g_recs[to].map);
        g_recs[to].map = g_recs[from].map;
        g_recs[from].map = nullptr;
    }
}

void OpStructReset() {
    Rec& rec = g_recs[Variable()];
    Struct_Free(&rec, kRecLayout);
    memset(&rec, 0, sizeof rec);
    if (g_in->ConsumeBool()) Struct_Init(&rec, kRecLayout);
    if (g_in->ConsumeBool()) String_Duplicate(&rec.name, Key());
}

void OpMapNew() {
    int v = Variable();
    int32_t buckets = g_in->ConsumeIntegralInRange(-1, 9);
    bool records = g_in->ConsumeBool();
    StringMap* map = records ? Map_New(sizeof(Rec), 0, kRecLayout, &g_maps[v], buckets)
                             : Map_New(8, 0, nullptr, &g_maps[v], buckets);
    if (map && g_in->ConsumeBool()) map->flags |= g_in->ConsumeBool() ? MAP_INT_KEYS : MAP_NO_CASE;
}

void OpMapFree() {
    int v = Variable();
    Map_Free(g_maps[v]);
    g_maps[v] = nullptr;  // the owner the map was made for may be another variable
}

void OpMapAdd() {
    StringMap* map = g_maps[Variable()];
    int find_first = g_in->ConsumeBool();
    void* value = g_in->ConsumeBool()
                      ? Map_AddInt(map, g_in->ConsumeIntegralInRange(-2, 5), find_first)
                      : Map_Add(map, Key(), find_first);
    if (value && map->layout) String_Duplicate(&static_cast<Rec*>(value)->name, Key());
}

void OpMapFind() {
    StringMap* map = g_maps[Variable()];
    if (g_in->ConsumeBool())
        Map_FindInt(map, g_in->ConsumeIntegralInRange(-2, 5));
    else
        Map_Find(map, Key());
    if (g_in->ConsumeBool()) Map_DeleteCurrent(map);
}

// Walks the map, deleting some of what it visits.
void OpMapWalk() {
    StringMap* map = g_maps[Variable()];
    Map_Reset(map);
    int32_t steps = 0;
    while (Map_Next(map) && ++steps < 64) {
        Map_CurrentKey(map);
        if (g_in->ConsumeBool()) Map_DeleteCurrent(map);
    }
}

// A copy adds the source's elements to the target's, so copies back and forth double a
// map each time: past kMaxCopiedElements the program would only wait for memory.
constexpr int32_t kMaxCopiedElements = 4096;

void OpMapCopy() {
    int from = Variable(), to = Variable();
    const bool clear_first = g_in->ConsumeBool();
    StringMap *source = g_maps[from], *target = g_maps[to];
    if (source && target &&
        int64_t(source->element_count) + (clear_first ? 0 : target->element_count) >
            kMaxCopiedElements)
        return;
    Map_Copy(source, target, clear_first);
}

void OpMapMove() {
    int from = Variable(), to = Variable();
    if (from == to) return;
    Map_Free(g_maps[to]);
    g_maps[to] = g_maps[from];
    g_maps[from] = nullptr;
}

void OpMapClear() {
    Map_Clear(g_maps[Variable()]);
}

// ---- Operations: object tables and block pools -----------------------------------------

void OpThingCreate() {
    int32_t number = g_in->ConsumeBool() ? OBJECT_DYNAMIC : g_in->ConsumeIntegralInRange(0, 3);
    auto* thing = static_cast<Thing*>(Objects_Create(g_things, number));
    if (!thing) return;
    Check(thing->handle == 0 && thing->tag == 0, "Objects_Create gave a record that is not empty");
    thing->handle = 1;
    thing->tag = g_in->ConsumeIntegral<int32_t>();
    if (number == OBJECT_DYNAMIC && g_dynamic_things.size() < kModelCapacity)
        g_dynamic_things.push_back(Objects_IdentifierOf(g_things, thing));
}

void OpThingClose() {
    int32_t number = g_in->ConsumeIntegralInRange(-1, 4);
    if (number == 4)  // a dynamic identifier, perhaps closed already
        number = g_dynamic_things.empty() ? OBJECT_DYNAMIC
                                          : g_dynamic_things[g_in->ConsumeIntegralInRange<size_t>(
                                                0, g_dynamic_things.size() - 1)];
    CloseThing(number);
}

void OpThingWalk() {
    Objects_EnumStart(g_things);
    int32_t number;
    while (Objects_EnumNext(g_things, &number)) {
        if (g_in->ConsumeBool()) Objects_Free(g_things, number);
    }
}

void OpPoolCreate() {
    PoolModel& p = g_pools[g_in->ConsumeIntegralInRange(0, 1)];
    if (p.pool) return;
    p.block_size = g_in->ConsumeIntegralInRange(-1, 40);
    int32_t minimum = g_in->ConsumeIntegralInRange(0, 4);
    int32_t maximum = g_in->ConsumeIntegralInRange(0, 64);
    int32_t flags = g_in->ConsumeIntegralInRange(0, 7);
    p.pool = Pool_Create(p.block_size, minimum, maximum, flags);
}

// A block is filled with its own address's low byte, so that two blocks handed out on
// top of each other show when the earlier one is checked.
uint8_t Stamp(const uint8_t* block) {
    return uint8_t(reinterpret_cast<uintptr_t>(block) >> 3);
}

void CheckBlock(const PoolModel& p, const uint8_t* block) {
    for (int32_t i = 0; i < p.block_size; ++i)
        Check(block[i] == Stamp(block), "a pool block was overwritten while in use");
}

void OpPoolAlloc() {
    PoolModel& p = g_pools[g_in->ConsumeIntegralInRange(0, 1)];
    if (!p.pool || p.blocks.size() >= kMaxPoolBlocks) return;
    auto* block = static_cast<uint8_t*>(Pool_Alloc(p.pool));
    if (!block) return;
    memset(block, Stamp(block), size_t(p.block_size));
    p.blocks.push_back(block);
}

void OpPoolFree() {
    PoolModel& p = g_pools[g_in->ConsumeIntegralInRange(0, 1)];
    if (p.blocks.empty()) return;
    size_t i = g_in->ConsumeIntegralInRange<size_t>(0, p.blocks.size() - 1);
    CheckBlock(p, p.blocks[i]);
    Pool_Free(p.pool, p.blocks[i]);
    p.blocks[i] = p.blocks.back();
    p.blocks.pop_back();
}

void DestroyPool(PoolModel& p) {
    for (uint8_t* block : p.blocks)
        CheckBlock(p, block);
    p.blocks.clear();
    Pool_Destroy(p.pool);
    p.pool = nullptr;
}

void OpPoolClearOrDestroy() {
    PoolModel& p = g_pools[g_in->ConsumeIntegralInRange(0, 1)];
    if (!p.pool) return;
    if (g_in->ConsumeBool()) {
        DestroyPool(p);
    } else {
        // Both models may hold the one shared pool: clearing it ends every block of both.
        for (PoolModel& q : g_pools) {
            if (q.pool != p.pool) continue;
            for (uint8_t* block : q.blocks)
                CheckBlock(q, block);
            q.blocks.clear();
        }
        Pool_Clear(p.pool);
    }
}

// ---- Operations: allocation failures ---------------------------------------------------

// The heaps' allocations fail after a few more successes, until the program clears them.
// (The platform's failing operator new, zorvane_test/new_failures.h, forwards to the next
// allocator by dlsym, which with clang's static sanitizer runtime is not the one whose
// delete is used: it stays out of this target.)
void OpFailAllocations() {
    size_t successes = g_in->ConsumeIntegralInRange<size_t>(0, 12);
    switch (g_in->ConsumeIntegralInRange(0, 2)) {
        case 0:
            zv_test::FailAllocationsAfter(successes, RuntimeHeap);
            break;
        case 1:
            zv_test::FailAllocationsAfter(successes, StringHeap);
            break;
        default:
            zv_test::FailAllocationsAfter(successes);
            break;
    }
}

void OpClearFailures() {
    zv_test::ClearAllocationFailures();
}

// ---- The table of operations -----------------------------------------------------------

using Operation = void (*)();
struct NamedOperation {
    Operation run;
    const char* name;
};
#define OPERATION(op) \
    { op, #op }
const NamedOperation kOperations[] = {
    OPERATION(OpWindowOpen),
    OPERATION(OpWindowClose),
    OPERATION(OpWindowHook),
    OPERATION(OpGlobalHook),
    OPERATION(OpInject),
    OPERATION(OpPost),
    OPERATION(OpTake),
    OPERATION(OpPurge),
    OPERATION(OpBind),
    OPERATION(OpUnbind),
    OPERATION(OpScreenOpen),
    OPERATION(OpScreenClose),
    OPERATION(OpFlip),
    OPERATION(OpDrawBegin),
    OPERATION(OpDrawEnd),
    OPERATION(OpDraw),
    OPERATION(OpSpriteMake),
    OPERATION(OpSpriteTarget),
    OPERATION(OpSpriteClose),
    OPERATION(OpArrayAlloc),
    OPERATION(OpArrayFree),
    OPERATION(OpArrayCopy),
    OPERATION(OpArrayMove),
    OPERATION(OpArrayWrite),
    OPERATION(OpArrayMulti),
    OPERATION(OpStructCopy),
    OPERATION(OpStructMoveField),
    OPERATION(OpStructReset),
    OPERATION(OpMapNew),
    OPERATION(OpMapFree),
    OPERATION(OpMapAdd),
    OPERATION(OpMapFind),
    OPERATION(OpMapWalk),
    OPERATION(OpMapCopy),
    OPERATION(OpMapMove),
    OPERATION(OpMapClear),
    OPERATION(OpThingCreate),
    OPERATION(OpThingClose),
    OPERATION(OpThingWalk),
    OPERATION(OpPoolCreate),
    OPERATION(OpPoolAlloc),
    OPERATION(OpPoolFree),
    OPERATION(OpPoolClearOrDestroy),
    OPERATION(OpFailAllocations),
    OPERATION(OpClearFailures),
};
#undef OPERATION
constexpr size_t kOperationCount = sizeof kOperations / sizeof *kOperations;

void RunOperations(int count) {
    for (int i = 0; i < count && g_budget > 0 && g_in->remaining_bytes() > 0; ++i) {
        --g_budget;
        const NamedOperation& op =
            kOperations[g_in->ConsumeIntegralInRange<size_t>(0, kOperationCount - 1)];
        // RUNTIME_OPS_TRACE=1 lists the program as it runs, to turn a finding into a test.
        if (g_trace) fprintf(stderr, "%*s%s\n", 2 * g_depth, "", op.name);
        op.run();
        if (g_trace)
            fprintf(stderr, "%*s  (RuntimeHeap: %zu blocks besides the tables')\n", 2 * g_depth, "",
                    Blocks(RuntimeHeap) - KeptBlocks());
    }
}

// ---- Start, shut-down and the balance ----------------------------------------------------

size_t Blocks(HANDLE heap) {
    zv_test::HeapStats stats{};
    return heap && zv_test::GetHeapStats(heap, &stats) ? stats.blocks : 0;
}

// The RuntimeHeap blocks an object table keeps by design once it has made them: the
// records of numbers (they stay in their slots), the identifier side table, and the
// nodes of dynamic objects still there.
size_t TableBlocks(const ObjectTable* table) {
    if (!table) return 0;
    size_t blocks = table->identifiers ? 1 : 0;
    for (int32_t i = 0; i < table->slot_count; ++i)
        blocks += table->slots[i] != nullptr;
    for (const ObjectNode* node = table->dynamic_list; node;
         node = *reinterpret_cast<ObjectNode* const*>(node))  // its older link
        ++blocks;
    return blocks;
}

// Those, and the gadget list's nesting array, which the list keeps for the next container
// once made, and which a container made while memory ran out goes without.
size_t KeptBlocks() {
    return TableBlocks(WindowTable) + TableBlocks(GadgetTable) + TableBlocks(Images_Table) +
           TableBlocks(Screen.sprites) + TableBlocks(g_things) +
           (GadgetList && GadgetList->nesting ? 1 : 0);
}

void StartProgram() {
    Runtime_CreateHeap();
    Strings_Init();
    Memory_Init();
    Drawing_Init();
    Images_Init();
    Arrays_Init();
    Gadgets_Init();
    Maps_Init();
    PostedEvents_Init();
    Window_Init();
    Screen_Init();
    g_things = Objects_NewTable(sizeof(Thing), 4, CloseThing);
    g_bitmap = Images_CreateDib(6, 5, 24);
    // What start-up posted is taken before the balance is drawn.
    while (Event_Poll()) {
    }
}

void EndContainers() {
    for (void*& a : g_arrays) {
        if (a) Array_Free(a);
        a = nullptr;
    }
    if (g_multi.elements) Array_Free(g_multi.elements);
    g_multi = {};
    for (StringMap*& m : g_maps) {
        Map_Free(m);
        m = nullptr;
    }
    for (Rec& rec : g_recs) {
        Struct_Free(&rec, kRecLayout);
        rec = Rec{};
    }
    for (PoolModel& p : g_pools)
        if (p.pool) DestroyPool(p);
    CloseThing(OBJECT_DYNAMIC);
}

void TakeEverything() {
    for (int i = 0; i < 100000 && Event_TakeQueued(); ++i) {
    }
    Event_TakeQueued();  // releases the last current word
}

void EndProgram(size_t runtime_blocks_at_start, size_t string_blocks_at_start) {
    g_shutting_down = true;
    OpClearFailures();
    if (Messages) Messages->global_hook = nullptr;
    Draw_End();
    Check(Drawing_Current == nullptr, "a drawing bracket survived Draw_End");
    EndContainers();
    Screen_Close();
    Sprite_Close(OBJECT_DYNAMIC);
    Image_Free(OBJECT_DYNAMIC);
    Window_Close(OBJECT_DYNAMIC);
    for (int32_t owner : g_owners)
        Bindings_RemoveWindow(owner);
    while (Event_Poll()) {
    }
    TakeEverything();
    Check(g_word_count == 0, "a data word was never released");
    if (g_bitmap) DeleteObject(g_bitmap);
    g_bitmap = nullptr;
    Check(Blocks(StringHeap) == string_blocks_at_start, "StringHeap blocks left over",
          (long long)string_blocks_at_start, (long long)Blocks(StringHeap));
    Check(Blocks(RuntimeHeap) - KeptBlocks() == runtime_blocks_at_start,
          "RuntimeHeap blocks left over", (long long)runtime_blocks_at_start,
          (long long)(Blocks(RuntimeHeap) - KeptBlocks()));

    // The library's start-up state for the next program, as a new process would have it.
    if (Screen.direct3d) Screen.direct3d->Release();
    HWND hidden = Screen.hidden_window;
    int32_t ready = Screen.hidden_ready;
    Screen = ScreenState{};
    Screen.target = SCREEN_TARGET_BACK_BUFFER;
    Screen.hidden_window = hidden;
    Screen.hidden_ready = ready;
    Window_End();
    PostedEvents_End();
    Gadgets_End();
    Images_End();
    Drawing_End();
    Memory_End();
    Strings_End();
    Runtime_DestroyHeap();
    Bindings = nullptr;
    Events = nullptr;
    Messages = nullptr;
    WindowTable = nullptr;
    GadgetTable = nullptr;
    GadgetList = nullptr;
    Images_Table = nullptr;
    g_things = nullptr;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    g_dynamic_windows.clear();
    g_owners.clear();
    g_dynamic_things.clear();
    g_shutting_down = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ZORVANE_HOST", "headless", 1);
    g_trace = getenv("RUNTIME_OPS_TRACE") != nullptr;
    zv_test::UseVirtualClock();
    zv_test::SetHeadlessDisplay(1024, 768, 60);
    // The headless host turns SIGINT and SIGTERM into close requests when it starts, and
    // libFuzzer leaves a signal that has a handler alone. Started here, before libFuzzer sets
    // its handlers, and given the defaults back, the two signals are libFuzzer's: the run
    // stops when it is asked to, and says what it did.
    GetSystemMetrics(SM_CXSCREEN);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    DrawingContext_Init();
    g_dynamic_windows.reserve(kModelCapacity);
    g_owners.reserve(kModelCapacity);
    g_dynamic_things.reserve(kModelCapacity);
    for (PoolModel& p : g_pools)
        p.blocks.reserve(kMaxPoolBlocks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    g_in = &in;
    g_depth = 0;
    g_budget = kMaxOperations;

    const size_t gdi_objects = zv_test::LiveGdiObjectCount();
    const size_t dcs = zv_test::LiveDcCount();
    const int d3d9_objects = zv_test::LiveD3D9Objects();
    const size_t heaps = zv_test::LiveHeapCount();

    // Half the programs present as on a real display, where the device keeps no copy of a
    // frame and a back buffer presented one to one borrows the window's pixels. Decided by
    // the length, so that every input keeps its meaning.
    zv_test::RecordD3D9Frames(size % 2 == 0);
    StartProgram();
    const size_t runtime_blocks = Blocks(RuntimeHeap) - KeptBlocks();
    const size_t string_blocks = Blocks(StringHeap);
    for (Rec& rec : g_recs)
        Struct_Init(&rec, kRecLayout);
    RunOperations(kMaxOperations);
    EndProgram(runtime_blocks, string_blocks);

    Check(zv_test::LiveGdiObjectCount() == gdi_objects, "GDI objects left over",
          (long long)gdi_objects, (long long)zv_test::LiveGdiObjectCount());
    Check(zv_test::LiveDcCount() == dcs, "device contexts left over", (long long)dcs,
          (long long)zv_test::LiveDcCount());
    Check(zv_test::LiveD3D9Objects() == d3d9_objects, "Direct3D objects left over", d3d9_objects,
          zv_test::LiveD3D9Objects());
    Check(zv_test::LiveHeapCount() == heaps, "heaps left over", (long long)heaps,
          (long long)zv_test::LiveHeapCount());
    g_in = nullptr;
    return 0;
}
