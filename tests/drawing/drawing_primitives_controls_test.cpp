// The GDI operation table: tiny shapes, the direct pixel writer in every format, text
// widths with the italic overhang, the rotated-font cache, flood fill in outlined mode,
// lines with their end point, grabbing and drawing images.
#include "surface_target.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <utility>

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Collects the coordinates of every pixel whose value is not zero, so tests can compare exactly
// which pixels a shape lit, in any order, on a target that starts black.
PixelSet Lit(const SurfaceTarget& t) {
    PixelSet s;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x)
            if (t.At(x, y)) s.insert({x, y});
    return s;
}

// Every test here drives the operation table through `c->ops` directly rather than the `Draw_*`
// calls, so the colour and mode are set up once per bracket by `Begin`.
class PrimitivesTest : public DrawingTest {
  protected:
    // A bracket on a fresh target with colour 0xFFFFFF (white) in the given mode.
    DrawingContext* Begin(SurfaceTarget& t, int32_t mode) {
        DrawingContext* c = t.NewContext();
        // `EXPECT` rather than `ASSERT`, because a fatal gtest assertion returns void and cannot
        // be used in a function that returns a context.
        EXPECT_NE(Draw_Begin(c), nullptr);
        Draw_SetMode(mode);
        // The table's shape operations take no colour argument, so white is both recorded in
        // `current_colour` and handed to `set_front_colour` before anything is drawn.
        c->current_colour = 0xFFFFFF;
        c->ops.set_front_colour(c, 0xFFFFFF);
        return c;
    }
};

// A box of side 1 lights one pixel, and a negative side reaches back from the corner: width -1 at
// x 5 lights x 4, height -1 at y 5 lights y 4.
TEST_F(PrimitivesTest, TinyBoxesAreSinglePixels) {
    struct Case {
        int w, h;
        PixelSet expect;
    } cases[] = {{1, 1, {{5, 5}}}, {1, -1, {{5, 4}}}, {-1, 1, {{4, 5}}}, {-1, -1, {{4, 4}}}};
    for (const Case& k : cases) {
        SurfaceTarget t(10, 10);
        DrawingContext* c = Begin(t, 0);
        c->ops.box(c, 5, 5, k.w, k.h);
        EXPECT_EQ(Lit(t), k.expect) << k.w << "x" << k.h;
        Draw_End();
    }
    SurfaceTarget t(10, 10);
    DrawingContext* c = Begin(t, 0);
    // Both boxes go through `Rectangle`, but the 1 by 5 column alone accounts for the 5 lit
    // pixels, so the 0 by 0 box lights nothing.
    zv_test::StartGdiTrace(c->hdc);
    c->ops.box(c, 2, 2, 1, 5);
    c->ops.box(c, 2, 2, 0, 0);
    auto calls = zv_test::StopGdiTrace();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "Rectangle");
    EXPECT_EQ(calls[1].function, "Rectangle");
    EXPECT_EQ(Lit(t).size(), 5u);
    Draw_End();
}

// At radius 1 an outlined circle is the four pixels around the centre and a filled one adds the
// centre; radius 0 is the centre alone, and an ellipse with one radius 0 is a three-pixel line in
// either mode.
TEST_F(PrimitivesTest, TinyCirclesAndEllipses) {
    const PixelSet plus{{4, 5}, {6, 5}, {5, 4}, {5, 6}};
    PixelSet filled = plus;
    filled.insert({5, 5});
    struct Case {
        int mode;
        int kind;  // 0 circle, 1 ellipse
        int rx, ry;
        PixelSet expect;
    } cases[] = {
        {DRAW_MODE_OUTLINED, 0, 1, 1, plus},
        {0, 0, 1, 1, filled},
        {DRAW_MODE_OUTLINED, 0, 0, 0, {{5, 5}}},
        {0, 1, 0, 0, {{5, 5}}},
        {0, 1, 1, 0, {{4, 5}, {6, 5}, {5, 5}}},
        {DRAW_MODE_OUTLINED, 1, 1, 0, {{4, 5}, {6, 5}, {5, 5}}},
        {DRAW_MODE_OUTLINED, 1, 1, 1, plus},
        {0, 1, 1, 1, filled},
    };
    for (const Case& k : cases) {
        SurfaceTarget t(11, 11);
        DrawingContext* c = Begin(t, k.mode);
        if (k.kind == 0)
            c->ops.circle(c, 5, 5, k.rx);
        else
            c->ops.ellipse(c, 5, 5, k.rx, k.ry);
        EXPECT_EQ(Lit(t), k.expect)
            << "mode " << k.mode << " kind " << k.kind << " " << k.rx << "," << k.ry;
        Draw_End();
    }
    // Radius 2 and up is an Ellipse covering x - r ... x + r.
    SurfaceTarget t(11, 11);
    DrawingContext* c = Begin(t, DRAW_MODE_OUTLINED);
    c->ops.circle(c, 5, 5, 3);
    PixelSet s = Lit(t);
    EXPECT_TRUE(s.count({2, 5}) && s.count({8, 5}) && s.count({5, 2}) && s.count({5, 8}));
    EXPECT_FALSE(s.count({1, 5}) || s.count({9, 5}));
    Draw_End();
}

