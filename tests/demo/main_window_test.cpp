// The main window through its real widgets: start-up, the parameter panel,
// the colour choosers, undo and the quit confirmation.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "catalogue_texts.h"
#include "colour_value.h"
#include "dialogs.h"
#include "form1.h"

using namespace kr32demo;
using kr32demo::test::ColourDialogAnswerer;
using kr32demo::test::MessageBoxAnswerer;

namespace {

// Gives null when start_up() fails, so every caller checks the pointer before using it. The check
// stays with the caller because QVERIFY returns from its function without a value, which only a
// void function allows.
std::unique_ptr<Form1> started() {
    auto form = std::make_unique<Form1>(QCoreApplication::applicationDirPath());
    if (!form->start_up()) return nullptr;
    return form;
}

// Chooses an effect as a click on its item would, answering its messages.
void choose(Form1& form, int action) {
    // The answerer has to exist before the row changes: KR2Magnify, for one, opens a message box
    // while the selection is handled. Setting the row that is already current is no change to the
    // list, so this helper cannot choose the same effect twice in a row.
    MessageBoxAnswerer ok;
    form.List1->setCurrentRow(action);
}

}  // namespace

// The slots share no fields. A test that needs the main window builds its own through started(),
// so an option, colour or picture changed in one test cannot reach the next, and the tests may run
// singly or in another order.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndShowsTheWindowWithThePicture() {
        auto form = started();
        QVERIFY(form);
        // The screen's pixels are read below, and they hold the picture only once the window is
        // exposed and painted.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("KOREL32.DLL [53 Graphical functions]...............DEMO (v1.0)"));
        const QImage mamm(QCoreApplication::applicationDirPath() + "/mamm.bmp");
        QVERIFY(!mamm.isNull());
        QCOMPARE(form->Picture1->pos(), QPoint(8, 0));
        QCOMPARE(form->Picture1->size(), mamm.size());
        QVERIFY(form->Picture1->isVisible());
        // The picture is on Picture1's surface, and the platform's screen
        // shows it where the widget lies on the real screen.
        const QPoint at(100, 60);
        // A COLORREF keeps red in its lowest byte and blue in its third, the reverse of a QRgb, so
        // the image's colour is converted before the two are compared.
        QCOMPARE(GetPixel(form->Picture1->hDC(), at.x(), at.y()), to_colorref(mamm.pixelColor(at)));
        const QPoint on_screen = form->Picture1->mapToGlobal(at);

        // A device context for window 0 covers the whole screen, which is why the point was first
        // mapped from the widget to global coordinates.
        HDC screen = GetDC(0);
        QCOMPARE(GetPixel(screen, on_screen.x(), on_screen.y()), to_colorref(mamm.pixelColor(at)));
        ReleaseDC(0, screen);
        QVERIFY(form->Picture2->isHidden());
        // The second picture is already loaded at start-up, though its box stays hidden until an
        // effect uses it.
        QCOMPARE(form->Picture2->picture().size(), QSize(72, 72));
    }

    void picturesAreReadWithQtsCodecs() {
        QTemporaryDir folder;
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        QVERIFY(image.save(folder.filePath("p.png")));
        QVERIFY(image.save(folder.filePath("p.jpg")));
        // The name promises a bitmap but the content is plain text, so a loader has to fail on
        // what it reads, not on a missing file.
        QFile text(folder.filePath("p.bmp"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        // Closing flushes the text to disk; load_picture opens the file by name and would
        // otherwise find it empty.
        text.close();
        QWidget parent;
        PictureBox box(QStringLiteral("box"), true, true, &parent);
        for (const char* name : {"p.png", "p.jpg"}) {
            // Emptied before each load, so the second format does not start out with the picture
            // that the first one left.
            box.empty_picture();
            QVERIFY2(box.load_picture(folder.filePath(name)), name);
            QCOMPARE(box.size(), QSize(7, 5));
        }
        // The box now holds p.jpg, the last name in the loop. The mask keeps the lowest byte of
        // the COLORREF, which is red, the 10 of the fill colour.
        QCOMPARE(GetPixel(box.hDC(), 3, 2) & 0xFF, 10u);  // JPEG: close, not exact
        QVERIFY(!box.load_picture(folder.filePath("p.bmp")));
        QVERIFY(!box.load_picture(folder.filePath("missing.bmp")));
        QCOMPARE(box.picture().size(), QSize(7, 5));  // the last good picture stays
    }

    void theCharacterArtMenuHasTwoSubmenusWithASeparatorBetween() {
        auto form = started();
        QVERIFY(form);
        const QList<QAction*> top = form->mnuR0->actions();
        QCOMPARE(top.size(), 3);
        // Checked before the loop below, which dereferences both submenus. A separator is an
        // action too, so the second submenu has index 2 and the count is 3.
        QVERIFY(top[0]->menu() && top[2]->menu());
        QCOMPARE(top[0]->text(), QStringLiteral("Black and white"));
        QVERIFY(top[1]->isSeparator() && top[1]->isVisible());
        QCOMPARE(top[2]->text(), QStringLiteral("Colors"));
        for (QMenu* sub : {top[0]->menu(), top[2]->menu()}) {
            const QList<QAction*> entries = sub->actions();
            QCOMPARE(entries.size(), 3);
            QCOMPARE(entries[0]->text(), QStringLiteral("&Characters"));
            QVERIFY(entries[1]->isSeparator());
            QCOMPARE(entries[2]->text(), QStringLiteral("&Woof"));
        }
        // Shown, the separator takes a row of its own between the submenus.
        form->mnuR0->popup(QPoint(0, 0));
        // The rows are measured on the menu as it is shown, so it has to be on screen before
        // actionGeometry() is asked.
        QVERIFY(QTest::qWaitForWindowExposed(form->mnuR0));
        const QRect first = form->mnuR0->actionGeometry(top[0]), between = form->mnuR0->actionGeometry(top[1]),
                    last = form->mnuR0->actionGeometry(top[2]);
        QVERIFY(between.height() > 0);
        // QRect::bottom() is top + height - 1, so rows that touch still pass: a row at 0 with
        // height 20 has its bottom at 19, and the next one starts at 20.
        QVERIFY(between.top() >= first.bottom() && last.top() >= between.bottom());
        form->mnuR0->hide();
    }

    void labelsInADisabledFrameKeepTheirOwnColours() {
        auto form = started();
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The premise of the test: with the frames enabled, the labels would keep their colours
        // anyway and the checks below would prove nothing.
        QVERIFY(!form->Frame4->isEnabled() && !form->Frame6->isEnabled());
        form->LabTime->set_caption(QStringLiteral("Time processing : immediate"));
        form->LabTime->show();
        form->Label3->set_caption(QStringLiteral("Some option text"));
        // The darkest text pixel of each label, and whether it is red.
        auto darkest = [](QWidget* w) {
            // Smoothed glyph edges blend the text colour with the background, so the darkest pixel
            // comes nearest to the true text colour. The search starts from white; a label that
            // draws nothing darker returns white and fails either check.
            const QImage image = w->grab().toImage();
            QColor best(Qt::white);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Lightness is the mean of the largest and smallest channel. Pure red (255, 0,
                    // 0) gives 127, so it still wins over a light background.
                    if (c.lightness() < best.lightness()) best = c;
                }
            return best;
        };
        const QColor time = darkest(form->LabTime);
        QVERIFY2(time.red() > 200 && time.green() < 60 && time.blue() < 60, qPrintable(time.name()));
        // The casts give the braced list one element type. These two labels are expected in black,
        // LabTime above in red.
        for (QWidget* black : {static_cast<QWidget*>(form->Label3), static_cast<QWidget*>(form->LabColor)}) {
            const QColor c = darkest(black);
            // Text greyed out as disabled would be lighter than this limit; a grey of (120, 120,
            // 120), for instance, has lightness 120.
            QVERIFY2(c.lightness() < 60, qPrintable(black->objectName() + " " + c.name()));
        }
    }

    void frameCaptionsSitOnTheFramesTopLine() {
        auto form = started();
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (QGroupBox* frame : {form->Frame2, form->Frame4, form->Frame7, form->Frame9}) {
            const QImage image = frame->grab().toImage();
            // The frame's line runs through the middle of the caption's text, half a font height
            // down. Font metrics are used directly as image rows, which holds at a device pixel
            // ratio of 1.
            const int middle = QFontMetrics(frame->font()).height() / 2;
            const QColor line = frame->palette().color(QPalette::Dark), back = frame->palette().color(QPalette::Window);
            const int x = image.width() - 10;  // right of the caption
            // Three samples fix the line: the dark colour on its row, plain background two pixels
            // higher, and at x = 10, inside the caption, something other than the line.
            QCOMPARE(image.pixel(x, middle), line.rgb());
            QCOMPARE(image.pixel(x, middle - 2), back.rgb());  // nothing above the line
            // The caption breaks the line.
            QVERIFY(image.pixel(10, middle) != line.rgb());
        }
        // The small frames lie wholly inside "Parameters...", below its top line.
        const int top_line = QFontMetrics(form->Frame2->font()).height() / 2;
        for (QGroupBox* small : {form->Frame7, form->Frame3, form->Frame6, form->Frame4})
            QVERIFY(small->geometry().top() > top_line);
    }

    void theStartUpState() {
        auto form = started();
        QVERIFY(form);
        // SelMode is the index of the ticked entry, and the menu bar's and the popup's lists have
        // to agree on it.
        QCOMPARE(form->SelMode, 4);
        QVERIFY(form->mnuSel[4]->isChecked());
        QVERIFY(form->PopSel[4]->isChecked());
        QVERIFY(!form->mnuSel[2]->isChecked());
        // The selection starts out covering the whole picture.
        QCOMPARE(form->SelWidth, form->Picture1->width());
        QCOMPARE(form->SelHeight, form->Picture1->height());
        // 12640511 is 0x00C0E0FF in decimal: 192 * 65536 + 224 * 256 + 255, that is red 255, green
        // 224, blue 192. The caption, the label's background and SelectedColor have to carry the
        // same number.
        QCOMPARE(form->LabColor->caption(), QStringLiteral("12640511"));
        QCOMPARE(back_colour(form->LabColor), COLORREF{12640511});
        QCOMPARE(form->SelectedColor, COLORREF{0x00C0E0FF});
        QCOMPARE(form->Color1, COLORREF{0x00C0E0FF});
        QCOMPARE(form->Color2, COLORREF{0x000000C0});
        QCOMPARE(form->TransparentColor, GetSysColor(COLOR_BTNFACE));
        QCOMPARE(form->List1->count(), 53);
        // No row is chosen, yet CurAction is already 0. Undo right after start-up therefore goes
        // on to effect 1, and choosing row 0 still counts as a change.
        QCOMPARE(form->List1->currentRow(), -1);
        QCOMPARE(form->CurAction, 0);
        QVERIFY(form->Command1->isHidden());
        QVERIFY(form->Command2->isHidden());
        QVERIFY(!form->Frame3->isEnabled());
        QVERIFY(!form->Frame4->isEnabled());
        QVERIFY(!form->Frame6->isEnabled());
        QVERIFY(form->Frame8->isHidden());
        QVERIFY(form->Label4->caption().isEmpty());
        QVERIFY(form->mnuF[5]->isEnabled());
        QCOMPARE(form->mnuF[5]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(form->mnuEdit[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
        QCOMPARE(form->mnuEdit[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    }

    void aMissingStartUpPictureIsNamedAndTheProgramEnds() {
        QTemporaryDir empty;
        {
            // The inner block ends the first form and its answerer before the second pair is made,
            // so each count of messages belongs to one start-up.
            Form1 form(empty.path());
            MessageBoxAnswerer ok;
            QVERIFY(!form.start_up());
            QVERIFY(!form.isVisible());
            // Both pictures are missing here but only one message comes: start_up() stops at the
            // first picture it cannot load.
            QCOMPARE(ok.seen().size(), size_t{1});
            QVERIFY(ok.seen()[0].text.contains(empty.path() + "/mamm.bmp"));
        }
        // The second picture is needed as well.
        QFile::copy(QCoreApplication::applicationDirPath() + "/mamm.bmp", empty.filePath("mamm.bmp"));
        Form1 second(empty.path());
        MessageBoxAnswerer ok;
        // With mamm.bmp in place, loading gets as far as pic02.bmp, and that is the file the
        // message has to name.
        QVERIFY(!second.start_up());
        QCOMPARE(ok.seen().size(), size_t{1});
        QVERIFY(ok.seen()[0].text.contains(empty.path() + "/pic02.bmp"));
    }

    void choosingAnEffectSetsUpThePanel_data() {
        // Each row below must stream its values in the order and types of these columns, and the
        // test fetches them by these names. A plain string literal is stored as a QString.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("frame4");
        QTest::addColumn<QList<int>>("bar1");  // min, max, value; empty: hidden
        QTest::addColumn<QList<int>>("bar2");
        QTest::addColumn<QString>("label1");
        QTest::addColumn<QString>("label2");
        // The title is a space, the action plus one, a full stop and the name: action 2 reads " 3.
        // KR2Blur".
        QTest::newRow("KR2Blur") << 2 << " 3. KR2Blur" << true << QList<int>{2, 20, 5} << QList<int>{} << "5"
                                 << "";
        QTest::newRow("KR2Emboss") << 5 << " 6. KR2Emboss" << false << QList<int>{} << QList<int>{} << ""
                                   << "";
        // An effect may use the second bar alone; the first bar and its label then stay hidden.
        QTest::newRow("KR2RotFrame") << 35 << " 36. KR2RotFrame" << true << QList<int>{} << QList<int>{0, 360, 30} << ""
                                     << "30";
        // Scroll bars hold whole numbers, so this effect works in tenths: bar values 5 and 10 are
        // shown as 0.5 and 1, without a trailing zero. KR2Zoom does the same, 15 giving 1.5.
        QTest::newRow("KR2Stretch") << 42 << " 43. KR2Stretch" << true << QList<int>{1, 100, 5}
                                    << QList<int>{1, 100, 10} << "0.5"
                                    << "1";
        QTest::newRow("KR2Zoom") << 52 << " 53. KR2Zoom" << true << QList<int>{1, 100, 15} << QList<int>{} << "1.5"
                                 << "";
        QTest::newRow("KR2Gradient") << 14 << " 15. KR2Gradient" << true << QList<int>{1, 5, 1} << QList<int>{} << "1"
                                     << "";
        QTest::newRow("KR2Blend starts at 0")
            << 1 << " 2. KR2Blend" << true << QList<int>{0, 100, 50} << QList<int>{} << "50"
            << "";
        QTest::newRow("KR2TubeLight") << 46 << " 47. KR2TubeLight" << true << QList<int>{1, 2, 1}
                                      << QList<int>{10, 100, 100} << "1"
                                      << "100";
    }
    void choosingAnEffectSetsUpThePanel() {
        QFETCH(int, action);
        QFETCH(QString, title);
        QFETCH(bool, frame4);
        QFETCH(QList<int>, bar1);
        QFETCH(QList<int>, bar2);
        QFETCH(QString, label1);
        QFETCH(QString, label2);
        auto form = started();
        QVERIFY(form);
        // No data row uses 19, so the second choice always changes the current row and is handled.
        choose(*form, 19);  // another effect first: the panel is rebuilt, not added to
        choose(*form, action);
        QCOMPARE(form->CurAction, action);
        QCOMPARE(form->Label4->caption(), title);
        QCOMPARE(form->Label6->caption(), description_text(catalogue()[action]));
        QCOMPARE(form->Label5->caption(), declaration_text(catalogue()[action]));
        QCOMPARE(form->Label3->caption(), option_text(catalogue()[action]));
        QCOMPARE(form->Frame4->isEnabled(), frame4);
        // Both bars go through the same checks, each with its own label and expected values. An
        // empty spec means bar and label are hidden, and their range is then not looked at.
        for (auto [bar, label, spec, text] : {std::tuple{form->HScroll1, form->Label1, bar1, label1},
                                              std::tuple{form->HScroll2, form->Label2, bar2, label2}}) {
            // isVisible() also needs every parent to be shown, so this relies on start_up() having
            // shown the window.
            QCOMPARE(bar->isVisible(), !spec.isEmpty());
            QCOMPARE(label->isVisible(), !spec.isEmpty());
            if (spec.isEmpty()) continue;
            QCOMPARE(bar->minimum(), spec[0]);
            QCOMPARE(bar->maximum(), spec[1]);
            QCOMPARE(bar->value(), spec[2]);
            QCOMPARE(label->caption(), text);
        }
        QVERIFY(form->Command1->isVisible());
        QVERIFY(form->Command2->isHidden());
        QVERIFY(form->LabTime->isHidden());
    }

    void theBarsReachTheOptionVariables() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 2);
        QCOMPARE(form->OptNum, 5);
        choose(*form, 42);
        QCOMPARE(form->OptWNum, 0.5);
        QCOMPARE(form->OptHNum, 1.0);
        // Moving one bar has to update its label and its variable at once: 25 becomes "2.5" and
        // 2.5, while the first bar's 0.5 is left alone.
        form->HScroll2->setValue(25);
        QCOMPARE(form->Label2->caption(), QStringLiteral("2.5"));
        QCOMPARE(form->OptHNum, 2.5);
        form->HScroll1->setValue(100);
        QCOMPARE(form->Label1->caption(), QStringLiteral("10"));
        QCOMPARE(form->OptWNum, 10.0);
        choose(*form, 35);
        QCOMPARE(form->OptAngle, 30);
        // Here the second bar feeds OptSpeed, and OptNum keeps the 1 of the first.
        choose(*form, 7);  // KR2Explode
        form->HScroll2->setValue(20);
        QCOMPARE(form->OptSpeed, 20);
        QCOMPARE(form->OptNum, 1);
        // One choice sets two variables here, OptNum and OptFillMode.
        choose(*form, 12);  // KR2Flip
        QCOMPARE(form->OptNum, 2);
        QCOMPARE(form->OptFillMode, 2);
        choose(*form, 46);
        QCOMPARE(form->OptSelLux, 100);
        // Down to 0: the label and the variable keep the last value.
        choose(*form, 1);
        // The step to 1 makes the kept value recognisable: going straight from the initial 50 to 0
        // would leave 50 behind.
        form->HScroll1->setValue(1);
        form->HScroll1->setValue(0);
        QCOMPARE(form->Label1->caption(), QStringLiteral("1"));
        QCOMPARE(form->OptNum, 1);
    }

    void initializeEmptiesThePanelAndLeavesCheck1() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 21);  // KR2Magnify shows Check1
        // Check1 is unticked so that the checks at the end can tell "left as it was" from "reset
        // to ticked"; choosing KR2Magnify ticks it.
        form->Check1->setChecked(false);
        choose(*form, 42);
        form->Initialize();
        for (QScrollBar* bar : {form->HScroll1, form->HScroll2}) {
            QVERIFY(bar->isHidden());
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 0);
            QCOMPARE(bar->value(), 0);
        }
        QVERIFY(form->Label1->isHidden());
        QVERIFY(form->Label2->isHidden());
        QVERIFY(!form->Frame4->isEnabled());
        QVERIFY(form->Command1->isHidden());
        QVERIFY(form->Label4->caption().isEmpty());
        QVERIFY(!form->Check1->isChecked());
        QVERIFY(form->Check1->isVisible());
        // Emptying KR2Stretch's labels passes the bar's 0 on, shown as 0.
        QCOMPARE(form->Label1->caption(), QStringLiteral("0"));
        // This differs from KR2Blend, whose label and variable ignore a 0: the stretch width does
        // take it. A new choice has to set the bar again before the width is of use.
        QCOMPARE(form->OptWNum, 0.0);
    }

    void theMagnifierAsksForTheMouseAndShowsItsGlass() {
        auto form = started();
        QVERIFY(form);
        // This test answers the message itself instead of calling choose(), because it needs to
        // read what was shown.
        MessageBoxAnswerer ok;
        form->List1->setCurrentRow(21);
        QCOMPARE(ok.seen().size(), size_t{1});
        QCOMPARE(ok.seen()[0].text, QStringLiteral("Move the mousepointer on the picture."));
        QCOMPARE(ok.seen()[0].title, QStringLiteral("Magnify"));
        QCOMPARE(ok.seen()[0].icon, QMessageBox::Information);
        QVERIFY(form->Command1->isHidden());
        QVERIFY(form->Command2->isVisible());
        QVERIFY(form->Check1->isVisible());
        QVERIFY(form->Check1->isChecked());
        QCOMPARE(form->MagnifyMode, 1);
        QCOMPARE(form->MagnifyZoom, 5);
        QVERIFY(form->PicGlass->isVisible());
        QCOMPARE(form->PicGlass->size(), QSize(100, 100));
        // The glass is a square with a side of twice the bar's value: 80 gives 160.
        form->HScroll1->setValue(80);
        QCOMPARE(form->PicGlass->size(), QSize(160, 160));
        // Unticking the box ends the magnifier and takes the glass away, although the effect
        // remains chosen in the list.
        QTest::mouseClick(form->Check1, Qt::LeftButton);
        QCOMPARE(form->MagnifyMode, 0);
        QVERIFY(form->PicGlass->isHidden());
    }

    void picturesFollowTheChosenEffect() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 44);  // KR2TileBmp uses the second picture
        QVERIFY(form->Picture2->isVisible());
        choose(*form, 2);
        QVERIFY(form->Picture2->isHidden());
        // The copy is made only for effects that need a source; KR2TileBmp and KR2Blur leave it
        // empty.
        QVERIFY(form->Picture3->picture().isNull());
        choose(*form, 7);  // KR2Explode copies the picture as its source
        QCOMPARE(form->Picture3->picture(), form->Picture1->picture());
        // Never shown, and still a surface of the picture's size to read from.
        const QPoint corner(form->Picture1->width() - 1, form->Picture1->height() - 1);
        QCOMPARE(GetPixel(form->Picture3->hDC(), corner.x(), corner.y()),
                 GetPixel(form->Picture1->hDC(), corner.x(), corner.y()));
        choose(*form, 45);  // KR2TrsptRgn: the backdrop instead of the title
        QVERIFY(form->Label4->caption().isEmpty());
        QVERIFY(form->Label7->isVisible());
        QCOMPARE(form->Label7->caption(), QStringLiteral("46. KR2TrsptRgn ").repeated(16) + "46.");
        choose(*form, 9);  // KR2FillArea: insert point and colour
        QVERIFY(form->Label7->isHidden());
        QVERIFY(form->Frame3->isEnabled());
        QVERIFY(form->Frame6->isEnabled());
        QVERIFY(form->Frame8->isHidden());
        // Frame8 lies exactly over Frame6, so the form shows it for two-colour effects and hides
        // it again for the rest, as the KR2FillArea step checks.
        choose(*form, 14);  // KR2Gradient: two colours in the place of one
        QVERIFY(form->Frame8->isVisible());
        QVERIFY(!form->Frame6->isEnabled());
        QCOMPARE(form->Frame8->geometry(), form->Frame6->geometry());
    }

    void nothingIsRebuiltWhileAnEffectRuns() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 2);
        // A "1" in LabStop is the form's sign that an effect is running. Select_Description and
        // Select_Options then leave their labels and bars alone, whereas Select_Declaration still
        // writes its text.
        form->LabStop->set_caption(QStringLiteral("1"));
        // Emptied by hand, so that any text found afterwards must come from a rebuild.
        form->Label6->set_caption(QString());
        form->Label3->set_caption(QString());
        form->Select_Description(3);
        form->Select_Options(3);
        QVERIFY(form->Label6->caption().isEmpty());
        QVERIFY(form->Label3->caption().isEmpty());
        QCOMPARE(form->HScroll1->maximum(), 20);  // still KR2Blur's bar
        form->Select_Declaration(3);
        QCOMPARE(form->Label5->caption(), declaration_text(catalogue()[3]));
    }

    void clickingTheChosenItemAgainRebuildsThePanel() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 2);
        form->HScroll1->setValue(9);
        // The panel is emptied while row 2 stays current. Clicking that row changes no selection,
        // so the rebuild has to come from the click itself.
        form->Initialize();
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not
        // to the list widget around it.
        const QRect item = form->List1->visualItemRect(form->List1->item(2));
        QTest::mouseClick(form->List1->viewport(), Qt::LeftButton, {}, item.center());
        QCOMPARE(form->Label4->caption(), QStringLiteral(" 3. KR2Blur"));
        // The bar is back at the effect's initial 5, not at the 9 set before.
        QCOMPARE(form->HScroll1->value(), 5);
        QCOMPARE(form->OptNum, 5);
    }

    void theListTakingTheFocusChoosesNothing() {
        auto form = started();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // A Qt item view that gets the focus with no current item may make its first item current
        // without selecting it. The form must not take that for a choice of effect 0.
        form->List1->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY(form->Label4->caption().isEmpty());
        QVERIFY(form->Command1->isHidden());
        QCOMPARE(form->List1->selectedItems().size(), 0);
    }

    void undoReloadsThePictureAndChoosesTheNextEffect() {
        auto form = started();
        QVERIFY(form);
        form->Command2_Click();  // right after start-up
        QCOMPARE(form->CurAction, 1);
        QCOMPARE(form->Label4->caption(), QStringLiteral(" 2. KR2Blend"));
        const COLORREF original = GetPixel(form->Picture1->hDC(), 5, 5);
        // Flipping all 24 colour bits gives a different colour whatever the original was, so
        // finding the original again proves that the picture was reloaded.
        SetPixelV(form->Picture1->hDC(), 5, 5, original ^ 0xFFFFFF);
        choose(*form, 52);
        form->Command2_Click();
        // Row 52 is the last of the 53 effects, so the next one wraps round to 0.
        QCOMPARE(form->CurAction, 0);
        QCOMPARE(form->List1->currentRow(), 0);
        QCOMPARE(GetPixel(form->Picture1->hDC(), 5, 5), original);
    }

    void colourChoosers() {
        auto form = started();
        QVERIFY(form);
        {
            // Each answerer lives in its own block, so only one is active at a time and its list
            // of opened dialogs starts empty.
            ColourDialogAnswerer red(QColor(255, 0, 0));
            QTest::mouseClick(form->Command3, Qt::LeftButton);  // disabled frame: no dialog
            QVERIFY(red.opened_on().empty());
            choose(*form, 5);  // KR2Emboss enables "Selected color"
            QTest::mouseClick(form->Command3, Qt::LeftButton);
            QCOMPARE(red.opened_on().size(), size_t{1});
            // The first dialog opens on black although SelectedColor already holds the start-up
            // colour; later ones open on the colour last chosen.
            QCOMPARE(red.opened_on()[0], QColor(Qt::black));
        }
        QCOMPARE(form->SelectedColor, COLORREF{255});
        QCOMPARE(form->LabColor->caption(), QStringLiteral("255"));
        QCOMPARE(back_colour(form->LabColor), COLORREF{255});
        {
            // An empty optional stands for Cancel. The colour, its caption and the swatch then
            // have to stay as they were.
            ColourDialogAnswerer cancel(std::nullopt);
            form->Command3_Click();
            QCOMPARE(cancel.opened_on().at(0), QColor(255, 0, 0));  // the colour last chosen
        }
        QCOMPARE(form->SelectedColor, COLORREF{255});
        QCOMPARE(form->LabColor->caption(), QStringLiteral("255"));
        choose(*form, 14);  // KR2Gradient shows the two swatches
        {
            ColourDialogAnswerer green(QColor(0, 128, 0));
            QTest::mouseClick(form->Command6, Qt::LeftButton);
        }
        QCOMPARE(form->Color2, RGB(0, 128, 0));
        QCOMPARE(back_colour(form->labCol2), RGB(0, 128, 0));
        // Each swatch has its own variable: choosing Color2 leaves Color1 at its start-up value.
        QCOMPARE(form->Color1, COLORREF{0x00C0E0FF});
        {
            ColourDialogAnswerer cancel(std::nullopt);
            form->Command5_Click();
        }
        QCOMPARE(form->Color1, COLORREF{0x00C0E0FF});
        QCOMPARE(back_colour(form->labCol1), COLORREF{0x00C0E0FF});
    }

    void quitAnsweredNoChangesNothing() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 2);
        {
            MessageBoxAnswerer no(QMessageBox::No);
            QTest::mouseClick(form->Command4, Qt::LeftButton);
            QCOMPARE(no.seen().size(), size_t{1});
            QCOMPARE(no.seen()[0].text, QStringLiteral("Do you really want to close KOREL32.DLL Demo ?"));
            QCOMPARE(no.seen()[0].title, QStringLiteral("KOREL32.DLL (Demo)"));
            QCOMPARE(no.seen()[0].icon, QMessageBox::Question);
            // The menu entry asks the same question as the button, and the one answerer counts
            // both.
            form->mnuF[5]->trigger();
            QCOMPARE(no.seen().size(), size_t{2});
        }
        QVERIFY(form->isVisible());
        QCOMPARE(form->Label4->caption(), QStringLiteral(" 3. KR2Blur"));
        QVERIFY(form->Command1->isVisible());
        QCOMPARE(form->OptNum, 5);
    }

    void closingAnsweredNoKeepsTheWindowWithAnEmptyPanel() {
        auto form = started();
        QVERIFY(form);
        choose(*form, 2);
        MessageBoxAnswerer no(QMessageBox::No);
        // close() returns false when the window refuses to close. Unlike the quit button, this
        // route has already emptied the panel when the question is answered, so a No keeps the
        // window but loses the chosen effect's settings.
        QVERIFY(!form->close());
        QCOMPARE(no.seen().size(), size_t{1});
        QVERIFY(form->isVisible());
        QVERIFY(form->Label4->caption().isEmpty());
        QVERIFY(form->Command1->isHidden());
    }

    void printShowsTheChosenEffectsTexts() {
        auto form = started();
        QVERIFY(form);
        // CurAction is 0 from the start but the list has no current row, so choosing row 0 is a
        // real change and fills the texts.
        choose(*form, 0);
        MessageBoxAnswerer ok;
        QTest::mouseClick(form->Command7, Qt::LeftButton);
        QCOMPARE(ok.seen().size(), size_t{1});
        const QString rule(86, '.');
        // The message is put together from the catalogue's own texts, with CR LF line ends and a
        // row of 86 dots between the sections but none after the last.
        const QString expected = "KR23DSYSTEM     [korel32.dll]\r\n" + rule + "\r\nDescription :\r\n" +
                                 description_text(catalogue()[0]) + "\r\n" + rule + "\r\nFunction declaration :\r\n" +
                                 declaration_text(catalogue()[0]) + "\r\n" + rule + "\r\nOptions :\r\n" +
                                 option_text(catalogue()[0]) + "\r\n";
        QCOMPARE(ok.seen()[0].text, expected);
        QCOMPARE(ok.seen()[0].icon, QMessageBox::Information);
    }
};

// Creates the application object and runs the slots. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
