// Bitmaps and device-independent bitmaps, and everything that moves pixels between
// surfaces: BitBlt, StretchBlt, StretchDIBits, GetDIBits, SetDIBits and GdiAlphaBlend.
#include "gdi_private.h"

#include <algorithm>
#include <cstring>

namespace zv::gdi {

// Bytes in one DIB row: the bits in a row, rounded up to whole 32-bit words. A width of 10 at 24
// bits gives 240 + 31 = 271, and 271 / 32 = 8 words, so 32 bytes. The width is 64-bit, so width
// times bits cannot overflow for 32-bit widths.
size_t DibStride(int64_t width, int bits) {
    return size_t(((width * bits + 31) / 32) * 4);
}

namespace {

// Largest pixel block a bitmap may take, so that a hostile size fails cleanly.
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 30;

// Whether `rows` rows of `stride` bytes stay within the limit. Tested by division: sides
// near 2^31 make a product beyond 64 bits, which must not wrap round under the limit.
bool FitsBitmapLimit(size_t stride, int64_t rows) {
    // An empty block needs no memory, so it passes.
    if (rows <= 0 || stride == 0) return true;
    // The limit is divided by the stride instead of multiplying rows by it. With a stride of 4096,
    // at most 2^30 / 4096 = 262144 rows pass.
    return stride <= size_t(kMaxBitmapBytes) && rows <= kMaxBitmapBytes / int64_t(stride);
}

// Builds the colour table handed out when a caller asks for a palette depth the bitmap does not
// have. It gives black and white for 1 bit and the 16 VGA colours for 4 bits. Any other depth gets
// a 6x6x6 colour cube followed by a grey ramp, for 256 entries in all.
std::vector<RGBQUAD> DefaultColors(int bits) {
    std::vector<RGBQUAD> t;
    if (bits == 1) {
        t = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bits == 4) {
        static const BYTE vga[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
            {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The table lists red, green, blue, while RGBQUAD stores blue first, so each row is
        // written reversed.
        for (auto& e : vga)
            t.push_back(RGBQUAD{e[2], e[1], e[0], 0});
    } else {
        // 216 entries whose channels step by 51 (0, 51, ... 255), with red varying slowest and
        // blue fastest.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
        // Fills the last 40 slots with greys. i runs from 0 to 39, so i = 39 gives 255 and i = 20
        // gives 5100 / 39 = 130.
        for (int i = 0; t.size() < 256; ++i) {
            BYTE v = BYTE(i * 255 / 39);
            t.push_back(RGBQUAD{v, v, v, 0});
        }
    }
    return t;
}

bool FormatOf(int bits, DWORD compression, const DWORD* masks, Fmt* fmt) {
    switch (bits) {
        case 1:
            *fmt = Fmt::Pal1;
            return compression == BI_RGB;
        case 4:
            *fmt = Fmt::Pal4;
            return compression == BI_RGB;
        case 8:
            *fmt = Fmt::Pal8;
            return compression == BI_RGB;
        case 24:
            *fmt = Fmt::Rgb24;
            return compression == BI_RGB;
        case 16:
        case 32:
            break;
        default:
            return false;
    }
    // Without masks, 16 bits means 5-5-5 and 32 bits means 8-8-8.
    if (compression == BI_RGB) {
        *fmt = bits == 16 ? Fmt::Rgb555 : Fmt::Rgb32;
        return true;
    }
    if (compression != BI_BITFIELDS) return false;
    // Any masks that are each one run of bits, apart from one another, make a format;
    // the common ones keep their own.
    for (int i = 0; i < 3; ++i)
        if (!FieldMaskUsable(masks[i], bits)) return false;
    // Channels may not share bits. A red mask of 0xF800 with a green mask of 0x0FE0 both hold
    // 0x0800, so that set is refused.
    if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return false;
    auto is = [&](DWORD r, DWORD g, DWORD b) {
        return masks[0] == r && masks[1] == g && masks[2] == b;
    };
    // Masks equal to a standard layout get its dedicated format. Any other valid set, such as
    // 4-4-4 at 16 bits, becomes Field16 or Field32, and ParseInfo keeps the masks in the surface.
    if (bits == 16)
        *fmt = is(0x7C00, 0x3E0, 0x1F)   ? Fmt::Rgb555
               : is(0xF800, 0x7E0, 0x1F) ? Fmt::Rgb565
                                         : Fmt::Field16;
    else
        *fmt = is(0xFF0000, 0xFF00, 0xFF) ? Fmt::Rgb32 : Fmt::Field32;
    return true;
}

// Reads a BITMAPINFO: format, size, colour table. false for what we cannot draw.
bool ParseInfo(const BITMAPINFO* info, UINT usage, DC* palette_dc, Surface* s, DWORD masks_out[3],
               DWORD* compression_out, bool read_colors = true) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative height is accepted and means a top-down image. A zero height, a non-positive
    // width, a short header or planes other than 1 all fail.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return false;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
    DWORD masks[3] = {0, 0, 0};
    // Whatever follows the header starts here: three masks for BI_BITFIELDS with a plain header,
    // or the colour table for palette depths. The two never both apply, because FormatOf accepts
    // palette depths only with BI_RGB.
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        // V4 and later headers carry the masks inside the header itself.
        if (h.biSize >= sizeof(BITMAPV4HEADER)) {
            const BITMAPV4HEADER* v4 = reinterpret_cast<const BITMAPV4HEADER*>(info);
            masks[0] = v4->bV4RedMask;
            masks[1] = v4->bV4GreenMask;
            masks[2] = v4->bV4BlueMask;
        } else {
            memcpy(masks, after, sizeof masks);
        }
    }
    Fmt fmt;
    if (!FormatOf(h.biBitCount, h.biCompression, masks, &fmt)) return false;
    // Negated in 64 bits, so the most negative LONG height does not overflow.
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    // Every failure happens before *s is touched, so a refused header leaves the surface as it
    // was.
    if (!FitsBitmapLimit(DibStride(h.biWidth, h.biBitCount), height)) return false;
    s->fmt = fmt;
    memcpy(s->masks, masks, sizeof masks);
    s->width = h.biWidth;
    s->height = int32_t(height);
    s->colors.clear();
    if (h.biBitCount <= 8) {
        // The table always holds the full 2^bits entries. biClrUsed only limits how many are read,
        // and the rest stay black. For example, 8 bits with biClrUsed 16 reads 16 entries and
        // leaves 240 zeroed.
        size_t n = size_t(1) << h.biBitCount;
        size_t given = h.biClrUsed ? std::min<size_t>(h.biClrUsed, n) : n;
        s->colors.assign(n, RGBQUAD{0, 0, 0, 0});
        // With read_colors false the table stays all zero, for the caller to fill in; GetDIBits
        // does this.
        if (!read_colors) {
        } else if (usage == DIB_RGB_COLORS) {
            memcpy(s->colors.data(), after, given * sizeof(RGBQUAD));
        } else {
            // Under DIB_PAL_COLORS the table holds WORD indices into the DC's selected palette. An
            // index past the palette's end, or a missing DC or palette, leaves that entry black.
            const WORD* idx = reinterpret_cast<const WORD*>(after);
            Palette* pal =
                palette_dc ? GetAs<Palette>(palette_dc->palette, Kind::Palette) : nullptr;
            for (size_t i = 0; i < given; ++i) {
                if (pal && idx[i] < pal->entries.size()) {
                    const PALETTEENTRY& e = pal->entries[idx[i]];
                    s->colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                }
            }
        }
        // Clears the reserved byte of every entry, including entries copied from the caller.
        for (RGBQUAD& q : s->colors)
            q.rgbReserved = 0;
    }
    if (masks_out) {
        // For BI_RGB at 16 or 32 bits, the implied masks are reported, so callers always receive
        // the real channel layout.
        if (h.biCompression != BI_BITFIELDS) {
            if (h.biBitCount == 16) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
            if (h.biBitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
        memcpy(masks_out, masks, sizeof masks);
    }
    if (compression_out) *compression_out = h.biCompression;
    return true;
}

// Points a surface at DIB memory laid out as `info` says (bottom-up unless the height is
// negative).
void PlaceRows(Surface* s, uint8_t* base, LONG bi_height, int bits) {
    // A bottom-up image starts its pointer at the last row in memory and uses a negative stride.
    // With height 3 and stride 12, bits is base + 24 and the stride is -12, so row 0 is the top
    // line of the picture.
    size_t stride = DibStride(s->width, bits);
    if (bi_height < 0) {
        s->bits = base;
        s->stride = ptrdiff_t(stride);
    } else {
        s->bits = base + ptrdiff_t(stride) * (s->height - 1);
        s->stride = -ptrdiff_t(stride);
    }
}

// Two empty tables compare equal without memcmp being called on their data pointers.
bool SameColors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
    return a.size() == b.size() &&
           (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0);
}

// Pixel conversion between two surfaces, with Windows' monochrome rules.
struct Converter {
    // The converter holds references, so both surfaces must outlive it.
    const Surface& src;
    const Surface& dst;
    // True when pixels can pass unchanged: the formats match, and the depth is direct colour, or
    // both are Mono, or both colour tables are identical.
    bool identity;
    uint32_t mono0 = 0, mono1 = 0;  // monochrome source: 0 = text colour, 1 = background colour
    COLORREF src_bk = 0;            // colour source onto monochrome: background becomes 1
    uint32_t last_in = 0xFFFFFFFF, last_out = 0;

    // mono0 and mono1 are computed only for a Mono source drawn onto a non-Mono destination;
    // otherwise they stay 0 and are not read.
    Converter(const Surface& s, const Surface& d, COLORREF dst_text, COLORREF dst_bk, COLORREF sbk)
        : src(s), dst(d), src_bk(sbk) {
        identity = s.SameFormat(d) &&
                   (BitsOf(s.fmt) > 8 || s.fmt == Fmt::Mono || SameColors(s.colors, d.colors));
        if (s.fmt == Fmt::Mono && d.fmt != Fmt::Mono) {
            mono0 = ColorToPixel(d, dst_text);
            mono1 = ColorToPixel(d, dst_bk);
        }
    }
    uint32_t operator()(uint32_t p) {
        if (identity) return p;
        // Any nonzero source bit counts as 1.
        if (src.fmt == Fmt::Mono) return p ? mono1 : mono0;
        // A one-entry cache, so a run of equal source pixels skips the colour lookup.
        if (p == last_in) return last_out;
        COLORREF c = PixelToColor(src, p);
        uint32_t out;
        // Onto monochrome, only pixels whose colour exactly matches the source background (top
        // byte ignored) become 1; all others become 0.
        if (dst.fmt == Fmt::Mono)
            out = (c == (src_bk & 0xFFFFFF)) ? 1 : 0;
        else
            out = BlendedPixel(dst, c);
        last_in = p;
        last_out = out;
        return out;
    }
};

// Applies a ternary raster operation to all 32 bits at once. Bit i of the code is the result for
// pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1). The switch returns common
// codes directly. For example, 0xCC has bits 2, 3, 6 and 7 set, exactly the rows where the source
// bit is 1, so it equals s.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
        case 0xCC:
            return s;
        case 0x66:
            return s ^ d;
        case 0x88:
            return s & d;
        case 0xEE:
            return s | d;
        case 0x33:
            return ~s;
        case 0x00:
            return 0;
        case 0xFF:
            return 0xFFFFFFFF;
        case 0x55:
            return ~d;
        case 0xF0:
            return p;
        case 0x5A:
            return p ^ d;
    }
    uint32_t r = 0;
    // For each set code bit, ORs in the bit positions where p, s and d match that row of the truth
    // table.
    for (int i = 0; i < 8; ++i)
        if (code & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

// True when the result depends on the source. Each truth-table bit is compared with the bit two
// places higher, which differs only in the source bit; 0x33 in the code byte selects the four such
// pairs. SRCCOPY 0xCC gives 0xCC ^ 0x33 = 0xFF, so it uses the source. PATCOPY 0xF0 gives 0xF0 ^
// 0x3C = 0xCC, and 0xCC & 0x33 = 0, so it does not.
bool RopUsesSource(DWORD rop) {
    return ((rop >> 2) ^ rop) & 0x330000;
}

// Destination and source rectangles in device pixels, with DC origins already added. A negative
// size means mirror along that axis.
struct BltArgs {
    int64_t dx, dy, dw, dh;
    int64_t sx, sy, sw, sh;
    uint8_t code;
    int mode;
};

// The blit engine: dst (clipped by dst.clip) from src (whole surface), nearest-pixel
// stretching (box averaging for HALFTONE when shrinking), mirroring for negative sizes.
void Blt(DC& dst, const Surface* src_in, COLORREF src_bk, BltArgs a) {
    const Surface& ds = *dst.surf;
    // With an empty destination or a zero destination size, nothing is drawn.
    if (ds.Empty() || a.dw == 0 || a.dh == 0) return;
    bool flip_x = false, flip_y = false;
    // A negative size is normalised by starting the rectangle at x + w and making the size
    // positive. dx 10 with dw -4 becomes dx 6 with dw 4, mirrored. A mirror on both the
    // destination and the source side cancels out.
    if (a.dw < 0) a.dx += a.dw, a.dw = -a.dw, flip_x = !flip_x;
    if (a.dh < 0) a.dy += a.dh, a.dh = -a.dh, flip_y = !flip_y;
    if (a.sw < 0) a.sx += a.sw, a.sw = -a.sw, flip_x = !flip_x;
    if (a.sh < 0) a.sy += a.sh, a.sh = -a.sh, flip_y = !flip_y;
    // Only destination pixels inside the clip are written; source bounds are checked per pixel
    // below.
    IRect vis = Intersect(dst.clip, IRect{a.dx, a.dy, a.dx + a.dw, a.dy + a.dh});
    if (vis.Empty()) return;
    // Results are cut to the destination's pixel width, because Rop3 can set all 32 bits (for
    // example ~s or 0xFF).
    const uint32_t mask = PixelMask(ds);
    // The pattern is the solid brush colour as a destination pixel; a hidden brush acts as 0.
    const uint32_t pat = BrushVisible(dst) ? SolidPixel(dst, BrushColor(dst)) : 0;

    // With no source, only pattern and destination feed the operation, and the source term is 0.
    if (!src_in) {
        for (int64_t y = vis.top; y < vis.bottom; ++y)
            for (int64_t x = vis.left; x < vis.right; ++x) {
                uint32_t d = ReadPixel(ds, int32_t(x), int32_t(y));
                WritePixel(ds, int32_t(x), int32_t(y), Rop3(a.code, pat, 0, d) & mask);
            }
        return;
    }
    // A zero-sized source draws nothing.
    if (a.sw == 0 || a.sh == 0) return;
    // A blit within one surface reads from a copy, so overlapping rectangles work.
    Surface copy;
    std::unique_ptr<uint8_t[]> copy_bits;
    const Surface* src = src_in;
    if (src_in->bits == ds.bits) {
        // The copy is packed top-down at DIB stride, whatever the sign of the original stride.
        size_t stride = DibStride(src_in->width, BitsOf(src_in->fmt));
        copy_bits.reset(new uint8_t[stride * size_t(src_in->height)]);
        copy = *src_in;
        copy.bits = copy_bits.get();
        copy.stride = ptrdiff_t(stride);
        for (int32_t y = 0; y < src_in->height; ++y)
            memcpy(copy.Row(y), src_in->Row(y), stride);
        src = &copy;
    }
    Converter conv(*src, ds, dst.text_color, dst.bk_color, src_bk);
    const bool stretch = a.dw != a.sw || a.dh != a.sh;
    // Averaging applies only under HALFTONE, when at least one axis shrinks, and never when either
    // side is monochrome.
    const bool average = stretch && dst.stretch_mode == HALFTONE && (a.sw > a.dw || a.sh > a.dh) &&
                         ds.fmt != Fmt::Mono && src->fmt != Fmt::Mono;
    // Maps a destination offset to a source offset by sampling at pixel centres: (2i + 1) * sn /
    // (2 * dn). Shrinking 4 to 2 reads offsets 1 and 3; enlarging 2 to 4 reads 0, 0, 1, 1. The
    // 128-bit intermediate keeps the product from overflowing.
    auto map = [](int64_t i, int64_t dn, int64_t sn, bool flip) {
        int64_t o = (dn == sn) ? i : int64_t((__int128(2) * i + 1) * sn / (__int128(2) * dn));
        return flip ? sn - 1 - o : o;
    };
    // Fast path: plain copy between equal formats without stretching.
    if (!stretch && !flip_x && !flip_y && a.code == 0xCC && conv.identity && BitsOf(ds.fmt) >= 8) {
        int bpp = BitsOf(ds.fmt) / 8;
        for (int64_t y = vis.top; y < vis.bottom; ++y) {
            // A source row outside the source leaves that destination row unchanged.
            int64_t sy = a.sy + (y - a.dy);
            if (sy < 0 || sy >= src->height) continue;
            int64_t x0 = vis.left, x1 = vis.right;
            int64_t sx0 = a.sx + (x0 - a.dx);
            // Trims the span on the left where it starts before the source, and on the right where
            // it runs past the source's width.
            if (sx0 < 0) x0 -= sx0, sx0 = 0;
            if (sx0 + (x1 - x0) > src->width) x1 = x0 + (src->width - sx0);
            if (x0 >= x1) continue;
            memcpy(ds.Row(y) + x0 * bpp, src->Row(sy) + sx0 * bpp, size_t((x1 - x0) * bpp));
        }
        return;
    }
    for (int64_t y = vis.top; y < vis.bottom; ++y) {
        int64_t sy = a.sy + map(y - a.dy, a.dh, a.sh, flip_y);
        if (sy < 0 || sy >= src->height) continue;
        for (int64_t x = vis.left; x < vis.right; ++x) {
            int64_t sx = a.sx + map(x - a.dx, a.dw, a.sw, flip_x);
            if (sx < 0 || sx >= src->width) continue;
            uint32_t s;
            if (average) {
                // Box filter over the source pixels that fall on this destination pixel.
                int64_t bx0 = int64_t(__int128(x - a.dx) * a.sw / a.dw);
                int64_t bx1 = std::max(bx0 + 1, int64_t(__int128(x - a.dx + 1) * a.sw / a.dw));
                int64_t by0 = int64_t(__int128(y - a.dy) * a.sh / a.dh);
                int64_t by1 = std::max(by0 + 1, int64_t(__int128(y - a.dy + 1) * a.sh / a.dh));
                // Only the part of the box that lies on the source is read.
                auto on_source = [](int64_t& lo, int64_t& hi, int64_t start, int64_t n, bool flip,
                                    int64_t size) {
                    // On a mirrored axis the source position is start + n - 1 - offset, so the
                    // valid offset range is reversed.
                    lo = std::max(lo, flip ? start + n - size : -start);
                    hi = std::min(hi, flip ? start + n : size - start);
                };
                on_source(bx0, bx1, a.sx, a.sw, flip_x, src->width);
                on_source(by0, by1, a.sy, a.sh, flip_y, src->height);
                uint64_t r = 0, g = 0, b = 0, n = 0;
                for (int64_t yy = by0; yy < by1; ++yy)
                    for (int64_t xx = bx0; xx < bx1; ++xx) {
                        int64_t px = a.sx + (flip_x ? a.sw - 1 - xx : xx);
                        int64_t py = a.sy + (flip_y ? a.sh - 1 - yy : yy);
                        if (px < 0 || py < 0 || px >= src->width || py >= src->height) continue;
                        COLORREF c = PixelToColor(*src, ReadPixel(*src, int32_t(px), int32_t(py)));
                        r += GetRValue(c), g += GetGValue(c), b += GetBValue(c), ++n;
                    }
                // A box lying wholly off the source leaves the destination pixel unchanged.
                if (!n) continue;
                // The means are rounded: a channel sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
                s = BlendedPixel(ds, RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
            } else {
                s = conv(ReadPixel(*src, int32_t(sx), int32_t(sy)));
            }
            // SRCCOPY does not depend on the destination, so the destination is not read.
            uint32_t d = a.code == 0xCC ? 0 : ReadPixel(ds, int32_t(x), int32_t(y));
            WritePixel(ds, int32_t(x), int32_t(y), Rop3(a.code, pat, s, d) & mask);
        }
    }
}

// Allocates a zero-filled, top-down bitmap. Its rows use the DIB stride, while width_bytes reports
// the 16-bit padded width of device-dependent rows. The Bitmap owns the pixels, and the object
// table owns the Bitmap.
HBITMAP NewBitmap(Fmt fmt, int64_t w, int64_t h, std::vector<RGBQUAD> colors,
                  const DWORD* masks = nullptr) {
    int bits = BitsOf(fmt);
    size_t stride = DibStride(w, bits);
    // The size check runs before any allocation.
    if (!FitsBitmapLimit(stride, h)) return Fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));
    auto b = std::make_unique<Bitmap>();
    b->storage.reset(new uint8_t[stride * size_t(h)]());
    b->surf.fmt = fmt;
    b->surf.width = int32_t(w);
    b->surf.height = int32_t(h);
    b->surf.bits = b->storage.get();
    b->surf.stride = ptrdiff_t(stride);
    b->surf.colors = std::move(colors);
    if (masks) memcpy(b->surf.masks, masks, sizeof b->surf.masks);
    // For 10 pixels at 1 bit this is (10 + 15) / 16 * 2 = 2 bytes, while DibStride gives 4.
    b->width_bytes = LONG(((w * bits + 15) / 16) * 2);
    return static_cast<HBITMAP>(AddObject(std::move(b)));
}

Fmt FormatOfDc(const DC& dc) {
    if (dc.type == DcType::Memory) return dc.surf->fmt;
    return dc.surf->fmt;
}

}  // namespace

// Wraps caller DIB memory in a Surface without copying. The surface points into bits, which must
// stay valid while it is used.
bool DibSurface(const BITMAPINFO* info, const void* bits, UINT usage, DC* palette_dc, Surface* out,
                int64_t* image_bytes) {
    if (!bits) return false;
    if (!ParseInfo(info, usage, palette_dc, out, nullptr, nullptr)) return false;
    // The surface type takes a writable pointer; the callers in this file only read through it.
    PlaceRows(out, static_cast<uint8_t*>(const_cast<void*>(bits)), info->bmiHeader.biHeight,
              info->bmiHeader.biBitCount);
    // Stride times row count, for the whole image: 32-byte rows times 100 rows gives 3200.
    if (image_bytes)
        *image_bytes = int64_t(DibStride(out->width, info->bmiHeader.biBitCount)) * out->height;
    return true;
}

}  // namespace zv::gdi