// COLORREF keeps red in its low byte, so 0x0000FF is pure red: 0xF800 in the 16-bit layout, 0x7C00
// in the 15-bit one, 0xFFFF0000 in 32 bits, and green 0x00FF00 is 0x03E0 in 15 bits.
TEST_F(PrimitivesTest, DirectPixelWriterInEveryFormat) {
    struct Case {
        int32_t format;
        COLORREF colour;
        uint32_t stored;
    } cases[] = {{PIXEL_FORMAT_16, 0x0000FF, 0xF800},     {PIXEL_FORMAT_15, 0x0000FF, 0x7C00},
                 {PIXEL_FORMAT_32, 0x0000FF, 0xFFFF0000}, {PIXEL_FORMAT_16, 0xFFFFFF, 0xFFFF},
                 {PIXEL_FORMAT_15, 0x00FF00, 0x03E0},     {PIXEL_FORMAT_8, 0x123456, 0x56}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        SurfaceTarget t(4, 3, k.format);
        DrawingContext* c = t.NewContext();
        ASSERT_NE(Draw_Begin(c), nullptr);
        c->ops.plot_colour(c, 2, 1, k.colour);
        uint32_t v = 0;
        // The target is 4 pixels wide with no padding, so pixel (2, 1) starts (1 * 4 + 2) *
        // bytes_pp bytes in, and only bytes_pp bytes are copied into the low end of `v`.
        memcpy(&v, t.pixels.data() + (1 * 4 + 2) * t.bytes_pp, size_t(t.bytes_pp));
        EXPECT_EQ(v, k.stored);
        EXPECT_EQ(c->ops.buffer(c), t.pixels.data());
        EXPECT_EQ(c->ops.buffer_pitch(c), 4 * t.bytes_pp);
        EXPECT_EQ(c->ops.buffer_format(c), k.format);
        // Outside the target nothing is written.
        std::vector<uint8_t> before = t.pixels;
        // One column or row past each edge, plus a far point; none of them may touch memory.
        for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}, {100000, 100000}})
            c->ops.plot_colour(c, x, y, 0xFFFFFF);
        EXPECT_EQ(t.pixels, before);
        Draw_End();
    }
    // Targets that are not surfaces go through SetPixelV and have no buffer.
    SurfaceTarget t(4, 4);
    // Passing 0 gives a context whose target is not a surface, so plotting stays on the device
    // context and the buffer queries report null and zeros.
    DrawingContext* c = t.NewContext(0);
    ASSERT_NE(Draw_Begin(c), nullptr);
    c->ops.plot_colour(c, 1, 1, 0x0000FF);
    EXPECT_EQ(t.At(1, 1), 0xFF0000u);
    EXPECT_EQ(c->dc_state, DC_HELD);
    EXPECT_EQ(c->ops.buffer(c), nullptr);
    EXPECT_EQ(c->ops.buffer_pitch(c), 0);
    EXPECT_EQ(c->ops.buffer_format(c), 0);
    Draw_End();
}

// A surface whose locked memory is freed each time the device context is taken back, and
// whose lock can be made to fail. A failed lock writes no pitch and hands back null or
// the last pointer it gave, as a target may.
struct MovingSurface {
    // The hooks are plain function pointers with no object to carry state, so the surface keeps
    // its state in static members, which outlive a single test.
    static inline std::unique_ptr<uint32_t[]> memory;
    static inline void* last = nullptr;
    static inline bool fail = false;
    static inline bool fail_with_null = false;

