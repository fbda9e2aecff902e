// Start, from the panel to the committed picture: the guards, the time
// text, and one run of every runnable effect, compared with the same export
// called directly on a copy of the picture with the arguments the effect's
// call is meant to take.
#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <functional>

#include "catalogue.h"
#include "colour_value.h"
#include "demo_folder.h"
#include "dialogs.h"
#include "korel32.h"
#include "surface_image.h"

using namespace kr32demo;
using namespace kr32demo::test;

namespace {

// Stands in for the library's waits between frames, so that animations run through at once.
void no_pause(DWORD, void*) {}
// Waits 20 ms whatever time is asked for, which leaves the window a chance to paint between
// frames.
void short_pause(DWORD, void*) { QThread::msleep(20); }

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // Watches the widget from outside, without subclassing it. Qt drops the filter when the
    // counter is destroyed.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets the event go on to the widget; true would swallow it and nothing
        // would be painted.
        return false;
    }
};

void choose(Form1& form, int action) {
    // Choosing an effect can itself bring up a message, and an unanswered modal box would keep
    // setCurrentRow from returning.
    MessageBoxAnswerer ok;
    form.List1->setCurrentRow(action);
}

// Starts the chosen effect, answering its messages; what they said.
std::vector<SeenMessage> start(Form1& form) {
    // It must be running before Command1_Click, which does not return while a modal box is open.
    // The messages are returned by value because the answerer ends with this function; an empty
    // result means the run started without a word.
    MessageBoxAnswerer ok;
    form.Command1_Click();
    return ok.seen();
}

void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// Covers columns 5 to 29 and rows 4 to 21, so a part of the block of one colour at the top left
// lies inside.
const QRect kBox(5, 4, 25, 18);   // the rectangle the runs on a selection use
const QPoint kInsertPoint(4, 4);  // the insert point, inside the block of one colour
// COLORREF holds blue, green and red from the high byte down: 0x00C0E0FF has red 255, green 224
// and blue 192. These have to equal the colours the form starts with, since the tests do not set
// them.
constexpr COLORREF kSelected = 0x00C0E0FF, kColor1 = 0x00C0E0FF, kColor2 = 0x000000C0;

// `image` on a memory surface, changed by `draw`, read back.
QImage drawn(const QImage& image, const std::function<void(HDC)>& draw) {
    // The surface has the image's exact size, so an export that draws past the edge leaves no
    // trace in the result. Exports that work in place get this one DC as both destination and
    // source.
    MemorySurface s(image.width(), image.height());
    draw_on_surface(s.dc(), 0, 0, image);
    draw(s.dc());
    return read_surface(s.dc(), 0, 0, image.width(), image.height());
}

QImage filled(QSize size, COLORREF colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(to_qrgb(colour));
    return image;
}

// The picture is taken by value, so the caller's copy stays unchanged. The temporary painter ends
// with its statement, before the image is returned.
QImage with_box(QImage picture, const QImage& box, QPoint at) {
    QPainter(&picture).drawImage(at, box);
    return picture;
}

// What an export does, given the destination and source surfaces and the
// rectangle X, Y, W, H of the run; the options are the panel's defaults.
using Draw = std::function<void(Korel32Binding&, HDC D, HDC S, int X, int Y, int W, int H)>;

template <class F>
F* get(Korel32Binding& library, const char* name) {
    // F is the type of some export with the wanted signature, not necessarily the one named. The
    // result is null if the name is not found.
    return library.function<F>(name);
}

struct Second {  // the second picture on a surface of its own
    // The size has to match test_second_picture(), which is 9 x 7. Each use builds its own
    // surface, so it stays alive during the call and is released afterwards.
    MemorySurface s{9, 7};
    Second() { draw_on_surface(s.dc(), 0, 0, test_second_picture()); }
};

// One helper serves the exports that share KR2Blur's parameters, a rectangle followed by one
// number. The type comes from KR2Blur and the address from the name.
Draw rect_num(const char* name, int num) {
    return [=](Korel32Binding& l, HDC D, HDC S, int X, int Y, int W, int H) {
        get<decltype(KR2Blur)>(l, name)(D, X, Y, S, W, H, num);
    };
}
// The same shape with a colour in last place. It expects the form's default selected colour.
Draw rect_color(const char* name) {
    return [=](Korel32Binding& l, HDC D, HDC S, int X, int Y, int W, int H) {
        get<decltype(KR2Emboss)>(l, name)(D, X, Y, S, W, H, kSelected);
    };
}
Draw rect(const char* name) {
    return [=](Korel32Binding& l, HDC D, HDC S, int X, int Y, int W, int H) {
        get<decltype(KR2Invert)>(l, name)(D, X, Y, S, W, H);
    };
}

