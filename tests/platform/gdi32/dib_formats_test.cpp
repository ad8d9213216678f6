// Drawing into every DIB format a program can ask for: raster operations of PatBlt, the
// smallest rectangles, AlphaBlend's alpha byte, mirrored StretchDIBits, colours on palette
// and one-bit DIBs. Every expected pixel is the stored value, written out per format.
#include "gdi_test_util.h"

#include <iterator>
#include <vector>

namespace {

enum class Table { None, Colour, Grey, BlackWhite, BlueYellow };

struct Format {
    const char* name;
    int bits;
    DWORD compression;
    DWORD masks[3];
    Table table;
    // Comparisons AND both sides with this mask, so stored bits outside the colour fields may hold
    // anything. Examples are the top byte of a 32-bit pixel and the top bit of 5-5-5; PatBlt's Pn
    // and DSTINVERT set those bits too.
    uint32_t significant;  // the stored bits that hold colour
};

const Format kRgb32 = {"32 RGB", 32, BI_RGB, {0, 0, 0}, Table::None, 0xFFFFFF};
const Format kBits32 = {"32 bit fields",          32,          BI_BITFIELDS,
                        {0xFF0000, 0xFF00, 0xFF}, Table::None, 0xFFFFFF};
const Format kRgb24 = {"24", 24, BI_RGB, {0, 0, 0}, Table::None, 0xFFFFFF};
// 5-5-5 is plain BI_RGB at 16 bits and leaves the top bit unused, hence 0x7FFF. 5-6-5 needs
// BI_BITFIELDS and its masks.
const Format kRgb555 = {"16 5-5-5", 16, BI_RGB, {0, 0, 0}, Table::None, 0x7FFF};
const Format kRgb565 = {"16 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, Table::None, 0xFFFF};
// The 8-bit and 4-bit colour formats share kVga for their first sixteen entries. The grey ones get
// evenly spaced greys from the Dib constructor.
const Format kPal8 = {"8 colour", 8, BI_RGB, {0, 0, 0}, Table::Colour, 0xFF};
const Format kGrey8 = {"8 grey", 8, BI_RGB, {0, 0, 0}, Table::Grey, 0xFF};
const Format kPal4 = {"4 colour", 4, BI_RGB, {0, 0, 0}, Table::Colour, 0xF};
const Format kGrey4 = {"4 grey", 4, BI_RGB, {0, 0, 0}, Table::Grey, 0xF};
const Format kMono = {"1", 1, BI_RGB, {0, 0, 0}, Table::BlackWhite, 0x1};
const Format kBlueYellow = {"1 blue and yellow", 1, BI_RGB, {0, 0, 0}, Table::BlueYellow, 0x1};

// The sixteen colours of the colour tables (as RGBQUAD DWORDs, 0x00RRGGBB); the 8-bit
// table has these first and black after them.
const DWORD kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                        0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// A top-down DIB section of a format, selected into a memory DC, with raw pixel access.
struct Dib {
    // Kept even when CreateDIBSection fails, so the destructor still deletes the DC.
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    // The DC's previous bitmap, put back before DeleteObject so the DIB section is no longer
    // selected when it is deleted.
    HGDIOBJ old = nullptr;
    // CreateDIBSection's pixel memory, null on failure. Get, Set and Fill use it unchecked, so
    // callers assert on bmp first.
    uint8_t* bits = nullptr;
    int w, h, bpp;
    // Rows are padded to a multiple of 4 bytes. Width 6 at 4 bits gives (24 + 31) / 32 = 1 word,
    // so 4 bytes; at 24 bits it gives (144 + 31) / 32 = 5 words, so 20 bytes.
    size_t stride;

    Dib(const Format& f, int width, int height)
        : w(width), h(height), bpp(f.bits), stride(((width * f.bits + 31) / 32) * 4) {
        // The header is followed by 256 DWORDs, so the block can be passed as a BITMAPINFO with
        // room for a full 8-bit table or three masks.
        struct {
            BITMAPINFOHEADER h;
            DWORD table[256];
        } bi{};
        // A negative height makes the DIB top-down, so memory row y is picture row y. Get and Set
        // rely on that.
        bi.h = Info(width, -height, f.bits).bmiHeader;
        bi.h.biCompression = f.compression;
        // With BI_BITFIELDS the three masks take the place of the first three table entries.
        if (f.compression == BI_BITFIELDS) memcpy(bi.table, f.masks, sizeof f.masks);
        // The number of table entries is 2, 16 or 256 for 1, 4 or 8 bits, and 0 above that, so the
        // loop writes nothing for those formats.
        const int n = f.bits <= 8 ? 1 << f.bits : 0;
        for (int i = 0; i < n; ++i) {
            switch (f.table) {
                case Table::Colour:
                    // In the 8-bit colour table, entries 16 to 255 are left black.
                    bi.table[i] = i < 16 ? kVga[i] : 0;
                    break;
                case Table::Grey: {
                    // Greys are spaced evenly from 0 to 255. At 4 bits entry i is i * 255 / 15 =
                    // 17i, so entry 6 is 0x666666; at 8 bits entry i is i.
                    DWORD v = DWORD(i * 255 / (n - 1));
                    bi.table[i] = v << 16 | v << 8 | v;
                    break;
                }
                case Table::BlackWhite:
                    bi.table[i] = i ? 0xFFFFFF : 0;
                    break;
                case Table::BlueYellow:
                    bi.table[i] = i ? 0xFFFF00 : 0x0000FF;
                    break;
                case Table::None:
                    break;
            }
        }
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        // DIB_RGB_COLORS makes the table entries RGB values rather than palette indices.
        bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p, nullptr,
                               0);
        bits = static_cast<uint8_t*>(p);
        // The bitmap is selected only on success, and the destructor restores only in that case.
        if (bmp) old = SelectObject(dc, bmp);
    }
    ~Dib() {
        if (bmp) {
            SelectObject(dc, old);
            DeleteObject(bmp);
        }
        DeleteDC(dc);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    // Returns the raw stored value, not a colour. At 1 bit the leftmost pixel is a byte's high
    // bit; at 4 bits an even x is the high nibble, e.g. x = 3 is the low nibble of row[1]. Deeper
    // formats copy bpp / 8 bytes into the low bytes of a zeroed value, so 24-bit pixels read as
    // 0x00RRGGBB-sized values.
    uint32_t Get(int x, int y) const {
        const uint8_t* row = bits + stride * size_t(y);
        switch (bpp) {
            case 1:
                return (row[x / 8] >> (7 - x % 8)) & 1;
            case 4:
                return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            case 8:
                return row[x];
        }
        uint32_t v = 0;
        memcpy(&v, row + size_t(x) * size_t(bpp / 8), size_t(bpp / 8));
        return v;
    }
    // Mirrors Get. The 1- and 4-bit cases rewrite only this pixel's bits and keep its neighbours
    // in the same byte. Deeper formats store the low bpp / 8 bytes of v and drop the rest.
    void Set(int x, int y, uint32_t v) {
        uint8_t* row = bits + stride * size_t(y);
        switch (bpp) {
            case 1: {
                uint8_t bit = uint8_t(0x80 >> (x % 8));
                row[x / 8] = uint8_t((row[x / 8] & ~bit) | (v & 1 ? bit : 0));
                return;
            }
            case 4: {
                int shift = x % 2 ? 0 : 4;
                row[x / 2] = uint8_t((row[x / 2] & ~(15 << shift)) | (v & 15) << shift);
                return;
            }
            case 8:
                row[x] = uint8_t(v);
                return;
        }
        memcpy(row + size_t(x) * size_t(bpp / 8), &v, size_t(bpp / 8));
    }
    void Fill(uint32_t v) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, v);
    }
};