using namespace zv::gdi;

extern "C" {

// Makes a bitmap in the DC surface's format. Palette depths other than Mono copy the DC's colour
// table, and the DC's masks are copied too.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    return Guard(HBITMAP(nullptr), [&] {
        DC* dc = GetDc(hdc);
        if (!dc) return HBITMAP(nullptr);
        // Negative sizes fail. A zero side returns DefaultBitmap instead of an empty bitmap.
        if (width < 0 || height < 0) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
        if (width == 0 || height == 0) return DefaultBitmap();
        Fmt fmt = FormatOfDc(*dc);
        std::vector<RGBQUAD> colors;
        if (BitsOf(fmt) <= 8 && fmt != Fmt::Mono) colors = dc->surf->colors;
        return NewBitmap(fmt, width, height, std::move(colors), dc->surf->masks);
    });
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                            const void* bits) {
    // These checks run before Guard is entered.
    if (width < 0 || height < 0 || planes != 1)
        return Fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    return Guard(HBITMAP(nullptr), [&] {
        if (width == 0 || height == 0) return DefaultBitmap();
        Fmt fmt;
        // Only 1, 16, 24 and 32 bits are accepted, and 16 bits is taken as 5-6-5.
        switch (bits_per_pixel) {
            case 1:
                fmt = Fmt::Mono;
                break;
            case 16:
                fmt = Fmt::Rgb565;
                break;
            case 24:
                fmt = Fmt::Rgb24;
                break;
            case 32:
                fmt = Fmt::Rgb32;
                break;
            default:
                return Fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
        }
        // The pixels start zeroed and the colour table empty, and are then filled from bits if it
        // was given.
        HBITMAP h = NewBitmap(fmt, width, height, {});
        Bitmap* b = GetAs<Bitmap>(h, Kind::Bitmap);
        if (b && bits) {
            // Device-dependent rows are padded to 16 bits.
            const uint8_t* p = static_cast<const uint8_t*>(bits);
            // Caller rows advance by width_bytes, so 10 pixels at 1 bit step through the buffer 2
            // bytes at a time, while the bitmap's own rows are 4 bytes apart.
            size_t row = size_t(b->width_bytes);
            size_t copy = std::min(row, DibStride(width, int(bits_per_pixel)));
            for (int y = 0; y < height; ++y)
                memcpy(b->surf.Row(y), p + row * size_t(y), copy);
        }
        return h;
    });
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
    return Guard(HBITMAP(nullptr), [&]() -> HBITMAP {
        (void)offset;
        // Cleared first, so every failure leaves the caller's pointer null.
        if (bits) *bits = nullptr;
        DC* dc = nullptr;
        // A nonzero handle that is not a DC fails. A null hdc is allowed, except for
        // DIB_PAL_COLORS, which needs a palette.
        if (hdc && !(dc = GetDc(hdc))) return nullptr;
        if (usage == DIB_PAL_COLORS && !dc) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
        // File-mapping sections are refused, and offset is not used.
        if (section) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
        auto b = std::make_unique<Bitmap>();
        DWORD masks[3], compression;
        if (!ParseInfo(info, usage, dc, &b->surf, masks, &compression))
            return Fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
        const BITMAPINFOHEADER& h = info->bmiHeader;
        size_t stride = DibStride(h.biWidth, h.biBitCount);
        // ParseInfo has already held this under 1 GiB, so it fits the DWORD in biSizeImage.
        size_t bytes = stride * size_t(b->surf.height);
        b->storage.reset(new uint8_t[bytes]());
        PlaceRows(&b->surf, b->storage.get(), h.biHeight, h.biBitCount);
        b->is_dib = true;
        b->width_bytes = LONG(stride);
        // The stored header is normalised: a plain header size, the caller's signed height (which
        // keeps the row order), and biClrUsed set to the full table size, 0 for direct colour.
        b->bmih.biSize = sizeof(BITMAPINFOHEADER);
        b->bmih.biWidth = h.biWidth;
        b->bmih.biHeight = h.biHeight;
        b->bmih.biPlanes = 1;
        b->bmih.biBitCount = h.biBitCount;
        b->bmih.biCompression = compression;
        b->bmih.biSizeImage = DWORD(bytes);
        b->bmih.biXPelsPerMeter = h.biXPelsPerMeter;
        b->bmih.biYPelsPerMeter = h.biYPelsPerMeter;
        b->bmih.biClrUsed = DWORD(b->surf.colors.size());
        // These are the masks from ParseInfo, including the implied ones for BI_RGB at 16 or 32
        // bits.
        memcpy(b->bitfields, masks, sizeof masks);
        // Taken before the move, because b is empty once ownership passes to the object table.
        void* base = b->storage.get();
        HBITMAP hb = static_cast<HBITMAP>(AddObject(std::move(b)));
        if (hb && bits) *bits = base;
        return hb;
    });
}

