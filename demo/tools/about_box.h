// frmAbout: the about box, an ellipse of black above every other window,
// closed by a click almost anywhere on it or by Esc.
#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

namespace kr32demo {

class Form1;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(Form1& main);
    // Sizes, places, shapes and shows the box without taking the focus.
    void Load();
    void Unload();  // hides it

    QLabel *Dessin1, *Label1, *Image1, *LabMail, *LabWeb, *LabOk;
    std::array<QLabel*, 3> Label2;
    QPushButton* Command1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int px(double twips) const;
    Form1& main_;
};

}  // namespace kr32demo
