// kr32demo: one copy per user at a time; a second start brings the running
// copy's window forward and ends.
#include <QApplication>

#include "form1.h"
#include "single_copy.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kr32demo"));
    kr32demo::SingleCopy copy(kr32demo::SingleCopy::folder_of_the_user());
    if (!copy.claim()) {
        copy.ask_running_copy_to_come_forward();
        return 0;
    }

    kr32demo::Form1 window(QApplication::applicationDirPath());
    QObject::connect(&copy, &kr32demo::SingleCopy::come_forward_asked, &window, &kr32demo::Form1::come_forward);
    if (!window.start_up()) return 1;
    return QApplication::exec();
}
