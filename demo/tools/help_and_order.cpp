// The Help and "&?" menus: the program's help, the order form, the e-mail
// link and the about box.
#include <QDialog>
#include <QDir>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "about_box.h"
#include "busy_pointer.h"
#include "desktop.h"
#include "form1.h"
#include "messages.h"

namespace kr32demo {

// Choices other than 0 and 2 do nothing. The page's path is built from folder_ on each call.
void Form1::mnuH_Click(int Index) {
    const QString help = folder_ + QStringLiteral("/kr32demo.html");
    if (Index == 0) {
        // The viewer built into the program is only the fallback, used when open_url returns
        // false.
        if (!open_url(QUrl::fromLocalFile(help))) show_help_viewer(help);
    } else if (Index == 2) {
        show_message(this,
                     QStringLiteral("The help of KOREL32.DLL Demo is one page, shown by your web browser (or by the "
                                    "program itself where there is none).\r\nThe contents at its top lead to each "
                                    "topic; the browser's Back button returns to where you were."),
                     QStringLiteral("Using the help"), QMessageBox::Information);
    }
}

// show() does not block, so the dialog lives on the heap and outlasts this call; WA_DeleteOnClose
// frees it when the user closes it, and its parent, the form, frees one still open. Each call
// makes a new viewer.
void Form1::show_help_viewer(const QString& file) {
    auto* viewer = new QDialog(this);
    viewer->setObjectName(QStringLiteral("HelpViewer"));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(QStringLiteral("KOREL32.DLL help"));
    auto* browser = new QTextBrowser(viewer);
    browser->setSource(QUrl::fromLocalFile(file));
    auto* layout = new QVBoxLayout(viewer);
    layout->addWidget(browser);
    viewer->resize(640, 480);
    viewer->show();
}

void Form1::mnuA_Click(int Index) {
    switch (Index) {
        case 0:
            // Made at the first use and kept in about_, so later choices load the same box again.
            if (!about_) about_ = new frmAbout(*this);
            about_->Load();
            break;
        case 2: {
            // The form is minimised before an editor is looked for, so both branches below must
            // bring it back: one calls showNormal itself, the other leaves that to Run_And_Wait.
            showMinimized();
            const QString order = folder_ + QStringLiteral("/order.txt");
            const QStringList editor = text_editor_for(order);
            if (editor.isEmpty()) {
                // No editor to wait for (none, or one for a terminal and no
                // terminal emulator): the desktop opens it, or the user is told.
                const bool opened = open_url(QUrl::fromLocalFile(order));
                // Restored before any message, so that the message does not belong to a minimised
                // form.
                showNormal();
                if (!opened)
                    show_message(this,
                                 QStringLiteral("No program to edit text files was found.\r\nThe order form is the "
                                                "file %1; open it with a text editor and print it.")
                                     .arg(QDir::toNativeSeparators(order)),
                                 QStringLiteral("Order"), QMessageBox::Information);
            } else {
                Run_And_Wait(editor);
            }
            break;
        }
        case 4:
            open_url(QUrl(QStringLiteral("mailto:") + author_email()));
            break;
        default:
            break;
    }
}

// The first entry of the command is the program and the rest are its arguments. An empty command
// starts nothing but still restores the form, and the result is 0 in either case.
int Form1::Run_And_Wait(const QStringList& command) {
    BusyPointer busy;
    if (!command.isEmpty()) start_and_wait(command.front(), command.mid(1));
    // Tested first because showNormal would also undo a maximised state.
    if (isMinimized()) showNormal();
    return 0;
}

}  // namespace kr32demo
