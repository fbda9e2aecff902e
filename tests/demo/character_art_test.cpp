// Character art: the picture shrunk to one sample a 6 x 8 cell, each cell
// drawn as a character of its ink level.
#include "character_art.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>
#include <set>

#include "demo_folder.h"
#include "dialogs.h"

using namespace kr32demo;
using namespace kr32demo::test;

namespace {

// RGB32 is chosen because QImage's comparison also fails on differing formats. The fill is needed
// since a new QImage has undefined pixels.
QImage uniform(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// A picture of 6 x 8 cells, each of one grey, the greys running through
// 0..255 in steps of 5.
QImage grey_cells(int columns, int rows) {
    // With 8 columns and 7 rows the 56 cells are numbered row by row. Cell 21, at column 5 of row
    // 2, gets grey 105; cell 51 reaches 255 and the last four stay there.
    QImage image(columns * 6, rows * 8, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int g = std::min(255, 5 * (r * columns + c));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 6; ++x) image.setPixel(c * 6 + x, r * 8 + y, qRgb(g, g, g));
        }
    return image;
}

// The codes whose glyph the cell at (c, r) shows, drawn in `ink` on white.
std::set<int> codes_drawn(const QImage& image, int c, int r, QRgb ink) {
    // A set is returned because several codes may have the same picture, a blank one for instance,
    // so the pixels alone cannot always tell which code was drawn.
    std::set<int> codes;
    for (int code = 0; code < 256; ++code) {
        bool same = true;
        for (int y = 0; y < 8 && same; ++y)
            for (int x = 0; x < 6 && same; ++x) {
                // Each glyph row is a byte with its leftmost pixel in the top bit. The six columns
                // use 0x80 down to 0x04, and the two lowest bits are not looked at.
                const bool inked = glyph(code)[y] & (0x80 >> x);
                same = (image.pixel(c * 6 + x, r * 8 + y) == (inked ? ink : qRgb(255, 255, 255)));
            }
        if (same) codes.insert(code);
    }
    return codes;
}

// The result is null if the form did not start, hence the check after each call. The folder stays
// with the caller and has to outlive the form's use of it, because its temporary directory is
// removed when it is destroyed.
std::unique_ptr<Form1> with_picture(DemoFolder& folder) { return folder.start(); }

}  // namespace

