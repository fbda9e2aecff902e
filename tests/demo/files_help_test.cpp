// The File, Help and "?" menus: opening and saving pictures, the help, the
// order form, the e-mail link, the about box and the menu pictures. Other
// programs are stood in for by recorders.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "about_box.h"
#include "colour_value.h"
#include "demo_folder.h"
#include "dialogs.h"

using namespace kr32demo;
using namespace kr32demo::test;

namespace {

// Chooses `file` (or cancels, for an empty name) in the next file dialog.
class FileDialogAnswerer {
public:
    // The timer ticks in whatever event loop is running, so it also fires inside the modal loop of
    // a dialog that the test itself is blocked in. An answerer therefore has to be built before
    // the menu entry is triggered and has to live until that call returns.
    explicit FileDialogAnswerer(QString file) : file_(std::move(file)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
                // Marked before the answer is given, so that one dialog is counted and answered
                // once, even if it is still visible at a later tick. A dialog object shown a
                // second time would stay unanswered.
                dialog->setProperty("answered", true);
                ++shown;
                if (file_.isEmpty()) {
                    dialog->reject();
                } else {
                    // selectFile leaves the name field alone while it has the
                    // focus, which it has once the window is active.
                    if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
                    dialog->selectFile(file_);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object. In the same thread the call is direct: if it opens a question,
                    // that box's own event loop runs inside this line, and a MessageBoxAnswerer
                    // has to be alive to end it.
                    QMetaObject::invokeMethod(dialog, "accept");
                }
            }
        });
        timer_.start(5);
    }
    // Lets a test prove that the dialog really appeared; without that, a check that nothing
    // changed could pass for the wrong reason.
    int shown = 0;

private:
    QString file_;
    QTimer timer_;
};

