// The effect catalogue as the program shows it: the sorted effect list, the
// declaration texts built by rule, the texts kept to the last blank, and the
// library bound by name.
#include "catalogue_texts.h"

#include <QListWidget>
#include <QtTest>

#include "dialogs.h"
#include "form1.h"
#include "korel32.h"

using namespace kr32demo;

// Checks the effect table against literal texts and against the library. Qt Test calls a function
// ending in _data first, then runs the test of the same name once for each row it added, so the
// two must agree on column names and types. The numbers in the rows are zero-based indexes into
// catalogue(), and the same number is the effect's row in List1. The tests that need a window
// build their own Form1 on the folder of the test binary; the text tests work on the table alone.
class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void theSortedListHoldsTheCatalogueInTableOrder() {
        Form1 form(QCoreApplication::applicationDirPath());
        QVERIFY(form.start_up());
        form.Load_Processes();  // filling it again replaces the items
        // If the second fill appended instead of replacing, the count would come out larger than
        // the table.
        QCOMPARE(form.List1->count(), kEffectCount);
        // The order matters as much as the names: the row chosen in the list serves as the index
        // into catalogue(), so a list sorted differently from the table would pair a name with
        // another effect's texts.
        for (int i = 0; i < kEffectCount; ++i) QCOMPARE(form.List1->item(i)->text(), QString(catalogue()[i].name));
        // The loop above compares the list with the table and would still pass if both shifted
        // together. These two literals pin the ends at rows 0 and 52.
        QCOMPARE(form.List1->item(0)->text(), QStringLiteral("KR23DSystem"));
        QCOMPARE(form.List1->item(52)->text(), QStringLiteral("KR2Zoom"));
        // Qt reports -1 when no row is current, so filling the list must leave no effect chosen.
        QCOMPARE(form.List1->currentRow(), -1);
    }

    void declarationTexts_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        // The %1 is replaced by arg() with the export's name. In the rows below, + binds tighter
        // than <<, so the head and its parameter list reach the column as one string.
        const QString head = QStringLiteral("Declare Function %1 Lib \"Korel32.dll\" (");
        // The plain pattern: destination, position, source, size, then one number. The other rows
        // each depart from it in some way.
        QTest::newRow("rectangle and Num") << 2
                                           << head.arg("KR2Blur") +
                                                  "ByVal hDestDC As Long, ByVal Left As Long, "
                                                  "ByVal Top As Long, ByVal hSrcDC As Long, ByVal SrcWidth As Long, "
                                                  "ByVal SrcHeight As Long, ByVal Num As Long) As Long";
        QTest::newRow("no option") << 19
                                   << head.arg("KR2Invert") +
                                          "ByVal hDestDC As Long, ByVal Left As Long, "
                                          "ByVal Top As Long, ByVal hSrcDC As Long, ByVal SrcWidth As Long, "
                                          "ByVal SrcHeight As Long) As Long";
        // The sixth parameter is spelled Height here, while the size parameters of the rows above
        // say SrcHeight. A rule that builds the usual rectangle for this effect would fail on this
        // row.
        QTest::newRow("Height, not SrcHeight")
            << 6
            << head.arg("KR2Evanescent") +
                   "ByVal hDestDC As Long, ByVal Left As Long, ByVal Top As Long, "
                   "ByVal hSrcDC As Long, ByVal SrcWidth As Long, ByVal Height As Long, "
                   "ByVal Num As Long) As Long";
        // The spelling of the second coordinate differs between effects: Pty here, PtY in the next
        // row. Both are expected exactly as written, so they must not be unified.
        QTest::newRow("Pty") << 1
                             << head.arg("KR2Blend") +
                                    "ByVal hDestDC As Long, ByVal PtX As Long, ByVal Pty As "
                                    "Long, ByVal hBmpDC As Long, ByVal BmpWidth As Long, ByVal "
                                    "BmpHeight As Long, ByVal Num As Long) As Long";
        QTest::newRow("PtY") << 21
                             << head.arg("KR2Magnify") +
                                    "ByVal hDestDC As Long, ByVal PtX As Long, ByVal PtY "
                                    "As Long, ByVal hSrcDC As Long, ByVal Mode As Long, "
                                    "ByVal Ray As Long, ByVal Zoom As Long) As Long";
        // Num comes ahead of Color here, whereas KR2TrsptRgn, KR2FillArea and KR2TubeLight below
        // take Color first.
        QTest::newRow("Num before Color") << 41
                                          << head.arg("KR2SpotLight") +
                                                 "ByVal hDestDC As Long, ByVal PtX As Long, ByVal Pty As Long, ByVal "
                                                 "Num As Long, ByVal Color As Long) As Long";
        // The two blanks after "hSrcDC As Long," are part of the expected text, and the factors
        // are declared As Double while the other parameters are As Long.
        QTest::newRow("two doubles, two blanks")
            << 42
            << head.arg("KR2Stretch") +
                   "ByVal hDestDC As Long, ByVal hSrcDC As Long,  ByVal SrcWidth As Long, "
                   "ByVal SrcHeight As Long, ByVal wNum As Double, ByVal hNum As Double) "
                   "As Long";
        QTest::newRow("one double, two blanks")
            << 52
            << head.arg("KR2Zoom") +
                   "ByVal hDestDC As Long, ByVal hSrcDC As Long,  ByVal SrcWidth As Long, "
                   "ByVal SrcHeight As Long, ByVal wNum As Double) As Long";
        // This declaration starts with a window handle instead of a destination DC and has no
        // position parameters.
        QTest::newRow("window handle") << 45
                                       << head.arg("KR2TrsptRgn") +
                                              "ByVal hSrcHwnd As Long, ByVal SrcWidth As Long, ByVal SrcHeight As "
                                              "Long, ByVal Color As Long, ByVal Num As Long) As Long";
        // The longest list of the table here: destination, point, destination size, second bitmap
        // with its size, then Color and Num.
        QTest::newRow("ten parameters") << 9
                                        << head.arg("KR2FillArea") +
                                               "ByVal hDestDC As Long, ByVal PtX As Long, ByVal Pty As Long, ByVal "
                                               "DestWidth As Long, ByVal DestHeight As Long, ByVal hBmpDC As Long, "
                                               "ByVal BmpWidth As Long, ByVal BmpHeight As Long, ByVal Color As Long, "
                                               "ByVal Num As Long) As Long";
        QTest::newRow("tube light") << 46
                                    << head.arg("KR2TubeLight") +
                                           "ByVal hDestDC As Long, ByVal Left As Long, ByVal Top As Long, "
                                           "ByVal hSrcDC As Long, ByVal SrcWidth As Long, ByVal SrcHeight As "
                                           "Long, ByVal Color As Long, ByVal SelLux As Long, ByVal Num As Long) "
                                           "As Long";
    }
    void declarationTexts() {
        QFETCH(int, action);
        QFETCH(QString, text);
        // The comparison is exact, so a changed blank, comma or capital in the built text fails
        // the row.
        QCOMPARE(declaration_text(catalogue()[action]), text);
    }

    // The first column already holds the text computed from the table, the second the literal it
    // must equal. The oddities in the literals are intended: tidying a doubled blank or a doubled
    // word in the table would break its row.
    void textsKeepEveryBlankAndLineBreak_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        const auto& c = catalogue();
        QTest::newRow("38 two blanks") << description_text(c[38])
                                       << QStringLiteral("Return a \"Solarized  image\" of the selected area");
        QTest::newRow("41 two blanks") << description_text(c[41])
                                       << QStringLiteral("Set a spotlight in a preselected  circular area");
        QTest::newRow("48 two blanks") << description_text(c[48])
                                       << QStringLiteral("\"Wave effect\"  on the selected area");
        QTest::newRow("46 trailing comma and blank")
            << description_text(c[46]) << QStringLiteral("Set a tubelight of pre defined color on the picture, ");
        QTest::newRow("19 the the") << description_text(c[19])
                                    << QStringLiteral(
                                           "Invert colors in the the selected area by inverting the value "
                                           "of each pixel");
        // Line breaks are stored as carriage return plus line feed. The test on Label3 below uses
        // this same entry to check how the pair is displayed.
        QTest::newRow("15 two lines") << option_text(c[15])
                                      << QStringLiteral(
                                             "Num : 1 to 5 - (default = 2)\r\n256 greyscale and one "
                                             "preselected color");
        // Two breaks in a row make the empty line, and the last line starts with a blank that has
        // to survive too.
        QTest::newRow("40 an empty line") << option_text(c[40])
                                          << QStringLiteral(
                                                 "\"Spin\" (options 1-2), \"Progressive\" (options "
                                                 "3-4-5-6)\r\n\r\n Speed (1-100)");
        // The superscript lies outside ASCII, so the narrow literal is decoded as UTF-8
        // explicitly. The figures agree with the text: 2 cubed is 8 and 30 cubed is 27000.
        QTest::newRow("30 superscript three") << option_text(c[30])
                                              << QString::fromUtf8(
                                                     "KR2Palette : (2\u00B3 = 8 colors to 30\u00B3 = "
                                                     "27000 colors)");
        // Five blanks indent the first three lines and none the last, so trimming either the whole
        // text or its separate lines would show up here.
        QTest::newRow("50 leading blanks") << option_text(c[50])
                                           << QStringLiteral(
                                                  "     -\"Zoom\" (option 1)\r\n     -\"Slide\" (options "
                                                  "2-3-4-5)\r\n     -\"Stretch\" (options 6-7-8-9)\r\n"
                                                  "Speed (1-10)");
        // Compare entry 15, which has a blank between Num and the colon.
        QTest::newRow("17 no blank before the colon")
            << option_text(c[17]) << QStringLiteral("Num: 2 to 10 - (default = 3)");
    }
    void textsKeepEveryBlankAndLineBreak() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void theOptionTextShowsItsLinesOnSeparateLines() {
        Form1 form(QCoreApplication::applicationDirPath());
        QVERIFY(form.start_up());
        form.List1->setCurrentRow(15);  // KR2GreyCol
        // caption() gives back the text as it was set, carriage returns included, while text()
        // below is what the label displays. The two are expected to differ for this entry.
        QCOMPARE(form.Label3->caption(), option_text(catalogue()[15]));
        // One line feed splits the text into two pieces. A leftover carriage return would not
        // change this count, which is why the next check looks for it separately.
        QCOMPARE(form.Label3->text().split('\n').size(), 2);
        QVERIFY(!form.Label3->text().contains('\r'));
    }

    void everyEffectIsFoundByNameInTheLibrary() {
        Korel32Binding library(Korel32Binding::default_files(QCoreApplication::applicationDirPath()));
        // The effect's name is passed as the failure message, so a missing export is named in the
        // test output.
        for (const Effect& e : catalogue()) QVERIFY2(library.find(e.name), e.name);
        // Without this a find() that succeeded for every name would pass the loop above.
        QVERIFY(!library.find("KR2NoSuchEffect"));
        // Bound to the same platform as the program: an effect drawn through
        // the binding changes the program's own surface.
        HDC dc = CreateCompatibleDC(0);
        // The bitmap has to be selected into the DC before the effect runs, because a memory DC
        // draws on whichever bitmap it holds.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // decltype supplies the signature alone; the address comes from the lookup by name. A
        // signature that did not match the export would make the call below undefined.
        auto invert = library.function<decltype(KR2Invert)>("KR2Invert");
        QVERIFY(invert);
        invert(dc, 0, 0, dc, 4, 4);
        // The bitmap's pixels start at 0, so inverting one gives 0x00FFFFFF. GetPixel is called
        // directly here, not through the binding, so both sides must see the same surface.
        QCOMPARE(GetPixel(dc, 2, 2), COLORREF{0x00FFFFFF});
        // The previous bitmap goes back first, since GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }

    // Building a binding on a path that does not exist must not fail by itself. The absence shows
    // later, as a null result from both lookups, so callers have to test the pointer before
    // calling through it.
    void aMissingLibraryFindsNothing() {
        Korel32Binding library({QStringLiteral("/nonexistent/libKorel32.so")});
        QVERIFY(!library.find("KR2Blur"));
        QVERIFY(!library.function<decltype(KR2Blur)>("KR2Blur"));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CatalogueTest)
#include "catalogue_test.moc"
