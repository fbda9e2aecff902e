// Answers the program's modal dialogs as a user would, from a timer that
// runs inside their event loops, and records what they showed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QTimer>
#include <optional>
#include <vector>

namespace kr32demo::test {

struct SeenMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon;
};

// Clicks `answer` on every message box that appears while it lives.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    const std::vector<SeenMessage>& seen() const { return seen_; }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
            box->setProperty("answered", true);
            seen_.push_back({box->text(), box->windowTitle(), box->icon()});
            // A box without that button (a question where OK was expected) gets Yes.
            QAbstractButton* b = box->button(answer_);
            if (!b) b = box->button(QMessageBox::Yes);
            if (b) b->click();
        }
    }
    QMessageBox::StandardButton answer_;
    QTimer timer_;
    std::vector<SeenMessage> seen_;
};

// Chooses `colour` (OK) or cancels (no colour) in every colour dialog that
// appears while it lives, and records the colour each one opened on.
class ColourDialogAnswerer {
public:
    explicit ColourDialogAnswerer(std::optional<QColor> colour) : colour_(colour) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    const std::vector<QColor>& opened_on() const { return opened_on_; }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
            dialog->setProperty("answered", true);
            opened_on_.push_back(dialog->currentColor());
            if (colour_) {
                dialog->setCurrentColor(*colour_);
                dialog->accept();
            } else {
                dialog->reject();
            }
        }
    }
    std::optional<QColor> colour_;
    QTimer timer_;
    std::vector<QColor> opened_on_;
};

}  // namespace kr32demo::test