// Works in two modes. A biBitCount of 0 fills in a description of the bitmap. Otherwise rows are
// converted into the caller's layout, and the call returns the number of rows copied, or the full
// height when bits is null.
int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                     LPBITMAPINFO info, UINT usage) {
    return Guard(0, [&]() -> int {
        GDI_TRACE(hdc, "GetDIBits", intptr_t(bitmap), intptr_t(start), intptr_t(lines));
        DC* dc = GetDc(hdc);
        if (!dc) return 0;
        Bitmap* b = GetAs<Bitmap>(bitmap, Kind::Bitmap);
        if (!b) return Fail(ERROR_INVALID_HANDLE, 0);
        if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
            return Fail(ERROR_INVALID_PARAMETER, 0);
        if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)
            return Fail(ERROR_INVALID_PARAMETER, 0);
        BITMAPINFOHEADER& h = info->bmiHeader;
        const Surface& src = b->surf;
        if (h.biBitCount == 0) {
            // Describe the bitmap.
            if (bits) return Fail(ERROR_INVALID_PARAMETER, 0);
            int bpp = BitsOf(src.fmt);
            h.biWidth = src.width;
            // A DIB section reports its stored signed height, so a top-down section reports a
            // negative height.
            h.biHeight = b->is_dib ? b->bmih.biHeight : src.height;
            h.biPlanes = 1;
            h.biBitCount = WORD(bpp);
            // Rgb555 and Rgb32 are the implied BI_RGB layouts; the other 16-bit and 32-bit formats
            // are reported as BI_BITFIELDS.
            h.biCompression =
                (src.fmt == Fmt::Rgb565 || src.fmt == Fmt::Field16 || src.fmt == Fmt::Field32)
                    ? BI_BITFIELDS
                    : BI_RGB;
            h.biSizeImage = DWORD(DibStride(src.width, bpp) * size_t(src.height));
            h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
            h.biClrUsed = h.biClrImportant = 0;
            return 1;
        }
        Surface dst;
        DWORD masks[3];
        DWORD compression;
        // The signed height picks the caller's row order.
        LONG want_h = h.biHeight;
        // The caller's table is not read, since only its layout matters; the table is written
        // below instead.
        if (!ParseInfo(info, DIB_RGB_COLORS, nullptr, &dst, masks, &compression, false))
            return Fail(ERROR_INVALID_PARAMETER, 0);
        // The colour table the caller gets: the bitmap's own when the depth matches.
        if (h.biBitCount <= 8) {
            size_t n = size_t(1) << h.biBitCount;
            if (BitsOf(src.fmt) == h.biBitCount && src.fmt != Fmt::Mono)
                dst.colors = src.colors;
            else
                dst.colors = DefaultColors(h.biBitCount);
            dst.colors.resize(n, RGBQUAD{0, 0, 0, 0});
            // Under DIB_PAL_COLORS the caller receives the indices 0 to n - 1 in place of colours.
            if (usage == DIB_RGB_COLORS)
                memcpy(info->bmiColors, dst.colors.data(), n * sizeof(RGBQUAD));
            else
                for (size_t i = 0; i < n; ++i)
                    reinterpret_cast<WORD*>(info->bmiColors)[i] = WORD(i);
        } else if (compression == BI_BITFIELDS) {
            // Masks go straight after the header, in the first three colour slots.
            memcpy(info->bmiColors, masks, sizeof masks);
        }
        h.biSizeImage = DWORD(DibStride(h.biWidth, h.biBitCount) * size_t(dst.height));
        // With no buffer, only the header and table are filled, and the full height is returned.
        if (!bits) return int(dst.height);
        const int64_t H = dst.height;
        if (start >= H) return 0;
        int64_t n = std::min<int64_t>(lines, H - start);
        if (n <= 0) return 0;
        // The caller's block holds scan lines start .. start + n - 1.
        Surface view = dst;
        view.height = int32_t(n);
        PlaceRows(&view, static_cast<uint8_t*>(bits), want_h, h.biBitCount);
        int64_t first_row =
            want_h < 0 ? int64_t(start) : H - start - n;  // bitmap row of view row 0
        // Monochrome is mapped with text black and background white, so mono 0 becomes black and 1
        // becomes white. Going from colour to mono, only white becomes 1.
        Converter conv(src, view, 0, 0xFFFFFF, 0xFFFFFF);
        // Only the overlap of the two widths is written; extra columns in the caller's rows keep
        // their bytes.
        int64_t w = std::min<int64_t>(view.width, src.width);
        int copied = 0;
        for (int64_t r = 0; r < n; ++r) {
            int64_t sy = first_row + r;
            if (sy < 0 || sy >= src.height) continue;
            ++copied;
            // Pixels that convert unchanged and start on whole bytes are copied a row at a time.
            if (conv.identity && BitsOf(src.fmt) >= 8) {
                memcpy(view.Row(r), src.Row(sy), size_t(w * BitsOf(src.fmt) / 8));
                continue;
            }
            for (int64_t x = 0; x < w; ++x)
                WritePixel(view, int32_t(x), int32_t(r),
                           conv(ReadPixel(src, int32_t(x), int32_t(sy))));
        }
        return copied;
    });
}

