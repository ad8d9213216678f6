// The image table, DIB creation, and alpha drawing through msimg32's AlphaBlend.
#include "drawing/images.h"

#include "runtime/heaps.h"

#include <string.h>

struct ObjectTable* Images_Table = 0;
AlphaBlendRoutine Drawing_AlphaBlend = 0;
// The loaded msimg32 module, kept so Drawing_End can release it; 0 when loading failed or after
// Drawing_End.
static HMODULE g_msimg32 = 0;

void Drawing_Init(void) {
    g_msimg32 = LoadLibraryA("msimg32.dll");
    if (g_msimg32) {
        // Going through a plain function pointer type is the portable way to cast FARPROC.
        Drawing_AlphaBlend =
            (AlphaBlendRoutine)(void (*)(void))GetProcAddress(g_msimg32, "AlphaBlend");
    }
}

void Drawing_End(void) {
    if (g_msimg32) FreeLibrary(g_msimg32);
    // The entry point dies with the library.
    g_msimg32 = 0;
    Drawing_AlphaBlend = 0;
}

// Records of 20 bytes, as the 32-bit build lays them out (with room to spare).
void Images_Init(void) {
    // The record size is the larger of the struct and 20 bytes, so a struct that grows past 20
    // still fits.
    int32_t size = sizeof(struct ImageRecord) > 20 ? (int32_t)sizeof(struct ImageRecord) : 20;
    Images_Table = Objects_NewTable(size, 16, Image_Free);
}

void Images_End(void) {
    Objects_FreeAll(Images_Table);
}

int32_t Image_Free(int32_t number) {
    // OBJECT_DYNAMIC hands the whole table to Objects_FreeAll and returns its result; a number
    // with no record gives 0, a freed one 1.
    if (number == OBJECT_DYNAMIC) return Objects_FreeAll(Images_Table);
    struct ImageRecord* image = (struct ImageRecord*)Objects_Find(Images_Table, number);
    if (!image) return 0;
    // The handle's GDI type picks the release call: bitmaps are deleted, and every other handle is
    // destroyed as an icon.
    if (GetObjectType(image->handle) == OBJ_BITMAP)
        DeleteObject(image->handle);
    else
        DestroyIcon((HICON)image->handle);
    Objects_Free(Images_Table, number);
    return 1;
}

int32_t Dib_RowBytes(int32_t width, int32_t bpp) {
    // Worked out in 64 bits: the widest widths overflow 32 bits before the division.
    const int64_t w = width;
    int64_t bytes;
    // Each case rounds a row up to a multiple of 4 bytes: at 1 bit a width of 33 gives (64/32)*4 =
    // 8, at 4 bits a width of 9 gives 8, at 8 bits a width of 5 gives 8, and at 15 or 16 bits a
    // width of 3 gives 8; any other depth counts 4 bytes a pixel.
    switch (bpp) {
        case 1:
            bytes = ((w + 31) / 32) * 4;
            break;
        case 4:
            bytes = ((w + 7) / 8) * 4;
            break;
        case 8:
            bytes = ((w + 3) / 4) * 4;
            break;
        case 15:
        case 16:
            bytes = ((w + 1) / 2) * 4;
            break;
        case 24:
            // Three bytes a pixel, rounded up: a width of 5 needs 15 bytes, and ((5+1)*3/4)*4 =
            // (18/4)*4 = 16.
            bytes = ((w + 1) * 3 / 4) * 4;
            break;
        default:
            bytes = w * 4;
            break;
    }
    // At 32 bits a width of 600000000 needs 2400000000 bytes, which is above INT32_MAX, so it
    // gives 0.
    return width > 0 && bytes <= INT32_MAX ? (int32_t)bytes : 0;
}

HBITMAP Images_CreateDib(int32_t width, int32_t height, int32_t depth) {
    HDC mem = CreateCompatibleDC(0);
    if (!mem) return 0;
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    // 40 is the size of BITMAPINFOHEADER; at 24 bits or more with BI_RGB, no colour table follows
    // it.
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = (WORD)(depth < 24 ? 24 : depth);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = 0;
    HBITMAP section = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, 0, 0);
    // The DC serves only the creation call; the section outlives it.
    DeleteDC(mem);
    return section;
}

// The pixels of a 32-bit bitmap, top row first, in a block of the RuntimeHeap; 0 on failure.
static uint32_t* ReadPixels32(HBITMAP bitmap, BITMAP* bm) {
    if (GetObjectA(bitmap, sizeof(BITMAP), bm) != (int)sizeof(BITMAP)) return 0;
    if (bm->bmWidth <= 0 || bm->bmHeight <= 0) return 0;
    const int32_t row = Dib_RowBytes(bm->bmWidth, bm->bmBitsPixel);
    if (row <= 0) return 0;
    HDC mem = CreateCompatibleDC(0);
    if (!mem) return 0;
    uint32_t* block = (uint32_t*)Runtime_Alloc((SIZE_T)row * (SIZE_T)bm->bmHeight, FALSE);
    if (block) {
        BITMAPINFO info;
        memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = bm->bmWidth;
        // A negative height asks GetDIBits for the rows top-down, so the block's first row is the
        // image's top.
        info.bmiHeader.biHeight = -bm->bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (!GetDIBits(mem, bitmap, 0, (UINT)bm->bmHeight, block, &info, DIB_RGB_COLORS)) {
            Runtime_Free(block);
            block = 0;
        }
    }
    DeleteDC(mem);
    return block;
}

