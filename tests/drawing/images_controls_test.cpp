// Images: row sizes, DIB creation, the alpha test, premultiplying, blending with and
// without msimg32, alpha drawing through the operation table, and freeing every image.
#include "surface_target.h"

namespace {

class ImagesTest : public DrawingTest {
  protected:
    // Images_Init runs before Drawing_Init. The assert stops every test at set-up unless
    // Drawing_Init found an AlphaBlend, so the tests that hide msimg32 start from that state and
    // undo it themselves.
    void SetUp() override {
        DrawingTest::SetUp();
        Images_Init();
        Drawing_Init();
        ASSERT_NE(Drawing_AlphaBlend, nullptr);
    }
    void TearDown() override {
        Images_End();
        Drawing_End();
        DrawingTest::TearDown();
    }

    // A 32-bit top-down section filled with one BGRA value.
    static HBITMAP Section32(int w, int h, uint32_t bgra, uint32_t** bits_out = nullptr) {
        // A negative biHeight makes the section top-down, so index y * w + x is row y counted from
        // the top. With bits_out the caller can write single pixels afterwards, as the premultiply
        // test does.
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        for (int i = 0; i < w * h; ++i)
            static_cast<uint32_t*>(bits)[i] = bgra;
        if (bits_out) *bits_out = static_cast<uint32_t*>(bits);
        return b;
    }
    zv_test::Kernel32Reset reset_;
};

TEST_F(ImagesTest, RowBytes) {
    // Each row is rounded up to whole 4-byte words: 3 pixels at 24 bits are 9 bytes, padded to 12,
    // and 33 pixels at 1 bit are 33 bits, or 5 bytes, padded to 8.
    EXPECT_EQ(Dib_RowBytes(3, 24), 12);
    EXPECT_EQ(Dib_RowBytes(5, 1), 4);
    EXPECT_EQ(Dib_RowBytes(33, 1), 8);
    EXPECT_EQ(Dib_RowBytes(3, 16), 8);
    EXPECT_EQ(Dib_RowBytes(3, 15), 8);
    EXPECT_EQ(Dib_RowBytes(9, 4), 8);
    EXPECT_EQ(Dib_RowBytes(5, 8), 8);
    // A depth of 12 is sized as if it were 32 bits: 7 pixels give 28 bytes for both, where 12 bits
    // each would need only 11.
    EXPECT_EQ(Dib_RowBytes(7, 32), 28);
    EXPECT_EQ(Dib_RowBytes(7, 12), 28);
}

// Rows too long for 32 bits have no row size (0) rather than a wrapped, negative one; the
// rows of the widest widths that do fit are computed without overflow.
TEST_F(ImagesTest, RowBytesOfTheWidestWidths) {
    // INT32_MAX pixels at 1 bit round up to 67108864 words, which is 268435456 bytes. At 4 bits
    // they round up to 268435456 words, which is 1073741824 bytes. Both stay below INT32_MAX.
    EXPECT_EQ(Dib_RowBytes(INT32_MAX, 1), 268435456);
    EXPECT_EQ(Dib_RowBytes(INT32_MAX, 4), 1073741824);
    for (int32_t bpp : {8, 15, 16, 24, 32, 12})
        EXPECT_EQ(Dib_RowBytes(INT32_MAX, bpp), 0) << bpp;
    // 536870911 pixels of 4 bytes are 2147483644 bytes, the largest multiple of 4 that fits. One
    // more pixel would need 2147483648 bytes, so it yields 0.
    EXPECT_EQ(Dib_RowBytes(536870911, 32), 2147483644);
    EXPECT_EQ(Dib_RowBytes(536870912, 32), 0);
    // 715827881 pixels of 3 bytes are 2147483643 bytes, padded to 2147483644. 715827882 pixels are
    // 2147483646 bytes, whose padding to 2147483648 does not fit, so 0.
    EXPECT_EQ(Dib_RowBytes(715827881, 24), 2147483644);
    EXPECT_EQ(Dib_RowBytes(715827882, 24), 0);
    for (int32_t bpp : {1, 4, 8, 16, 24, 32}) {
        // Zero, negative and INT32_MIN widths have no row size at any depth.
        EXPECT_EQ(Dib_RowBytes(0, bpp), 0) << bpp;
        EXPECT_EQ(Dib_RowBytes(-7, bpp), 0) << bpp;
        EXPECT_EQ(Dib_RowBytes(INT32_MIN, bpp), 0) << bpp;
    }
}

TEST_F(ImagesTest, CreateDibRaisesSmallDepthsTo24) {
    // Depths 1, 8 and 16 come back as 24-bit sections; only 32 keeps its own depth.
    for (auto [depth, expect] : {std::pair{8, 24}, {1, 24}, {16, 24}, {24, 24}, {32, 32}}) {
        HBITMAP b = Images_CreateDib(10, 10, depth);
        ASSERT_NE(b, nullptr);
        DIBSECTION ds;
        ASSERT_EQ(GetObjectA(b, sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, expect) << depth;
        EXPECT_GT(ds.dsBmih.biHeight, 0);  // bottom-up
        DeleteObject(b);
    }
    // A zero width and an unknown depth of 40 both make no bitmap.
    EXPECT_EQ(Images_CreateDib(0, 10, 32), nullptr);
    EXPECT_EQ(Images_CreateDib(10, 10, 40), nullptr);
}

TEST_F(ImagesTest, WhichBitmapsCarryAlpha) {
    HBITMAP section = Section32(4, 4, 0x00102030);  // alpha bytes all 0: still a 32-bit section
    EXPECT_EQ(Bitmap_HasAlpha(section), 1);
    HBITMAP rgb = Images_CreateDib(4, 4, 24);
    EXPECT_EQ(Bitmap_HasAlpha(rgb), 0);
    // A 32-bit device-dependent bitmap counts only when a pixel has non-zero alpha.
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 3);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(Bitmap_HasAlpha(ddb), 0);
    // Only the centre pixel gets alpha 0x80, and that one pixel is enough. SetDIBits reports all 3
    // rows written.
    uint32_t px[9] = {0, 0, 0, 0, 0x80000000, 0, 0, 0, 0};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = -3;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    EXPECT_EQ(SetDIBits(nullptr, ddb, 0, 3, px, &bi, DIB_RGB_COLORS), 3);
    EXPECT_EQ(Bitmap_HasAlpha(ddb), 1);
    // A stock pen is not a bitmap and a null handle is no object, and both give 0.
    EXPECT_EQ(Bitmap_HasAlpha(reinterpret_cast<HBITMAP>(GetStockObject(BLACK_PEN))), 0);
    EXPECT_EQ(Bitmap_HasAlpha(nullptr), 0);
    DeleteObject(section);
    DeleteObject(rgb);
    DeleteObject(ddb);
}

TEST_F(ImagesTest, PremultiplyScalesByAlphaAndLeavesOpaquePixels) {
    uint32_t* bits = nullptr;
    HBITMAP b = Section32(2, 1, 0, &bits);
    // B, G, R, A = 255, 128, 0, 128 and an opaque pixel.
    bits[0] = 0x800080FF;
    bits[1] = 0xFF336699;
    // The result is a separate 32-bit copy; the source section stays valid and is deleted on its
    // own at the end.
    HBITMAP copy = Bitmap_Premultiply(b, nullptr);
    ASSERT_NE(copy, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectA(copy, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    const uint8_t* p = static_cast<uint8_t*>(ds.dsBm.bmBits);
    // Blue is 255 * 128 >> 8 = 127 and green is 128 * 128 >> 8 = 64; red stays 0 and alpha keeps
    // its 128.
    EXPECT_EQ(p[0], 127);
    EXPECT_EQ(p[1], 64);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 128);
    uint32_t second;
    memcpy(&second, p + 4, 4);
    EXPECT_EQ(second, 0xFF336699u);
    // Bitmap_DeleteCopy destroys the copy, so GetObjectType finds no object behind the handle.
    Bitmap_DeleteCopy(copy);
    EXPECT_EQ(GetObjectType(copy), 0u);
    DeleteObject(b);
}

TEST_F(ImagesTest, AlphaImageBlendsPerPixelOrByConstant) {
    SurfaceTarget t(8, 4);
    DrawingContext* c = t.NewContext();
    ASSERT_NE(Draw_Begin(c), nullptr);
    Draw_SetMode(0);
    Draw_Box(0, 0, 8, 4, 0xFFFFFF);              // white ground
    HBITMAP half = Section32(2, 2, 0x800000FF);  // blue at half alpha, not premultiplied
    c->ops.alpha_image(c, half, 0, 0, 255);
    // Premultiplied: blue (255 * 128) >> 8 = 127, plus white * (127 / 255).
    EXPECT_EQ(t.At(0, 0), 0x7F7FFEu);
    EXPECT_EQ(t.At(2, 0), 0xFFFFFFu);
    HBITMAP rgb = Images_CreateDib(2, 2, 24);  // black
    c->ops.alpha_image(c, rgb, 4, 0, 128);
    // For the black 24-bit source at constant 128 over white, each channel is 255 * 127 / 255 =
    // 127, giving 0x7F7F7F. Constant 255 replaces the ground and 0 leaves it white.
    EXPECT_EQ(t.At(4, 0), 0x7F7F7Fu);
    c->ops.alpha_image(c, rgb, 6, 0, 255);
    EXPECT_EQ(t.At(6, 0), 0u);
    c->ops.alpha_image(c, rgb, 4, 2, 0);
    EXPECT_EQ(t.At(4, 2), 0xFFFFFFu);
    c->ops.alpha_image(c, nullptr, 0, 0, 255);
    // After a direct pixel write the device context is taken back first.
    c->ops.plot_colour(c, 7, 3, 0);
    c->ops.alpha_image(c, rgb, 0, 2, 255);
    EXPECT_EQ(t.At(0, 2), 0u);
    Draw_End();
    DeleteObject(half);
    DeleteObject(rgb);
}

TEST_F(ImagesTest, WithoutMsimg32ConstantAlphaIsAnOpaqueCopy) {
    // Drawing is restarted with msimg32 hidden, so Drawing_Init finds no AlphaBlend.
    // HideModule(..., false) at the end shows the module again for later tests.
    Drawing_End();
    zv_test::HideModule("msimg32.dll");
    Drawing_Init();
    EXPECT_EQ(Drawing_AlphaBlend, nullptr);
    HBITMAP section = Section32(2, 2, 0x80FF0000);
    // Without AlphaBlend even a 32-bit section counts as having no alpha, and Bitmap_Premultiply
    // makes no copy.
    EXPECT_EQ(Bitmap_HasAlpha(section), 0);
    EXPECT_EQ(Bitmap_Premultiply(section, nullptr), nullptr);
    SurfaceTarget t(4, 2);
    HDC dc = t.MakeDc();
    // Per-pixel blending draws nothing, leaving the target black. Constant blending copies the
    // bitmap opaquely whatever the constant, so pixel (1, 1) takes its red.
    Bitmap_BlendPerPixel(dc, 0, 0, 0, 0, section, nullptr, 255);
    EXPECT_EQ(t.At(0, 0), 0u);
    Bitmap_BlendConstant(dc, 0, 0, 0, 0, section, nullptr, 10);
    EXPECT_EQ(t.At(1, 1), 0xFF0000u);
    Bitmap_DeleteCopy(section);  // nothing without AlphaBlend
    EXPECT_EQ(GetObjectType(section), DWORD(OBJ_BITMAP));
    DeleteObject(section);
    zv_test::HideModule("msimg32.dll", false);
}

TEST_F(ImagesTest, WithoutMsimg32AlphaZeroDrawsNothing) {
    Drawing_End();
    zv_test::HideModule("msimg32.dll");
    Drawing_Init();
    ASSERT_EQ(Drawing_AlphaBlend, nullptr);
    SurfaceTarget t(6, 2);
    DrawingContext* c = t.NewContext();
    ASSERT_NE(Draw_Begin(c), nullptr);
    HBITMAP section = Section32(2, 2, 0xFFFF0000);  // opaque red, with alpha
    HBITMAP rgb = Images_CreateDib(2, 2, 24);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, rgb);
    // The 24-bit bitmap is filled white through a memory DC. It is deselected before the DC is
    // deleted, so it can be drawn from later.
    RECT all = {0, 0, 2, 2};
    FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SelectObject(mem, old);
    DeleteDC(mem);
    // With alpha 0 and no AlphaBlend, neither image may reach any blit function, and all 12 pixels
    // of the 6 x 2 target stay black.
    zv_test::StartGdiTrace(c->hdc);
    c->ops.alpha_image(c, section, 0, 0, 0);
    c->ops.alpha_image(c, rgb, 2, 0, 0);
    auto calls = zv_test::StopGdiTrace();
    for (const auto& call : calls) {
        EXPECT_NE(call.function, "BitBlt");
        EXPECT_NE(call.function, "AlphaBlend");
        EXPECT_NE(call.function, "GdiAlphaBlend");
    }
    EXPECT_EQ(t.Count(0), 12);
    // Opaque, the same bitmaps are copied.
    c->ops.alpha_image(c, section, 0, 0, 255);
    c->ops.alpha_image(c, rgb, 2, 0, 255);
    EXPECT_EQ(t.At(0, 0), 0xFF0000u);
    EXPECT_EQ(t.At(3, 1), 0xFFFFFFu);
    // Red covers columns 0-1 and white covers columns 2-3, leaving the 4 pixels of columns 4-5
    // black.
    EXPECT_EQ(t.Count(0), 4);
    Draw_End();
    DeleteObject(section);
    DeleteObject(rgb);
    zv_test::HideModule("msimg32.dll", false);
}

TEST_F(ImagesTest, ImageFreeClosesBitmapsAndIconsNumberedAndDynamic) {
    const size_t icons = zv_test::LiveIconCount();
    // One record numbered 3 holds a bitmap and one dynamic record holds an icon; the handle field
    // takes either kind.
    ImageRecord* a = static_cast<ImageRecord*>(Objects_Create(Images_Table, 3));
    a->handle = Images_CreateDib(2, 2, 24);
    ImageRecord* b = static_cast<ImageRecord*>(Objects_Create(Images_Table, OBJECT_DYNAMIC));
    HBITMAP mask = Images_CreateDib(2, 2, 24);
    // The mask also serves as the colour bitmap. It can be deleted at once because
    // CreateIconIndirect copies the bitmaps into the icon.
    ICONINFO ii{TRUE, 0, 0, mask, nullptr};
    ii.hbmColor = mask;
    b->handle = CreateIconIndirect(&ii);
    DeleteObject(mask);
    ASSERT_NE(b->handle, nullptr);
    EXPECT_EQ(zv_test::LiveIconCount(), icons + 1);
    // Freeing 3 returns 1 and removes the record. A second free of the same number finds nothing
    // and returns 0.
    EXPECT_EQ(Image_Free(3), 1);
    EXPECT_EQ(Objects_Find(Images_Table, 3), nullptr);
    EXPECT_EQ(Image_Free(3), 0);
    a = static_cast<ImageRecord*>(Objects_Create(Images_Table, 3));
    a->handle = Images_CreateDib(2, 2, 24);
    // Freeing OBJECT_DYNAMIC destroys the icon, bringing the live count back. Here it also removes
    // the re-made record 3.
    Image_Free(OBJECT_DYNAMIC);
    EXPECT_EQ(zv_test::LiveIconCount(), icons);
    EXPECT_EQ(Objects_Find(Images_Table, 3), nullptr);
}

TEST_F(ImagesTest, TheImageTableGrowsBySixteen) {
    ASSERT_NE(Images_Table, nullptr);
    // The table starts with a single step of 16 slots.
    EXPECT_EQ(Images_Table->growth_step, 16);
    EXPECT_EQ(Images_Table->slot_count, 16);
    // A number beyond the slots adds one step beyond it.
    auto* image = static_cast<ImageRecord*>(Objects_Create(Images_Table, 20));
    ASSERT_NE(image, nullptr);
    image->handle = Images_CreateDib(2, 2, 24);
    // The new count is 20 + 16 = 36 slots, not the next multiple of 16, which would be 32.
    EXPECT_EQ(Images_Table->slot_count, 36);
    EXPECT_EQ(Image_Free(20), 1);
}

}  // namespace
