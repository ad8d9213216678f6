// Surfaces and textures in system memory, and the pixel formats they may have.
#include <algorithm>
#include <cstring>
#include <new>

#include "device.h"
#include "gdi_buffer_dc.h"

namespace zv::d3d9 {

// Any format not listed gives 0, so a surface of such a format gets a pitch of 0 and no pixel
// memory of its own.
int BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return 2;
        default:
            return 0;
    }
}

// Only the formats without alpha are listed here, so A8R8G8B8 and A1R5G5B5 are left out.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

uint32_t PixelToRgb(D3DFORMAT format, const uint8_t* p) {
    if (BytesPerPixel(format) == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        // The top byte is dropped whether it holds alpha or nothing, so the result is always
        // 0x00RRGGBB.
        return v & 0xFFFFFF;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    uint32_t r, g, b;
    // Each field is widened to 8 bits by repeating its top bits in the low ones, so 0 stays 0 and
    // a full field becomes 255. For 0xFFFF, r = (31<<3)|(31>>2) = 255 and g = (63<<2)|(63>>4) =
    // 255, which gives 0xFFFFFF.
    if (format == D3DFMT_R5G6B5) {
        r = (v >> 11) & 31;
        g = (v >> 5) & 63;
        b = v & 31;
        g = (g << 2) | (g >> 4);
    } else {
        // X1R5G5B5 and A1R5G5B5 both come here, and the mask of 31 after the shift by 10 drops bit
        // 15.
        r = (v >> 10) & 31;
        g = (v >> 5) & 31;
        b = v & 31;
        g = (g << 3) | (g >> 2);
    }
    r = (r << 3) | (r >> 2);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

// Each channel is narrowed by dropping its low bits. For 0x00FF8040 in R5G6B5, r = 31, g = 32 and
// b = 8, which gives 0xFC08. PixelToRgb turns that back into 0x008242, not 0x8040.
uint32_t ColorToPixel(D3DFORMAT format, D3DCOLOR c) {
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return c;
        case D3DFMT_X8R8G8B8:
            return c & 0xFFFFFF;
        case D3DFMT_R5G6B5:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case D3DFMT_X1R5G5B5:
            return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case D3DFMT_A1R5G5B5:
            // Only the top bit of alpha is kept, so any alpha of 128 or more sets bit 15.
            return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        default:
            return 0;
    }
}

namespace {

// Formats a GDI device context can draw on.
bool GdiFormat(D3DFORMAT format, BufferFormat* out) {
    // A1R5G5B5 is not listed, so GetDC refuses such surfaces. OwnBuffer ignores the result, so for
    // any other format buffer.format keeps whatever a PixelBuffer starts with.
    switch (format) {
        case D3DFMT_X8R8G8B8:
            *out = BufferFormat::X8R8G8B8;
            return true;
        case D3DFMT_A8R8G8B8:
            *out = BufferFormat::A8R8G8B8;
            return true;
        case D3DFMT_R5G6B5:
            *out = BufferFormat::R5G6B5;
            return true;
        case D3DFMT_X1R5G5B5:
            *out = BufferFormat::X1R5G5B5;
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Surface -----------------------------------------------------------------------------

Surface::Surface(Device* device, Owner owner, IUnknown* container, UINT width, UINT height,
                 D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable)
    : Resource(device),
      owner_(owner),
      container_(container),
      width_(width),
      height_(height),
      format_(format),
      usage_(usage),
      pool_(pool),
      lockable_(lockable) {
    // Rows start on 4-byte boundaries, as GDI wants them.
    pitch_ = int((size_t(width) * BytesPerPixel(format) + 3) & ~size_t(3));
    // What can run out of memory comes first: a constructor that throws has no destructor
    // to take back what it did.
    pixels_.resize(size_t(pitch_) * height);
    // pixels_ is always the surface's own memory, while data_ is where drawing goes. That is
    // pixels_, except while the surface is lent, when data_ points into the window's pixels. Fill
    // and GetDC use data_.
    data_ = pixels_.data();
    data_pitch_ = pitch_;
    RegisterSurface(this);
    // Only a surface that owns itself holds its device directly here. Surfaces owned by a device
    // or texture pass each of their references on to that owner in AddRef.
    if (owner_ == Owner::kSelf) {
        refs_ = 1;
        device_->AddRef();
        // Texture levels are not counted here, because their texture counts itself once.
        if (pool_ == D3DPOOL_DEFAULT) device_->default_pool_resources.fetch_add(1);
    }
    g_live_objects.fetch_add(1);
}

Surface::~Surface() {
    // The lease is ended first, so the window system is not left holding a surface that is being
    // destroyed.
    if (lent_) EndWindowSurfaceLease(this);
    if (dc_) DeleteDC(dc_);
    if (owner_ == Owner::kSelf && pool_ == D3DPOOL_DEFAULT)
        device_->default_pool_resources.fetch_sub(1);
    UnregisterSurface(this);
    g_live_objects.fetch_sub(1);
}

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
    return QueryOwnInterface(static_cast<IDirect3DSurface9*>(this), riid, object,
                             {kIID_IDirect3DResource9, kIID_IDirect3DSurface9});
}

// refs_ counts only the program's references. For device- or texture-owned surfaces, each one is
// matched by a reference on the owner, so the owner outlives any surface the program holds.
ULONG Surface::AddRef() {
    ULONG r = refs_.fetch_add(1) + 1;
    if (owner_ == Owner::kDevice) device_->AddRef();
    if (owner_ == Owner::kTexture) container_->AddRef();
    // Handed out again (GetRenderTarget) while only its device held it: the program's
    // reference holds the device once more.
    if (owner_ == Owner::kSelf && r == 1) device_->AddRef();
    return r;
}

// The compare-exchange loop never takes the count below zero. Here r is the count before the
// decrement.
ULONG Surface::Release() {
    ULONG r = refs_.load();
    do {
        if (r == 0) return 0;  // over-released: ignore rather than free twice
    } while (!refs_.compare_exchange_weak(r, r - 1));
    // The owner's release may destroy this surface: touch nothing after it.
    switch (owner_) {
        case Owner::kDevice:
            device_->Release();
            break;
        case Owner::kTexture:
            container_->Release();
            break;
        case Owner::kSelf:
            // r of 1 means the count has just reached 0. device_ is copied out first because
            // delete this frees the member.
            if (r == 1) {
                // A render target stays while its device holds it; the device may go with
                // this release and take the surface with it.
                Device* device = device_;
                // A surface held as a target stays alive at zero references until LetGoAsTarget
                // deletes it.
                if (!held_as_target_) delete this;
                device->Release();
            }
            break;
    }
    return r - 1;
}

// For a self-owned surface the hold is a flag, not a reference, so refs_ still counts only the
// program's references. Its reaching 0 still releases the device.
void Surface::HoldAsTarget() {
    if (owner_ != Owner::kSelf) {
        AddRef();
        return;
    }
    held_as_target_ = true;
}

void Surface::LetGoAsTarget() {
    if (owner_ != Owner::kSelf) {
        Release();
        return;
    }
    held_as_target_ = false;
    // The surface is deleted only if the program holds no reference. Otherwise the last Release
    // deletes it.
    if (refs_.load() == 0) delete this;
}

// Each pointer handed out carries one device reference, which the caller must release.
HRESULT HandOutDevice(Device* device, IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

HRESULT Surface::GetContainer(REFIID riid, void** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    // Surfaces owned by the device or by themselves report the device as their container.
    IUnknown* c = owner_ == Owner::kTexture ? container_ : static_cast<IUnknown*>(device_);
    return c->QueryInterface(riid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE,
                            0,       width_,           height_};
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked) return D3DERR_INVALIDCALL;
    // A lock and a device context exclude each other, and each allows only one at a time, because
    // GetDC makes the same checks.
    if (!lockable_ || locked_ || dc_) return D3DERR_INVALIDCALL;
    if (HRESULT forced = TakeForcedFailure(FailPoint::kLockRect); forced != S_OK) return forced;
    RECT r = {0, 0, LONG(width_), LONG(height_)};
    if (rect) {
        // Empty rectangles are refused, so {0,0,0,5} fails, and so does any rectangle reaching
        // past the surface.
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width_) ||
            rect->bottom > LONG(height_) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    // A pointer the program keeps until UnlockRect must not be into a window's pixels,
    // which may move or go meanwhile.
    StopLending();
    locked_ = true;
    locked->Pitch = pitch_;
    // With a top of 2, a left of 3, a pitch of 256 and 4 bytes per pixel, the offset is 2*256 +
    // 3*4 = 524 bytes.
    locked->pBits =
        pixels_.data() + size_t(r.top) * pitch_ + size_t(r.left) * BytesPerPixel(format_);
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    // Nothing is copied here: StopLending left data_ on pixels_, where the program wrote.
    locked_ = false;
    return D3D_OK;
}

HRESULT Surface::GetDC(HDC* hdc) {
    if (!hdc) return D3DERR_INVALIDCALL;
    BufferFormat gdi_format;
    if (!GdiFormat(format_, &gdi_format)) return D3DERR_INVALIDCALL;
    // A device context over memory that cannot be locked would hand out what LockRect
    // refuses.
    if (!lockable_ || locked_ || dc_) return D3DERR_INVALIDCALL;
    if (HRESULT forced = TakeForcedFailure(FailPoint::kGetDC); forced != S_OK) return forced;
    // OwnBuffer describes pixels_, so bits and pitch are replaced with data_. While lent, the
    // device context therefore draws into the window's pixels, and CopyBack moves it back when
    // lending ends.
    PixelBuffer buffer = OwnBuffer();
    buffer.bits = data_;
    buffer.pitch = data_pitch_;
    HDC dc = CreateBufferDC(buffer);
    // On failure nothing is recorded, so a later GetDC may try again.
    if (!dc) return E_OUTOFMEMORY;
    dc_ = dc;
    *hdc = dc;
    return D3D_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
    // Only the device context this surface handed out is accepted.
    if (!dc_ || hdc != dc_) return D3DERR_INVALIDCALL;
    DeleteDC(dc_);
    dc_ = nullptr;
    return D3D_OK;
}

// The rectangle is clipped to the surface first, so {-5,-5,10,10} on an 8x8 surface fills
// {0,0,8,8}, and a rectangle wholly outside fills nothing. Writes go through data_, so while lent
// they land in the window's pixels.
void Surface::Fill(const RECT& rect, D3DCOLOR color) {
    RECT r = rect;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, LONG(width_));
    r.bottom = std::min<LONG>(r.bottom, LONG(height_));
    if (r.left >= r.right || r.top >= r.bottom) return;
    uint32_t v = ColorToPixel(format_, color);
    int bpp = BytesPerPixel(format_);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* row = data_ + size_t(y) * data_pitch_ + size_t(r.left) * bpp;
        if (bpp == 4) {
            std::fill_n(reinterpret_cast<uint32_t*>(row), r.right - r.left, v);
        } else {
            std::fill_n(reinterpret_cast<uint16_t*>(row), r.right - r.left, uint16_t(v));
        }
    }
}

// This always describes the surface's own memory, never data_.
PixelBuffer Surface::OwnBuffer() {
    PixelBuffer buffer;
    buffer.bits = pixels_.data();
    buffer.pitch = pitch_;
    buffer.width = int32_t(width_);
    buffer.height = int32_t(height_);
    GdiFormat(format_, &buffer.format);
    return buffer;
}

// About a second of frames.
constexpr int kPresentsBeforeLendingAgain = 60;

// The checks ensure the whole surface fits inside the window's pixels at (x, y) in the same 32-bit
// format.
bool Surface::LendFrom(const WindowSurface& window, int x, int y) {
    const PixelBuffer& pixels = window.buffer;
    if (lent_ || busy() || format_ != D3DFMT_X8R8G8B8 || !window.top || !pixels.bits ||
        pixels.format != BufferFormat::X8R8G8B8 || x < 0 || y < 0 ||
        int64_t(x) + width_ > pixels.width || int64_t(y) + height_ > pixels.height)
        return false;
    // After a Reclaim, this counter refuses the next 60 calls that pass the checks, and a later
    // call may lend again.
    if (presents_before_lending_ > 0) {
        --presents_before_lending_;
        return false;
    }
    // The lease names this surface and Reclaim, through which the pixels come back when the window
    // takes them.
    if (!LendWindowSurface(window.top, WindowSurfaceLease{this, &Surface::Reclaim})) return false;
    lent_ = true;
    lent_window_ = window.top;
    lent_x_ = x;
    lent_y_ = y;
    // With x = 10, y = 20 and a pitch of 4096, data_ starts 20*4096 + 40 = 81960 bytes into the
    // window's pixels.
    data_ = static_cast<uint8_t*>(pixels.bits) + ptrdiff_t(y) * pixels.pitch + ptrdiff_t(x) * 4;
    data_pitch_ = pixels.pitch;
    return true;
}

// Lending counts as still in place only if the window's pixels keep the same address and pitch. If
// the buffer has moved, this returns false and Present stops lending and copies the frame instead.
bool Surface::LentAt(const WindowSurface& window, int x, int y) const {
    const PixelBuffer& pixels = window.buffer;
    return lent_ && window.top == lent_window_ && x == lent_x_ && y == lent_y_ &&
           pixels.pitch == data_pitch_ &&
           static_cast<uint8_t*>(pixels.bits) + ptrdiff_t(y) * pixels.pitch + ptrdiff_t(x) * 4 ==
               data_;
}

void Surface::StopLending() {
    if (!lent_) return;
    WindowSurface ws;
    // lent_ is tested again after the lookup, so the copy back happens at most once.
    if (GetWindowSurfaceForHolder(lent_window_, this, &ws) && lent_) EndLending(ws.buffer);
    if (lent_) EndLending(PixelBuffer{});  // the window is going: what was copied before stays
}

void Surface::EndLending(const PixelBuffer& pixels) {
    if (!lent_) return;
    EndWindowSurfaceLease(this);
    CopyBack(pixels);
}

// The callback gets the surface back only as the const pointer stored in the lease.
void Surface::Reclaim(const void* surface, const PixelBuffer& pixels) {
    // The window system still knows this surface: a surface ends its lease as it goes.
    Surface* self = const_cast<Surface*>(static_cast<const Surface*>(surface));
    self->CopyBack(pixels);
    // The countdown keeps LendFrom from lending again at once to a window that has just taken its
    // pixels back.
    self->presents_before_lending_ = kPresentsBeforeLendingAgain;
}

// What the window's pixels hold of the frame comes back into the surface's own memory
// (pixels as they are now: they may have moved, with what they held), and the surface
// draws there again, through the device context it may have handed out too.
void Surface::CopyBack(const PixelBuffer& pixels) {
    // The rows copied are clipped to the buffer's current size. With lent_x_ = 100, a width of 640
    // and a buffer 700 wide, 600 columns come back. If lent_x_ lies past the buffer's edge,
    // nothing is copied.
    lent_ = false;
    lent_window_ = nullptr;
    if (pixels.bits && pixels.format == BufferFormat::X8R8G8B8) {
        const int64_t x1 = std::min<int64_t>(int64_t(lent_x_) + width_, pixels.width);
        const int64_t y1 = std::min<int64_t>(int64_t(lent_y_) + height_, pixels.height);
        for (int64_t y = lent_y_; y < y1 && lent_x_ < x1; ++y)
            std::memcpy(pixels_.data() + size_t(y - lent_y_) * pitch_,
                        static_cast<const uint8_t*>(pixels.bits) + y * pixels.pitch + lent_x_ * 4,
                        size_t(x1 - lent_x_) * 4);
    }
    data_ = pixels_.data();
    data_pitch_ = pitch_;
    // A device context handed out while lent is pointed back at the surface's own memory, so it
    // stops drawing into the window.
    if (dc_) RetargetBufferDC(dc_, OwnBuffer());
}

// ---- Texture -----------------------------------------------------------------------------

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool)
    : Resource(device), default_pool_(pool == D3DPOOL_DEFAULT) {
    // A level count of 0 asks for the full chain down to 1x1. For 256x64 that is 9 levels, counted
    // over 256, 128 and so on down to 2.
    if (levels == 0) {
        levels = 1;
        for (UINT s = std::max(width, height); s > 1; s >>= 1)
            ++levels;
    }
    levels_.reserve(levels);
    for (UINT i = 0; i < levels; ++i) {
        // Each level halves its size with a floor of 1, so level 7 of 256x64 is 2x1.
        UINT w = std::max(width >> i, 1u), h = std::max(height >> i, 1u);
        // The levels are owned by the texture, so their references pass on to it, and every level
        // can be locked.
        levels_.push_back(std::make_unique<Surface>(device, Surface::Owner::kTexture, this, w, h,
                                                    format, usage, pool, true));
    }
    // The texture holds one device reference, which Release drops after the texture is deleted.
    device_->AddRef();
    if (default_pool_) device_->default_pool_resources.fetch_add(1);
    g_live_objects.fetch_add(1);
}