int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage) {
    return Guard(0, [&]() -> int {
        DC* dc = nullptr;
        if (hdc && !(dc = GetDc(hdc))) return 0;
        Bitmap* b = GetAs<Bitmap>(bitmap, Kind::Bitmap);
        if (!b) return Fail(ERROR_INVALID_HANDLE, 0);
        // Stock bitmaps are left unchanged, and the call reports 0 rows.
        if (b->stock) return 0;
        Surface src;
        // With a null hdc, DIB_PAL_COLORS entries stay black, because ParseInfo gets no DC to take
        // a palette from.
        if (!ParseInfo(info, usage, dc, &src, nullptr, nullptr) || !bits)
            return Fail(ERROR_INVALID_PARAMETER, 0);
        const int64_t H = src.height;
        if (start >= H) return 0;
        int64_t n = std::min<int64_t>(lines, H - start);
        // The caller's buffer holds only the n lines being set, so the surface is cut to n rows
        // before PlaceRows lays them out.
        src.height = int32_t(n);
        PlaceRows(&src, static_cast<uint8_t*>(const_cast<void*>(bits)), info->bmiHeader.biHeight,
                  info->bmiHeader.biBitCount);
        // Uses the same scan-line-to-row mapping as GetDIBits: bottom-up lines count from the
        // bottom of the bitmap.
        int64_t first_row = info->bmiHeader.biHeight < 0 ? int64_t(start) : H - start - n;
        Converter conv(src, b->surf, 0, 0xFFFFFF, 0xFFFFFF);
        int64_t w = std::min<int64_t>(src.width, b->surf.width);
        int copied = 0;
        for (int64_t r = 0; r < n; ++r) {
            int64_t dy = first_row + r;
            if (dy < 0 || dy >= b->surf.height) continue;
            ++copied;
            for (int64_t x = 0; x < w; ++x)
                WritePixel(b->surf, int32_t(x), int32_t(dy),
                           conv(ReadPixel(src, int32_t(x), int32_t(r))));
        }
        return copied;
    });
}