// ---- PatBlt ------------------------------------------------------------------------------

struct PatRop {
    // The raster operation passed to PatBlt.
    DWORD rop;
    // Gives the expected stored value bitwise from the brush as stored (p) and the destination
    // (d). Bits beyond the format are discarded later through the format's significant mask.
    uint32_t (*result)(uint32_t p, uint32_t d);
};

// The sixteen operations of pattern and destination alone, each with its boolean meaning.
const PatRop kPatRops[] = {
    {0x000042, [](uint32_t, uint32_t) { return 0u; }},             // BLACKNESS
    {0x0500A9, [](uint32_t p, uint32_t d) { return ~(p | d); }},   // DPon
    {0x0A0329, [](uint32_t p, uint32_t d) { return d & ~p; }},     // DPna
    {0x0F0001, [](uint32_t p, uint32_t) { return ~p; }},           // Pn
    {0x500325, [](uint32_t p, uint32_t d) { return p & ~d; }},     // PDna
    {0x550009, [](uint32_t, uint32_t d) { return ~d; }},           // DSTINVERT
    {0x5A0049, [](uint32_t p, uint32_t d) { return p ^ d; }},      // PATINVERT
    {0x5F00E9, [](uint32_t p, uint32_t d) { return ~(p & d); }},   // DPan
    {0xA000C9, [](uint32_t p, uint32_t d) { return p & d; }},      // DPa
    {0xA50065, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},   // PDxn
    {0xAA0029, [](uint32_t, uint32_t d) { return d; }},            // D
    {0xAF0229, [](uint32_t p, uint32_t d) { return d | ~p; }},     // DPno
    {0xF00021, [](uint32_t p, uint32_t) { return p; }},            // PATCOPY
    {0xF50225, [](uint32_t p, uint32_t d) { return p | ~d; }},     // PDno
    {0xFA0089, [](uint32_t p, uint32_t d) { return p | d; }},      // DPo
    {0x00FF0062, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }},  // WHITENESS
};

struct PatCase {
    const Format* format;
    COLORREF brush;
    uint32_t pattern;  // the brush as stored
    uint32_t dest[2];  // the destination's two columns
};