// Starts a form whose links go into `opened` and are reported as opened. The recorder keeps a
// reference, so the vector has to outlive the form. The result is null when start_up() fails,
// which is why each test verifies the form before using it.
std::unique_ptr<Form1> quiet_form(const DemoFolder& folder, std::vector<QUrl>& opened) {
    auto form = folder.start();
    if (!form) return form;
    form->open_url = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    return form;
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes then fails
// instead of needing an error check of its own.
QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test starts its own form, but they share one program folder. What a test puts there stays
// for those after it: the help test copies kr32demo.html in, and since QFile::copy does not
// overwrite, that page may not be placed there earlier.
class FilesHelpTest : public QObject {
    Q_OBJECT
    DemoFolder folder_;
    std::vector<QUrl> opened_;

private slots:
    // Qt Test calls init() before every test function and does not count it as a test, so opened_
    // holds only the links of the running test.
    void init() { opened_.clear(); }

    // Moves away from the starting effect first, so that a cancelled dialog that reset the form
    // would show in the caption. Row 2, counted from zero, is the effect captioned 3.
    void openingCancelledChangesNothing() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        {
            MessageBoxAnswerer ok;
            form->List1->setCurrentRow(2);
        }
        const QString path = form->PicFileName;
        FileDialogAnswerer cancel{QString()};
        form->mnuF[0]->trigger();
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(form->PicFileName, path);
        QCOMPARE(form->Label4->caption(), QStringLiteral(" 3. KR2Blur"));
        QCOMPARE(form->Picture1->picture(), test_picture());
    }

    // Opens a real picture, then a text file named like a bitmap. The second has to leave the
    // first in place, both on screen and as the file that Undo reloads.
    void openingAPictureAndAFileThatIsNone() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        QTemporaryDir dir;
        // 30 x 20 differs from the 41 x 29 starting picture, so the size alone tells which of the
        // two is shown.
        const QImage other = test_second_picture().scaled(30, 20);
        QVERIFY(other.save(dir.filePath("other.png")));
        {
            FileDialogAnswerer choose(dir.filePath("other.png"));
            form->mnuF[0]->trigger();
        }
        QCOMPARE(form->PicFileName, dir.filePath("other.png"));
        // Images of different formats never compare equal, so the expected one is brought to RGB32
        // first.
        QCOMPARE(form->Picture1->picture(), other.convertToFormat(QImage::Format_RGB32));
        QFile text(dir.filePath("notes.bmp"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no picture here");
        // Closed before the form reads it: until then the text may still sit in the buffer of
        // QFile.
        text.close();
        {
            FileDialogAnswerer choose(dir.filePath("notes.bmp"));
            form->mnuF[0]->trigger();
        }
        QCOMPARE(form->PicFileName, dir.filePath("other.png"));
        QCOMPARE(form->Picture1->size(), QSize(30, 20));
        form->Command2_Click();  // Undo reloads the picture opened last
        QCOMPARE(form->Picture1->picture(), other.convertToFormat(QImage::Format_RGB32));
    }

    void aPictureBombIsRefusedFromItsHeader() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        QTemporaryDir dir;
        // A small JPEG whose header says 65500 x 65500: 4.3 billion pixels.
        QVERIFY(test_picture().save(dir.filePath("small.jpg")));
        QByteArray bytes = contents(dir.filePath("small.jpg"));
        // FF C0 opens the frame header of a baseline JPEG. Two marker bytes, two of length and one
        // of precision come before the height and width, two bytes each with the high one first;
        // hence offset 5 and four bytes replaced. FF DC is 255 x 256 + 220 = 65500.
        const qsizetype frame = bytes.indexOf("\xFF\xC0");
        // A file without this marker gives -1 and stops the test here, before bytes at a wrong
        // place are overwritten.
        QVERIFY(frame > 0);
        bytes.replace(frame + 5, 4, QByteArray("\xFF\xDC\xFF\xDC", 4));
        QFile bomb(dir.filePath("bomb.jpg"));
        QVERIFY(bomb.open(QIODevice::WriteOnly));
        bomb.write(bytes);
        bomb.close();
        const QString path = form->PicFileName;
        MessageBoxAnswerer ok;
        {
            FileDialogAnswerer choose(dir.filePath("bomb.jpg"));
            form->mnuF[0]->trigger();
        }
        // Exactly one message: the refusal is told once, and no second box follows from a decoder.
        QCOMPARE(ok.seen().size(), size_t(1));
        QCOMPARE(ok.seen()[0].text, QStringLiteral("The picture \"%1\" is 65500 x 65500 pixels, more than the program "
                                                   "takes (268435456 pixels).")
                                        .arg(dir.filePath("bomb.jpg")));
        QCOMPARE(form->PicFileName, path);
        QCOMPARE(form->Picture1->picture(), test_picture());
    }

    void aDamagedPictureOpensOnlyWhenTheUserSaysSo() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        QTemporaryDir dir;
        // A bitmap cut short: its rows stop two thirds of the way.
        const QImage whole = test_second_picture().scaled(30, 20).convertToFormat(QImage::Format_RGB32);
        QVERIFY(whole.save(dir.filePath("whole.bmp")));
        const QByteArray bytes = contents(dir.filePath("whole.bmp"));
        QFile cut(dir.filePath("cut.bmp"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // At 24 bits a row takes 92 bytes (30 x 3, padded to a multiple of four), so the whole
        // file is 54 + 20 x 92 = 1894 bytes. Two thirds of it, 1262, hold the headers and 13
        // complete rows.
        cut.write(bytes.left(bytes.size() * 2 / 3));
        cut.close();
        const QString path = form->PicFileName;
        const QString question = QStringLiteral("The picture \"%1\" is damaged: it ends before its picture data does.\n"
                                                "Open what it holds?")
                                     .arg(dir.filePath("cut.bmp"));
        {
            // Both answerers are needed at once: the question comes up during the same trigger()
            // that shows the file dialog.
            MessageBoxAnswerer no(QMessageBox::No);
            FileDialogAnswerer choose(dir.filePath("cut.bmp"));
            form->mnuF[0]->trigger();
            QCOMPARE(no.seen().size(), size_t(1));
            QCOMPARE(no.seen()[0].text, question);
        }
        QCOMPARE(form->PicFileName, path);
        QCOMPARE(form->Picture1->picture(), test_picture());
        {
            MessageBoxAnswerer yes(QMessageBox::Yes);
            FileDialogAnswerer choose(dir.filePath("cut.bmp"));
            form->mnuF[0]->trigger();
            QCOMPARE(yes.seen().size(), size_t(1));
        }
        QCOMPARE(form->PicFileName, dir.filePath("cut.bmp"));
        // The size comes from the header, so it is the full 30 x 20 although rows are lacking.
        QCOMPARE(form->Picture1->picture().size(), QSize(30, 20));
        // A bitmap's rows go from the bottom up: its lower rows were read.
        QCOMPARE(form->Picture1->picture().copy(0, 19, 30, 1), whole.copy(0, 19, 30, 1));
        // No MessageBoxAnswerer is alive here, so a modal question would wait for ever: Undo has
        // to take the damaged file again without asking.
        form->Command2_Click();  // Undo reloads it the same way
        QCOMPARE(form->PicFileName, dir.filePath("cut.bmp"));
        QCOMPARE(form->Picture1->picture().size(), QSize(30, 20));
    }

    void savingWritesWhatThePictureShows() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        QTemporaryDir dir;
        // A floating selection over the picture is saved with it.
        form->mnuSel[2]->trigger();
        // The far corner is not part of the selection: dragging from (1, 1) to (6, 6) selects 5 x
        // 5 pixels, the copy(1, 1, 5, 5) expected below.
        QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(form->Picture1, QPoint(6, 6));
        QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(6, 6));
        form->mnuEdit[3]->trigger();
        form->mnuEdit[4]->trigger();
        // Positions are relative to PicWork, which follows the mouse. Pressed at (1, 1) and moved
        // to (21, 11), it shifts by (20, 10); the pointer is then over its own (1, 1) again, so
        // the release is sent there.
        QTest::mousePress(form->PicWork, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(form->PicWork, QPoint(21, 11));
        QTest::mouseRelease(form->PicWork, Qt::LeftButton, {}, QPoint(1, 1));
        {
            FileDialogAnswerer choose(dir.filePath("saved.bmp"));
            form->mnuF[2]->trigger();
        }
        // Saving ends the floating selection: it becomes part of the picture, and the second save
        // below still has to contain it.
        QVERIFY(form->PicWork->isHidden());
        const QImage saved(dir.filePath("saved.bmp"));
        QCOMPARE(saved.format() == QImage::Format_Invalid, false);
        QImage expected = test_picture();
        // The painter is a temporary, so it has finished with `expected` by the end of this
        // statement, before the comparison reads it.
        QPainter(&expected).drawImage(QPoint(20, 10), test_picture().copy(1, 1, 5, 5));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), expected);
        QVERIFY(contents(dir.filePath("saved.bmp")).startsWith("BM"));
        // "Save As" saves the same way; the name's ending chooses the format.
        {
            FileDialogAnswerer choose(dir.filePath("saved.png"));
            form->mnuF[3]->trigger();
        }
        QVERIFY(contents(dir.filePath("saved.png")).startsWith("\x89PNG"));
        QCOMPARE(QImage(dir.filePath("saved.png")).convertToFormat(QImage::Format_RGB32), expected);
    }

    void aFailedSaveKeepsTheFileThatWasThere() {
        // Only the size of this picture matters, so its pixels are left unset.
        DemoFolder tiny(true, QImage(5, 5, QImage::Format_RGB32));
        auto form = quiet_form(tiny, opened_);
        QVERIFY(form);
        form->mnuBW[0]->trigger();  // narrower than a cell: an empty box, nothing to write
        QCOMPARE(form->Picture1->width(), 0);
        QTemporaryDir dir;
        QFile old(dir.filePath("old.bmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the picture that was there");
        old.close();
        // Serves both boxes: the overwrite question has no OK button and so gets Yes, which lets
        // the save go on to the failure under test.
        MessageBoxAnswerer ok;
        FileDialogAnswerer choose(dir.filePath("old.bmp"));
        // Called directly because triggering the menu entry would not hand back the result.
        QVERIFY(!form->Save_Picture());
        QCOMPARE(contents(dir.filePath("old.bmp")), QByteArray("the picture that was there"));
        QCOMPARE(ok.seen().size(), size_t{2});  // the overwrite question, then the failure
        QVERIFY(ok.seen()[1].text.contains("old.bmp"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no half-written file left
    }

    void helpOnTheDesktopOrInTheProgram() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        // The page is not in the folder yet, so the address is passed on without its file having
        // to exist.
        form->mnuH[0]->trigger();
        QCOMPARE(opened_.size(), size_t{1});
        QCOMPARE(opened_[0], QUrl::fromLocalFile(folder_.path() + "/kr32demo.html"));
        // Where nothing opens it, the program shows the page itself.
        QVERIFY(
            QFile::copy(QCoreApplication::applicationDirPath() + "/kr32demo.html", folder_.path() + "/kr32demo.html"));
        // Returning false stands for a desktop that cannot open the page, which makes the form
        // fall back to its own viewer.
        form->open_url = [](const QUrl&) { return false; };
        form->mnuH[0]->trigger();
        auto* viewer = form->findChild<QDialog*>("HelpViewer");
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY(viewer->findChild<QTextBrowser*>()->toPlainText().contains("Choosing an effect"));
        MessageBoxAnswerer ok;
        form->mnuH[2]->trigger();
        QCOMPARE(ok.seen().size(), size_t{1});
        QCOMPARE(ok.seen()[0].icon, QMessageBox::Information);
    }

    void theOrderFormIsWaitedForWithTheWindowMinimised() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        QStringList ran;
        bool minimised_meanwhile = false;
        // The first string is the program and the rest are its arguments, the split that
        // start_and_wait receives.
        form->text_editor_for = [](const QString& file) { return QStringList{"an-editor", "--new", file}; };
        form->start_and_wait = [&](const QString& program, const QStringList& arguments) {
            ran = QStringList{program} + arguments;
            // Sampled inside the call, because the window is minimised only while the editor runs
            // and is restored before trigger() returns.
            minimised_meanwhile = form->isMinimized();
            return true;
        };
        form->mnuA[2]->trigger();
        QCOMPARE(ran, (QStringList{"an-editor", "--new", folder_.path() + "/order.txt"}));
        QVERIFY(minimised_meanwhile);
        QVERIFY(!form->isMinimized());
        // Without an editor the desktop opens it, and nothing waits.
        form->text_editor_for = [](const QString&) { return QStringList(); };
        form->mnuA[2]->trigger();
        QCOMPARE(opened_.back(), QUrl::fromLocalFile(folder_.path() + "/order.txt"));
        QVERIFY(!form->isMinimized());
    }

    // Leaves text_editor_for as the program has it and replaces only the launch and the link
    // opening, so the real search through the desktop's settings is tested without starting
    // anything.
    void theOrderFormFindsTheDesktopsEditorAndItsTerminal() {
        // A desktop of our own: a default for plain text in mimeapps.list,
        // its entry, and a terminal emulator that is only a name on disk.
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        const QString config = desktop.filePath("config"), data = desktop.filePath("data"),
                      bin = desktop.filePath("bin");
        for (const QString& dir : {config, data + "/applications", bin}) QVERIFY(QDir().mkpath(dir));
        auto write = [](const QString& file, const QByteArray& text) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        QVERIFY(write(config + "/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n"));
        const QString terminal = bin + "/a-terminal";
        QVERIFY(write(terminal, "#!/bin/sh\n"));
        // The search through PATH accepts only executable files, so the mode matters although the
        // script is never run.
        QFile(terminal).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; the restoring loop at the end depends on that difference.
        const QByteArray saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_DIRS"),
                                    qgetenv("XDG_DATA_DIRS"), qgetenv("TERMINAL"), qgetenv("PATH")};
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        // The "none" directory is never created, so the system-wide entries of the machine running
        // the test cannot be picked up.
        qputenv("XDG_CONFIG_DIRS", desktop.filePath("none").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", desktop.filePath("none").toLocal8Bit());
        qputenv("PATH", bin.toLocal8Bit());  // no xdg-mime, no x-terminal-emulator
        const QString order = folder_.path() + "/order.txt";

        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        QStringList ran;
        form->start_and_wait = [&](const QString& program, const QStringList& arguments) {
            ran = QStringList{program} + arguments;
            return true;
        };
        // A graphical editor runs as its entry says.
        QVERIFY(write(data + "/applications/editor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Editor\nExec=an-editor --new %F\n"));
        form->mnuA[2]->trigger();
        QCOMPARE(ran, (QStringList{"an-editor", "--new", order}));
        // One for a terminal runs inside the desktop's terminal emulator, and is waited for there.
        QVERIFY(write(data + "/applications/editor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Vim\nExec=vim %F\nTerminal=true\n"));
        // Only a bare name: the form has to find it in PATH, which is why the command expected
        // below starts with the full path. The entry was rewritten just before, so it also has to
        // be read afresh on each trigger.
        qputenv("TERMINAL", "a-terminal");
        ran.clear();
        form->mnuA[2]->trigger();
        QCOMPARE(ran, (QStringList{terminal, "-e", "vim", order}));
        QVERIFY(!form->isMinimized());
        // With no terminal emulator nothing waits: the desktop opens the form,
        // and where it cannot, the user is told where the form is.
        qunsetenv("TERMINAL");
        // Emptied so that the command of the previous step cannot be mistaken for one started now.
        ran.clear();
        opened_.clear();
        form->mnuA[2]->trigger();
        QVERIFY(ran.isEmpty());
        QCOMPARE(opened_.back(), QUrl::fromLocalFile(order));
        QVERIFY(!form->isMinimized());
        form->open_url = [](const QUrl&) { return false; };
        {
            MessageBoxAnswerer ok;
            form->mnuA[2]->trigger();
            QCOMPARE(ok.seen().size(), size_t{1});
            QVERIFY(ok.seen()[0].text.contains(QDir::toNativeSeparators(order)));
        }
        QVERIFY(ran.isEmpty());
        QVERIFY(!form->isMinimized());

        // Has to keep the order of `saved`, since the loop pairs the two by index.
        const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "TERMINAL", "PATH"};
        for (size_t i = 0; i < std::size(names); ++i) {
            if (saved[i].isNull()) qunsetenv(names[i]);
            else qputenv(names[i], saved[i]);
        }
    }

    void theAboutBoxAndItsLinks() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        form->mnuA[4]->trigger();
        QCOMPARE(opened_.back().scheme(), QStringLiteral("mailto"));
        form->mnuA[0]->trigger();
        // This pointer is used through all the reopenings below, so closing the box has to hide
        // it, not delete it.
        auto* about = form->findChild<frmAbout*>();
        QVERIFY(about && about->isVisible());
        QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(about->size(), QSize(226, 216));
        // The corner lies outside the ellipse, while (113, 108), half of 226 x 216, is its centre.
        QVERIFY(!about->mask().contains(QPoint(1, 1)));  // an ellipse
        QVERIFY(about->mask().contains(QPoint(113, 108)));
        QTest::mouseClick(about->LabMail, Qt::LeftButton);
        QCOMPARE(opened_.back().scheme(), QStringLiteral("mailto"));
        QTest::mouseClick(about->LabWeb, Qt::LeftButton);
        QCOMPARE(opened_.back().scheme(), QStringLiteral("https"));
        QVERIFY(about->isVisible());  // the links leave it open
        // The box is not modal: the trigger has already returned and the main window still takes
        // input.
        QVERIFY(form->List1->isEnabled());
        QTest::mouseClick(about->LabOk, Qt::LeftButton);
        QVERIFY(about->isHidden());
        // Reopened before each further way of closing it: a click on the label, then Escape.
        form->mnuA[0]->trigger();
        QTest::mouseClick(about->Label1, Qt::LeftButton);
        QVERIFY(about->isHidden());
        form->mnuA[0]->trigger();
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(about->isHidden());
    }

    void menuPicturesBesideTheirEntries() {
        auto form = quiet_form(folder_, opened_);
        QVERIFY(form);
        for (QAction* a :
             {form->mnuF[0], form->mnuF[2], form->mnuEdit[0], form->mnuEdit[2], form->mnuEdit[3], form->mnuEdit[4],
              form->mnuEdit[6], form->mnuEdit[8], form->mnuH[0], form->mnuH[2], form->mnuA[4]})
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
        // The counterpart of the list above: these entries carry no picture, so an icon given to
        // the wrong entry is noticed.
        for (QAction* a : {form->mnuF[3], form->mnuF[5], form->mnuA[0], form->mnuP[0]}) QVERIFY(a->icon().isNull());
        QCOMPARE(form->mnuH[0]->icon().availableSizes().front(), QSize(15, 14));
        // Every entry of every menu does something.
        for (QAction* top : form->menuBar()->actions())
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator() && !a->menu()) QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }
};

// Creates the QApplication before the test object, which DemoFolder needs as it asks for the
// application's directory while being constructed. The moc file is included because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(FilesHelpTest)
#include "files_help_test.moc"
