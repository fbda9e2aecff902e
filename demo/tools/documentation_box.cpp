// "&Print": the chosen effect's texts in one message box.
#include <QListWidget>

#include "form1.h"
#include "messages.h"

namespace kr32demo {

// The descriptions are read from the three labels at the moment of the click, so the box repeats
// what they hold then.
void Form1::Command7_Click() {
    const QString rule = QString(86, QLatin1Char('.'));
    const QString end = QStringLiteral("\r\n");
    // item() gives null when CurAction is no row of the list; the box then still opens, with an
    // empty name.
    const QListWidgetItem* item = List1->item(CurAction);
    const QString name = item ? item->text().toUpper() : QString();
    const QString text = name + QStringLiteral("     [korel32.dll]") + end + rule + end +
                         QStringLiteral("Description :") + end + Label6->caption() + end + rule + end +
                         QStringLiteral("Function declaration :") + end + Label5->caption() + end + rule + end +
                         QStringLiteral("Options :") + end + Label3->caption() + end;
    show_message(this, text, kProgramTitle, QMessageBox::Information);
}

}  // namespace kr32demo