TEST(GdiPatBlt, EveryOperationOfPatternAndDestinationOnEveryFormat) {
    // Worked pattern values: RGB(0x10, 0x38, 0x58) in 5-5-5 is 2, 7, 11, giving 2 << 10 | 7 << 5 |
    // 11 = 0x08EB. In 5-6-5 green keeps six bits, 0x38 >> 2 = 14, giving 2 << 11 | 14 << 5 | 11 =
    // 0x11CB. Palette entry 6 is kVga's 0x008080, and grey 0x666666 is 4-bit entry 6.
    const PatCase cases[] = {
        {&kRgb32, RGB(0x12, 0x34, 0x56), 0x123456, {0x0F5AC3, 0xF0A53C}},
        {&kBits32, RGB(0x12, 0x34, 0x56), 0x123456, {0x0F5AC3, 0xF0A53C}},
        {&kRgb24, RGB(0x12, 0x34, 0x56), 0x123456, {0x0F5AC3, 0xF0A53C}},
        {&kRgb555, RGB(0x10, 0x38, 0x58), 0x08EB, {0x5AC3, 0x253C}},
        {&kRgb565, RGB(0x10, 0x38, 0x58), 0x11CB, {0x5AC3, 0xA53C}},
        {&kPal8, RGB(0x00, 0x80, 0x80), 6, {0xA5, 0x3C}},
        {&kGrey8, RGB(0x5C, 0x5C, 0x5C), 0x5C, {0xA5, 0x3C}},
        {&kPal4, RGB(0x00, 0x80, 0x80), 6, {0xA, 0x3}},
        {&kGrey4, RGB(0x66, 0x66, 0x66), 6, {0xA, 0x3}},
        {&kMono, RGB(0xFF, 0xFF, 0xFF), 1, {0, 1}},
        {&kMono, RGB(0, 0, 0), 0, {0, 1}},
    };
    // Each case gets a fresh 6 x 2 DIB, and one brush stays selected for all sixteen operations.
    for (const PatCase& pc : cases) {
        SCOPED_TRACE(pc.format->name);
        Dib dib(*pc.format, 6, 2);
        ASSERT_NE(dib.bmp, nullptr);
        HBRUSH brush = CreateSolidBrush(pc.brush);
        HGDIOBJ old = SelectObject(dib.dc, brush);
        for (const PatRop& pr : kPatRops) {
            SCOPED_TRACE(testing::Message() << std::hex << "rop 0x" << pr.rop);
            // Both rows are rewritten before each operation, so every operation starts from the
            // same alternating dest[0], dest[1] columns.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 6; ++x)
                    dib.Set(x, y, pc.dest[x % 2]);
            // Columns 1 to 4 of the top row.
            EXPECT_TRUE(PatBlt(dib.dc, 1, 0, 4, 1, pr.rop));
            // Top-row columns 1 to 4 take the operation's result, and columns 0 and 5 keep the
            // destination. Row 1 is compared unmasked because nothing drew on it, so it still
            // holds exactly what Set wrote.
            for (int x = 0; x < 6; ++x) {
                const uint32_t d = pc.dest[x % 2];
                const uint32_t want = (x >= 1 && x <= 4) ? pr.result(pc.pattern, d) : d;
                EXPECT_EQ(dib.Get(x, 0) & pc.format->significant, want & pc.format->significant)
                    << "x " << x;
                EXPECT_EQ(dib.Get(x, 1), d) << "x " << x;
            }
        }
        // Operations that read a source are not PatBlt's.
        EXPECT_FALSE(PatBlt(dib.dc, 0, 0, 2, 2, SRCCOPY));
        EXPECT_FALSE(PatBlt(dib.dc, 0, 0, 2, 2, 0x00B8074A));
        // The old brush goes back before the created one is deleted.
        SelectObject(dib.dc, old);
        DeleteObject(brush);
    }
}

// ---- Rectangle -----------------------------------------------------------------------------

TEST(GdiRectangle, OneByOneDrawsNothingOnEveryFormat) {
    for (const Format* f : {&kRgb32, &kBits32, &kRgb24, &kRgb555, &kRgb565, &kPal8, &kGrey8, &kPal4,
                            &kGrey4, &kMono}) {
        SCOPED_TRACE(f->name);
        Dib dib(*f, 4, 4);
        ASSERT_NE(dib.bmp, nullptr);
        // Everything starts at 0, so any drawn pixel shows as nonzero.
        dib.Fill(0);
        // Pen and brush of one colour, and of two.
        for (COLORREF brush : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
            Tools t(dib.dc, RGB(255, 255, 255), brush);
            // With right and bottom excluded, (1, 1)-(2, 2) is a single-pixel box. (3, 3)-(2, 2)
            // is the same size with its corners reversed.
            EXPECT_TRUE(Rectangle(dib.dc, 1, 1, 2, 2));
            EXPECT_TRUE(Rectangle(dib.dc, 3, 3, 2, 2));
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dib.Get(x, y), 0u) << x << "," << y;
        // A box two pixels wide is its outline.
        {
            Tools t(dib.dc, RGB(255, 255, 255), RGB(255, 255, 255));
            EXPECT_TRUE(Rectangle(dib.dc, 1, 1, 3, 2));
        }
        // White is stored differently per format, so only "not 0" is checked. The box (1, 1)-(3,
        // 2) covers (1, 1) and (2, 1) only, and column 3 and row 2 stay 0.
        EXPECT_NE(dib.Get(1, 1), 0u);
        EXPECT_NE(dib.Get(2, 1), 0u);
        EXPECT_EQ(dib.Get(3, 1), 0u);
        EXPECT_EQ(dib.Get(1, 2), 0u);
    }
}

// ---- Solid colours on one-bit DIBs -----------------------------------------------------

