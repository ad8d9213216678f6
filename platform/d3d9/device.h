// The device: one windowed swap chain with a lockable back buffer, the few states the
// runtime sets (kept so that they read back), and presentation. Methods this platform
// does not implement answer D3DERR_INVALIDCALL.
#pragma once

#include "d3d9_private.h"

namespace zv::d3d9 {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Implements every IDirect3DDevice9 method. The interface methods defined inline in this class
// refuse with D3DERR_INVALIDCALL and never write their output pointers, so a caller must not read
// those outputs after such a call.
class Device final : public IDirect3DDevice9 {
  public:
    // Takes a counted reference to `parent` and sets the default states, but makes no back buffer.
    // CreateSwapChain must run before the device is used, or back_buffer_ and render_target_ stay
    // null.
    Device(Direct3D* parent, HWND focus_window, DWORD behavior_flags,
           const D3DPRESENT_PARAMETERS& params);
    // Unregisters the device, drops its hold on a program-made render target, deletes the back
    // buffer and releases the Direct3D object, in that order.
    virtual ~Device();
    // Makes the back buffer (throws std::bad_alloc when its memory cannot be had).
    void CreateSwapChain();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    // Counts on refs_; the back buffer's own AddRef moves this count as well, so a held back
    // buffer keeps the device alive.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // When this count reaches zero the destructor runs, even if the program still holds textures
    // or surfaces that point at the device.
    ULONG STDMETHODCALLTYPE Release() override;
    // IDirect3DDevice9, in the SDK's order
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    // A fixed figure, whatever has been allocated.
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
    // Nothing is evicted, and the call always succeeds.
    HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
    // Hands out the Direct3D object with a reference the caller must release.
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** d3d9) override;
    // Fills the caps for the adapter's current hardware transform-and-lighting setting.
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
    // Only swap chain 0 is accepted, and the call fails when the adapter has no display.
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override;
    // Reports adapter 0, the HAL device type, and the focus window and flags given at creation.
    HRESULT STDMETHODCALLTYPE
    GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    // There is no hardware cursor: this call is refused, and SetCursorPosition and ShowCursor do
    // nothing.
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x_hot_spot, UINT y_hot_spot,
                                                  IDirect3DSurface9* cursor_bitmap) override {
        return D3DERR_INVALIDCALL;
    }
    void STDMETHODCALLTYPE SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL STDMETHODCALLTYPE ShowCursor(BOOL show) override;
    // Only the implicit swap chain exists, and GetNumberOfSwapChains reports 1.
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(
        D3DPRESENT_PARAMETERS* presentation_parameters, IDirect3DSwapChain9** swap_chain) override {
        return D3DERR_INVALIDCALL;
    }
    // Refused even for index 0; the back buffer is reached through GetBackBuffer instead.
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT swap_chain_index,
                                           IDirect3DSwapChain9** swap_chain) override {
        return D3DERR_INVALIDCALL;
    }
    UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override;
    // Rebuilds the back buffer from the new parameters. It is refused while the program holds the
    // back buffer or any default-pool resource, or while the scripted level is DEVICELOST or
    // DRIVERINTERNALERROR.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* presentation_parameters) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT* src_rect, const RECT* dst_rect,
                                      HWND dst_window_override,
                                      const RGNDATA* dirty_region) override;
    // Only swap chain 0, index 0 and the mono type are accepted; the surface comes back with a
    // counted reference.
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swap_chain, UINT back_buffer_index,
                                            D3DBACKBUFFER_TYPE type,
                                            IDirect3DSurface9** back_buffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT swap_chain,
                                              D3DRASTER_STATUS* raster_status) override;
    // Refused whatever the argument.
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL enable_dialogs) override {
        return D3DERR_INVALIDCALL;
    }
    // The ramp is ignored, and GetGammaRamp leaves the caller's structure untouched.
    void STDMETHODCALLTYPE SetGammaRamp(UINT swap_chain, DWORD flags,
                                        const D3DGAMMARAMP* ramp) override;
    void STDMETHODCALLTYPE GetGammaRamp(UINT swap_chain, D3DGAMMARAMP* ramp) override;
    // The only kind of texture this device makes; render-target textures must be in the default
    // pool.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DTexture9** texture,
                                            HANDLE* shared_handle) override;
    // Volume textures cannot be made.
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                                  DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                  IDirect3DVolumeTexture9** volume_texture,
                                                  HANDLE* shared_handle) override {
        return D3DERR_INVALIDCALL;
    }
    // Cube textures cannot be made.
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT edge_length, UINT levels, DWORD usage,
                                                D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DCubeTexture9** cube_texture,
                                                HANDLE* shared_handle) override {
        return D3DERR_INVALIDCALL;
    }
    // No vertex buffers can be made, so nothing could feed the draw calls below.
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9** vertex_buffer,
                                                 HANDLE* shared_handle) override {
        return D3DERR_INVALIDCALL;
    }
    // No index buffers can be made either.
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DIndexBuffer9** index_buffer,
                                                HANDLE* shared_handle) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE multi_sample,
                                                 DWORD multisample_quality, BOOL lockable,
                                                 IDirect3DSurface9** surface,
                                                 HANDLE* shared_handle) override;
    // There is no depth-stencil surface, which is also why Clear refuses D3DCLEAR_ZBUFFER and
    // D3DCLEAR_STENCIL.
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DMULTISAMPLE_TYPE multi_sample,
                                                        DWORD multisample_quality, BOOL discard,
                                                        IDirect3DSurface9** surface,
                                                        HANDLE* shared_handle) override {
        return D3DERR_INVALIDCALL;
    }
    // The one surface-to-surface copy the device offers: the same format, from system memory into
    // the default pool, at 1:1.
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                            IDirect3DSurface9* dst_surface,
                                            const POINT* dst_point) override;
    // Textures cannot be copied as a whole.
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source_texture,
                                            IDirect3DBaseTexture9* destination_texture) override {
        return D3DERR_INVALIDCALL;
    }
    // Render-target contents cannot be copied into another surface this way.
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* render_target,
                                                  IDirect3DSurface9* dest_surface) override {
        return D3DERR_INVALIDCALL;
    }
    // The front buffer cannot be read back through the device.
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT swap_chain,
                                                 IDirect3DSurface9* dest_surface) override {
        return D3DERR_INVALIDCALL;
    }
    // There is no stretching or filtered copy, because UpdateSurface copies only at 1:1.
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                          IDirect3DSurface9* dst_surface, const RECT* dst_rect,
                                          D3DTEXTUREFILTERTYPE filter) override {
        return D3DERR_INVALIDCALL;
    }
    // Fills a default-pool surface of this device; locked surfaces and surfaces with a DC out are
    // refused.
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect,
                                        D3DCOLOR color) override;
    // Offscreen plain surfaces are always lockable; the managed pool is refused.
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                          D3DPOOL pool, IDirect3DSurface9** surface,
                                                          HANDLE* shared_handle) override;
    // Only index 0 is accepted. The call holds the new target without counting it and lets go of
    // the old one.
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD render_target_index,
                                              IDirect3DSurface9* render_target) override;
    // Hands out the current target with a counted reference.
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD render_target_index,
                                              IDirect3DSurface9** render_target) override;
    // There is no depth buffer to set.
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* z_stencil) override {
        return D3DERR_INVALIDCALL;
    }
    // There is no depth buffer to get.
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** z_stencil) override {
        return D3DERR_INVALIDCALL;
    }
    // Only guards against nesting; no drawing happens inside a scene.
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    // Clears only the render target's colour, and refuses depth and stencil flags.
    HRESULT STDMETHODCALLTYPE Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags,
                                    D3DCOLOR color, float z, DWORD stencil) override;
    // Transforms are refused, so none can be read back either.
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state,
                                           const D3DMATRIX* matrix) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state,
                                           D3DMATRIX* matrix) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state,
                                                const D3DMATRIX* matrix) override {
        return D3DERR_INVALIDCALL;
    }
    // There is no viewport; Clear works from the whole target or the rectangles given.
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override {
        return D3DERR_INVALIDCALL;
    }
    // Materials are refused.
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* material) override {
        return D3DERR_INVALIDCALL;
    }
    // Lights are refused, even though D3DRS_LIGHTING is stored with its default.
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT9* light) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enable) override {
        return D3DERR_INVALIDCALL;
    }
    // Clip planes are refused.
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, float* plane) override {
        return D3DERR_INVALIDCALL;
    }
    // Any type below 256 is stored and read back, whether or not Direct3D defines it.
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    // There are no state blocks: states are only stored and read one by one.
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type,
                                               IDirect3DStateBlock9** sb) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** sb) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9* clip_status) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* clip_status) override {
        return D3DERR_INVALIDCALL;
    }
    // Textures cannot be bound to stages, so the stage and sampler states stored below influence
    // nothing drawn.
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
        return D3DERR_INVALIDCALL;
    }
    // Types 1 to 32 of stages 0 to 7 read back what was last set, or the constructor's defaults.
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                   DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                   DWORD value) override;
    // Types 1 to 13 of samplers 0 to 15 read back what was last set.
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                              DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                              DWORD value) override;
    // Refused, so the number of passes is never reported.
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* num_passes) override {
        return D3DERR_INVALIDCALL;
    }
    // Palettes are refused.
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette_index,
                                                const PALETTEENTRY* entries) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT palette_index,
                                                PALETTEENTRY* entries) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT palette_index) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* palette_index) override {
        return D3DERR_INVALIDCALL;
    }
    // The scissor rectangle is refused.
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* rect) override { return D3DERR_INVALIDCALL; }
    // Switches only on a mixed device; other devices accept only the mode they were made with.
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL software) override;
    BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
    // Refused, while GetNPatchMode still answers 0.
    HRESULT STDMETHODCALLTYPE SetNPatchMode(float segments) override { return D3DERR_INVALIDCALL; }
    float STDMETHODCALLTYPE GetNPatchMode() override;
    // Nothing draws primitives. Within the device, pixels change only through Clear, ColorFill and
    // UpdateSurface.
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE primitive_type, UINT start_vertex,
                                            UINT primitive_count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE primitive_type,
                                                   INT base_vertex_index, UINT min_vertex_index,
                                                   UINT num_vertices, UINT start_index,
                                                   UINT primitive_count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count,
                                              const void* data, UINT stride) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type,
                                                     UINT min_vertex_index, UINT vertex_count,
                                                     UINT primitive_count, const void* index_data,
                                                     D3DFORMAT index_format, const void* data,
                                                     UINT stride) override {
        return D3DERR_INVALIDCALL;
    }
    // Vertex processing is refused.
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT src_start_index, UINT dest_index,
                                              UINT vertex_count,
                                              IDirect3DVertexBuffer9* dest_buffer,
                                              IDirect3DVertexDeclaration9* vertex_decl,
                                              DWORD flags) override {
        return D3DERR_INVALIDCALL;
    }
    // Vertex declarations are refused.
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(
        const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE
    SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE
    GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override {
        return D3DERR_INVALIDCALL;
    }
    // FVF codes are refused.
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD* fvf) override { return D3DERR_INVALIDCALL; }
    // Shaders of either kind cannot be made or set.
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* byte_code,
                                                 IDirect3DVertexShader9** shader) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** shader) override {
        return D3DERR_INVALIDCALL;
    }
    // Shader constants are refused for every register type.
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT register_index, const float* data,
                                                       UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT register_index, float* data,
                                                       UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT register_index, const int* data,
                                                       UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT register_index, int* data,
                                                       UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT register_index, const BOOL* data,
                                                       UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT register_index, BOOL* data,
                                                       UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    // Stream sources are refused.
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* stream_data,
                                              UINT offset, UINT stride) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer9** stream_data,
                                              UINT* offset, UINT* stride) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT stream, UINT divider) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT stream, UINT* divider) override {
        return D3DERR_INVALIDCALL;
    }
    // Index data is refused.
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* index_data) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** index_data) override {
        return D3DERR_INVALIDCALL;
    }
    // Pixel shaders are refused.
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byte_code,
                                                IDirect3DPixelShader9** shader) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** shader) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT register_index, const float* data,
                                                      UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT register_index, float* data,
                                                      UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT register_index, const int* data,
                                                      UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT register_index, int* data,
                                                      UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT register_index, const BOOL* data,
                                                      UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT register_index, BOOL* data,
                                                      UINT count) override {
        return D3DERR_INVALIDCALL;
    }
    // Patches are refused.
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* segment_count,
                                            const D3DRECTPATCH_INFO* patch_info) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* segment_count,
                                           const D3DTRIPATCH_INFO* patch_info) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT handle) override { return D3DERR_INVALIDCALL; }
    // Queries cannot be made, and the out pointer is left as it was.
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override {
        return D3DERR_INVALIDCALL;
    }
    // For the tests.
    void ScriptCooperativeLevel(std::vector<CooperativePhase> phases);
    bool LastPresent(PresentRecord* record) const;
    size_t PresentCount() const;
    // The parameters in force: those given at creation, replaced by the checked copy at each
    // successful Reset.
    const D3DPRESENT_PARAMETERS& params() const { return params_; }
    // Fixed at creation.
    DWORD behavior_flags() const { return behavior_flags_; }
    // A raw pointer with no AddRef, so the tests can look at the back buffer without moving the
    // device's or the surface's count.
    Surface* back_buffer() const { return back_buffer_.get(); }
    // Counts successful resets only.
    size_t reset_count() const { return reset_count_; }

  private:
    // Locks script_mutex_ and may clear an exhausted script, which is why it is not const.
    HRESULT CurrentLevel();
    // Lets go of a render target the device held, unless it is a back buffer of its swap
    // chain (the current one, or `swap_chain_buffer` that a reset is replacing).
    void LetGoOfTarget(IDirect3DSurface9* target, const Surface* swap_chain_buffer = nullptr);
    HRESULT PresentFrame(const RECT* src_rect, const RECT* dst_rect, HWND window);

    // Holds a counted reference, taken in the constructor and released in the destructor.
    Direct3D* parent_;
    zv::ComRefCount refs_;
    // Reported by GetCreationParameters and passed to CheckPresentParameters at each Reset.
    HWND focus_window_;
    DWORD behavior_flags_;
    // Replaced only by a Reset that got past every check.
    D3DPRESENT_PARAMETERS params_;
    // Owned outright; only Reset swaps it, and only after the replacement has been made.
    std::unique_ptr<Surface> back_buffer_;
    // Null only before CreateSwapChain; each change goes through LetGoOfTarget.
    IDirect3DSurface9* render_target_ = nullptr;  // held, uncounted, unless it is the back buffer
    // Indexed by D3DRENDERSTATETYPE; zero except for the constructor's defaults.
    DWORD render_states_[256] = {};
    // Eight stages of 33 entries each; entry 0 of each row is never used, since state types start
    // at 1.
    DWORD stage_states_[8][33] = {};
    // Sixteen samplers of 14 entries each, with entry 0 unused.
    DWORD sampler_states_[16][14] = {};
    // Stored as exactly TRUE or FALSE.
    BOOL software_vertex_processing_ = FALSE;
    // Set by BeginScene and cleared by EndScene; used only to refuse nesting.
    bool in_scene_ = false;

    // Guards script_ and script_start_ms_; it is taken by ScriptCooperativeLevel, CurrentLevel and
    // Reset.
    mutable std::mutex script_mutex_;
    // Empty means the device is never lost.
    std::vector<CooperativePhase> script_;
    // The GetTickCount value when the script was set, cut to 32 bits when elapsed time is taken.
    uint64_t script_start_ms_ = 0;

    // Mutable, so const members can lock it.
    mutable std::mutex present_mutex_;
    PresentRecord last_present_;
    std::vector<uint32_t> staging_;
    std::vector<uint32_t> columns_;  // byte offset of the source pixel of each column
    // Raised by one at the end of each successful Reset.
    size_t reset_count_ = 0;

  public:
    // Resources of the default pool made by the program (not the swap chain's): Reset
    // refuses to run while any is alive, as Direct3D does.
    std::atomic<int> default_pool_resources{0};
};

#pragma GCC diagnostic pop

}  // namespace zv::d3d9
