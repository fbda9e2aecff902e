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
    kr32app::ReadPicture read = kr32app::read_within_budget(*file, {pixel_budget, false, {}});
    const QString named = QStringLiteral("The picture \"%1\"").arg(*file);
    if (read.over_budget.isValid()) {
        show_message(this, over_budget_text(named, read.over_budget, pixel_budget), kProgramTitle, QMessageBox::Warning);
        return;
    }
    if (read.frames > 1) {
        show_message(this, QStringLiteral("%1 has %2 frames; the program takes pictures of one frame.")
                               .arg(named, QString::number(read.frames)),
                     kProgramTitle, QMessageBox::Warning);
        return;
    }
    // A damaged file (cut short) is opened only when the user says so, for
    // what it still holds; Undo then reloads it the same way.
    const bool damaged = read.refused() && !read.damage.isEmpty() && read.error.isEmpty();
    if (damaged) {
        if (!ask_yes_no(this, QStringLiteral("%1 is damaged: it %2.\nOpen what it holds?").arg(named, read.damage),
                        kProgramTitle))
            return;
        read = kr32app::read_within_budget(*file, {pixel_budget, true, {}});
    }
    if (read.refused()) return;
    const QString previous = PicFileName;
    const bool previous_damaged = picture_damaged;
    PicFileName = *file;
    picture_damaged = damaged;
    Initialize();
    if (!Initialize_Pictures()) {
        PicFileName = previous;
        picture_damaged = previous_damaged;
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