TEST(GdiMonoDib, SolidColoursOtherThanTheBackgroundStayVisible) {
    // Neither colour is an entry of either one-bit table.
    constexpr COLORREF kSky = RGB(0x33, 0xAA, 0xFF), kDark = RGB(0x40, 0x40, 0x40);
    struct Case {
        const Format* format;
        COLORREF bk, colour;
        // Which entry the background decides applies to these drawings; SetPixel ignores it.
        uint32_t solid;  // drawn by pens, brushes and PatBlt
        uint32_t pixel;  // set by SetPixel: the nearest entry
    };
    const Case cases[] = {
        // Entries of the table draw as themselves.
        {&kMono, RGB(255, 255, 255), RGB(255, 255, 255), 1, 1},
        {&kMono, RGB(255, 255, 255), RGB(0, 0, 0), 0, 0},
        {&kMono, RGB(0, 0, 0), RGB(255, 255, 255), 1, 1},
        {&kBlueYellow, RGB(255, 255, 255), RGB(0, 0, 255), 0, 0},
        {&kBlueYellow, RGB(255, 255, 255), RGB(255, 255, 0), 1, 1},
        // Any other colour takes the entry the background does not.
        {&kMono, RGB(255, 255, 255), kSky, 0, 1},
        {&kMono, RGB(255, 255, 255), kDark, 0, 0},
        {&kMono, RGB(0, 0, 0), kSky, 1, 1},
        {&kMono, RGB(0, 0, 0), kDark, 1, 0},
        {&kBlueYellow, RGB(255, 255, 255), kDark, 0, 0},
        {&kBlueYellow, RGB(0, 0, 0), kDark, 1, 0},
        // The background colour itself takes its nearest entry.
        {&kMono, kSky, kSky, 1, 1},
        {&kMono, kDark, kDark, 0, 0},
        {&kBlueYellow, RGB(255, 255, 255), RGB(255, 255, 255), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format->name << std::hex << ", background 0x" << c.bk
                                        << ", colour 0x" << c.colour);
        Dib dib(*c.format, 8, 8);
        ASSERT_NE(dib.bmp, nullptr);
        // The fill is the other entry, so every pixel expected to be solid differs from its
        // starting value and a skipped drawing shows up.
        const uint32_t blank = 1 - c.solid;
        dib.Fill(blank);
        // Set before any drawing, because the solid value depends on it.
        SetBkColor(dib.dc, c.bk);
        {
            Tools t(dib.dc, c.colour, c.colour);
            // Pixels drawn: the rectangle covers (0, 0)-(2, 2); the line covers (0, 4)-(2, 4) and
            // stops before (3, 4); PATCOPY uses the brush Tools selected over (4, 0)-(5, 1);
            // FillRect covers (4, 4)-(5, 5).
            EXPECT_TRUE(Rectangle(dib.dc, 0, 0, 3, 3));
            MoveToEx(dib.dc, 0, 4, nullptr);
            EXPECT_TRUE(LineTo(dib.dc, 3, 4));
            EXPECT_TRUE(PatBlt(dib.dc, 4, 0, 2, 2, PATCOPY));
        }
        HBRUSH brush = CreateSolidBrush(c.colour);
        RECT r{4, 4, 6, 6};
        EXPECT_TRUE(FillRect(dib.dc, &r, brush));
        DeleteObject(brush);
        for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{2, 2}, POINT{0, 4}, POINT{2, 4},
                        POINT{4, 0}, POINT{5, 1}, POINT{4, 4}, POINT{5, 5}})
            EXPECT_EQ(dib.Get(p.x, p.y), c.solid) << p.x << "," << p.y;
        // The line's excluded end point and the pixel past FillRect's excluded corner must keep
        // the fill.
        EXPECT_EQ(dib.Get(3, 4), blank);
        EXPECT_EQ(dib.Get(6, 6), blank);
        // SetPixelV ignores the background, e.g. kSky on white background stores 1 here while the
        // pens and brushes stored 0.
        SetPixelV(dib.dc, 7, 7, c.colour);
        EXPECT_EQ(dib.Get(7, 7), c.pixel);
    }
}

// ---- PALETTEINDEX and DIBINDEX ------------------------------------------------------------