    // `SurfaceTarget::GetBuffer` is called only to give the device context up as a real lock
    // would; its result is thrown away.
    static void* Lock(DrawingContext* c, int32_t* pitch) {
        int32_t ignored = 0;
        SurfaceTarget::GetBuffer(c, &ignored);  // gives the device context up
        // On failure `*pitch` is left untouched, and the pointer returned is either null or the
        // one from the previous lock, whose memory `Unlock` has already freed.
        if (fail) return fail_with_null ? nullptr : last;
        // Each lock hands out fresh, zeroed memory for 4 by 4 pixels of 4 bytes each, so the pitch
        // is 16 bytes.
        memory.reset(new uint32_t[4 * 4]());
        last = memory.get();
        *pitch = 4 * 4;
        return last;
    }
    static HDC Unlock(DrawingContext* c) {
        // The memory is freed before the device context comes back, so any pointer kept from the
        // last lock no longer points at anything.
        memory.reset();
        return SurfaceTarget::GetDc(c);
    }
    // Resets the statics on scope exit so a later test starts with no memory and no forced
    // failure.
    ~MovingSurface() {
        memory.reset();
        last = nullptr;
        fail = fail_with_null = false;
    }
};

TEST_F(PrimitivesTest, FailedLockWritesThroughNoPointer) {
    MovingSurface surface;
    SurfaceTarget t(4, 4);
    DrawingContext* c = Begin(t, 0);
    c->get_buffer = &MovingSurface::Lock;
    c->get_dc = &MovingSurface::Unlock;
    c->ops.plot_colour(c, 1, 1, 0x0000FF);
    ASSERT_NE(MovingSurface::memory, nullptr);
    // Pixel (1, 1) is element 1 * 4 + 1 = 5, holding red in the 32-bit layout, as in the format
    // test above.
    EXPECT_EQ(MovingSurface::memory[1 * 4 + 1], 0xFFFF0000u);

    for (bool with_null : {false, true}) {
        SCOPED_TRACE(with_null);
        // A box needs the device context, so `get_dc` runs `Unlock` and the locked memory is
        // freed.
        c->ops.box(c, 0, 0, 2, 2);  // takes the device context back: the memory is gone
        ASSERT_EQ(MovingSurface::memory, nullptr);
        MovingSurface::fail = true;
        MovingSurface::fail_with_null = with_null;
        c->ops.plot_colour(c, 2, 2, 0x0000FF);
        // After a failed lock the context still counts the device context as given up, but reports
        // no buffer, whether the lock returned null or the stale pointer.
        EXPECT_EQ(c->dc_state, DC_GIVEN_UP);
        EXPECT_EQ(c->ops.buffer(c), nullptr);
        MovingSurface::fail = false;
    }
    // The next lock that works is written through again.
    c->ops.box(c, 0, 0, 2, 2);
    c->ops.plot_colour(c, 3, 2, 0x00FF00);
    ASSERT_NE(MovingSurface::memory, nullptr);
    EXPECT_EQ(c->ops.buffer(c), MovingSurface::memory.get());
    EXPECT_EQ(c->ops.buffer_pitch(c), 16);
    // Pixel (3, 2) is element 2 * 4 + 3 = 11, holding green as 0xFF00FF00.
    EXPECT_EQ(MovingSurface::memory[2 * 4 + 3], 0xFF00FF00u);
    Draw_End();
}

TEST_F(PrimitivesTest, LinesIncludeTheirEndPointAndPointsReadBack) {
    SurfaceTarget t(10, 10);
    DrawingContext* c = Begin(t, 0);
    // From x 1 to x 6 inclusive is 6 pixels; `point` reads the end pixel back as white and the one
    // after it as black.
    c->ops.line(c, 1, 1, 6, 1);
    EXPECT_EQ(Lit(t).size(), 6u);
    EXPECT_EQ(c->ops.point(c, 6, 1), 0xFFFFFFu);
    EXPECT_EQ(c->ops.point(c, 7, 1), 0u);
    c->ops.plot(c, 8, 8);
    EXPECT_EQ(t.At(8, 8), 0xFFFFFFu);
    Draw_End();
}