// Ties an effect to the direct call its run is compared with. The call and bar1 must describe the
// same setting, or the two pictures differ for no fault of the form.
struct Row {
    int action;
    Draw draw;
    int bar1 = 0;  // HScroll1 set to this first; 0: left at its default
};

// Lists the effects whose result can be predicted by one direct call on the picture. The random
// effects, the animations, the ones that resize the picture, the transparent region and the
// magnifier are tested separately. Calls that take no X and Y draw from the surface's origin,
// which fits both users of this table: they pass 0, 0.
std::vector<Row> rows_on_the_picture() {
    std::vector<Row> rows;
    // The second number serves twice, as the value set on HScroll1 and as the Num of the direct
    // call. Zero cannot be used here, because bar1 = 0 means that the bar is left alone.
    for (auto [a, num] : std::initializer_list<std::pair<int, int>>{
             {0, 1},   {2, 5},   {3, 150}, {6, 80}, {8, 150}, {13, 5}, {15, 2}, {16, 256}, {17, 3}, {18, 1}, {23, 2},
             {26, 10}, {29, 64}, {30, 4},  {33, 2}, {36, 5},  {37, 2}, {38, 2}, {39, 2},   {47, 1}, {48, 3}, {51, 2}})
        rows.push_back({a, rect_num(catalogue()[a].name, num), num});
    for (int a : {5, 11, 22, 25}) rows.push_back({a, rect_color(catalogue()[a].name)});
    for (int a : {19, 27, 28, 32, 49}) rows.push_back({a, rect(catalogue()[a].name)});
    // bar1 stays 0 here, so the direct call has to repeat the panel's default options, 2 and 2.
    // The same holds for the rows below.
    rows.push_back({12, [](Korel32Binding& l, HDC D, HDC S, int X, int Y, int W, int H) {
                        get<decltype(KR2Flip)>(l, "KR2Flip")(D, X, Y, S, W, H, 2, 2);
                    }});
    rows.push_back({46, [](Korel32Binding& l, HDC D, HDC S, int X, int Y, int W, int H) {
                        get<decltype(KR2TubeLight)>(l, "KR2TubeLight")(D, X, Y, S, W, H, kSelected, 100, 1);
                    }});
    // X, Y, W and H describe the source rectangle. When a selection runs on its own 25 x 18
    // surface, the destination size passed is still 41 x 29.
    rows.push_back({34, [](Korel32Binding& l, HDC D, HDC S, int X, int Y, int W, int H) {
                        // The destination's size is always the whole picture's.
                        get<decltype(KR2RotBmp)>(l, "KR2RotBmp")(D, X, Y, 41, 29, S, W, H, 30, 2);
                    }});
    rows.push_back({14, [](Korel32Binding& l, HDC D, HDC, int, int, int W, int H) {
                        get<decltype(KR2Gradient)>(l, "KR2Gradient")(D, W, H, kColor1, kColor2, 1);
                    }});
    // Here the second picture is the source, with its own size, and the rectangle describes the
    // destination.
    rows.push_back({24, [](Korel32Binding& l, HDC D, HDC, int X, int Y, int W, int H) {
                        Second b;
                        get<decltype(KR2Mix)>(l, "KR2Mix")(D, X, Y, W, H, b.s.dc(), 9, 7, 50);
                    }});
    for (int a : {43, 44})
        rows.push_back({a, [a](Korel32Binding& l, HDC D, HDC, int, int, int W, int H) {
                            Second b;
                            get<decltype(KR2TileBmp)>(l, catalogue()[a].name)(D, W, H, b.s.dc(), 9, 7);
                        }});
    // Blend is placed at the insert point and takes its extent from the second picture, so the
    // rectangle of the run is ignored.
    rows.push_back({1, [](Korel32Binding& l, HDC D, HDC, int, int, int, int) {
                        Second b;
                        get<decltype(KR2Blend)>(l, "KR2Blend")(D, kInsertPoint.x(), kInsertPoint.y(), b.s.dc(), 9, 7,
                                                               50);
                    }});
    for (int a : {9, 10})
        rows.push_back({a, [a](Korel32Binding& l, HDC D, HDC, int, int, int W, int H) {
                            Second b;
                            get<decltype(KR2FillArea)>(l, catalogue()[a].name)(D, kInsertPoint.x(), kInsertPoint.y(), W,
                                                                               H, b.s.dc(), 9, 7, kSelected, 1);
                        }});
    // The number stands before the colour, the reverse of the fill effects above.
    rows.push_back({41, [](Korel32Binding& l, HDC D, HDC, int, int, int, int) {
                        get<decltype(KR2SpotLight)>(l, "KR2SpotLight")(D, kInsertPoint.x(), kInsertPoint.y(), 50,
                                                                       kSelected);
                    }});
    return rows;
}

}  // namespace

