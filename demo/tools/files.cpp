// The File menu: opening a picture, and saving what the picture shows.
#include <QFileInfo>

#include "form1.h"
#include "messages.h"
#include "output_file.h"
#include "picture_budget.h"

namespace kr32demo {

void Form1::mnuF_Click(int Index) {
    switch (Index) {
        case 0:
            Open_Picture();
            break;
        case 2:
        case 3:
            Save_Picture();
            break;  // "Save &As" saves as "&Save" does
        case 5:
            Quit_Confirmation();
            break;
        default:
            break;
    }
}

void Form1::Open_Picture() {
    const std::optional<QString> file = Dialog1.open_file(this);
    if (!file) return;
    // A file that is no picture changes nothing: a later Undo reloads the
    // picture that was there. Nor does one too large to hold, told from its
    // header before it is decoded.
    const kr32app::ReadPicture read = kr32app::read_within_budget(*file, pixel_budget);
    if (read.over_budget.isValid()) {
        show_message(this, over_budget_text(QStringLiteral("The picture \"%1\"").arg(*file), read.over_budget, pixel_budget),
                     kProgramTitle, QMessageBox::Warning);
        return;
    }
    if (read.image.isNull()) return;
    const QString previous = PicFileName;
    PicFileName = *file;
    Initialize();
    if (!Initialize_Pictures()) {
        PicFileName = previous;
        Initialize_Pictures();
    }
}

bool Form1::Save_Picture() {
    const std::optional<QString> file = Dialog1.save_file(this);
    if (!file) return false;
    Update_Picture();
    // Written beside the old file and put in its place only when complete:
    // a failed save leaves the file that was there.
    kr32app::OutputFile out(*file);
    const QString suffix = QFileInfo(*file).suffix().toLower();
    const char* format = suffix == QLatin1String("png")                                      ? "PNG"
                         : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                                                                                             : "BMP";
    QString reason;
    const bool saved = out.open(reason) && Picture1->shown_image().save(out.device(), format) && out.commit(reason);
    if (!saved)
        show_message(this, QStringLiteral("The picture could not be saved as \"%1\".").arg(*file), kProgramTitle,
                     QMessageBox::Warning);
    return saved;
}

}  // namespace kr32demo
