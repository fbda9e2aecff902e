// The effect list and the parameter panel: choosing an effect rebuilds the
// panel from the catalogue; each scroll bar's value travels through its
// value label into an option variable.
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>

#include "busy_pointer.h"
#include "catalogue_texts.h"
#include "form1.h"
#include "messages.h"

namespace kr32demo {

namespace {

// Orders the effect list as it is meant to be ordered: without regard to
// case, digits before letters.
class SortedItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        // Compares character by character and not by numeric value, so "a10" comes before "a2".
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The decimal sign follows the user's locale: 15 gives "1.5" or "1,5".
QString tenths_text(int value) { return QLocale().toString(value / 10.0); }

// Sixteen times "46. KR2TrsptRgn ", then "46.".
QString backdrop_text() { return QStringLiteral("46. KR2TrsptRgn ").repeated(16) + QStringLiteral("46."); }

}  // namespace

void Form1::connect_panel() {
    // A choice is a selection: the list only moves its current item (without
    // choosing anything) when it first takes the keyboard focus.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when a selection is emptied, which is not a choice.
        if (!List1->selectedItems().isEmpty()) List1_Click();
    });
    // A click on the item that was already chosen chooses it again.
    List1->viewport()->installEventFilter(this);
    // Choosing the same item again raises no selection change, so it is caught here. With row 3
    // chosen, a press on row 5 stores 3; the selection change runs List1_Click, and this test of 5
    // against 3 keeps it from running twice.
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (List1->row(item) == row_before_press_) List1_Click();
    });
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(HScroll2, &QScrollBar::valueChanged, this, &Form1::HScroll2_Change);
    connect(Label1, &CaptionLabel::changed, this, &Form1::Label1_Change);
    connect(Label2, &CaptionLabel::changed, this, &Form1::Label2_Change);
    connect(LabTime, &CaptionLabel::changed, this, &Form1::LabTime_Change);
    connect(LabColor, &CaptionLabel::changed, this, &Form1::LabColor_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Picture1, &PictureBox::mouse_pressed, this, &Form1::Picture1_MouseDown);
    connect(Picture1, &PictureBox::mouse_moved, this, &Form1::Picture1_MouseMove);
    connect(Picture1, &PictureBox::mouse_released, this, &Form1::Picture1_MouseUp);
    connect(PicWork, &PictureBox::mouse_pressed, this, &Form1::PicWork_MouseDown);
    connect(PicWork, &PictureBox::mouse_moved, this, &Form1::PicWork_MouseMove);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Quit_Confirmation);
    connect(Check1, &QCheckBox::clicked, this, &Form1::Check1_Click);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A filter sees the press before the list handles it, so this is still the old selection. The
    // event is passed on, or the list would not react to the click.
    if (watched == List1->viewport() && event->type() == QEvent::MouseButtonPress) row_before_press_ = chosen_row();
    return QMainWindow::eventFilter(watched, event);
}

int Form1::chosen_row() const {
    // Asks for the selection and not the current row, which can be set by keyboard focus without a
    // choice.
    const QList<QListWidgetItem*> chosen = List1->selectedItems();
    return chosen.isEmpty() ? -1 : List1->row(chosen.front());
}

void Form1::Load_Processes() {
    List1->clear();
    for (const Effect& e : catalogue()) List1->addItem(new SortedItem(QString::fromLatin1(e.name)));
    List1->update();
}

void Form1::List1_Click() {
    // Must come before CurAction changes: emptying the value labels can run their change handlers,
    // which then write zero to the options of the effect being left.
    Initialize();
    Label7->hide();
    Command1->show();
    Frame2->show();
    Picture2->hide();
    const int row = chosen_row();
    if (row < 0 || row >= kEffectCount) return;
    // The row serves directly as the catalogue index, so the order the list shows must be the
    // catalogue's order.
    CurAction = row;
    const Effect& e = effect(CurAction);
    Label4->set_caption(QStringLiteral(" %1. %2").arg(CurAction + 1).arg(List1->item(CurAction)->text()));
    if (e.pictures == Pictures::Second) Picture2->show();
    if (e.pictures == Pictures::SourceCopy) Picture3->set_picture(Picture1->picture());
    if (CurAction == kMagnify) {
        // setChecked does not emit clicked, the signal that Check1 is connected to, so the handler
        // is called by hand.
        Check1->setChecked(true);
        Check1_Click();
        Command2->show();
    }
    if (CurAction == kTrsptRgn) {
        Label4->set_caption(QString());
        Label7->set_caption(backdrop_text());
        Label7->show();
    }
    // CurAction must be set by now, since the label handlers that Select_Options sets off look up
    // their target through it.
    Select_Description(CurAction);
    Select_Declaration(CurAction);
    Select_Options(CurAction);
    if (CurAction == kMagnify) {
        Command1->hide();
        Command2->show();
    } else {
        Command1->setFocus();
    }
}