// On success it returns the absolute destination height, even when clipping leaves nothing drawn.
int WINAPI StretchDIBits(HDC hdc, int x_dest, int y_dest, int dest_width, int dest_height,
                         int x_src, int y_src, int src_width, int src_height, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    return Guard(0, [&]() -> int {
        GDI_TRACE(hdc, "StretchDIBits", x_dest, y_dest, dest_width, dest_height, x_src, y_src,
                  src_width, src_height, intptr_t(rop));
        DC* dc = GetDc(hdc);
        if (!dc) return 0;
        Surface src;
        if (!DibSurface(info, bits, usage, dc, &src)) return Fail(ERROR_INVALID_PARAMETER, 0);
        // A bottom-up image counts its source rows from the bottom. A plain copy goes the
        // way of SetDIBitsToDevice on Windows: it counts from the bottom for a top-down
        // image too, and a mirrored side ends on the given corner instead of before it.
        const bool copy = uint8_t(rop >> 16) == 0xCC;
        int64_t sy =
            info->bmiHeader.biHeight > 0 || copy ? int64_t(src.height) - y_src - src_height : y_src;
        int64_t dx = int64_t(x_dest) + dc->ox, dy = int64_t(y_dest) + dc->oy;
        // Under a copy, a mirrored side ends on the given coordinate. x_dest 10 with width -4
        // becomes dx 11, which Blt turns into pixels 7 to 10.
        if (copy && dest_width < 0) ++dx;
        if (copy && dest_height < 0) ++dy;
        BltArgs a{dx, dy,        dest_width, dest_height,        x_src,
                  sy, src_width, src_height, uint8_t(rop >> 16), dc->stretch_mode};
        // When the operation does not use the source, the image is not read.
        Blt(*dc, RopUsesSource(rop) ? &src : nullptr, 0xFFFFFF, a);
        return dest_height < 0 ? -dest_height : dest_height;
    });
}