TEST_F(PrimitivesTest, TextReturnsTheEndAndWidthsCountTheItalicOverhang) {
    SurfaceTarget t(200, 40);
    DrawingContext* c = Begin(t, DRAW_MODE_TRANSPARENT);
    // With empty or null text nothing is drawn and the returned end is the starting x.
    EXPECT_EQ(c->ops.text(c, 7, 3, ""), 7);
    EXPECT_EQ(c->ops.text(c, 7, 3, nullptr), 7);
    SIZE ab;
    GetTextExtentPoint32A(c->hdc, "ab", 2, &ab);
    // Text drawn at x 7 ends at 7 plus the width of "ab" as GDI measures it in the context's font.
    EXPECT_EQ(c->ops.text(c, 7, 3, "ab"), 7 + ab.cx);
    EXPECT_GT(t.Count(0xFFFFFF), 0);
    EXPECT_EQ(c->ops.text_width(c, "ab"), ab.cx);
    EXPECT_EQ(c->ops.text_height(c, "ab"), ab.cy);
    EXPECT_EQ(c->ops.text_width(c, ""), 0);
    EXPECT_EQ(c->ops.text_height(c, nullptr), 0);

    LOGFONTA lf{};
    // A negative `lfHeight` asks for a character height of 24 pixels rather than a cell height.
    lf.lfHeight = -24;
    lf.lfItalic = 1;
    strcpy(lf.lfFaceName, "Arial");
    HFONT italic = CreateFontIndirectA(&lf);
    c->ops.set_font(c, italic);
    EXPECT_EQ(c->font, italic);
    EXPECT_GT(c->italic_overhang, 0);
    SIZE h;
    GetTextExtentPoint32A(c->hdc, "Hello", 5, &h);
    // For an italic font the width is the GDI extent plus the overhang that `set_font` worked out.
    EXPECT_EQ(c->ops.text_width(c, "Hello"), h.cx + c->italic_overhang);
    c->ops.set_font(c, DRAWING_DEFAULT_FONT);
    // The default-font value selects the stock system font and brings the overhang back to 0.
    EXPECT_EQ(c->font, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(c->italic_overhang, 0);
    Draw_End();
    // `Draw_End` did not delete the font it was given, so the caller still owns it and deletes it
    // here.
    EXPECT_EQ(GetObjectType(italic), DWORD(OBJ_FONT));  // the caller's font is left alone
    DeleteObject(italic);
}

// The overhang is how far an italic "H" reaches past its own advance, plus 2: measured
// here on a section of our own, read straight from its pixels, not through GetPixel.
TEST_F(PrimitivesTest, ItalicOverhangIsTheSlantPastTheAdvance) {
    SurfaceTarget t(200, 60);
    DrawingContext* c = Begin(t, DRAW_MODE_TRANSPARENT);
    for (int height : {-16, -24, -40}) {
        SCOPED_TRACE(height);
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfItalic = 1;
        strcpy(lf.lfFaceName, "Arial");
        HFONT italic = CreateFontIndirectA(&lf);
        ASSERT_NE(italic, nullptr);

        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old_font = SelectObject(mem, italic);
        SIZE h;
        ASSERT_TRUE(GetTextExtentPoint32A(mem, "H", 1, &h));
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // Three advances wide leaves room for the slant past the advance; the negative height
        // makes the section top-down, so row y starts at y * 3 * h.cx.
        bi.bmiHeader.biWidth = 3 * h.cx;
        bi.bmiHeader.biHeight = -h.cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        HGDIOBJ old_bitmap = SelectObject(mem, section);
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, 0xFFFFFF);
        TextOutA(mem, 0, 0, "H", 1);
        int right = -1;
        for (int y = 0; y < h.cy; ++y)
            for (int x = 0; x < 3 * h.cx; ++x)
                if (static_cast<uint32_t*>(bits)[y * 3 * h.cx + x] & 0xFFFFFF)
                    right = std::max(right, x);
        SelectObject(mem, old_bitmap);
        SelectObject(mem, old_font);
        DeleteObject(section);
        DeleteDC(mem);
        ASSERT_GE(right, 0);

        c->ops.set_font(c, italic);
        // If "H" advances 12 pixels and its rightmost lit column is 14, the overhang is 14 - 12 +
        // 2 = 4.
        EXPECT_EQ(c->italic_overhang, right - h.cx + 2);
        SIZE word;
        GetTextExtentPoint32A(c->hdc, "Wide", 4, &word);
        EXPECT_EQ(c->ops.text_width(c, "Wide"), word.cx + c->italic_overhang);
        c->ops.set_font(c, DRAWING_DEFAULT_FONT);
        DeleteObject(italic);
    }
    Draw_End();
}