void Form1::Select_Description(int ActionType) {
    // The caption of LabStop serves as a flag: "1" leaves the panel alone. Initialize and
    // Initialize_Pictures clear it.
    if (LabStop->caption() == QLatin1String("1")) return;
    const QString text = description_text(effect(ActionType));
    if (text.isEmpty()) return;
    Frame9->show();
    Label6->set_caption(text);
}

void Form1::Select_Declaration(int ActionType) {
    BusyPointer busy;
    Label5->set_caption(declaration_text(effect(ActionType)));
    Frame5->show();
}

void Form1::Select_Options(int ActionType) {
    if (LabStop->caption() == QLatin1String("1")) return;
    const Effect& e = effect(ActionType);
    const QString text = option_text(e);
    for (auto [bar, spec] : {std::pair{HScroll1, e.bar1}, std::pair{HScroll2, e.bar2}}) {
        // An unused bar keeps the 0 to 0 range from Initialize, and its value of 0 keeps it hidden
        // in the second loop.
        if (!spec.used()) continue;
        // The range goes first because setValue clamps to it. From 0 to 0, a bar of 1 to 10
        // starting at 5 first becomes 1 to 1 with value 1, then widens, then takes 5; the change
        // handlers see both 1 and 5.
        bar->setMinimum(spec.minimum);
        bar->setMaximum(spec.maximum);
        bar->setValue(spec.initial);
    }
    if (e.panel & kPoint) Frame3->setEnabled(true);
    if (e.panel & kColour) Frame6->setEnabled(true);
    if (e.panel & kTwoColours) Frame8->show();
    if (e.panel & kMagnifier) {
        Check1->show();
        // The box is modal, so the bars below appear only after it is closed.
        show_message(this, QStringLiteral("Move the mousepointer on the picture."), QStringLiteral("Magnify"),
                     QMessageBox::Information);
    }
    for (auto [bar, label] : {std::pair{HScroll1, Label1}, std::pair{HScroll2, Label2}}) {
        if (bar->value() == 0) continue;
        Frame4->setEnabled(true);
        bar->show();
        label->show();
        // Sets off the label's handler, which may replace this text: a bar that counts tenths
        // shows 15 as 1.5.
        label->set_caption(QString::number(bar->value()));
        label->repaint();
    }
    // Set even when empty, because Initialize does not clear Label3 and the last effect's text
    // would stay.
    Label3->set_caption(text);
}

void Form1::HScroll1_Change() {
    // Zero is the value of a reset bar and goes no further, so Initialize does not put a "0" in
    // the label by this way.
    if (HScroll1->value() != 0) Label1->set_caption(QString::number(HScroll1->value()));
}

void Form1::HScroll2_Change() {
    if (HScroll2->value() != 0) Label2->set_caption(QString::number(HScroll2->value()));
}

void Form1::Label1_Change() {
    // Read from the bar and not from the caption, which may already have been rewritten in tenths.
    const int value = HScroll1->value();
    switch (effect(CurAction).bar1.feeds) {
        case Feeds::GlassSize:
            // The value is half the side: 50 gives a box of 100 by 100.
            PicGlass->resize_box(2 * value, 2 * value);
            break;
        case Feeds::WNum:
            // Changing the caption enters this handler again. The inner pass sets the same text,
            // so the recursion ends only because an unchanged caption raises no further signal.
            Label1->set_caption(tenths_text(value));
            OptWNum = value / 10.0;
            break;
        default:
            // Takes every other target of the first bar, unlike Label2_Change, which ignores a
            // target it does not list.
            OptNum = value;
            break;
    }
}

void Form1::Label2_Change() {
    const int value = HScroll2->value();
    switch (effect(CurAction).bar2.feeds) {
        case Feeds::Speed:
            OptSpeed = value;
            break;
        case Feeds::FillMode:
            OptFillMode = value;
            break;
        case Feeds::MagnifyZoom:
            MagnifyZoom = value;
            break;
        case Feeds::Angle:
            OptAngle = value;
            break;
        case Feeds::SelLux:
            OptSelLux = value;
            break;
        case Feeds::HNum:
            Label2->set_caption(tenths_text(value));
            OptHNum = value / 10.0;
            break;
        default:
            break;
    }
}

void Form1::LabTime_Change() { LabTime->setVisible(!LabTime->caption().isEmpty()); }

}  // namespace kr32demo