namespace {

// The body of BitBlt and StretchBlt, under the caller's guard and after its trace.
BOOL BlitLocked(HDC dest, int x_dest, int y_dest, int dest_width, int dest_height, HDC src,
                int x_src, int y_src, int src_width, int src_height, DWORD rop) {
    // The source DC is looked up only when the operation reads it, so a pattern-only blit succeeds
    // with any src handle.
    DC* d = GetDc(dest);
    if (!d) return FALSE;
    DC* s = nullptr;
    if (RopUsesSource(rop)) {
        s = GetDc(src);
        if (!s) return FALSE;
    }
    // Both origins are added here, so Blt works in surface pixels. The source background colour
    // decides which pixels become 1 when a colour source is copied onto monochrome.
    BltArgs a{x_dest + d->ox,        y_dest + d->oy,        dest_width, dest_height,
              s ? x_src + s->ox : 0, s ? y_src + s->oy : 0, src_width,  src_height,
              uint8_t(rop >> 16),    d->stretch_mode};
    Blt(*d, s ? s->surf : nullptr, s ? s->bk_color : 0, a);
    return TRUE;
}

}  // namespace

BOOL WINAPI StretchBlt(HDC dest, int x_dest, int y_dest, int dest_width, int dest_height, HDC src,
                       int x_src, int y_src, int src_width, int src_height, DWORD rop) {
    return Guard(FALSE, [&] {
        GDI_TRACE(dest, "StretchBlt", x_dest, y_dest, dest_width, dest_height, intptr_t(src), x_src,
                  y_src, src_width, src_height, intptr_t(rop));
        return BlitLocked(dest, x_dest, y_dest, dest_width, dest_height, src, x_src, y_src,
                          src_width, src_height, rop);
    });
}