TEST(GdiColours, PaletteIndexUsesTheSelectedPaletteAndDibIndexNamesAPixelValue) {
    struct Case {
        const Format* format;
        // Worked values: 5-5-5 gives 0x80 >> 3 = 16 for green and blue, so 16 << 5 | 16 = 0x0210.
        // 5-6-5 green keeps 6 bits, 0x80 >> 2 = 32, so 32 << 5 | 16 = 0x0410. The colour tables
        // hold 0x008080 at entry 6.
        uint32_t teal;       // RGB(0, 0x80, 0x80), entry 2 of the logical palette, as stored
        // DIBINDEX(n) is 0x10FF0000 | n. Without a colour table the cases expect it to store 0.
        COLORREF dib_index;  // DIBINDEX(n) of an entry of the table
        uint32_t stored;     // as stored
    };
    const Case cases[] = {
        {&kRgb32, 0x008080, 0x10FF0005, 0}, {&kBits32, 0x008080, 0x10FF0005, 0},
        {&kRgb24, 0x008080, 0x10FF0005, 0}, {&kRgb555, 0x0210, 0x10FF0005, 0},
        {&kRgb565, 0x0410, 0x10FF0005, 0},  {&kPal8, 6, 0x10FF0005, 5},
        {&kGrey8, 0x55, 0x10FF00A5, 0xA5},  {&kPal4, 6, 0x10FF0005, 5},
        {&kGrey4, 5, 0x10FF000B, 0xB},      {&kMono, 0, 0x10FF0001, 1},
    };
    // A LOGPALETTE laid out by hand with four entries in red, green, blue, flags order.
    struct {
        WORD version, count;
        PALETTEENTRY entries[4];
    } log{0x300, 4, {{0xFF, 0, 0, 0}, {0, 0xFF, 0, 0}, {0, 0x80, 0x80, 0}, {0xFF, 0xFF, 0, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
    ASSERT_NE(pal, nullptr);
    // PALETTEINDEX(2).
    const COLORREF palette_index_2 = 0x01000002;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format->name);
        Dib dib(*c.format, 8, 1);
        ASSERT_NE(dib.bmp, nullptr);
        // Everything starts at 1, which differs from every expected stored value except on the
        // one-bit DIB, so pixel 6 shows that only columns 0 to 5 were drawn.
        dib.Fill(1);
        // The palette is selected before drawing because palette-index colours refer to the
        // selected palette. It is restored before the loop ends so that DeleteObject later finds
        // it unselected.
        HGDIOBJ old_pal = SelectPalette(dib.dc, pal, FALSE);
        RECT r{0, 0, 2, 1};
        HBRUSH by_entry = CreateSolidBrush(palette_index_2);
        EXPECT_TRUE(FillRect(dib.dc, &r, by_entry));
        DeleteObject(by_entry);
        // Any top byte with bit 0 set names an entry.
        SetPixelV(dib.dc, 2, 0, 0x03000002);
        r = RECT{3, 0, 5, 1};
        HBRUSH by_value = CreateSolidBrush(c.dib_index);
        EXPECT_TRUE(FillRect(dib.dc, &r, by_value));
        DeleteObject(by_value);
        SetPixelV(dib.dc, 5, 0, c.dib_index);
        // Columns 0 to 2 were drawn by palette index and columns 3 to 5 by DIBINDEX, each by brush
        // then SetPixel.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dib.Get(x, 0), c.teal) << "x " << x;
        for (int x = 3; x < 6; ++x)
            EXPECT_EQ(dib.Get(x, 0), c.stored) << "x " << x;
        EXPECT_EQ(dib.Get(6, 0), 1u);
        SelectPalette(dib.dc, static_cast<HPALETTE>(old_pal), FALSE);
    }
    DeleteObject(pal);
}

// ---- AlphaBlend ----------------------------------------------------------------------------

TEST(GdiAlpha, SourcesWithoutAlphaAreOpaqueOntoAnAlphaByte) {
    struct Case {
        const Format* source;
        // For kPal8, index 15 is kVga's white; for kGrey4, index 15 is grey 255.
        uint32_t white;  // white as the source stores it
    };
    const Case cases[] = {
        {&kRgb24, 0xFFFFFF}, {&kRgb555, 0x7FFF}, {&kRgb565, 0xFFFF},
        {&kPal8, 15},        {&kGrey4, 15},      {&kMono, 1},
    };
    // Both destinations are 32-bit, so each has a top byte that the blend writes as alpha.
    for (const Format* dest : {&kRgb32, &kBits32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.source->name << " onto " << dest->name);
            Dib src(*c.source, 2, 1), dst(*dest, 2, 1);
            ASSERT_NE(src.bmp, nullptr);
            ASSERT_NE(dst.bmp, nullptr);
            src.Fill(c.white);
            // Starting at 0 shows that the top byte really receives the alpha: 0xFF for the whole
            // blend and 0x33 for the fifth.
            dst.Fill(0);
            // All of the source, then a fifth of it (0x33 of 0xFF: no rounding).
            BLENDFUNCTION whole{AC_SRC_OVER, 0, 0xFF, 0}, fifth{AC_SRC_OVER, 0, 0x33, 0};
            EXPECT_TRUE(GdiAlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, whole));
            EXPECT_TRUE(GdiAlphaBlend(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, 1, 1, fifth));
            EXPECT_EQ(dst.Get(0, 0), 0xFFFFFFFFu);
            // Blending 0xFF at 0x33 onto 0 gives 0x33 in every byte, including the top one.
            EXPECT_EQ(dst.Get(1, 0), 0x33333333u);
        }
    }
}

// ---- StretchDIBits -------------------------------------------------------------------------

// A 4 x 2 grey image in a format: rows "A B C D" over "E F G H", bottom-up or top-down.
struct Image {
    struct {
        BITMAPINFOHEADER h;
        DWORD table[256];
    } bi{};
    std::vector<uint8_t> bits;

    // Two rows of padded stride: 4 pixels take 16 bytes at 32 bits, (96 + 31) / 32 * 4 = 12 bytes
    // at 24 bits, and 4 bytes at 8 bits.
    Image(int depth, bool top_down) : bits(size_t(2 * Stride(depth))) {
        bi.h = Info(4, top_down ? -2 : 2, depth).bmiHeader;
        // Entry i is grey i, so an 8-bit pixel's index equals its grey level.
        for (int i = 0; i < 256; ++i)
            bi.table[i] = DWORD(i) << 16 | DWORD(i) << 8 | DWORD(i);
        for (int y = 0; y < 2; ++y) {
            // In a bottom-up image picture row 0 is the last memory row.
            const int row = top_down ? y : 1 - y;  // memory row of picture row y
            for (int x = 0; x < 4; ++x) {
                const uint32_t grey = Grey(x, y);
                // At 8 bits the index is stored. At 24 and 32 bits the grey is repeated into three
                // channels, e.g. 0x30 becomes 0x303030, and depth / 8 bytes are copied.
                const uint32_t v = depth == 8 ? grey : grey * 0x010101;
                memcpy(&bits[size_t(row * Stride(depth)) + size_t(x) * size_t(depth / 8)], &v,
                       size_t(depth / 8));
            }
        }
    }
    static int Stride(int depth) { return ((4 * depth + 31) / 32) * 4; }
    // Pixel (0, 0) is 0x10 (A), (3, 0) is 0x40 (D), (0, 1) is 0x50 (E) and (3, 1) is 0x80 (H).
    static uint32_t Grey(int x, int y) { return uint32_t(0x10 * (1 + x + 4 * y)); }
    const BITMAPINFO* Header() const { return reinterpret_cast<const BITMAPINFO*>(&bi); }
};

