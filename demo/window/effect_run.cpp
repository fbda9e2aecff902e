// Undo: every change since the picture file was loaded is thrown away, and
// the next effect of the list is chosen.
#include <QListWidget>

#include "catalogue.h"
#include "form1.h"
#include "messages.h"

namespace kr32demo {

void Form1::Command2_Click() {
    if (CurAction == kTrsptRgn) Restore_Pictures_Rgn();
    Initialize();
    QString failed;
    if (!Initialize_Pictures(&failed)) {
        show_message(this, QStringLiteral("The picture \"%1\" cannot be read.").arg(failed), kProgramTitle,
                     QMessageBox::Critical);
        end_program(1);
        return;
    }
    List1->setCurrentRow(CurAction == kEffectCount - 1 ? 0 : CurAction + 1);
}

}  // namespace kr32demo