TEST_F(PrimitivesTest, RotatedTextKeepsOneFontPerAngle) {
    SurfaceTarget t(120, 120);
    DrawingContext* c = Begin(t, 0);
    c->ops.rotated_text(c, 60, 60, "Hi", 30.0f);
    HFONT first = c->rotated_font;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(c->rotated_angle, 30.0f);
    LOGFONTA lf;
    ASSERT_EQ(GetObjectA(first, sizeof lf, &lf), int(sizeof lf));
    // Escapement and orientation are in tenths of a degree, so 30 degrees is 300.
    EXPECT_EQ(lf.lfEscapement, 300);
    EXPECT_EQ(lf.lfOrientation, 300);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_GT(t.Count(0xFFFFFF), 0);
    const size_t objects = zv_test::LiveGdiObjectCount();
    // The angle is brought into one turn before it is compared with the cached angle, so the same
    // font is reused and no GDI object is made.
    c->ops.rotated_text(c, 60, 60, "Hi", 390.0f);  // 390 is 30 again
    EXPECT_EQ(c->rotated_font, first);
    EXPECT_EQ(zv_test::LiveGdiObjectCount(), objects);
    // The upright font is back and the background mode is as it was.
    EXPECT_EQ(GetCurrentObject(c->hdc, OBJ_FONT), HGDIOBJ(c->font));
    // After drawing, the upright font is selected again and the background mode is opaque once
    // more.
    EXPECT_EQ(GetBkMode(c->hdc), OPAQUE);
    // A different angle replaces the cached font; the live count is unchanged because the old font
    // was deleted.
    c->ops.rotated_text(c, 60, 60, "Hi", -30.0f);
    EXPECT_EQ(c->rotated_angle, -30.0f);
    EXPECT_EQ(zv_test::LiveGdiObjectCount(), objects);  // the old one was deleted
    // Setting a font drops the cached rotated font.
    c->ops.set_font(c, DRAWING_DEFAULT_FONT);
    EXPECT_EQ(c->rotated_font, nullptr);
    Draw_End();
}

TEST_F(PrimitivesTest, EndDeletesTheRotatedFont) {
    SurfaceTarget t(60, 60);
    const size_t objects = zv_test::LiveGdiObjectCount();
    DrawingContext* c = Begin(t, 0);
    c->ops.rotated_text(c, 30, 30, "Hi", 45.0f);
    HFONT rotated = c->rotated_font;
    ASSERT_NE(rotated, nullptr);
    EXPECT_EQ(GetObjectType(rotated), DWORD(OBJ_FONT));
    Draw_End();
    // `GetObjectType` returns 0 for a handle that no longer names an object, so `Draw_End` deleted
    // the rotated font.
    EXPECT_EQ(GetObjectType(rotated), 0u);
    EXPECT_EQ(zv_test::LiveGdiObjectCount(), objects);
}