// Pixels of picture row y of the image, as a 32-bit DIB stores them.
constexpr uint32_t kA = 0x101010, kB = 0x202020, kC = 0x303030, kD = 0x404040;
constexpr uint32_t kE = 0x505050, kF = 0x606060, kG = 0x707070, kH = 0x808080;

struct StretchCase {
    const char* what;
    int x, w;  // destination columns; row 0, one row high
    // The source y handed to StretchDIBits; the source is always x 0, 4 wide and 1 high.
    int src_y;
    bool top_down;
    DWORD rop;
    uint32_t row0[8];  // destination row 0 afterwards (0 where nothing was drawn)
};

// Every case runs at 32, 24 and 8 bits with a fresh image and a fresh 8 x 2 canvas.
void ExpectStretchDIBits(const StretchCase* cases, size_t count) {
    for (int depth : {32, 24, 8}) {
        for (size_t i = 0; i < count; ++i) {
            const StretchCase& c = cases[i];
            SCOPED_TRACE(testing::Message() << depth << " bits, " << c.what);
            Image img(depth, c.top_down);
            Canvas canvas(8, 2);
            // SRCAND onto white leaves the source's colour, so untouched pixels read white. A 0 in
            // row0 therefore means white for SRCAND cases.
            canvas.Clear(c.rop == SRCAND ? 0xFFFFFF : 0);
            // StretchDIBits returns the number of lines copied, and 0 on failure.
            EXPECT_NE(StretchDIBits(canvas.dc, c.x, 0, c.w, 1, 0, c.src_y, 4, 1, img.bits.data(),
                                    img.Header(), DIB_RGB_COLORS, c.rop),
                      0);
            for (int x = 0; x < 8; ++x) {
                const uint32_t want = c.rop == SRCAND && !c.row0[x] ? 0xFFFFFF : c.row0[x];
                EXPECT_EQ(canvas.At(x, 0), want) << "x " << x;
            }
        }
    }
}

TEST(GdiBlit, StretchDIBitsCopyMirroredEndsOnTheGivenCorner) {
    const StretchCase cases[] = {
        // The top row, and the bottom row (source y counts from the bottom).
        {"copy", 1, 4, 1, false, SRCCOPY, {0, kA, kB, kC, kD, 0, 0, 0}},
        {"copy bottom", 1, 4, 0, false, SRCCOPY, {0, kE, kF, kG, kH, 0, 0, 0}},
        // Mirrored: a copy covers x + w + 1 .. x.
        {"copy mirrored", 6, -4, 1, false, SRCCOPY, {0, 0, 0, kD, kC, kB, kA, 0}},
    };
    ExpectStretchDIBits(cases, std::size(cases));
}

TEST(GdiBlit, StretchDIBitsCopyCountsTopDownRowsFromTheBottom) {
    const StretchCase cases[] = {
        // A copy counts the source y of a top-down image from the bottom too; other
        // operations from the top.
        {"copy top-down", 1, 4, 0, true, SRCCOPY, {0, kE, kF, kG, kH, 0, 0, 0}},
        {"and top-down", 1, 4, 0, true, SRCAND, {0, kA, kB, kC, kD, 0, 0, 0}},
        // Mirrored, other operations than a copy cover x + w .. x - 1.
        {"and mirrored", 6, -4, 1, false, SRCAND, {0, 0, kD, kC, kB, kA, 0, 0}},
    };
    ExpectStretchDIBits(cases, std::size(cases));
}

// ---- Bit-field formats ---------------------------------------------------------------

const Format kBgr32 = {"32 blue-green-red",      32,          BI_BITFIELDS,
                       {0xFF, 0xFF00, 0xFF0000}, Table::None, 0xFFFFFF};
// Each 8-bit channel lands in the top 8 bits of a 10-bit field.
const Format k101010 = {"32 10-10-10", 32,        BI_BITFIELDS, {0x3FF00000, 0xFFC00, 0x3FF},
                        Table::None,   0x3FFFFFFF};
const Format k666 = {"32 6-6-6", 32, BI_BITFIELDS, {0x3F000, 0xFC0, 0x3F}, Table::None, 0x3FFFF};
const Format k444 = {"16 4-4-4", 16, BI_BITFIELDS, {0xF00, 0xF0, 0xF}, Table::None, 0xFFF};

