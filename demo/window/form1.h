// Form1, the demonstration program's main window: the picture, the effect
// list, the texts of the chosen effect and the parameter panel. Its controls
// and shared state keep their design names; the operations are spread over
// files by area (layout and menus, start-up, parameter panel, effect runs,
// and the picture tools of demo/tools).
#pragma once

#include <QMainWindow>
#include <QTime>
#include <QUrl>
#include <array>
#include <functional>

#include "catalogue.h"
#include "picture_budget.h"
#include "surface_image.h"
#include "caption_label.h"
#include "common_dialog.h"
#include "korel32_binding.h"
#include "kr32_platform.h"
#include "picture_box.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;

namespace kr32demo {

// The effect catalogue and the picture conversions, shared with kr32.
using namespace kr32app;


class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // program_folder holds mamm.bmp and pic02.bmp.
    explicit Form1(const QString& program_folder);
    ~Form1() override;

    // The start-up sequence; false when a start-up picture could not be
    // read (the user has been told) and the program is to end.
    bool start_up();
    // Brings the window forward, out of the taskbar if minimised: what a
    // second start of the program asks of the running one.
    void come_forward();

    // ---- Operations -------------------------------------------------------
    void Load_Processes();
    void Initialize();
    // False when a picture cannot be loaded; *failed_file names it.
    bool Initialize_Pictures(QString* failed_file = nullptr);
    // True when the user answered Yes; the program then ends.
    bool Quit_Confirmation();

    void List1_Click();
    void Select_Description(int ActionType);
    void Select_Declaration(int ActionType);
    void Select_Options(int ActionType);

    void Command2_Click();  // Undo
    void Command3_Click();  // "&Palette"
    void Command5_Click();  // "Col&1"
    void Command6_Click();  // "Col&2"
    void Command7_Click();  // "&Print"
    void Check1_Click();
    void Command1_Click();  // Start
    void Select_Pics_in_Process();
    // False when the run ended at the call (the library or the export
    // missing); the time text is then left as it was.
    bool Select_Process(int ActionType);

    void mnuSel_Click(int Index);
    void Picture1_MouseDown(Qt::MouseButton Button, int X, int Y);
    void Picture1_MouseMove(Qt::MouseButtons Buttons, int X, int Y);
    void Picture1_MouseUp(Qt::MouseButton Button, int X, int Y);
    void Polygon_Point(int Button, int X, int Y);
    void Polygon_Pos();
    void Set_SelectRgn();
    void Catch_Selection();
    void Catch_Picture1();
    void Restore_Pictures_Rgn();
    void PicWork_MouseDown(Qt::MouseButton Button, int X, int Y);
    void PicWork_MouseMove(Qt::MouseButtons Buttons, int X, int Y);
    void PopErase_Click();

    void mnuEdit_Click(int Index);
    void PopE_Click(int Index);
    void mnuP_Click(int Index);
    void Copy_Selection(bool cut);
    void Paste_Selection();
    void Edit_Selection();
    void Update_Picture();
    // One step of the magnifier, at the pointer's place over the picture.
    void Magnify_Step(int X, int Y);

    void mnuF_Click(int Index);
    void Open_Picture();
    bool Save_Picture();  // false when cancelled or when the file could not be written
    void mnuH_Click(int Index);
    void mnuA_Click(int Index);
    // Starts command (a program and its arguments), waits for it to end and
    // brings the minimised window back; always 0.
    int Run_And_Wait(const QStringList& command);
    void Set_Menu_Bitmaps();

    void mnuBW_Click(int Index);
    void mnuCol_Click(int Index);
    void Pic_Ascii_BW(int kCol);
    void Pic_Ascii_Colors(int kCol);

    // ---- Shared state -----------------------------------------------------
    QString PicFileName;
    int CurAction = 0;
    HDC DestDC = 0, SrcDC = 0;
    COLORREF SelectedColor = 0, Color1 = 0, Color2 = 0, TransparentColor = 0;
    int OptNum = 0, OptSpeed = 0, OptAngle = 0, OptFillMode = 0, OptSelLux = 0;
    double OptWNum = 0, OptHNum = 0;

    int SelMode = 4;
    double SelX = 0, SelY = 0;
    int SelWidth = 0, SelHeight = 0;
    int CircleLeft = 0, CircleTop = 0, CircleRadius = 0;
    bool SelDrawn = false;
    // A polygon takes at most this many vertices; further clicks are refused.
    static constexpr int kMaxPolygonPoints = 51;
    std::array<POINT, kMaxPolygonPoints> PolyPts{};

