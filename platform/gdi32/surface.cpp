// Pixel formats: colour conversion, single pixels and the span filler every shape ends in.
#include "gdi_private.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace zv::gdi {

// Bits per pixel of each format; the trailing return of 32 is reached only by a value outside the
// listed cases.
int BitsOf(Fmt f) {
    switch (f) {
        case Fmt::Mono:
        case Fmt::Pal1:
            return 1;
        case Fmt::Pal4:
            return 4;
        case Fmt::Pal8:
            return 8;
        case Fmt::Rgb555:
        case Fmt::Rgb565:
        case Fmt::Field16:
            return 16;
        case Fmt::Rgb24:
            return 24;
        case Fmt::Rgb32:
        case Fmt::Field32:
            return 32;
    }
    return 32;
}

namespace {

// Index of the lowest set bit, found by shifting until a one appears; a zero mask gives 32, the
// loop's bound.
int LowBit(DWORD m) {
    int s = 0;
    while (s < 32 && !((m >> s) & 1))
        ++s;
    return s;
}

// Counts set bits by clearing the lowest one on each pass, so the loop runs once per set bit, not
// once per bit position.
int BitCount(DWORD m) {
    int n = 0;
    for (; m; m &= m - 1)
        ++n;
    return n;
}

// An 8-bit channel into a field of `mask`: a narrower field keeps the top bits, as the
// 5-5-5 and 5-6-5 formats do, and a wider one takes them as its top bits, zeros below
// (white in 10 bits is 0x3FC, as Windows stores it).
uint32_t ToField(uint32_t c, DWORD mask) {
    // Example: a 5-bit red mask at 0x7C00 and c = 0xFF give v = 0x1F, shifted by 10 to 0x7C00; a
    // 10-bit mask gives 0xFF << 2 = 0x3FC. A zero mask gives n = 0 and v = c >> 8, which is 0 for
    // any 8-bit channel.
    const int n = BitCount(mask);
    const uint32_t v = n <= 8 ? c >> (8 - n) : c << (n - 8);
    return (v << LowBit(mask)) & mask;
}

// A field back to 8 bits: a narrower one repeats its bits to fill them, a wider one
// gives its top eight.
uint32_t FromField(uint32_t p, DWORD mask) {
    // A zero mask yields 0 before LowBit, which would return 32, is used as a shift.
    const int n = BitCount(mask);
    if (n == 0) return 0;
    const uint32_t v = (p & mask) >> LowBit(mask);
    if (n >= 8) return v >> (n - 8);
    // Repeats the n-bit value until at least 8 bits are filled, then drops the surplus low bits.
    // Example: n = 5 and v = 0x10 give two copies, 0x210, and a shift of 10 - 8 = 2, so 0x84. For
    // v = 0x1F the same steps give 0xFF.
    uint32_t c = 0;
    for (int filled = 0; filled < 8; filled += n)
        c = c << n | v;
    return (c >> ((8 + n - 1) / n * n - 8)) & 0xFF;
}

}  // namespace

// A mask is usable when it is non-zero, fits in `bits` and is one contiguous run of ones. Example:
// 0x07E0 gives low = 0x3F, and 0x3F & 0x40 = 0, so it passes; 0x0500 gives low = 5, and 5 & 6 = 4,
// so it fails. The bits < 32 test keeps the shift below the width of DWORD.
bool FieldMaskUsable(DWORD mask, int bits) {
    if (!mask || (bits < 32 && (mask >> bits))) return false;
    const DWORD low = mask >> LowBit(mask);
    return (low & (low + 1)) == 0;  // one run of ones
}

// 32 bits are special-cased because 1u << 32 is undefined; a 24-bit surface gets 0xFFFFFF.
uint32_t PixelMask(const Surface& s) {
    int b = BitsOf(s.fmt);
    return b == 32 ? 0xFFFFFFFFu : ((1u << b) - 1);
}

IRect Intersect(const IRect& a, const IRect& b) {
    IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // An empty overlap is replaced by a default IRect, so that every empty result has one form.
    if (r.Empty()) r = IRect{};
    return r;
}