// An angle that is not a finite number has no direction to turn the text to.
TEST_F(PrimitivesTest, RotatedTextWithoutAFiniteAngleDrawsNothing) {
    SurfaceTarget t(60, 60);
    DrawingContext* c = Begin(t, 0);
    const size_t objects = zv_test::LiveGdiObjectCount();
    for (float angle :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(angle);
        // A NaN or infinite angle makes no font and draws nothing, and leaves the GDI object count
        // as it was.
        c->ops.rotated_text(c, 30, 30, "Hi", angle);
        EXPECT_EQ(c->rotated_font, nullptr);
        EXPECT_EQ(t.Count(0xFFFFFF), 0);
        EXPECT_EQ(zv_test::LiveGdiObjectCount(), objects);
    }
    // A huge angle is a whole number of turns plus a part of one.
    for (float angle : {1e30f, -1e30f, std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(angle);
        c->ops.rotated_text(c, 30, 30, "Hi", angle);
        ASSERT_NE(c->rotated_font, nullptr);
        EXPECT_GT(c->rotated_angle, -360.0f);
        EXPECT_LT(c->rotated_angle, 360.0f);
        LOGFONTA lf;
        ASSERT_EQ(GetObjectA(c->rotated_font, sizeof lf, &lf), int(sizeof lf));
        // The escapement is the reduced angle times ten, truncated to a whole number.
        EXPECT_EQ(lf.lfEscapement, LONG(c->rotated_angle * 10.0));
    }
    Draw_End();
}

TEST_F(PrimitivesTest, FillAreaWorksInOutlinedModeAndKeepsIt) {
    SurfaceTarget t(20, 20);
    DrawingContext* c = Begin(t, DRAW_MODE_OUTLINED);
    // In outlined mode the box is just a white border from 2 to 11, leaving its 8 by 8 inside
    // black.
    c->ops.box(c, 2, 2, 10, 10);  // a white outline
    EXPECT_EQ(t.At(5, 5), 0u);
    c->current_colour = 0x0000FF;
    c->ops.set_front_colour(c, 0x0000FF);
    // With COLORREF(-1) the fill starts inside the border, and exactly the 8 by 8 black interior
    // turns red.
    c->ops.fill_area(c, 5, 5, COLORREF(-1));
    EXPECT_EQ(t.At(5, 5), 0xFF0000u);
    EXPECT_EQ(t.Count(0xFF0000), 8 * 8);
    EXPECT_EQ(c->mode, DRAW_MODE_OUTLINED);
    // The fill needs a brush, yet afterwards the mode is still outlined and the null brush is
    // selected again.
    EXPECT_EQ(GetCurrentObject(c->hdc, OBJ_BRUSH), GetStockObject(NULL_BRUSH));
    // Up to a border colour, from outside the box.
    c->ops.fill_area(c, 15, 15, 0xFFFFFF);
    EXPECT_EQ(t.Count(0), 0);
    Draw_End();
}

TEST_F(PrimitivesTest, GrabImageMakesImagesOfTheTargetsPixels) {
    Images_Init();
    SurfaceTarget t(16, 16);
    DrawingContext* c = Begin(t, 0);
    c->ops.box(c, 0, 0, 4, 4);
    const size_t objects = zv_test::LiveGdiObjectCount();
    // With `OBJECT_DYNAMIC` the call returns an image record; with an id, as below, it returns the
    // bitmap handle and files the record in `Images_Table` under that id.
    void* rec = c->ops.grab_image(c, OBJECT_DYNAMIC, 0, 0, 8, 8);
    ASSERT_NE(rec, nullptr);
    ImageRecord* image = static_cast<ImageRecord*>(rec);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 8);
    EXPECT_EQ(image->depth, 32);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(image->handle, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 24);  // the screen target grabs 32 bits as 24
    void* handle = c->ops.grab_image(c, 5, 4, 4, 2, 2);
    ASSERT_NE(handle, nullptr);
    ImageRecord* five = static_cast<ImageRecord*>(Objects_Find(Images_Table, 5));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->handle, handle);
    EXPECT_EQ(zv_test::LiveGdiObjectCount(), objects + 2);

    // Drawing the grabbed image back: at its own size, and stretched.
    c->ops.image(c, image->handle, 8, 8);
    EXPECT_EQ(t.At(8, 8), 0xFFFFFFu);
    EXPECT_EQ(t.At(12, 12), 0u);
    // Squeezed from 8 by 8 into 4 by 4, the white quarter lands on columns 0 to 1 and rows 8 to 9.
    c->ops.image_sized(c, image->handle, 0, 8, 4, 4);
    EXPECT_EQ(t.At(1, 9), 0xFFFFFFu);
    Draw_End();

    // A device that takes only DIBs: no grabbing, images go through StretchDIBits.
    SurfaceTarget d(8, 8);
    DrawingContext* dib = d.NewContext(DRAWING_TARGET_DIB_DEVICE);
    ASSERT_NE(Draw_Begin(dib), nullptr);
    EXPECT_EQ(dib->ops.grab_image(dib, OBJECT_DYNAMIC, 0, 0, 2, 2), nullptr);
    zv_test::StartGdiTrace(dib->hdc);
    dib->ops.image(dib, image->handle, 0, 0);
    bool stretched = false;
    for (const auto& call : zv_test::StopGdiTrace())
        stretched |= call.function == "StretchDIBits";
    EXPECT_TRUE(stretched);
    EXPECT_EQ(d.At(0, 0), 0xFFFFFFu);
    Draw_End();

    HANDLE grabbed = image->handle;
    // `Images_End` deletes both grabbed bitmaps and empties the table.
    Images_End();
    EXPECT_EQ(GetObjectType(grabbed), 0u);
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_EQ(Objects_Find(Images_Table, 5), nullptr);
}