// Runs effects through the form and compares the committed picture with the same export called
// directly on a copy. Each test follows one order: start a form, choose the effect, set bars,
// selection or insert point, then start. The form's result is read from Picture1 and its messages
// come back from start(). A run ends with the list locked and Command2, the undo button, visible,
// so a second run on the same form usually needs Command2_Click first.
class EffectRunTest : public QObject {
    Q_OBJECT
    DemoFolder folder_;

private slots:
    // The hook is global to the library and stays set for the whole class. A test that replaces it
    // has to put no_pause back.
    void initTestCase() { SetSleepHook(no_pause, nullptr); }
    void cleanupTestCase() { SetSleepHook(nullptr, nullptr); }

    void theSelectionModeGuards() {
        auto form = folder_.start();
        QVERIFY(form);
        // Modes are 0 circle and 1 polygon. One form serves all three rounds, so each round also
        // relies on the refusal before it having reset the form.
        for (auto [action, mode, text] :
             {std::tuple{1, 0, "This function does'nt work with selection mode."},
              std::tuple{50, 1, "This function does'nt work with selection mode."},
              std::tuple{12, 0, "This function does'nt work with circular and polygonal selections."}}) {
            choose(*form, action);
            // The mode is set after the effect is chosen, and it is the start that refuses the
            // pair.
            form->mnuSel[mode]->trigger();
            const auto seen = start(*form);
            QCOMPARE(seen.size(), size_t{1});
            QCOMPARE(seen[0].text, QString(text));
            QCOMPARE(seen[0].title, QStringLiteral("KOREL32DLL"));
            QCOMPARE(seen[0].icon, QMessageBox::Critical);
            QVERIFY(form->Label4->caption().isEmpty());  // the panel is emptied
            QVERIFY(form->Command1->isHidden());
            QVERIFY(form->mnuSel[4]->isChecked());
            // The refusal also drops the selection mode: 4 is the whole picture, so the next
            // effect starts from there.
            QCOMPARE(form->SelMode, 4);
        }
    }

    void theInsertPointGuard() {
        auto form = folder_.start();
        QVERIFY(form);
        choose(*form, 41);  // KR2SpotLight
        const QImage before = form->Picture1->picture();
        const auto seen = start(*form);
        QCOMPARE(seen.size(), size_t{1});
        QCOMPARE(seen[0].text, QStringLiteral("Select a point on the picture"));
        QCOMPARE(seen[0].title, QStringLiteral("Point selection..."));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        // Unlike the mode guards, this one keeps the effect chosen, so a point can be picked and
        // the start repeated. The number shown is the table index plus one: 41 gives 42.
        QCOMPARE(form->Label4->caption(), QStringLiteral(" 42. KR2SpotLight"));  // still chosen
        QVERIFY(form->Command1->isVisible());
        QCOMPARE(form->Picture1->picture(), before);
    }