    int MagnifyMode = 0, MagnifyRay = 0, MagnifyZoom = 0;

    // ---- Controls ---------------------------------------------------------
    CaptionLabel* Label7;
    PictureBox *Picture1, *Picture2, *Picture3, *PicImage, *PicWork, *PicGlass;
    QListWidget *ListX, *ListY;
    CaptionLabel *LabRun, *LabStop, *Label4;
    QGroupBox* Frame10;
    CommonDialog Dialog1;
    QGroupBox* Frame1;
    CaptionLabel* Label10;
    QListWidget* List1;
    QGroupBox* Frame9;
    CaptionLabel* Label6;
    QGroupBox* Frame5;
    CaptionLabel* Label5;
    QGroupBox *Frame2, *Frame7, *Frame3, *Frame6, *Frame8, *Frame4;
    std::array<CaptionLabel*, 4> Lab;
    CaptionLabel *LabX, *LabY, *LabPtX, *LabPtY;
    CaptionLabel* LabColor;
    QPushButton* Command3;
    CaptionLabel *labCol1, *labCol2;
    QPushButton *Command5, *Command6;
    CaptionLabel *Label1, *Label2, *Label3, *LabTime;
    QScrollBar *HScroll1, *HScroll2;
    QCheckBox* Check1;
    QPushButton *Command1, *Command2, *Command7, *Command4;

    // ---- Menus ------------------------------------------------------------
    QMenu *MenuFile, *MenuPic, *MenuEdit, *mnuSelect, *mnuR0, *MenuHelp, *MenuAbout;
    std::array<QAction*, 6> mnuF;
    std::array<QAction*, 3> mnuP;
    std::array<QAction*, 9> mnuEdit;
    std::array<QAction*, 5> mnuSel;
    std::array<QAction*, 3> mnuBW, mnuCol;
    std::array<QAction*, 3> mnuH;
    std::array<QAction*, 5> mnuA;
    QMenu *MenuPopSel, *PopEdit, *MenuErase;
    std::array<QAction*, 5> PopSel;
    std::array<QAction*, 7> PopE;
    QAction* PopErase;

    // How other programs are reached: an address opened by the desktop's
    // handler (false when none would open it), a program started and
    // waited for (false when it could not be started).
    std::function<bool(const QUrl&)> open_url;
    std::function<bool(const QString&, const QStringList&)> start_and_wait;
    std::function<QStringList(const QString&)> text_editor_for;  // the editor's command for a file
    class frmAbout* about_ = nullptr;

    // The time of day that runs are timed with, to the second.
    std::function<QTime()> clock = [] { return QTime::currentTime(); };
    // The most pixels a picture opened or scaled by an effect may have.
    qint64 pixel_budget = kr32app::kDefaultPixelBudget;
    // The picture file is damaged and was opened, as asked, for what it holds.
    bool picture_damaged = false;

    // The display scale factor: the screen's logical DPI / 96.
    double scale_factor() const { return scale_; }
    const QString& program_folder() const { return folder_; }
    Korel32Binding& library() { return library_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Twips of the design (15 to a pixel) to pixels on this display.
    int px(double twips) const;
    template <class W>
    W* place(W* widget, const char* name, int left, int top, int width, int height);
    void create_controls();
    void create_menus();
    void connect_panel();
    void HScroll1_Change();
    void HScroll2_Change();
    void Label1_Change();
    void Label2_Change();
    void LabTime_Change();
    void LabColor_Change();
    // Ends the event loop at once, without asking again on close.
    void end_program(int exit_code = 0);
    // The effect's one library call, with its arguments taken from the
    // state; false when the library or the export cannot be found.
    bool call_effect(int ActionType);
    QPoint polygon_vertex(int i) const;
    int chosen_row() const;
    // The selection's shape in the floating picture's own coordinates.
    HRGN selection_region() const;  // the selected item of List1, -1 for none
    void character_art_chosen(int kCol);
    void show_help_viewer(const QString& file);
    void render_as_characters(int kCol);
    // Copies the block of what Picture1's area shows (floating pictures
    // over it included) at (x, y), clipped to Picture1, onto dest.
    bool copy_shown(HDC dest, int dest_x, int dest_y, int width, int height, int x, int y);

    QString folder_;
    double scale_ = 1.0;
    bool ending_ = false;
    int row_before_press_ = -1;
    QPoint drag_anchor_;
    Korel32Binding library_;
};

}  // namespace kr32demo