int32_t Bitmap_HasAlpha(HBITMAP bitmap) {
    // Without AlphaBlend, or for a handle that is not a bitmap, such as an icon, no alpha is
    // reported.
    if (!Drawing_AlphaBlend || GetObjectType(bitmap) != OBJ_BITMAP) return 0;
    DIBSECTION ds;
    // A DIB section of 32 bits is taken to carry alpha without looking at its pixels.
    if (GetObjectA(bitmap, sizeof ds, &ds) == (int)sizeof ds) return ds.dsBm.bmBitsPixel == 32;
    // Only 32-bit bitmaps that are not DIB sections reach the pixel scan, where any non-zero top
    // byte counts as alpha.
    BITMAP bm;
    if (GetObjectA(bitmap, sizeof bm, &bm) != (int)sizeof bm || bm.bmBitsPixel != 32) return 0;
    uint32_t* pixels = ReadPixels32(bitmap, &bm);
    if (!pixels) return 0;
    int32_t found = 0;
    // At 32 bits rows carry no padding, so this equals the width.
    const int32_t row_pixels = Dib_RowBytes(bm.bmWidth, 32) / 4;
    for (int32_t y = 0; y < bm.bmHeight && !found; ++y)
        for (int32_t x = 0; x < bm.bmWidth; ++x)
            if (pixels[(SIZE_T)y * (SIZE_T)row_pixels + (SIZE_T)x] >> 24) {
                found = 1;
                break;
            }
    Runtime_Free(pixels);
    return found;
}

HBITMAP Bitmap_Premultiply(HBITMAP bitmap, HDC dc) {
    if (!Drawing_AlphaBlend) return 0;
    HDC made = 0;
    // With no DC given, one is made for the call and deleted before returning.
    if (!dc) {
        dc = made = CreateCompatibleDC(0);
        if (!dc) return 0;
    }
    HBITMAP section = 0;
    BITMAP bm;
    if (GetObjectA(bitmap, sizeof bm, &bm) == (int)sizeof bm) {
        BITMAPINFO info;
        memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = bm.bmWidth;
        info.bmiHeader.biHeight = bm.bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = 0;
        section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
        if (section) {
            GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, bits, &info, DIB_RGB_COLORS);
            uint8_t* p = (uint8_t*)bits;
            // The section has 32 bits a pixel, so its rows are packed, and width times height
            // pixels of 4 bytes cover it.
            SIZE_T count = (SIZE_T)bm.bmWidth * (SIZE_T)bm.bmHeight;
            for (SIZE_T i = 0; i < count; ++i, p += 4) {
                uint32_t a = p[3];
                // Fully opaque pixels are left as they are; for an alpha of 128, a channel of 200
                // becomes (200*128)>>8 = 100.
                if (a < 255) {
                    p[0] = (uint8_t)((p[0] * a) >> 8);
                    p[1] = (uint8_t)((p[1] * a) >> 8);
                    p[2] = (uint8_t)((p[2] * a) >> 8);
                }
            }
        }
    }
    if (made) DeleteDC(made);
    return section;
}

void Bitmap_DeleteCopy(HBITMAP section) {
    // Copies are made only while AlphaBlend is linked, so without it there is nothing to delete.
    if (Drawing_AlphaBlend) DeleteObject(section);
}

static void Blend(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, HBITMAP bitmap, HDC dc,
                  int32_t alpha, BYTE format) {
    // A width or height of 0 draws the whole bitmap; if its size cannot be read, both stay as
    // given.
    if (w == 0 || h == 0) {
        BITMAP bm;
        if (GetObjectA(bitmap, sizeof bm, &bm) == (int)sizeof bm) {
            w = bm.bmWidth;
            h = bm.bmHeight;
        }
    }
    HDC made = 0;
    if (!dc) {
        dc = made = CreateCompatibleDC(hdc);
        if (!dc) return;
    }
    // A caller's DC gets its previous object back afterwards, while a DC made here is deleted.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    if (Drawing_AlphaBlend) {
        BLENDFUNCTION bf;
        bf.BlendOp = AC_SRC_OVER;
        bf.BlendFlags = 0;
        // The cast keeps the low byte: 255 is opaque, 256 becomes 0 and -1 becomes 255.
        bf.SourceConstantAlpha = (BYTE)alpha;
        bf.AlphaFormat = format;
        Drawing_AlphaBlend(hdc, x, y, w, h, dc, 0, 0, w, h, bf);
    } else {
        BitBlt(hdc, x, y, w, h, dc, 0, 0, SRCCOPY);
    }
    if (made)
        DeleteDC(made);
    else
        SelectObject(dc, previous);
}

void Bitmap_BlendPerPixel(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, HBITMAP bitmap,
                          HDC dc, int32_t alpha) {
    if (!Drawing_AlphaBlend) return;
    // AC_SRC_ALPHA blends by each pixel's alpha, taken as already multiplied into the colours, as
    // Bitmap_Premultiply leaves them.
    Blend(hdc, x, y, w, h, bitmap, dc, alpha, AC_SRC_ALPHA);
}

void Bitmap_BlendConstant(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, HBITMAP bitmap,
                          HDC dc, int32_t alpha) {
    // Format 0 applies only the constant alpha; without AlphaBlend, Blend falls back to an opaque
    // BitBlt.
    Blend(hdc, x, y, w, h, bitmap, dc, alpha, 0);
}