// An image record holds its sides in 16 bits, unsigned: other sizes are not grabbed.
TEST_F(PrimitivesTest, GrabImageRefusesSizesItsRecordCannotHold) {
    Images_Init();
    SurfaceTarget t(8, 8);
    DrawingContext* c = Begin(t, 0);
    const size_t objects = zv_test::LiveGdiObjectCount();
    for (auto [w, h] : {std::pair{4, -4},
                        {-4, 4},
                        {-4, -4},
                        {0, 4},
                        {4, 0},
                        {65536, 1},
                        {1, 65536},
                        {INT32_MAX, INT32_MAX},
                        {INT32_MIN, 1}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // Each size is refused both with and without an id, and a refusal files no record and
        // makes no GDI object.
        EXPECT_EQ(c->ops.grab_image(c, OBJECT_DYNAMIC, 0, 0, w, h), nullptr);
        EXPECT_EQ(c->ops.grab_image(c, 3, 0, 0, w, h), nullptr);
        EXPECT_EQ(Objects_Find(Images_Table, 3), nullptr);
        EXPECT_EQ(zv_test::LiveGdiObjectCount(), objects);
    }
    // The widest side a record holds is still grabbed, and described as it is.
    void* handle = c->ops.grab_image(c, 3, 0, 0, 65535, 1);
    ASSERT_NE(handle, nullptr);
    ImageRecord* image = static_cast<ImageRecord*>(Objects_Find(Images_Table, 3));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 65535);
    EXPECT_EQ(image->height, 1);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(handle, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 65535);
    EXPECT_EQ(bm.bmHeight, 1);
    Draw_End();
    Images_End();
}