// Squared RGB distance. The strict < keeps the first of equal candidates, and an exact match ends
// the search. An empty table gives 0.
static uint32_t Nearest(const std::vector<RGBQUAD>& table, int r, int g, int b) {
    uint32_t best = 0;
    int best_d = 1 << 30;
    for (size_t i = 0; i < table.size(); ++i) {
        int dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = uint32_t(i);
            if (d == 0) break;
        }
    }
    return best;
}

uint32_t ColorToPixel(const Surface& s, COLORREF c) {
    // A COLORREF holds red in its low byte, while the 24- and 32-bit layouts put blue in the low
    // byte. Example: RGB(255,128,0) in 5-6-5 is 31<<11 | 32<<5 | 0 = 0xFC00.
    int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    switch (s.fmt) {
        case Fmt::Rgb32:
        case Fmt::Rgb24:
            return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        case Fmt::Rgb565:
            return uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | uint32_t(b >> 3);
        case Fmt::Rgb555:
            return uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
        case Fmt::Field16:
        case Fmt::Field32:
            return ToField(uint32_t(r), s.masks[0]) | ToField(uint32_t(g), s.masks[1]) |
                   ToField(uint32_t(b), s.masks[2]);
        case Fmt::Mono: {
            // A tie goes to white. Example: grey 128 is 49152 from black and 48387 from white, so
            // it becomes 1.
            int to_black = r * r + g * g + b * b;
            int to_white = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
            return to_white <= to_black ? 1 : 0;
        }
        case Fmt::Pal1:
        case Fmt::Pal4:
        case Fmt::Pal8:
            if (s.colors.empty()) return 0;
            return Nearest(s.colors, r, g, b);
    }
    return 0;
}

// For a palette surface, each channel is snapped to its 8-wide cell, and the cell's centre is
// matched. There is no early exit, and ties keep the lowest index. Example: channel 0x83 becomes
// 0x84.
uint32_t BlendedPixel(const Surface& s, COLORREF c) {
    if (s.fmt != Fmt::Pal1 && s.fmt != Fmt::Pal4 && s.fmt != Fmt::Pal8) return ColorToPixel(s, c);
    if (s.colors.empty()) return 0;
    // The cell's centre is its lowest value plus 4 in each channel.
    const int cr = int(GetRValue(c) & 0xF8) + 4, cg = int(GetGValue(c) & 0xF8) + 4,
              cb = int(GetBValue(c) & 0xF8) + 4;
    uint32_t best = 0;
    int best_d = 1 << 30;
    for (size_t i = 0; i < s.colors.size(); ++i) {
        const int dr = s.colors[i].rgbRed - cr, dg = s.colors[i].rgbGreen - cg,
                  db = s.colors[i].rgbBlue - cb;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = uint32_t(i);
        }
    }
    return best;
}

bool DibIndexPixel(const Surface& s, COLORREF c, uint32_t* p) {
    // A high word of 0x10FF marks a DIBINDEX colour; its low word is taken as the pixel value
    // itself. Example: index 0x13 on a 4-bit surface becomes 3. On a surface wider than 8 bits the
    // result is 0, but the call still returns true, so callers do not treat the value as an RGB
    // colour.
    if ((c >> 16) != 0x10FF) return false;
    // An index names a pixel value of a palette surface; a colour surface has none.
    *p = BitsOf(s.fmt) <= 8 ? (c & 0xFFFF) & PixelMask(s) : 0;
    return true;
}