// Renders pictures whose cells are known in advance and reads the characters back from the pixels
// shown. Index 0 of the mnuBW and mnuCol menus picks characters by ink level, index 2 uses the
// fixed woof codes. The ink level choice is random within a level, so those tests accept any code
// of the level, while the woof tests expect one exact code.
class CharacterArtTest : public QObject {
    Q_OBJECT
private slots:
    void theInkLevelTable() {
        // The scale runs against the grey value: white needs no ink and black gets 48, the number
        // of pixels in a 6 x 8 cell.
        QCOMPARE(ink_level(255), 0);
        QCOMPARE(ink_level(0), 48);
        QCOMPARE(level_codes(13).size(), size_t{21});
        // Code 147 stands twice among the 21 entries, so a row is a list with repeats and not a
        // set. Removing the duplicate would change the row.
        QCOMPARE(std::count(level_codes(13).begin(), level_codes(13).end(), 147), 2);
        for (int g : {245, 249}) {
            int code = 0;
            Get_Ascii_Char(g, code);
            QCOMPARE(code, 250);
        }
        // The seed follows the clock, so draws made too close together could repeat. With at least
        // 50 microseconds after each of the 200 draws, more than one code has to turn up for the
        // same grey.
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            int code = 0;
            Get_Ascii_Char(128, code);
            seen.insert(code);
            QThread::usleep(50);  // a new clock tick for the next seed
        }
        QVERIFY(std::includes(std::set<int>{177, 220, 221, 222, 223}.begin(),
                              std::set<int>{177, 220, 221, 222, 223}.end(), seen.begin(), seen.end()));
        QVERIFY(seen.size() > 1);
        // No row lists the codes 0, 9, 10, 13 or 255.
        for (int level = 0; level <= 48; ++level)
            for (int code : level_codes(level))
                QVERIFY(code != 0 && code != 9 && code != 10 && code != 13 && code != 255);
        // The pairs sit on both edges of each band: 0 to 64, 65 to 112, 113 to 160, 161 to 208 and
        // 209 to 255. Moving a limit by one breaks a row.
        for (auto [g, code] : {std::pair{0, 219},
                               {64, 219},
                               {65, 178},
                               {112, 178},
                               {113, 177},
                               {160, 177},
                               {161, 176},
                               {208, 176},
                               {209, 250},
                               {255, 250}})
            QCOMPARE(woof_code(g), code);
    }

    void whiteAndBlackPictures() {
        DemoFolder white(true, uniform(30, 16, Qt::white));
        auto form = with_picture(white);
        QVERIFY(form);
        form->mnuBW[0]->trigger();
        QCOMPARE(form->Picture1->shown_image(), uniform(30, 16, Qt::white));  // spaces only
        // Undoes the first rendering, so that the next one starts from the white picture again.
        form->Command2_Click();
        form->mnuBW[2]->trigger();  // woof: dots only
        const QImage dots = form->Picture1->shown_image();
        // 30 x 16 pixels make 5 x 2 cells. Woof has no blank character: even grey 255 maps to code
        // 250.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c) QVERIFY(codes_drawn(dots, c, r, qRgb(0, 0, 0)).count(250));
        DemoFolder black(true, uniform(30, 16, Qt::black));
        auto dark = with_picture(black);
        QVERIFY(dark);
        // Full blocks in black reproduce a black picture exactly, so all four renderings can be
        // compared with the source. The undo at the start of each round also has to be harmless
        // when nothing has been rendered yet.
        for (QAction* a : {dark->mnuBW[0], dark->mnuBW[2], dark->mnuCol[0], dark->mnuCol[2]}) {
            dark->Command2_Click();
            a->trigger();
            QCOMPARE(dark->Picture1->shown_image(), uniform(30, 16, Qt::black));  // full blocks
            // The art shows on the box while its picture is null, so code that needs the
            // characters has to read shown_image().
            QVERIFY(dark->Picture1->picture().isNull());
            QVERIFY(dark->Command2->isVisible());
            QVERIFY(dark->Command1->isHidden());
        }
    }

    void everyCellShowsACodeOfItsInkLevel() {
        DemoFolder folder(true, grey_cells(8, 7));
        auto form = with_picture(folder);
        QVERIFY(form);
        form->mnuBW[0]->trigger();
        const QImage art = form->Picture1->shown_image();
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 8; ++c) {
                const int g = std::min(255, 5 * (r * 8 + c));
                const std::vector<int>& level = level_codes(ink_level(g));
                bool found = false;
                // One matching code is enough: codes with equal glyphs are all reported, and some
                // of them may belong to other levels.
                for (int code : codes_drawn(art, c, r, qRgb(0, 0, 0)))
                    found = found || std::find(level.begin(), level.end(), code) != level.end();
                QVERIFY2(found, qPrintable(QStringLiteral("grey %1").arg(g)));
            }
        // Coloured: each character in its cell's colour.
        form->Command2_Click();
        form->mnuCol[2]->trigger();
        const QImage woof = form->Picture1->shown_image();
        QVERIFY(codes_drawn(woof, 0, 0, qRgb(0, 0, 0)).count(219));
        // Cell 21 has grey 105, inside the band 65 to 112 of code 178, and the character is drawn
        // in that same grey.
        QVERIFY(codes_drawn(woof, 5, 2, qRgb(105, 105, 105)).count(178));
    }

    void theBoxIsNarrowedToWholeCells() {
        DemoFolder folder(true, uniform(100, 50, QColor(90, 90, 90)));
        auto form = with_picture(folder);
        QVERIFY(form);
        form->mnuCol[0]->trigger();
        // Partial cells are dropped: 100 / 6 gives 16 columns, 96 pixels, and 50 / 8 gives 6 rows,
        // 48 pixels. The selection size below keeps the full 100 x 50.
        QCOMPARE(form->Picture1->size(), QSize(96, 48));  // 16 x 6 cells
        QCOMPARE(form->SelWidth, 100);
        QCOMPARE(form->SelHeight, 50);
        DemoFolder tiny(true, uniform(5, 20, Qt::gray));
        auto small = with_picture(tiny);
        QVERIFY(small);
        small->mnuBW[0]->trigger();
        // A picture 5 pixels wide holds no whole cell, so the box shrinks to zero width, and
        // rendering has to cope with that.
        QCOMPARE(small->Picture1->width(), 0);
    }

    void aSelectionIsToldOfAndTheWholePictureRendered() {
        DemoFolder black(true, uniform(12, 8, Qt::black));
        auto form = with_picture(black);
        QVERIFY(form);
        form->mnuSel[2]->trigger();
        // It has to exist before the menu is triggered: the message box is modal, and the trigger
        // does not return until the answerer's timer has clicked it away.
        MessageBoxAnswerer ok;
        form->mnuBW[2]->trigger();
        QCOMPARE(ok.seen().size(), size_t{1});
        QCOMPARE(ok.seen()[0].text, QStringLiteral("This function works with the whole selection."));
        QCOMPARE(ok.seen()[0].title, QStringLiteral("No selection required"));
        QCOMPARE(ok.seen()[0].icon, QMessageBox::Warning);
        // The message is a notice and not a refusal: the picture is still rendered, as 2 x 1 full
        // blocks.
        QCOMPARE(form->Picture1->shown_image(), uniform(12, 8, Qt::black));
    }
};

QTEST_MAIN(CharacterArtTest)
#include "character_art_test.moc"