TEST_F(PrimitivesTest, ImageSizedWithOneSideZeroDrawsAtTheBitmapsOwnSize) {
    SurfaceTarget t(12, 12);
    DrawingContext* c = Begin(t, 0);
    HBITMAP img = Images_CreateDib(3, 2, 24);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, img);
    RECT all = {0, 0, 3, 2};
    FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SelectObject(mem, old);
    DeleteDC(mem);
    // With either side 0 the bitmap is copied by `BitBlt` at its own 3 by 2 size from (4, 5), so
    // columns 4 to 6 and rows 5 to 6 light, with no stretching.
    for (auto [w, h] : {std::pair{0, 7}, {7, 0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        std::fill(t.pixels.begin(), t.pixels.end(), 0);
        zv_test::StartGdiTrace(c->hdc);
        c->ops.image_sized(c, img, 4, 5, w, h);
        auto calls = zv_test::StopGdiTrace();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().function, "BitBlt");
        for (const auto& call : calls)
            EXPECT_NE(call.function, "StretchBlt");
        EXPECT_EQ(Lit(t), (PixelSet{{4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}));
    }
    Draw_End();
    DeleteObject(img);
}

// Sizes and coordinates near the 32-bit limits: edges beyond them saturate instead of
// wrapping round onto the target.
TEST_F(PrimitivesTest, ShapesAtTheIntegerLimitsDoNotWrap) {
    const int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    SurfaceTarget t(8, 8);
    DrawingContext* c = Begin(t, 0);
    // The far edge saturates rather than wrapping, so the box covers everything from (4, 4) to the
    // target's corner: 4 by 4 = 16 pixels.
    c->ops.box(c, 4, 4, kMax, kMax);  // reaches past the limit: everything right and below
    EXPECT_EQ(t.Count(0xFFFFFF), 16);
    EXPECT_EQ(t.At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(t.At(7, 7), 0xFFFFFFu);
    for (int32_t mode : {0, DRAW_MODE_OUTLINED}) {
        SCOPED_TRACE(mode);
        c->ops.set_mode(c, mode);
        c->ops.box(c, kMin, kMin, -1, -1);
        c->ops.box(c, kMin, 0, -1, 1);
        c->ops.box(c, kMax, kMax, kMax, kMax);
        c->ops.box(c, kMin, kMin, kMin, kMin);
        c->ops.round_box(c, kMax, kMax, kMax, kMax, kMax, kMax);
        c->ops.round_box(c, kMin, kMin, kMin, kMin, kMin, kMin);
        c->ops.circle(c, kMin, kMin, 1);
        c->ops.circle(c, kMax, kMax, 1);
        c->ops.circle(c, kMin, kMin, 0);
        c->ops.circle(c, kMax, kMax, 0);
        c->ops.circle(c, kMin, kMin, kMax);
        c->ops.circle(c, kMax, kMax, kMax);
        c->ops.ellipse(c, kMin, kMax, 1, 1);
        c->ops.ellipse(c, kMax, kMin, 1, 0);
        c->ops.ellipse(c, kMax, kMin, kMax, kMax);
        c->ops.ellipse(c, kMin, kMax, kMax, kMax);
        // None of the shapes placed at or beyond the limits adds a pixel in either mode; the count
        // stays at the 16 from the first box.
        EXPECT_EQ(t.Count(0xFFFFFF), 16);
    }
    // Far-reaching corners still round the box they are given.
    zv_test::StartGdiTrace(c->hdc);
    c->ops.round_box(c, 1, 2, 5, 4, kMax, kMin);
    auto calls = zv_test::StopGdiTrace();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(zv_test::ToString(calls[0]),
              zv_test::ToString({"RoundRect", {1, 2, 6, 6, kMax, kMin}}));
    Draw_End();
}

TEST_F(PrimitivesTest, XorModeInvertsShapesAndImages) {
    SurfaceTarget t(12, 12);
    DrawingContext* c = Begin(t, DRAW_MODE_XOR);
    // In XOR mode the line drawing mode is `R2_NOT`, so a shape inverts what lies under it rather
    // than painting the colour.
    EXPECT_EQ(GetROP2(c->hdc), R2_NOT);
    c->ops.box(c, 1, 1, 4, 4);
    EXPECT_EQ(t.Count(0xFFFFFF), 16);
    c->ops.box(c, 1, 1, 4, 4);  // twice: back to black
    // Inverting the same 4 by 4 twice leaves all 12 * 12 = 144 pixels black again.
    EXPECT_EQ(t.Count(0), 144);
    HBITMAP img = Images_CreateDib(2, 2, 24);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, img);
    SetPixelV(mem, 0, 0, RGB(255, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    c->ops.image(c, img, 6, 6);
    c->ops.image(c, img, 6, 6);  // SRCINVERT twice cancels out
    EXPECT_EQ(t.Count(0), 144);
    c->ops.image(c, img, 6, 6);
    // An odd number of inverting copies leaves the image's red pixel, which reads back as
    // 0xFF0000.
    EXPECT_EQ(t.At(6, 6), 0xFF0000u);
    Draw_End();
    DeleteObject(img);
}

TEST_F(PrimitivesTest, IconsDrawThroughDrawIconEx) {
    SurfaceTarget t(8, 8);
    DrawingContext* c = Begin(t, 0);
    HBITMAP colour = Images_CreateDib(2, 2, 24), mask = Images_CreateDib(2, 2, 24);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, colour);
    RECT all = {0, 0, 2, 2};
    FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SelectObject(mem, old);
    DeleteDC(mem);
    ICONINFO ii = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    zv_test::StartGdiTrace(c->hdc);
    // An icon handle goes through `DrawIconEx`, stretching the 2 by 2 white icon over 4 by 4 = 16
    // pixels.
    c->ops.image_sized(c, icon, 2, 2, 4, 4);
    auto calls = zv_test::StopGdiTrace();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().function, "DrawIconEx");
    EXPECT_EQ(t.Count(0xFFFFFF), 16);
    Draw_End();
    DestroyIcon(icon);
    DeleteObject(colour);
    DeleteObject(mask);
}

TEST_F(PrimitivesTest, RoundBoxAndBackColourPassTheirArguments) {
    SurfaceTarget t(30, 30);
    DrawingContext* c = Begin(t, DRAW_MODE_OUTLINED);
    zv_test::StartGdiTrace(c->hdc);
    c->ops.round_box(c, 2, 3, 20, 10, 4, 3);
    c->ops.set_back_colour(c, 0x00AB00);
    auto calls = zv_test::StopGdiTrace();
    ASSERT_EQ(calls.size(), 2u);
    // Right and bottom are 2 + 20 = 22 and 3 + 10 = 13, and the corner sizes 4 and 3 go to
    // `RoundRect` doubled as 8 and 6.
    EXPECT_EQ(zv_test::ToString(calls[0]), zv_test::ToString({"RoundRect", {2, 3, 22, 13, 8, 6}}));
    EXPECT_EQ(calls[1].function, "SetBkColor");
    EXPECT_EQ(calls[1].args[0], 0x00AB00);
    EXPECT_EQ(GetBkColor(c->hdc), 0x00AB00u);
    // `set_back_colour` goes straight to `SetBkColor` and leaves the cached back colour at its
    // unset value.
    EXPECT_EQ(c->current_back_colour, COLORREF(-1));  // not recorded
    EXPECT_GT(t.Count(0xFFFFFF), 40);
    Draw_End();
}

}  // namespace
