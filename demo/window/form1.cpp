// Form1's controls, placed as designed, and its fonts and colours.
#include "form1.h"

#include <QDir>
#include <QFile>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <cmath>

#include "colour_value.h"
#include "design_frame.h"
#include "desktop.h"
#include "fonts.h"
#include "palette_colours.h"

namespace kr32demo {

namespace {

QFont form_font() { return comic(8.25, false); }
QFont bold_font() { return comic(9.75, true); }
// A COLORREF holds blue, green and red from high byte to low, so 0x000000FF is full red.
constexpr COLORREF kRed = 0x000000FF;

// A red frame caption without red contents: the children keep the
// program's text colour.
void set_caption_red(QGroupBox* frame) {
    // Read before the frame turns red, because children without a colour of their own inherit the
    // frame's.
    const QColor normal = frame->palette().color(QPalette::WindowText);
    // Only direct children that exist by now are pinned, so the call has to follow their creation;
    // deeper widgets inherit from the pinned child above them. A child that has already set its
    // own text colour keeps it.
    for (QObject* child : frame->children()) {
        if (auto* w = qobject_cast<QWidget*>(child);
            w && !w->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            set_text_colour(w, normal);
    }
    set_text_colour(frame, to_qcolor(kRed));
}

// The pictures, help page and order form lie beside the program when it is
// built, and in share/kr32demo once installed.
QString data_folder(const QString& program_folder) {
    // For a program in /usr/bin this gives /usr/bin/../share/kr32demo, which canonicalPath() below
    // turns into /usr/share/kr32demo.
    const QString installed = QDir(program_folder).filePath(QStringLiteral("../share/kr32demo"));
    // A mamm.bmp beside the program wins over an installed folder. The existence test also matters
    // because canonicalPath() gives an empty string for a folder that is not there.
    if (QFile::exists(program_folder + QStringLiteral("/mamm.bmp")) || !QDir(installed).exists()) return program_folder;
    return QDir(installed).canonicalPath();
}

}  // namespace

// The three function members start with the real desktop actions and can be replaced later.
// folder_ may become the shared data folder, and program_folder() then returns that one, while the
// library is still looked for from the folder passed in.
Form1::Form1(const QString& program_folder)
    : open_url([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      start_and_wait(run_program_and_wait),
      text_editor_for(text_editor_command),
      folder_(data_folder(program_folder)),
      library_(Korel32Binding::default_files(program_folder)) {
    setObjectName(QStringLiteral("Form1"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // 120 DPI gives 1.25. This must be set before create_controls(), since px() scales each
        // position by it; without a screen it stays 1.0.
        scale_ = screen->logicalDotsPerInch() / 96.0;
        const QSize size = screen->geometry().size();
        SetScreenSize(size.width(), size.height());
        connect(screen, &QScreen::geometryChanged, this, [](const QRect& r) { SetScreenSize(r.width(), r.height()); });
    }
    // The system colours the effects and the panel use are the desktop's.
    hand_system_colours(system_colours_of(QApplication::palette()));

    setWindowTitle(QStringLiteral("KOREL32.DLL [53 Graphical functions]...............DEMO (v1.0)"));
    // CustomizeWindowHint drops the default title bar buttons, so only the hints listed here apply
    // and there is no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/kr32demo/kr32demo.png")));
    setFont(form_font());
    // create_controls() takes its parent from centralWidget(), so this has to come first.
    setCentralWidget(new QWidget(this));
    centralWidget()->setObjectName(QStringLiteral("client"));
    // The control pointers have no initial value, so nothing may touch a control before this call.
    // Captions, ranges and the check mark set in it are in place before connect_panel() runs.
    create_controls();
    create_menus();
    connect_panel();
}

Form1::~Form1() = default;

// At scale 1.0, 495 twips become 33 pixels; at 1.25 they become 41.25, rounded to 41. Negative
// positions work too: -60 gives -4.
int Form1::px(double twips) const { return static_cast<int>(std::lround(twips * scale_ / 15.0)); }

// Hands back the same pointer with its own type, so that creating, placing and storing a control
// fit in one statement. The widget's parent, given at construction, owns it.
template <class W>
W* Form1::place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(px(left), px(top), px(width), px(height));
    // An own font on each control keeps a frame's bold caption font from spreading to its
    // contents; bold() must therefore come after place().
    widget->setFont(form_font());
    return widget;
}

void Form1::create_controls() {
    QWidget* client = centralWidget();
    auto label = [this](QWidget* in, const char* name, int l, int t, int w, int h) {
        return place(new CaptionLabel(in), name, l, t, w, h);
    };
    auto frame = [this](QWidget* in, const char* name, const char* caption, int l, int t, int w, int h) {
        auto* f = place(new DesignFrame(QString::fromLatin1(caption), in), name, l, t, w, h);
        f->setAutoFillBackground(true);  // frames hide what lies below them
        return f;
    };
    auto bordered = [](CaptionLabel* l) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    };
    auto centred = [](CaptionLabel* l) {
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return l;
    };
    auto bold = [](QWidget* w) {
        w->setFont(bold_font());
        return w;
    };

    // Labels lie under the picture boxes, which are made last.
    Label7 = label(client, "Label7", 0, 0, 8895, 4215);
    Label7->setWordWrap(true);
    Label7->hide();
    Label4 = label(client, "Label4", 3240, 3360, 5655, 855);
    Label4->setFont(verdana(20.25, true));
    LabRun = bordered(label(client, "LabRun", 120, 2760, 255, 255));
    LabRun->hide();
    LabStop = bordered(label(client, "LabStop", 120, 3000, 255, 255));
    LabStop->hide();
    ListX = place(new QListWidget(client), "ListX", 6480, 3600, 495, 255);
    ListY = place(new QListWidget(client), "ListY", 6480, 3960, 495, 255);
    ListX->hide();
    ListY->hide();
    Frame10 = frame(client, "Frame10", "", 7080, 3360, 1215, 855);
    Frame10->hide();

    Frame1 = frame(client, "Frame1", "Graphical functions :", 9000, -60, 2775, 6195);
    Frame1->setFont(bold_font());
    Label10 = label(Frame1, "Label10", 120, 360, 2535, 315);
    Label10->set_caption(QStringLiteral("Select a type of process"));
    bold(Label10);
    set_text_colour(Label10, to_qcolor(kRed));
    List1 = place(new QListWidget(Frame1), "List1", 120, 840, 2535, 5190);
    // Rows follow the alphabet, not the order of insertion, so a row number says nothing about
    // when an item was added and can shift as others come in.
    List1->setSortingEnabled(true);
    bold(List1);

    Frame9 = frame(client, "Frame9", "Description", 0, 4200, 8895, 615);
    bold(Frame9);
    Label6 = label(Frame9, "Label6", 120, 300, 8535, 255);
    set_caption_red(Frame9);

    // Frame9 ends at 4815 twips and this frame starts at 4800, so they overlap by one pixel at
    // scale 1.0 and this later frame covers the edge.
    Frame5 = frame(client, "Frame5", "Function declaration...", 0, 4800, 8895, 1335);
    bold(Frame5);
    Label5 = centred(label(Frame5, "Label5", 240, 360, 7935, 855));
    Label5->setWordWrap(true);
    set_caption_red(Frame5);

    Frame2 = frame(client, "Frame2", "Parameters...", 0, 6120, 11775, 1695);
    bold(Frame2);

    Frame7 = frame(Frame2, "Frame7", "Mouse Pos.", 120, 270, 1215, 1275);
    Lab[2] = centred(label(Frame7, "Lab(2)", 120, 360, 360, 375));
    LabX = centred(label(Frame7, "LabX", 480, 360, 615, 375));
    Lab[3] = centred(label(Frame7, "Lab(3)", 120, 780, 360, 375));
    LabY = centred(label(Frame7, "LabY", 480, 780, 615, 375));
    // The casts give the braced list one element type; the mixed label and widget pointers would
    // not deduce one.
    for (QWidget* w : {static_cast<QWidget*>(Lab[2]), static_cast<QWidget*>(LabX), static_cast<QWidget*>(Lab[3]),
                       static_cast<QWidget*>(LabY)})
        bold(w);
    Lab[2]->set_caption(QStringLiteral("X = "));
    Lab[3]->set_caption(QStringLiteral("Y = "));

    Frame3 = frame(Frame2, "Frame3", "Insert Point", 1440, 270, 1215, 1275);
    Lab[0] = label(Frame3, "Lab(0)", 120, 360, 420, 375);
    LabPtX = label(Frame3, "LabPtX", 540, 360, 615, 375);
    Lab[1] = label(Frame3, "Lab(1)", 120, 780, 420, 375);
    LabPtY = label(Frame3, "LabPtY", 540, 780, 615, 375);
    Lab[0]->set_caption(QStringLiteral("PtX = "));
    Lab[1]->set_caption(QStringLiteral("PtY = "));
    // Disabling a frame disables its contents as well; the labels still show their normal colours
    // because CaptionLabel copies the active ones.
    Frame3->setEnabled(false);

    Frame6 = frame(Frame2, "Frame6", "Selected color", 2760, 270, 1455, 1275);
    LabColor = bordered(label(Frame6, "LabColor", 120, 300, 1215, 375));
    LabColor->setAutoFillBackground(true);
    Command3 = place(new QPushButton(QStringLiteral("&Palette"), Frame6), "Command3", 120, 780, 1215, 375);
    Frame6->setEnabled(false);

    // Takes exactly the place of Frame6. It lies above it and fills its background, so showing
    // this frame is enough to cover the other.
    Frame8 = frame(Frame2, "Frame8", "Selected Color", 2760, 270, 1455, 1275);
    labCol1 = label(Frame8, "labCol1", 120, 300, 495, 375);
    labCol2 = label(Frame8, "labCol2", 840, 300, 495, 375);
    labCol1->setAutoFillBackground(true);
    labCol2->setAutoFillBackground(true);
    Command5 = place(new QPushButton(QStringLiteral("Col&1"), Frame8), "Command5", 120, 780, 495, 375);
    Command6 = place(new QPushButton(QStringLiteral("Col&2"), Frame8), "Command6", 840, 780, 495, 375);
    Frame8->hide();

    Frame4 = frame(Frame2, "Frame4", "Options", 4320, 270, 6015, 1275);
    Label1 = centred(bordered(label(Frame4, "Label1", 120, 300, 615, 375)));
    HScroll1 = place(new QScrollBar(Qt::Horizontal, Frame4), "HScroll1", 840, 300, 495, 375);
    Label2 = centred(bordered(label(Frame4, "Label2", 120, 780, 615, 375)));
    HScroll2 = place(new QScrollBar(Qt::Horizontal, Frame4), "HScroll2", 840, 780, 495, 375);
    Label3 = label(Frame4, "Label3", 1440, 240, 4455, 975);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // LabTime and Check1 both lie over the lower part of Label3, which reaches down to 1215 twips,
    // and over each other. They start hidden so that the text below can be read.
    LabTime = centred(label(Frame4, "LabTime", 1440, 840, 4455, 375));
    bold(LabTime);
    set_text_colour(LabTime, to_qcolor(kRed));
    Check1 = place(new QCheckBox(QStringLiteral("Show the magnifying glass"), Frame4), "Check1", 1440, 900, 2655, 255);
    Check1->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(HScroll1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(HScroll2), static_cast<QWidget*>(LabTime), static_cast<QWidget*>(Check1)})
        w->hide();
    // With an empty range a bar's value is held at 0 until a wider range is set.
    HScroll1->setRange(0, 0);
    HScroll2->setRange(0, 0);
    Frame4->setEnabled(false);

    Command1 = place(new QPushButton(QStringLiteral("&Start"), Frame2), "Command1", 10440, 360, 1215, 375);
    // Shares its place with Command1, and both start hidden; if both were shown, this one would
    // cover the other.
    Command2 = place(new QPushButton(QStringLiteral("&Undo"), Frame2), "Command2", 10440, 360, 1215, 375);
    Command7 = place(new QPushButton(QStringLiteral("&Print"), Frame2), "Command7", 10440, 750, 1215, 375);
    Command4 = place(new QPushButton(QStringLiteral("&Quit"), Frame2), "Command4", 10440, 1140, 1215, 375);
    for (QWidget* w : {Command1, Command2, Command7, Command4}) bold(w);
    Command1->hide();
    Command2->hide();
    // Comes after the buttons so that they are pinned too. LabTime sits deeper, inside Frame4, and
    // keeps its own red.
    set_caption_red(Frame2);

    // Picture boxes, in the order they lie on the screen, bottom to top.
    // Picture1 alone keeps no persistent image: what is drawn on it goes
    // straight to the screen, so its shape clips the drawing.
    auto box = [&](const char* name, bool persistent_image, bool auto_size, int l, int t) {
        return place(new PictureBox(QString::fromLatin1(name), persistent_image, auto_size, client), name, l, t, 495,
                     495);
    };
    Picture1 = box("Picture1", false, true, 120, 0);
    Picture2 = box("Picture2", true, true, 7920, 0);
    Picture3 = box("Picture3", true, true, 8400, 600);
    PicImage = box("PicImage", true, false, 8400, 1080);
    PicWork = box("PicWork", true, true, 8400, 1560);
    // The magnifying glass: beside the picture, never over the area it magnifies.
    PicGlass = box("PicGlass", true, false, 5880, 0);
    // Hidden explicitly, so they stay hidden when the window is shown; Picture1 is the only box
    // left visible.
    for (PictureBox* b : {Picture2, Picture3, PicImage, PicWork, PicGlass}) b->hide();
}

}  // namespace kr32demo