    void everyEffectOnTheWholePicture_data() {
        QTest::addColumn<int>("index");
        const auto rows = rows_on_the_picture();
        // The row passes an index and not the Row itself, which holds a function object. The test
        // rebuilds the table, and since its order is fixed the index finds the same entry.
        for (int i = 0; i < int(rows.size()); ++i) QTest::newRow(catalogue()[rows[size_t(i)].action].name) << i;
    }
    void everyEffectOnTheWholePicture() {
        QFETCH(int, index);
        const Row row = rows_on_the_picture()[size_t(index)];
        auto form = folder_.start();
        QVERIFY(form);
        form->clock = [] { return QTime(12, 0, 0); };  // a run never straddles a second here
        const QImage picture = form->Picture1->picture();
        choose(*form, row.action);
        // The bar belongs to the chosen effect's panel, so it is moved after the choice.
        if (row.bar1) form->HScroll1->setValue(row.bar1);
        // The point is clicked for all effects. Those that do not use one must not be disturbed by
        // it.
        QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, kInsertPoint);
        QVERIFY(start(*form).empty());
        const QImage expected = drawn(picture, [&](HDC dc) { row.draw(form->library(), dc, dc, 0, 0, 41, 29); });
        // Without this check an effect that does nothing, both in the form and in the direct call,
        // would pass the comparison below.
        QVERIFY(expected != picture);
        QCOMPARE(form->Picture1->picture(), expected);
        QCOMPARE(form->LabTime->caption(), QStringLiteral("Time processing : immediate"));
        QVERIFY(form->LabTime->isVisible());
        QVERIFY(form->Label3->caption().isEmpty());
        QVERIFY(form->PicWork->isHidden());
        // The list stays locked after a run until the result is undone.
        QVERIFY(!form->List1->isEnabled());
        QVERIFY(form->Command2->isVisible());
        QVERIFY(form->LabStop->caption().isEmpty());
    }

    // The same table serves here, so an effect added to it is tested both on the whole picture and
    // on a selection.
    void everyEffectOnARectangle_data() { everyEffectOnTheWholePicture_data(); }
    void everyEffectOnARectangle() {
        QFETCH(int, index);
        const Row row = rows_on_the_picture()[size_t(index)];
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, row.action);
        if (row.bar1) form->HScroll1->setValue(row.bar1);
        form->mnuSel[2]->trigger();
        // The drag ends at (30, 22), one past the last column and row of the box.
        drag(form->Picture1, kBox.topLeft(), kBox.topLeft() + QPoint(kBox.width(), kBox.height()));
        // With rectangle mode on, the mouse draws the selection, so the point is written straight
        // into its two labels. It then counts from the corner of the box's own surface.
        if (catalogue()[size_t(row.action)].needs_point) {
            form->LabPtX->set_caption(QString::number(kInsertPoint.x()));
            form->LabPtY->set_caption(QString::number(kInsertPoint.y()));
        }
        QVERIFY(start(*form).empty());
        // The box, copied out, changed on its own surface at (0, 0), laid back.
        const QImage box = drawn(picture.copy(kBox),
                                 [&](HDC dc) { row.draw(form->library(), dc, dc, 0, 0, kBox.width(), kBox.height()); });
        // The picture outside the box has to be unchanged as well, since the expected image is the
        // old one with the new box laid over it.
        QCOMPARE(form->Picture1->picture(), with_box(picture, box, kBox.topLeft()));
        QVERIFY(form->PicWork->isVisible());
        // PicWork is placed in the form's coordinates and the box in the picture's. With the
        // picture at (8, 0), the box at (5, 4) lies at (13, 4).
        QCOMPARE(form->PicWork->geometry(), kBox.translated(form->Picture1->pos()));
    }

    // No exact picture is expected for these effects. The test asks instead that something changes
    // and that nothing outside the rectangle does.
    void randomEffectsChangeOnlyTheirRectangle_data() {
        QTest::addColumn<int>("action");
        for (int a : {4, 20, 31}) QTest::newRow(catalogue()[size_t(a)].name) << a;
    }
    void randomEffectsChangeOnlyTheirRectangle() {
        QFETCH(int, action);
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, action);
        form->mnuSel[2]->trigger();
        drag(form->Picture1, kBox.topLeft(), kBox.topLeft() + QPoint(kBox.width(), kBox.height()));
        QVERIFY(start(*form).empty());
        const QImage after = form->Picture1->picture();
        int changed = 0;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 41; ++x) {
                if (after.pixel(x, y) == picture.pixel(x, y)) continue;
                QVERIFY2(kBox.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                ++changed;
            }
        // A run that changed nothing would pass the loop, so at least one pixel has to differ.
        QVERIFY(changed > 0);
    }

    void theFlipsOfASelectionWorkInsideThePicture() {
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, 12);
        // Option 4 takes another path than the option 2 in the table: the export works on the
        // picture's own surface at (5, 4) and not on a copied box. The table's runs on a rectangle
        // leave PicWork visible, this one does not.
        form->HScroll1->setValue(4);
        form->mnuSel[2]->trigger();
        drag(form->Picture1, kBox.topLeft(), kBox.topLeft() + QPoint(kBox.width(), kBox.height()));
        QVERIFY(start(*form).empty());
        QVERIFY(form->PicWork->isHidden());  // no floating copy
        const QImage expected = drawn(
            picture, [&](HDC dc) { get<decltype(KR2Flip)>(form->library(), "KR2Flip")(dc, 5, 4, dc, 25, 18, 4, 2); });
        QCOMPARE(form->Picture1->picture(), expected);
    }

    // The speeds are not set by the test. They are the values the form is expected to pass on its
    // own, so a changed default shows up here.
    void animationsBuildThePictureFromItsCopy_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("speed");
        QTest::newRow("KR2Explode") << 7 << 1 << 5;
        QTest::newRow("KR2Spin") << 40 << 1 << 3;
        QTest::newRow("KR2Spin 4, pixel by pixel") << 40 << 4 << 3;
        QTest::newRow("KR2Wipe") << 50 << 1 << 5;
    }
    void animationsBuildThePictureFromItsCopy() {
        QFETCH(int, action);
        QFETCH(int, num);
        QFETCH(int, speed);
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, action);
        form->HScroll1->setValue(num);
        QVERIFY(start(*form).empty());
        // Picture1 was emptied to its back colour first; the copy is the source.
        MemorySurface source(41, 29);
        draw_on_surface(source.dc(), 0, 0, picture);
        // The target starts as plain back colour, as the form's box does, so places an animation
        // leaves undrawn are compared too. KR2Spin's type serves all three exports.
        const QImage expected = drawn(filled(QSize(41, 29), form->Picture1->back_colour()), [&](HDC dc) {
            get<decltype(KR2Spin)>(form->library(), catalogue()[size_t(action)].name)(dc, source.dc(), 41, 29, num,
                                                                                      speed);
        });
        QCOMPARE(form->Picture1->picture(), expected);
    }

    void everyFrameOfAnAnimationReachesTheScreen() {
        auto form = folder_.start();
        QVERIFY(form);
        // A window that is not exposed gets no paint events, so counting before this point could
        // find none.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        choose(*form, 50);
        form->HScroll1->setValue(2);  // slides in from the left, a column a frame
        PaintCounter counter(form->Picture1);
        // Set just before the run, so the other steps are not slowed down.
        SetSleepHook(short_pause, nullptr);
        start(*form);
        // Put back before the check below, because a failing QVERIFY2 returns at once and would
        // leave the slow hook in place for the remaining tests.
        SetSleepHook(no_pause, nullptr);
        // Paint requests can be merged, so about half of the 42 frames is enough. A form that
        // repainted once at the end would stay far below that.
        QVERIFY2(counter.paints >= 20, qPrintable(QString::number(counter.paints)));  // of 42 frames
    }

    void theTurnedPictureGrowsToItsDiagonal() {
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, 35);
        QVERIFY(start(*form).empty());
        QCOMPARE(form->Picture1->size(), QSize(50, 50));  // sqrt(41² + 29²) = 50.2
        QVERIFY(form->Frame5->isHidden());
        QVERIFY(form->Frame9->isHidden());
        // The original is kept on a surface of its own, because the picture now has another size
        // and the export reads from the copy.
        MemorySurface source(41, 29);
        draw_on_surface(source.dc(), 0, 0, picture);
        // The square starts in the back colour, which shows in the corners the turned picture does
        // not reach.
        const QImage expected = drawn(filled(QSize(50, 50), form->Picture1->back_colour()), [&](HDC dc) {
            get<decltype(KR2RotFrame)>(form->library(), "KR2RotFrame")(dc, 50, source.dc(), 41, 29, 30);
        });
        QCOMPARE(form->Picture1->picture(), expected);
    }

    void stretchAndZoomResizeThePictureFirst() {
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        MemorySurface source(41, 29);
        draw_on_surface(source.dc(), 0, 0, picture);
        choose(*form, 42);  // 0.5 x 1: half as wide
        QVERIFY(start(*form).empty());
        // Half of 41 is 20.5 and the width becomes 21, so halves are rounded up.
        QCOMPARE(form->Picture1->size(), QSize(21, 29));
        // The resized box still holds the old picture's top left part when the export draws, so
        // the expected image starts from the same pixels.
        QCOMPARE(form->Picture1->picture(), drawn(picture.copy(0, 0, 21, 29), [&](HDC dc) {
                     get<decltype(KR2Stretch)>(form->library(), "KR2Stretch")(dc, source.dc(), 41, 29, 0.5, 1.0);
                 }));
        // The undo brings back the 41 x 29 picture. Without it the zoom would work on the
        // stretched one and the sizes below would not hold.
        form->Command2_Click();
        choose(*form, 52);  // 1.5 both ways
        QVERIFY(start(*form).empty());
        // 1.5 x 41 = 61.5 and 1.5 x 29 = 43.5, both rounded up.
        QCOMPARE(form->Picture1->size(), QSize(62, 44));
        // When the box grows, the old picture stays at the top left and the new area has the back
        // colour.
        QImage grown = filled(QSize(62, 44), form->Picture1->back_colour());
        QPainter(&grown).drawImage(0, 0, picture);
        QCOMPARE(form->Picture1->picture(), drawn(grown, [&](HDC dc) {
                     get<decltype(KR2Zoom)>(form->library(), "KR2Zoom")(dc, source.dc(), 41, 29, 1.5);
                 }));
        // Undo after the last effect chooses the first.
        form->Command2_Click();
        QCOMPARE(form->CurAction, 0);
        QCOMPARE(form->Picture1->size(), QSize(41, 29));
    }

    void aResultOverThePixelBudgetIsRefusedBeforeThePictureGrows() {
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        // Between the picture's own 41 x 29 = 1189 pixels and the 2728 of the result, so the
        // picture is accepted and its enlargement is not.
        form->pixel_budget = 2000;
        choose(*form, 52);  // zoom 1.5: 62 x 44 = 2728 pixels
        const auto seen = start(*form);
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].text, QStringLiteral("The result is 62 x 44 pixels, more than the program takes (2000 pixels)."));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        // The check has to come before the box is resized: neither size nor pixels may change on a
        // refusal.
        QCOMPARE(form->Picture1->size(), QSize(41, 29));
        QCOMPARE(form->Picture1->picture(), picture);
        choose(*form, 35);  // turned: a 50 x 50 square
        // The turned square needs 50 x 50 = 2500 pixels. A budget of 2499 refuses it and 2500
        // accepts it, so the limit itself is allowed.
        form->pixel_budget = 2499;
        QCOMPARE(start(*form).size(), size_t(1));
        QCOMPARE(form->Picture1->size(), QSize(41, 29));
        form->pixel_budget = 2500;
        QVERIFY(start(*form).empty());
        QCOMPARE(form->Picture1->size(), QSize(50, 50));
    }

    void fillingWithTheTransparentColourKeepsIt() {
        auto form = folder_.start();
        QVERIFY(form);
        choose(*form, 9);
        // With option 2 the run makes the transparent colour the selected one, as the comparison
        // after the start shows.
        form->HScroll1->setValue(2);
        QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, kInsertPoint);
        QVERIFY(start(*form).empty());
        QCOMPARE(form->SelectedColor, form->TransparentColor);
        // The caption is the COLORREF in decimal: 12640511 is 0x00C0E0FF.
        QCOMPARE(form->LabColor->caption(), QStringLiteral("12640511"));
        // (2, 2) lies in the same block of one colour as the insert point, so the fill reaches it.
        QCOMPARE(GetPixel(form->Picture1->hDC(), 2, 2), form->TransparentColor);
    }

    void aTransparentRegionIsCutAndGivenBack() {
        auto form = folder_.start();
        QVERIFY(form);
        choose(*form, 45);
        const auto seen = start(*form);
        QCOMPARE(seen.size(), size_t{1});
        QCOMPARE(seen[0].text, QStringLiteral("Drag the new transparent picture on the form..."));
        QCOMPARE(seen[0].title, QStringLiteral("Transparency"));
        QCOMPARE(seen[0].icon, QMessageBox::Information);
        // The key is pixel (1, 1): both blocks of its colour are cut away.
        const QRegion mask = form->Picture1->mask();
        // The two blocks cover (0, 0) to (9, 7) and (30, 20) to (39, 27). The second does not
        // touch the first, so the key colour is cut wherever it occurs and not by a fill from one
        // point.
        QVERIFY(!mask.contains(QPoint(4, 4)));
        QVERIFY(!mask.contains(QPoint(35, 25)));
        QVERIFY(mask.contains(QPoint(20, 12)));
        // The shaped picture is dragged by its visible part.
        const QPoint before = form->Picture1->pos();
        QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(20, 12));
        QTest::mouseMove(form->Picture1, QPoint(30, 17));
        // The picture has moved by (10, 5) under the pointer, so the release is at (20, 12) of the
        // widget again.
        QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(20, 12));
        QCOMPARE(form->Picture1->pos(), before + QPoint(10, 5));
        // A click picks the colour under the pointer.
        QTest::mouseClick(form->Picture1, Qt::RightButton, {}, QPoint(20, 12));
        QCOMPARE(form->SelectedColor, GetPixel(form->Picture1->hDC(), 20, 12));
        form->Command2_Click();
        // The symmetric difference of two regions is empty when they are equal, so this asks for a
        // mask of the full 41 x 29. An empty mask would fail.
        QVERIFY((form->Picture1->mask() ^ QRegion(0, 0, 41, 29)).isEmpty());
        // Undo also takes back the drag and returns the picture to its place on the form.
        QCOMPARE(form->Picture1->pos(), QPoint(8, 0));
    }

    void theScreenShowsThePictureWhereItIs() {
        auto form = folder_.start();
        QVERIFY(form);
        // The screen is read below, so the window must have been shown first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        POINT origin{0, 0};
        ClientToScreen(form->Picture1->hWnd(), &origin);
        const QImage picture = form->Picture1->picture();
        auto zsave = get<decltype(KR2ZSave)>(form->library(), "KR2ZSave");
        QVERIFY(zsave);
        // The export places what it reads at its position on the screen, so the surface reaches
        // from the screen's corner to the far edge of the picture.
        MemorySurface screen_copy(origin.x + 41, origin.y + 29);
        zsave(screen_copy.dc(), form->Picture1->hWnd(), 0, 0, 41, 29);
        QCOMPARE(read_surface(screen_copy.dc(), origin.x, origin.y, 41, 29), picture);
    }

    void aPictureLargerThanTheScreenLosesNothing() {
        // What lies beyond the screen's right and bottom edges is the
        // picture's own, not what the screen cannot show.
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // Larger than the screen in both directions, whatever its size. A form that fetched its
        // pixels back from the screen would lose the strips on the right and at the bottom.
        QImage big(screen.width() + 37, screen.height() + 23, QImage::Format_RGB32);
        // The fixed seed makes each run use the same noise, in which a shifted or missing strip
        // shows as many differing pixels.
        QRandomGenerator rng(3);
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
        DemoFolder large(true, big);
        auto form = large.start();
        QVERIFY(form);
        QCOMPARE(form->Picture1->size(), big.size());
        // The effect is looked up by name. The loop has no other end, so the name has to be in the
        // table.
        int invert = 0;
        while (QLatin1String(catalogue()[size_t(invert)].name) != QLatin1String("KR2Invert")) ++invert;
        choose(*form, invert);
        QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, kInsertPoint);
        QVERIFY(start(*form).empty());
        const QImage picture = form->Picture1->picture().convertToFormat(QImage::Format_RGB32);
        const QImage expected = drawn(big, [&](HDC dc) {
            get<decltype(KR2Invert)>(form->library(), "KR2Invert")(dc, 0, 0, dc, big.width(), big.height());
        });
        // Mismatches are summed and checked once, so a failure reports how many pixels differ.
        int differ = 0;
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x) differ += picture.pixel(x, y) != expected.pixel(x, y);
        QCOMPARE(differ, 0);
    }

    // The start is 10:00:00.500 in each row. The text follows the difference of the whole clock
    // seconds, not the time elapsed: an end at 10:00:01.100 is 0.6 s later and still gives 1
    // second, and 10:00:03 gives 3. An end before the start gives no text.
    void timeTexts_data() {
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("same second") << QTime(10, 0, 0, 900) << "Time processing : immediate";
        QTest::newRow("one") << QTime(10, 0, 1, 100) << "Time processing : 1 second";
        QTest::newRow("three") << QTime(10, 0, 3) << "Time processing : 3 seconds";
        QTest::newRow("across midnight") << QTime(0, 0, 1) << "";
    }
    void timeTexts() {
        QFETCH(QTime, end);
        QFETCH(QString, text);
        auto form = folder_.start();
        QVERIFY(form);
        choose(*form, 2);
        int calls = 0;
        // The first reading is the start of the run and each later one the end, so the test does
        // not depend on how often the form asks.
        form->clock = [&] { return calls++ == 0 ? QTime(10, 0, 0, 500) : end; };
        QVERIFY(start(*form).empty());
        QCOMPARE(form->LabTime->caption(), text);
        // With no text the label is hidden and not shown empty.
        QCOMPARE(form->LabTime->isVisible(), !text.isEmpty());
    }

    void aMissingLibraryEndsTheRunWithoutAWord() {
        DemoFolder without(false);
        auto form = without.start();
        // The form has to start even when the library is absent; the lack shows when an effect is
        // run.
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, 19);
        QVERIFY(start(*form).empty());
        QCOMPARE(form->Picture1->picture(), picture);
        QVERIFY(form->LabTime->caption().isEmpty());
        QVERIFY(form->LabStop->caption().isEmpty());
        // The run still ends in the usual state, with undo on offer, although the picture is
        // unchanged.
        QVERIFY(form->Command2->isVisible());
    }

    // The circle run comes first so that a shape left over from it would spoil the polygon run
    // that follows.
    void aPolygonRunAfterACircleRunAndUndo() {
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, 19);  // KR2Invert on a circle
        form->mnuSel[0]->trigger();
        drag(form->Picture1, QPoint(20, 14), QPoint(28, 14));
        QVERIFY(start(*form).empty());
        form->Command2_Click();
        QCOMPARE(form->Picture1->picture(), picture);
        choose(*form, 16);  // KR2GreyScale on a polygon
        form->mnuSel[1]->trigger();
        const std::vector<QPoint> corners{{3, 2}, {38, 5}, {30, 26}, {8, 22}};
        for (QPoint p : corners) QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, p);
        QTest::mouseClick(form->Picture1, Qt::RightButton, {}, QPoint(1, 1));
        QVERIFY(start(*form).empty());
        // Inside the polygon grey levels, outside the picture as it was.
        const QRect box(3, 2, 35, 24);
        // The effect is computed on the whole bounding box, and the polygon then decides which of
        // these pixels count.
        const QImage grey = drawn(picture.copy(box), [&](HDC dc) {
            get<decltype(KR2GreyScale)>(form->library(), "KR2GreyScale")(dc, 0, 0, dc, 35, 24, 256);
        });
        std::vector<POINT> relative;
        // The region is built in the box's coordinates, so the box's corner (3, 2) is subtracted
        // here and again in the hit test below.
        for (QPoint p : corners) relative.push_back({p.x() - 3, p.y() - 2});
        HRGN shape = CreatePolygonRgn(relative.data(), 4, WINDING);
        const QImage after = form->Picture1->picture();
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 41; ++x) {
                // Only pixels the region contains take the grey value. The corners of the box
                // outside the polygon must keep the picture's colours.
                const bool inside = box.contains(x, y) && PtInRegion(shape, x - 3, y - 2);
                const QRgb want = inside ? grey.pixel(x - 3, y - 2) : picture.pixel(x, y);
                QVERIFY2(after.pixel(x, y) == want, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        DeleteObject(shape);
    }

    void nothingToWorkOnLeavesThePicture() {
        auto form = folder_.start();
        QVERIFY(form);
        const QImage picture = form->Picture1->picture();
        choose(*form, 2);
        // The mode is on but there is no selection. The run has to end silently instead of falling
        // back to the whole picture.
        form->mnuSel[2]->trigger();  // a rectangle never dragged
        QVERIFY(start(*form).empty());
        QCOMPARE(form->Picture1->picture(), picture);
        form->Command2_Click();
        // Two corners enclose no area, so closing this polygon leaves nothing to work on.
        form->mnuSel[1]->trigger();  // a polygon of two vertices
        QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(form->Picture1, Qt::RightButton, {}, QPoint(20, 20));
        choose(*form, 19);
        QVERIFY(start(*form).empty());
        QCOMPARE(form->Picture1->picture(), picture);
    }
};

QTEST_MAIN(EffectRunTest)
#include "effect_run_test.moc"