COLORREF ResolveColor(const DC& dc, COLORREF c) {
    // Without the PALETTEINDEX bit the top byte is cleared, so any other flag bits are dropped.
    // With it, a missing or empty palette gives black, and an index past the end uses entry 0.
    if (!((c >> 24) & 1)) return c & 0xFFFFFF;
    // PALETTEINDEX: an entry of the DC's logical palette (the first past its end).
    const Palette* pal = GetAs<Palette>(dc.palette, Kind::Palette);
    if (!pal || pal->entries.empty()) return 0;
    size_t i = c & 0xFFFF;
    if (i >= pal->entries.size()) i = 0;
    const PALETTEENTRY& e = pal->entries[i];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// The order matters: a DIB index is taken first, palette indices are resolved next, and only a
// two-entry 1-bit surface gets the rule below. On that surface an exact table match wins;
// otherwise the background colour maps to its nearest entry and any other colour maps to the other
// entry. Example: with background white nearest entry 1, a colour matching neither entry gives 0.
uint32_t SolidPixel(const DC& dc, COLORREF c) {
    const Surface& s = *dc.surf;
    uint32_t index;
    if (DibIndexPixel(s, c, &index)) return index;
    c = ResolveColor(dc, c);
    if (s.fmt != Fmt::Pal1 || s.colors.size() != 2) return ColorToPixel(s, c);
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    for (uint32_t i = 0; i < 2; ++i)
        if (s.colors[i].rgbRed == r && s.colors[i].rgbGreen == g && s.colors[i].rgbBlue == b)
            return i;
    const COLORREF bk = ResolveColor(dc, dc.bk_color);
    const uint32_t bk_pixel = Nearest(s.colors, GetRValue(bk), GetGValue(bk), GetBValue(bk));
    return c == bk ? bk_pixel : 1 - bk_pixel;
}

COLORREF PixelToColor(const Surface& s, uint32_t p) {
    switch (s.fmt) {
        case Fmt::Rgb32:
        case Fmt::Rgb24:
            return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        case Fmt::Rgb565: {
            // 5- and 6-bit fields are widened by copying their top bits into the low bits: 31
            // becomes 248|7 = 255, and 16 becomes 128|4 = 132.
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
        }
        case Fmt::Rgb555: {
            uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
        }
        case Fmt::Field16:
        case Fmt::Field32:
            return RGB(FromField(p, s.masks[0]), FromField(p, s.masks[1]),
                       FromField(p, s.masks[2]));
        case Fmt::Mono:
            return p ? 0xFFFFFF : 0;
        // Palette formats land here; an index past the colour table reads as black.
        default:
            if (p < s.colors.size()) {
                const RGBQUAD& q = s.colors[p];
                return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            }
            return 0;
    }
}

// No bounds checks are made, so callers must pass clipped coordinates. On 1-bit rows pixel 0 is
// bit 7 of the byte; on 4-bit rows an even x is the high nibble. 24-bit pixels are little-endian,
// matching WritePixel.
uint32_t ReadPixel(const Surface& s, int32_t x, int32_t y) {
    const uint8_t* row = s.Row(y);
    switch (s.fmt) {
        case Fmt::Mono:
        case Fmt::Pal1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case Fmt::Pal4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        case Fmt::Pal8:
            return row[x];
        case Fmt::Rgb555:
        case Fmt::Rgb565:
        case Fmt::Field16: {
            uint16_t v;
            memcpy(&v, row + 2 * ptrdiff_t(x), 2);
            return v;
        }
        case Fmt::Rgb24: {
            const uint8_t* p = row + 3 * ptrdiff_t(x);
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
        case Fmt::Rgb32:
        case Fmt::Field32: {
            uint32_t v;
            memcpy(&v, row + 4 * ptrdiff_t(x), 4);
            return v;
        }
    }
    return 0;
}

// Sub-byte formats read, modify and write the byte, so that neighbouring pixels survive; v is cut
// to the field width.
void WritePixel(const Surface& s, int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = s.Row(y);
    switch (s.fmt) {
        case Fmt::Mono:
        case Fmt::Pal1: {
            uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            break;
        }
        case Fmt::Pal4: {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? uint8_t((b & 0xF0) | (v & 15)) : uint8_t((b & 0x0F) | (v & 15) << 4);
            break;
        }
        case Fmt::Pal8:
            row[x] = uint8_t(v);
            break;
        case Fmt::Rgb555:
        case Fmt::Rgb565:
        case Fmt::Field16: {
            uint16_t w = uint16_t(v);
            memcpy(row + 2 * ptrdiff_t(x), &w, 2);
            break;
        }
        case Fmt::Rgb24: {
            uint8_t* p = row + 3 * ptrdiff_t(x);
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            break;
        }
        case Fmt::Rgb32:
        case Fmt::Field32:
            memcpy(row + 4 * ptrdiff_t(x), &v, 4);
            break;
    }
}

Mix MixFor(int rop2, uint32_t p, uint32_t mask) {
    // The &15 wraps an out-of-range ROP2 onto one of the sixteen codes instead of failing.
    unsigned code = unsigned(rop2 - 1) & 15;
    // Bit (pen * 2 + destination) of the code is the result for that pair of bits.
    auto all = [](bool b) { return b ? 0xFFFFFFFFu : 0u; };
    uint32_t x0 = (p & all(code & 4)) | (~p & all(code & 1));  // destination bit 0
    uint32_t x1 = (p & all(code & 8)) | (~p & all(code & 2));  // destination bit 1
    // The result for destination bit d is x0 when d is 0 and x1 when d is 1, which equals (d &
    // (x0^x1)) ^ x0. Example: R2_XORPEN (code 6) gives x0 = p and x1 = ~p, so and = all ones and
    // xor = p, which is d ^ p. R2_COPYPEN (code 12) gives and = 0 and xor = p.
    return Mix{(x0 ^ x1) & mask, x0 & mask};
}

void MixPixel(const Surface& s, int32_t x, int32_t y, const Mix& m) {
    // A copy mix ignores the destination, so the read is skipped.
    if (m.Copy()) {
        WritePixel(s, x, y, m.xor_mask);
    } else {
        WritePixel(s, x, y, (ReadPixel(s, x, y) & m.and_mask) ^ m.xor_mask);
    }
}

// Spans are not clipped here: callers pass visible [x0, x1) only, and an empty or reversed span
// returns at once.
void FillSpan(const Surface& s, int32_t y, int32_t x0, int32_t x1, const Mix& m) {
    if (x0 >= x1) return;
    uint8_t* row = s.Row(y);
    int32_t n = x1 - x0;
    if (m.Copy()) {
        uint32_t v = m.xor_mask;
        switch (s.fmt) {
            case Fmt::Rgb32: {
                uint8_t* p = row + 4 * ptrdiff_t(x0);
                // wmemset writes through a wchar_t pointer, so it is used only when wchar_t is 4
                // bytes and the address is 4-aligned; otherwise the memcpy loop stores unaligned.
                if (sizeof(wchar_t) == 4 && (reinterpret_cast<uintptr_t>(p) & 3) == 0) {
                    // The C library's wide fill is the fastest 32-bit fill at hand.
                    wmemset(reinterpret_cast<wchar_t*>(p), wchar_t(v), size_t(n));
                } else {
                    for (int32_t i = 0; i < n; ++i)
                        memcpy(p + 4 * i, &v, 4);
                }
                return;
            }
            case Fmt::Pal8:
                memset(row + x0, int(v & 0xFF), size_t(n));
                return;
            case Fmt::Rgb555:
            case Fmt::Rgb565: {
                uint16_t w = uint16_t(v);
                uint8_t* p = row + 2 * ptrdiff_t(x0);
                for (int32_t i = 0; i < n; ++i)
                    memcpy(p + 2 * i, &w, 2);
                return;
            }
            case Fmt::Rgb24: {
                uint8_t b0 = uint8_t(v), b1 = uint8_t(v >> 8), b2 = uint8_t(v >> 16);
                uint8_t* p = row + 3 * ptrdiff_t(x0);
                // Stores the three bytes in the same low-to-high order that ReadPixel assembles.
                for (int32_t i = 0; i < n; ++i, p += 3) {
                    p[0] = b0;
                    p[1] = b1;
                    p[2] = b2;
                }
                return;
            }
            default:
                break;
        }
        // The 1- and 4-bit formats and both mask-field formats write pixel by pixel.
        for (int32_t x = x0; x < x1; ++x)
            WritePixel(s, x, y, v);
        return;
    }
    // A non-copy mix must read each destination pixel. 32-bit rows do this inline; the other
    // formats go through ReadPixel and WritePixel.
    if (s.fmt == Fmt::Rgb32) {
        uint8_t* p = row + 4 * ptrdiff_t(x0);
        for (int32_t i = 0; i < n; ++i) {
            uint32_t d;
            memcpy(&d, p + 4 * i, 4);
            d = (d & m.and_mask) ^ m.xor_mask;
            memcpy(p + 4 * i, &d, 4);
        }
        return;
    }
    for (int32_t x = x0; x < x1; ++x)
        WritePixel(s, x, y, (ReadPixel(s, x, y) & m.and_mask) ^ m.xor_mask);
}

}  // namespace zv::gdi