TEST(GdiDib, AnyContiguousBitFieldsAreDrawnInto) {
    constexpr COLORREF kOrange = RGB(0xFF, 0x80, 0x12);
    struct Case {
        const Format* format;
        uint32_t orange;  // kOrange as stored
        COLORREF read;    // what GetPixel gives back for it
        uint32_t white;   // white as stored
    };
    // Worked values: 10-10-10 shifts each channel up 2, so 0xFF, 0x80, 0x12 become 0x3FC, 0x200,
    // 0x48, giving 0x3FC80048, and white is 0x3FCFF3FC. 6-6-6 keeps the top 6 bits, 0x3F, 0x20,
    // 0x04, giving 0x3F804. GetPixel then repeats the top bits into the low ones, so 0x20 reads as
    // 0x82 and 0x04 as 0x10. 4-4-4 stores 0xF81 and reads back 0x88 and 0x11.
    const Case cases[] = {
        {&kBgr32, 0x1280FF, RGB(0xFF, 0x80, 0x12), 0xFFFFFF},
        {&k101010, 0x3FC80048, RGB(0xFF, 0x80, 0x12), 0x3FCFF3FC},
        {&k666, 0x3F804, RGB(0xFF, 0x82, 0x10), 0x3FFFF},
        {&k444, 0xF81, RGB(0xFF, 0x88, 0x11), 0xFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format->name);
        Dib dib(*c.format, 8, 4);
        ASSERT_NE(dib.bmp, nullptr);
        ASSERT_NE(dib.bits, nullptr);
        DIBSECTION ds{};
        // For a DIB section, GetObject fills and counts the whole DIBSECTION, including the masks
        // in dsBitfields.
        ASSERT_EQ(GetObjectA(dib.bmp, sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBmih.biCompression, DWORD(BI_BITFIELDS));
        EXPECT_EQ(ds.dsBitfields[0], c.format->masks[0]);
        EXPECT_EQ(ds.dsBitfields[1], c.format->masks[1]);
        EXPECT_EQ(ds.dsBitfields[2], c.format->masks[2]);
        dib.Fill(0);
        // Row 0: a brush, a pen, a pixel.
        HBRUSH brush = CreateSolidBrush(kOrange);
        RECT r{0, 0, 2, 1};
        EXPECT_TRUE(FillRect(dib.dc, &r, brush));
        DeleteObject(brush);
        {
            Tools t(dib.dc, kOrange, kOrange);
            MoveToEx(dib.dc, 2, 0, nullptr);
            EXPECT_TRUE(LineTo(dib.dc, 4, 0));
        }
        SetPixelV(dib.dc, 4, 0, kOrange);
        SetPixelV(dib.dc, 5, 0, RGB(255, 255, 255));
        // Columns 0 and 1 come from the brush, 2 and 3 from the line (its end at 4 is excluded),
        // and 4 from SetPixelV; column 5 is white and column 6 untouched.
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dib.Get(x, 0) & c.format->significant, c.orange) << "x " << x;
        EXPECT_EQ(dib.Get(5, 0) & c.format->significant, c.white);
        EXPECT_EQ(dib.Get(6, 0), 0u);
        EXPECT_EQ(GetPixel(dib.dc, 0, 0), c.read);
        EXPECT_EQ(GetPixel(dib.dc, 5, 0), RGB(255, 255, 255));
        // Row 1 from an ordinary 32-bit DIB, and back through it into row 2.
        Canvas rgb(8, 1);
        // The orange as 0x00RRGGBB.
        rgb.Clear(0x00FF8012);
        EXPECT_TRUE(BitBlt(dib.dc, 0, 1, 3, 1, rgb.dc, 0, 0, SRCCOPY));
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dib.Get(x, 1) & c.format->significant, c.orange) << "x " << x;
        // The blit was 3 wide, so column 3 keeps its 0.
        EXPECT_EQ(dib.Get(3, 1), 0u);
        rgb.Clear(0);
        // Reads row 0 back through an ordinary 32-bit DIB. The expected value is c.read rewritten
        // as 0x00RRGGBB.
        EXPECT_TRUE(BitBlt(rgb.dc, 0, 0, 8, 1, dib.dc, 0, 0, SRCCOPY));
        const uint32_t read = uint32_t(GetRValue(c.read)) << 16 | uint32_t(GetGValue(c.read)) << 8 |
                              GetBValue(c.read);
        EXPECT_EQ(rgb.At(0, 0), read);
        EXPECT_EQ(rgb.At(5, 0), 0xFFFFFFu);
        EXPECT_EQ(rgb.At(6, 0), 0u);
        // Inverting sets every bit of every field.
        EXPECT_TRUE(PatBlt(dib.dc, 6, 0, 1, 1, DSTINVERT));
        // Inverting 0 fills every field, unlike white in 10-10-10, which leaves each field's two
        // low bits clear.
        EXPECT_EQ(dib.Get(6, 0) & c.format->significant, c.format->significant);
    }
}

TEST(GdiDib, BitFieldsThatOverlapOrAreNotOneRunAreRefused) {
    const DWORD bad[][3] = {
        {0, 0xFF00, 0xFF},           // an empty mask
        {0xF0F000, 0xF00, 0xF},      // a gap in red
        {0xFF0000, 0xFFFF00, 0xFF},  // red and green overlap
    };
    for (const auto& masks : bad) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << masks[0] << " " << masks[1] << " " << masks[2]);
        // The significant mask is never used because no pixel is read.
        const Format f = {"bad", 32, BI_BITFIELDS, {masks[0], masks[1], masks[2]}, Table::None, 0};
        Dib dib(f, 2, 2);
        // A refused mask set leaves CreateDIBSection returning null. The destructor still deletes
        // the DC.
        EXPECT_EQ(dib.bmp, nullptr);
    }
}

// ---- Colours blitted and blended onto palette DIBs -----------------------------------------