// The one size serves as both rectangles, so a BitBlt never stretches.
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
                   DWORD rop) {
    return Guard(FALSE, [&] {
        GDI_TRACE(dest, "BitBlt", x, y, width, height, intptr_t(src), x_src, y_src, intptr_t(rop));
        return BlitLocked(dest, x, y, width, height, src, x_src, y_src, width, height, rop);
    });
}

// Holds GDI_LOCK for the whole call instead of going through Guard. It blends a source rectangle
// over the destination with a constant alpha, and with the source's own premultiplied alpha when
// AC_SRC_ALPHA is set.
BOOL WINAPI GdiAlphaBlend(HDC dest, int x_dest, int y_dest, int dest_width, int dest_height,
                          HDC src, int x_src, int y_src, int src_width, int src_height,
                          BLENDFUNCTION blend) {
    GDI_LOCK;
    GDI_TRACE(dest, "AlphaBlend", x_dest, y_dest, dest_width, dest_height, intptr_t(src), x_src,
              y_src, src_width, src_height, blend.SourceConstantAlpha, blend.AlphaFormat);
    DC* d = GetDc(dest);
    DC* s = d ? GetDc(src) : nullptr;
    if (!d || !s) return FALSE;
    const Surface& ss = *s->surf;
    const Surface& ds = *d->surf;
    // Only AC_SRC_OVER with non-negative sizes is accepted, so mirroring is not available here.
    if (blend.BlendOp != AC_SRC_OVER || dest_width < 0 || dest_height < 0 || src_width < 0 ||
        src_height < 0)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    int64_t sx = int64_t(x_src) + s->ox, sy = int64_t(y_src) + s->oy;
    // The source rectangle must lie wholly inside the source surface, unlike in blits, which skip
    // pixels that fall outside it.
    if (sx < 0 || sy < 0 || sx + src_width > ss.width || sy + src_height > ss.height)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const bool per_pixel = blend.AlphaFormat & AC_SRC_ALPHA;
    // Per-pixel alpha is read only from 32-bit RGB sources.
    if (per_pixel && ss.fmt != Fmt::Rgb32) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // Empty cases succeed without drawing. They are checked after validation, so bad arguments
    // still fail.
    if (ds.Empty() || dest_width == 0 || dest_height == 0 || src_width == 0 || src_height == 0)
        return TRUE;
    const int64_t dx = int64_t(x_dest) + d->ox, dy = int64_t(y_dest) + d->oy;
    IRect vis = Intersect(d->clip, IRect{dx, dy, dx + dest_width, dy + dest_height});
    const uint32_t sca = blend.SourceConstantAlpha;
    // A source without an alpha byte is opaque: blended onto one, it brings alpha 0xFF.
    const uint32_t src_opaque = ss.fmt == Fmt::Rgb32 ? 0 : 0xFF000000u;
    // Rounded division by 255: 32640 gives (32640 + 127) / 255 = 128.
    auto div255 = [](uint32_t v) { return (v + 127) / 255; };
    for (int64_t y = vis.top; y < vis.bottom; ++y) {
        // Takes the nearest sample from the start of each step, without centring: shrinking 4
        // pixels to 2 reads source offsets 0 and 2.
        int64_t py = sy + (y - dy) * src_height / dest_height;
        for (int64_t x = vis.left; x < vis.right; ++x) {
            int64_t px = sx + (x - dx) * src_width / dest_width;
            uint32_t sargb = PixelToArgb(ss, ReadPixel(ss, int32_t(px), int32_t(py))) | src_opaque;
            uint32_t dargb = PixelToArgb(ds, ReadPixel(ds, int32_t(x), int32_t(y)));
            uint32_t out = 0;
            if (per_pixel) {
                // Premultiplied source: scale it by the constant alpha, then add over.
                uint32_t a = div255(((sargb >> 24) & 0xFF) * sca);
                for (int sh = 0; sh < 32; sh += 8) {
                    // The alpha byte itself becomes a, the scaled source alpha, before the
                    // destination's share is added.
                    uint32_t sc = sh == 24 ? a : div255(((sargb >> sh) & 0xFF) * sca);
                    uint32_t dc = (dargb >> sh) & 0xFF;
                    uint32_t v = std::min<uint32_t>(255, sc + div255(dc * (255 - a)));
                    out |= v << sh;
                }
            } else {
                for (int sh = 0; sh < 32; sh += 8) {
                    uint32_t sc = (sargb >> sh) & 0xFF, dc = (dargb >> sh) & 0xFF;
                    // All four bytes mix linearly: constant alpha 128 with a source of 255 over a
                    // destination of 0 gives (32640 + 127) / 255 = 128.
                    out |= div255(sc * sca + dc * (255 - sca)) << sh;
                }
            }
            // A 32-bit destination takes the blended ARGB, alpha included. Other formats take only
            // the colour, converted by BlendedPixel.
            if (ds.fmt == Fmt::Rgb32)
                WritePixel(ds, int32_t(x), int32_t(y), out);
            else
                WritePixel(
                    ds, int32_t(x), int32_t(y),
                    BlendedPixel(ds, RGB((out >> 16) & 0xFF, (out >> 8) & 0xFF, out & 0xFF)));
        }
    }
    return TRUE;
}

}  // extern "C"
