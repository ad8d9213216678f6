// The device: its swap chain, resources, states and cooperative level.
#include <cstring>
#include <iterator>
#include <utility>

#include "device.h"
#include "direct3d.h"

namespace zv::d3d9 {
namespace {

// The checks every surface and texture creation starts with: a size surfaces can have here
// and a format they can hold.
bool IsSurfaceShape(UINT width, UINT height, D3DFORMAT format) {
    // Both sides must lie in 1..kMaxSurfaceSize and the format must have a nonzero pixel size. At
    // the limit, 16384 x 16384 pixels of 4 bytes make 65536 bytes a row and 2^30 bytes in all,
    // still inside 32-bit byte counts.
    return width != 0 && height != 0 && width <= kMaxSurfaceSize && height <= kMaxSurfaceSize &&
           BytesPerPixel(format) != 0;
}

// Texture-stage and sampler state types start at 1; entry 0 of their rows is never used.
constexpr DWORD kFirstStateType = 1;

// Whether index names an entry of a state table (or of one row of it).
template <class Table>
bool Holds(const Table& table, DWORD index, DWORD first = 0) {
    // The `first` argument lets a row leave out its unused entry 0. std::size of the whole stage
    // table gives 8 units, and of one row of it gives 33 types.
    return index >= first && index < std::size(table);
}

// The entry of a per-stage (or per-sampler) state table, or null when either index is out
// of range.
template <class Row, size_t kUnits>
DWORD* StateOf(Row (&table)[kUnits], DWORD unit, DWORD type) {
    // Example with stage_states_[8][33]: stage 7 with type 32 gives an entry, while stage 8, type
    // 0 or type 33 give null, which the callers turn into D3DERR_INVALIDCALL. Row 0's length
    // stands for every row, since all rows of a table have the same length.
    if (!Holds(table, unit) || !Holds(table[0], type, kFirstStateType)) return nullptr;
    return &table[unit][type];
}

// The Get and Set methods of one state entry.
HRESULT ReadState(const DWORD* entry, DWORD* value) {
    // A bad state index and a null output pointer fail alike, and nothing is written.
    if (!entry || !value) return D3DERR_INVALIDCALL;
    *value = *entry;
    return D3D_OK;
}
HRESULT WriteState(DWORD* entry, DWORD value) {
    // An out-of-range write is refused rather than dropped, so the program sees
    // D3DERR_INVALIDCALL.
    if (!entry) return D3DERR_INVALIDCALL;
    *entry = value;
    return D3D_OK;
}

}  // namespace

Device::Device(Direct3D* parent, HWND focus_window, DWORD behavior_flags,
               const D3DPRESENT_PARAMETERS& params)
    : parent_(parent),
      focus_window_(focus_window),
      behavior_flags_(behavior_flags),
      params_(params) {
    // The device holds a counted reference to its Direct3D object for its whole life; the
    // destructor releases it as its last step.
    parent_->AddRef();
    // Derived from the creation flags; SetSoftwareVertexProcessing may change it later only on a
    // mixed device.
    software_vertex_processing_ =
        (behavior_flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    // Direct3D's documented defaults for the states the runtime touches.
    render_states_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    render_states_[D3DRS_ZENABLE] = FALSE;
    render_states_[D3DRS_LIGHTING] = TRUE;
    // Stage 0 starts enabled and stages 1 to 7 start disabled, so only the first stage is active
    // until the program sets more.
    stage_states_[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stage_states_[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    for (size_t s = 1; s < std::size(stage_states_); ++s)
        stage_states_[s][D3DTSS_COLOROP] = stage_states_[s][D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
    // Every sampler starts with point filtering for both filters and the value 1 in all three
    // address modes.
    for (auto& sampler : sampler_states_) {
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = 1;
    }
    // Counted for the tests; matched by the decrement in the destructor.
    g_live_objects.fetch_add(1);
}

Device::~Device() {
    // Taken out of the registry first, so that no IsLiveDevice check finds a device that is being
    // torn down.
    UnregisterDevice(this);
    // This must run before back_buffer_ is reset. LetGoOfTarget recognises the back buffer by
    // comparing with back_buffer_.get(). Once that is null, a back buffer that is still the target
    // would be treated as a held surface.
    LetGoOfTarget(render_target_);
    back_buffer_.reset();
    g_live_objects.fetch_sub(1);
    // Released last, after everything that belongs to the device is gone.
    parent_->Release();
}

void Device::LetGoOfTarget(IDirect3DSurface9* target, const Surface* swap_chain_buffer) {
    // There is nothing to let go of when there is no target, or when the target is the buffer a
    // reset is replacing. That buffer is owned through a unique_ptr and was never held.
    if (!target || target == swap_chain_buffer) return;
    if (target == back_buffer_.get()) return;
    // Every other target came in through SetRenderTarget, which found it with FindSurface and held
    // it, so the cast to Surface is sound.
    static_cast<Surface*>(target)->LetGoAsTarget();
}

namespace {

std::unique_ptr<Surface> MakeBackBuffer(Device* device, const D3DPRESENT_PARAMETERS& p) {
    // Throws std::bad_alloc when the pixel memory cannot be had; this is how CreateSwapChain and
    // Reset learn of it. The back buffer is lockable only when the program asked for it with
    // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
    return std::make_unique<Surface>(device, Surface::Owner::kDevice, nullptr, p.BackBufferWidth,
                                     p.BackBufferHeight, p.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                                     D3DPOOL_DEFAULT,
                                     (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
}

}  // namespace

void Device::CreateSwapChain() {
    back_buffer_ = MakeBackBuffer(this, params_);
    // The back buffer becomes the render target without HoldAsTarget, which is also why
    // LetGoOfTarget skips it.
    render_target_ = back_buffer_.get();
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
    // Only the device interface identifier is offered to QueryOwnInterface.
    return QueryOwnInterface(static_cast<IDirect3DDevice9*>(this), riid, object,
                             {kIID_IDirect3DDevice9});
}

ULONG Device::AddRef() {
    return refs_.Add();
}

ULONG Device::Release() {
    return refs_.ReleaseAndDelete(this);
}

// ---- Cooperative level ------------------------------------------------------------------

void Device::ScriptCooperativeLevel(std::vector<CooperativePhase> phases) {
    std::lock_guard<std::mutex> lock(script_mutex_);
    script_ = std::move(phases);
    // Phases are timed from GetTickCount, which runs on the installed clock source. With a virtual
    // clock, a test can move through the phases without real waits.
    script_start_ms_ = GetTickCount();
}

HRESULT Device::CurrentLevel() {
    std::lock_guard<std::mutex> lock(script_mutex_);
    if (script_.empty()) return D3D_OK;
    // The difference is taken in 32 bits, so it stays correct when the tick count wraps between
    // the start and now.
    uint32_t elapsed = uint32_t(GetTickCount()) - uint32_t(script_start_ms_);
    uint64_t end = 0;
    // Phase ends add up. Take {DEVICELOST, 500} then {DEVICENOTRESET, 200}: at 300 ms the answer
    // is DEVICELOST, at 600 ms DEVICENOTRESET, and at 800 ms both are over. If the last phase had
    // duration 0, 800 ms would still answer DEVICENOTRESET.
    for (const CooperativePhase& phase : script_) {
        if (phase.duration_ms == 0) return phase.level;
        end += phase.duration_ms;
        if (elapsed < end) return phase.level;
    }
    // Once every timed phase has run out, the script is dropped, so later calls answer D3D_OK
    // without walking it.
    script_.clear();
    return D3D_OK;
}

HRESULT Device::TestCooperativeLevel() {
    // Only the script decides the level; with no script, the device is never lost.
    return CurrentLevel();
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    // If memory runs out while the new back buffer is being made, the call answers
    // D3DERR_OUTOFVIDEOMEMORY.
    return Guard(D3DERR_OUTOFVIDEOMEMORY, [&]() -> HRESULT {
        HRESULT level = CurrentLevel();
        // A device that is still lost cannot be reset, but D3DERR_DEVICENOTRESET or any other
        // scripted level lets the reset go on. Because this check comes first, a forced failure is
        // not used up while the device is lost.
        if (level == D3DERR_DEVICELOST || level == D3DERR_DRIVERINTERNALERROR) return level;
        if (HRESULT forced = TakeForcedFailure(FailPoint::kReset); forced != S_OK) return forced;
        // As Direct3D requires, the program must have let go of the back buffer and of every
        // resource of the default pool (render targets included) before the swap chain can be
        // rebuilt.
        if (back_buffer_->own_refs() != 0 || back_buffer_->busy() ||
            default_pool_resources.load() != 0)
            return D3DERR_INVALIDCALL;
        // The adapter is read anew at each reset, so a test that removed the display makes the
        // reset fail.
        AdapterSettings a = CurrentAdapter();
        if (!a.has_display) return D3DERR_INVALIDCALL;
        D3DPRESENT_PARAMETERS p = *params;
        // The parameters are checked on a copy, which CheckPresentParameters may adjust. The
        // program's structure is written only once the reset has succeeded.
        if (HRESULT checked = CheckPresentParameters(focus_window_, &p, a); checked != D3D_OK)
            return checked;
        // The new back buffer is made before the old one goes: out of memory, the device stays
        // as it was.
        std::unique_ptr<Surface> old = std::exchange(back_buffer_, MakeBackBuffer(this, p));
        // The old target is remembered before the switch, so it can be let go of once the new back
        // buffer is current.
        IDirect3DSurface9* old_target = render_target_;
        params_ = p;
        render_target_ = back_buffer_.get();
        // Passing the old back buffer lets LetGoOfTarget skip it, since back_buffer_ already names
        // the new one. The old buffer is deleted when `old` leaves scope at the end of the body.
        LetGoOfTarget(old_target, old.get());
        *params = p;
        {
            std::lock_guard<std::mutex> lock(script_mutex_);
            // A successful reset ends any scripted loss.
            script_.clear();
        }
        ++reset_count_;
        return D3D_OK;
    });
}

// ---- Facts -------------------------------------------------------------------------------

UINT Device::GetAvailableTextureMem() {
    // A fixed 256 MiB (268,435,456 bytes), not tracked against what has been allocated.
    return 256u << 20;
}
HRESULT Device::EvictManagedResources() {
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** d3d9) {
    if (!d3d9) return D3DERR_INVALIDCALL;
    // The caller receives a counted reference and must release it.
    parent_->AddRef();
    *d3d9 = parent_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    // The caps follow the adapter's hardware_tnl setting at the time of the call.
    FillCaps(caps, CurrentAdapter().hardware_tnl);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) {
    if (swap_chain != 0 || !mode) return D3DERR_INVALIDCALL;
    AdapterSettings a = CurrentAdapter();
    // The mode comes from the adapter settings as they stand now, so a test can change it between
    // calls.
    if (!a.has_display) return D3DERR_INVALIDCALL;
    *mode = a.mode;
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = {0, D3DDEVTYPE_HAL, focus_window_, behavior_flags_};
    return D3D_OK;
}

void Device::SetCursorPosition(int, int, DWORD) {}
BOOL Device::ShowCursor(BOOL) {
    // There is no cursor, and FALSE reports it as not shown before the call.
    return FALSE;
}
UINT Device::GetNumberOfSwapChains() {
    return 1;
}

HRESULT Device::GetRasterStatus(UINT swap_chain, D3DRASTER_STATUS* status) {
    if (swap_chain != 0 || !status) return D3DERR_INVALIDCALL;
    *status = {FALSE, 0};
    return D3D_OK;
}

void Device::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) {}
// The ramp is left as the caller passed it.
void Device::GetGammaRamp(UINT, D3DGAMMARAMP*) {}
float Device::GetNPatchMode() {
    return 0.0f;
}

// ---- Swap chain and resources ---------------------------------------------------------

HRESULT Device::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The output is cleared before the argument checks, so every failure leaves it null.
    if (swap_chain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    // The back buffer's AddRef also moves the device's count. While the program holds this
    // reference, Reset refuses to run.
    back_buffer_->AddRef();
    *out = back_buffer_.get();
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared_handle) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The pool test rejects any value past D3DPOOL_SCRATCH, the last of the four pools.
    if (shared_handle || !IsSurfaceShape(width, height, format) || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // A texture used as a render target must live in the default pool.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // If the allocation throws, *texture stays null and the call answers E_OUTOFMEMORY.
    return Guard(E_OUTOFMEMORY, [&] {
        *texture = new Texture(this, width, height, levels, usage, format, pool);
        return D3D_OK;
    });
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multi_sample, DWORD, BOOL lockable,
                                   IDirect3DSurface9** surface, HANDLE* shared_handle) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared_handle || !IsSurfaceShape(width, height, format)) return D3DERR_INVALIDCALL;
    // Multisampling fails with its own code, D3DERR_NOTAVAILABLE, rather than D3DERR_INVALIDCALL.
    if (multi_sample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    // Render targets own themselves and are always in the default pool; the quality argument is
    // not read.
    return Guard(E_OUTOFMEMORY, [&] {
        *surface = new Surface(this, Surface::Owner::kSelf, nullptr, width, height, format,
                               D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != FALSE);
        return D3D_OK;
    });
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* shared_handle) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Managed offscreen surfaces are refused, as are pools past D3DPOOL_SCRATCH.
    if (shared_handle || !IsSurfaceShape(width, height, format) || pool == D3DPOOL_MANAGED ||
        pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // Offscreen plain surfaces are always lockable and carry no usage, so SetRenderTarget refuses
    // them.
    return Guard(E_OUTOFMEMORY, [&] {
        *surface =
            new Surface(this, Surface::Owner::kSelf, nullptr, width, height, format, 0, pool, true);
        return D3D_OK;
    });
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* src_surface, const RECT* src_rect,
                              IDirect3DSurface9* dst_surface, const POINT* dst_point) {
    // Both pointers are looked up among the live surfaces, so a stale or foreign pointer fails
    // instead of being dereferenced.
    Surface* src = FindSurface(src_surface);
    Surface* dst = FindSurface(dst_surface);
    if (!src || !dst || src == dst || src->device() != this || dst->device() != this)
        return D3DERR_INVALIDCALL;
    // A surface that is locked or has a DC out is refused, because its pixels are then in the
    // program's hands.
    if (src->format() != dst->format() || src->busy() || dst->busy()) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC sd, dd;
    src->GetDesc(&sd);
    dst->GetDesc(&dd);
    // Direct3D copies only from system memory into the default pool.
    if (sd.Pool != D3DPOOL_SYSTEMMEM || dd.Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    RECT r = {0, 0, LONG(src->width()), LONG(src->height())};
    if (src_rect) {
        // The source rectangle must be non-empty and lie inside the source surface.
        if (src_rect->left < 0 || src_rect->top < 0 || src_rect->right > r.right ||
            src_rect->bottom > r.bottom || src_rect->left >= src_rect->right ||
            src_rect->top >= src_rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *src_rect;
    }
    // Without a destination point, the rectangle lands where it was. Example: source {16,16,48,48}
    // of a 64x64 surface lands at (16,16) with w = h = 32, so the destination must be at least
    // 48x48.
    POINT at = dst_point ? *dst_point : POINT{r.left, r.top};
    LONG w = r.right - r.left, h = r.bottom - r.top;
    if (at.x < 0 || at.y < 0 || at.x + w > LONG(dst->width()) || at.y + h > LONG(dst->height()))
        return D3DERR_INVALIDCALL;
    int bpp = BytesPerPixel(src->format());
    // Rows are copied one at a time because the two surfaces can have different pitches. Offsets
    // are computed in size_t.
    for (LONG y = 0; y < h; ++y)
        std::memcpy(dst->bits() + size_t(at.y + y) * dst->pitch() + size_t(at.x) * bpp,
                    src->bits() + size_t(r.top + y) * src->pitch() + size_t(r.left) * bpp,
                    size_t(w) * bpp);
    return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    Surface* s = FindSurface(surface);
    if (!s || s->device() != this || s->busy()) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    // Only default-pool surfaces can be filled, as with UpdateSurface's destination.
    if (d.Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // With no rectangle the whole surface is filled; a given rectangle goes to Fill unchanged.
    s->Fill(rect ? *rect : RECT{0, 0, LONG(s->width()), LONG(s->height())}, color);
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    if (index != 0) return D3DERR_INVALIDCALL;  // one simultaneous render target
    Surface* s = FindSurface(target);
    // A null or unknown pointer fails here, so the render target can never be set to null.
    if (!s || s->device() != this) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    if (!(d.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // Setting the current target again changes nothing, and the hold and let-go pair is skipped.
    if (s == render_target_) return D3D_OK;
    // The device holds a render target it does not own without counting it, so that the
    // target does not keep its device alive.
    if (s != back_buffer_.get()) s->HoldAsTarget();
    // The old target is let go of after the new one is in place. A surface the program no longer
    // counts goes away at this point.
    IDirect3DSurface9* old = render_target_;
    render_target_ = s;
    LetGoOfTarget(old);
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** target) {
    if (!target) return D3DERR_INVALIDCALL;
    *target = nullptr;
    // A bad index is checked first. With no target, as before CreateSwapChain, the answer is
    // D3DERR_NOTFOUND.
    if (index != 0 || !render_target_) return index != 0 ? D3DERR_INVALIDCALL : D3DERR_NOTFOUND;
    // The caller gets a counted reference, even to a target the device itself holds without
    // counting.
    render_target_->AddRef();
    *target = render_target_;
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    // Scenes cannot nest. Nothing is drawn between BeginScene and EndScene, so only the pairing is
    // checked.
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float,
                      DWORD) {
    // A nonzero count needs an array; a zero count ignores the pointer.
    if (rect_count && !rects) return D3DERR_INVALIDCALL;
    // There is no depth or stencil buffer to clear.
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    // Without D3DCLEAR_TARGET there is nothing left to clear, so the call succeeds.
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    // The target is looked up again among the live surfaces before its pixels are touched.
    Surface* target = FindSurface(render_target_);
    if (!target || target->busy()) return D3DERR_INVALIDCALL;
    RECT whole = {0, 0, LONG(target->width()), LONG(target->height())};
    if (rect_count == 0) {
        target->Fill(whole, color);
    } else {
        // Each D3DRECT is passed on as a RECT, with x1, y1, x2, y2 as left, top, right, bottom;
        // the z and stencil arguments are never used.
        for (DWORD i = 0; i < rect_count; ++i)
            target->Fill({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, color);
    }
    return D3D_OK;
}

// ---- States ---------------------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Any state type of 256 or more fails the Holds check.
    return WriteState(Holds(render_states_, state) ? &render_states_[state] : nullptr, value);
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return ReadState(Holds(render_states_, state) ? &render_states_[state] : nullptr, value);
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    return ReadState(StateOf(stage_states_, stage, type), value);
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return WriteState(StateOf(stage_states_, stage, type), value);
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    return ReadState(StateOf(sampler_states_, sampler, type), value);
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    return WriteState(StateOf(sampler_states_, sampler, type), value);
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
    // Only a mixed device switches; the others accept their own mode and refuse the other.
    if (behavior_flags_ & D3DCREATE_MIXED_VERTEXPROCESSING) {
        software_vertex_processing_ = software ? TRUE : FALSE;
        return D3D_OK;
    }
    // Example: on a device made with D3DCREATE_SOFTWARE_VERTEXPROCESSING, TRUE or any other
    // nonzero value succeeds and FALSE fails. On a hardware device it is the reverse.
    return (software != FALSE) == (software_vertex_processing_ != FALSE) ? D3D_OK
                                                                         : D3DERR_INVALIDCALL;
}

BOOL Device::GetSoftwareVertexProcessing() {
    // Always exactly TRUE or FALSE, because every store normalises the value.
    return software_vertex_processing_;
}

}  // namespace zv::d3d9