// Dark red, dark grey, mid grey: blits and blends take the entry nearest the centre of the
// colour's 5-5-5 cell (its lowest value plus 4 in each channel), SetPixel the entry nearest
// the colour itself.
const COLORREF kCellColours[3] = {RGB(0x40, 0, 0), RGB(0x19, 0x19, 0x19), RGB(0x60, 0x60, 0x60)};

struct CellCase {
    const Format* format;
    // Expected for the BitBlt row and the AlphaBlend row alike.
    uint32_t blitted[3];
    // Expected for the SetPixelV row.
    uint32_t set[3];
};

void ExpectCellColours(const CellCase* cases, size_t count) {
    const COLORREF* colours = kCellColours;
    for (size_t i = 0; i < count; ++i) {
        const CellCase& c = cases[i];
        SCOPED_TRACE(c.format->name);
        Canvas src(3, 1);
        // The source canvas takes colours as 0x00RRGGBB.
        for (int x = 0; x < 3; ++x)
            src.px[x] = uint32_t(GetRValue(colours[x])) << 16 |
                        uint32_t(GetGValue(colours[x])) << 8 | GetBValue(colours[x]);
        Dib dib(*c.format, 3, 3);
        ASSERT_NE(dib.bmp, nullptr);
        dib.Fill(0);
        // Row 0 is drawn by BitBlt, row 1 by a fully opaque AlphaBlend of the same source, and row
        // 2 pixel by pixel.
        EXPECT_TRUE(BitBlt(dib.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY));
        BLENDFUNCTION whole{AC_SRC_OVER, 0, 0xFF, 0};
        EXPECT_TRUE(GdiAlphaBlend(dib.dc, 0, 1, 3, 1, src.dc, 0, 0, 3, 1, whole));
        for (int x = 0; x < 3; ++x)
            SetPixelV(dib.dc, x, 2, colours[x]);
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << std::hex << "colour 0x" << colours[x]);
            EXPECT_EQ(dib.Get(x, 0), c.blitted[x]) << "BitBlt";
            EXPECT_EQ(dib.Get(x, 1), c.blitted[x]) << "AlphaBlend";
            EXPECT_EQ(dib.Get(x, 2), c.set[x]) << "SetPixel";
        }
    }
}

TEST(GdiPaletteDib, BlitsAndBlendsTakeTheEntryNearestTheColoursCell) {
    // Grey example: 0x19 lies in the cell starting at 0x18, whose centre is 0x1C, so blits store
    // 0x1C while SetPixel stores 0x19; 0x60 blits to 0x64.
    const CellCase cases[] = {
        {&kPal8, {1, 0, 7}, {0, 0, 7}},
        {&kGrey8, {0x19, 0x1C, 0x64}, {0x15, 0x19, 0x60}},
        {&kMono, {0, 0, 0}, {0, 0, 0}},
    };
    ExpectCellColours(cases, std::size(cases));
}

TEST(GdiPaletteDib, FourBitBlitsAndBlendsTakeTheEntryNearestTheColoursCell) {
    const CellCase cases[] = {
        {&kPal4, {1, 0, 7}, {0, 0, 7}},
        {&kGrey4, {1, 2, 6}, {1, 1, 6}},
    };
    ExpectCellColours(cases, std::size(cases));
}

TEST(GdiAlpha, BlendsOntoOneBitDibsTakeTheNearestEntryOfTheirTable) {
    // The blended colour goes to the entry nearest the centre of its 5-5-5 cell, as on any
    // palette DIB; the background colour plays no part, unlike a pen's.
    struct Case {
        const Format* format;
        // The source is a one-pixel canvas, blended at constant alpha c.alpha.
        uint32_t source;  // 0x00RRGGBB, blended onto entry 0
        BYTE alpha;
        uint32_t want;
    };
    const Case cases[] = {
        {&kMono, 0xFFFFFF, 0xFF, 1},       {&kMono, 0xFFFFFF, 0x80, 1},
        {&kMono, 0xFFFFFF, 0x70, 0},       {&kMono, 0x33AAFF, 0xFF, 1},
        {&kMono, 0x404040, 0xFF, 0},       {&kBlueYellow, 0xFFFF00, 0xFF, 1},
        {&kBlueYellow, 0xFFFFFF, 0xFF, 1}, {&kBlueYellow, 0x000000, 0xFF, 0},
        {&kBlueYellow, 0xFFFF00, 0x80, 1}, {&kBlueYellow, 0xFFFF00, 0x40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format->name << std::hex << ", source 0x" << c.source
                                        << ", alpha 0x" << int(c.alpha));
        Canvas src(1, 1);
        src.px[0] = c.source;
        Dib dib(*c.format, 2, 1);
        ASSERT_NE(dib.bmp, nullptr);
        dib.Fill(0);
        // Every case must give the same entry under a white and a black background. Pixel 0 is
        // reset to entry 0 each time so both blends start alike.
        for (COLORREF bk : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
            SetBkColor(dib.dc, bk);
            dib.Set(0, 0, 0);
            BLENDFUNCTION blend{AC_SRC_OVER, 0, c.alpha, 0};
            EXPECT_TRUE(GdiAlphaBlend(dib.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, blend));
            EXPECT_EQ(dib.Get(0, 0), c.want) << "background " << bk;
            // Only a 1 x 1 area is blended, so pixel 1 keeps the Fill value.
            EXPECT_EQ(dib.Get(1, 0), 0u);
        }
    }
}

}  // namespace