Texture::~Texture() {
    if (default_pool_) device_->default_pool_resources.fetch_sub(1);
    g_live_objects.fetch_sub(1);
}

HRESULT Texture::QueryInterface(REFIID riid, void** object) {
    return QueryOwnInterface(
        static_cast<IDirect3DTexture9*>(this), riid, object,
        {kIID_IDirect3DResource9, kIID_IDirect3DBaseTexture9, kIID_IDirect3DTexture9});
}

ULONG Texture::AddRef() {
    return refs_.Add();
}

ULONG Texture::Release() {
    bool last;
    ULONG left = refs_.Release(&last);
    if (last) {
        // device_ is copied out before delete this frees the member.
        Device* device = device_;
        delete this;
        device->Release();
    }
    return left;
}

DWORD Texture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    // lod is clamped to the last level, so on 9 levels SetLOD(20) stores 8. The call returns the
    // previous value.
    lod_ = std::min<DWORD>(lod, DWORD(levels_.size() - 1));
    return old;
}
DWORD Texture::GetLOD() {
    return lod_;
}
DWORD Texture::GetLevelCount() {
    return DWORD(levels_.size());
}
HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) {
    // Automatic mipmap generation is not supported, so any filter is refused.
    return D3DERR_INVALIDCALL;
}
D3DTEXTUREFILTERTYPE Texture::GetAutoGenFilterType() {
    return D3DTEXF_NONE;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    HRESULT hr = levels_[level]->GetDesc(desc);
    if (hr == D3D_OK) desc->Type = D3DRTYPE_SURFACE;
    return hr;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= levels_.size()) return D3DERR_INVALIDCALL;
    // The reference passes on to this texture, so a level the program holds keeps the whole
    // texture alive.
    levels_[level]->AddRef();
    *surface = levels_[level].get();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

// Dirty rectangles are accepted and ignored.
HRESULT Texture::AddDirtyRect(const RECT*) {
    return D3D_OK;
}

}  // namespace zv::d3d9
