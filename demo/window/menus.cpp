// Form1's menu bar and popup menus. Every action is made here; an action
// whose operation the program does not have yet stays disabled.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "form1.h"

namespace kr32demo {

namespace {

// An entry of `menu`: a separator for "-"; disabled when it has no handler.
template <class Handler>
QAction* entry(QMenu* menu, const char* name, const char* caption, const char* shortcut, Handler handler) {
    // The menu owns the action it makes here, so nothing in this file deletes one.
    QAction* a = QString::fromLatin1(caption) == QLatin1String("-") ? menu->addSeparator()
                                                                    : menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    // Decided at compile time, because connect would not compile with a nullptr handler. A
    // separator is left as it is, having no caption to grey out.
    if constexpr (std::is_null_pointer_v<Handler>) {
        if (!a->isSeparator()) a->setEnabled(false);
    } else {
        // The menu is the context object, so the connection ends with it. The loops below attach a
        // handler to separators too, but a user cannot trigger a separator, so its number does not
        // arrive from the menu.
        QObject::connect(a, &QAction::triggered, menu, handler);
    }
    return a;
}

QMenu* menu_of(QWidget* parent, const char* name, const char* caption) {
    // The parent owns the menu. It stays unseen until it is added to a bar or popped up.
    auto* m = new QMenu(QString::fromLatin1(caption), parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

// Fills the menu and action members, which the class declares without initialisers, so code that
// checks, enables or pops up one of them must run after this.
void Form1::create_menus() {
    QMenuBar* bar = menuBar();
    // Appends to the bar, so the order of these calls is the order on the screen.
    auto top = [&](const char* name, const char* caption) {
        QMenu* m = menu_of(this, name, caption);
        bar->addMenu(m);
        return m;
    };

    MenuFile = top("MenuFile", "&File");
    static const char* const kFile[][2] = {{"&Open", "Ctrl+O"},    {"-", nullptr}, {"&Save", "Ctrl+S"},
                                           {"Save &As", "Ctrl+R"}, {"-", nullptr}, {"&Quit", "Ctrl+Q"}};
    // The row in the table is also the number given to mnuF_Click, and separators take a number
    // too: Quit is row 5, is named mnuF(5) and calls mnuF_Click(5). Moving a row changes the
    // operation it starts.
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "mnuF(" + QByteArray::number(i) + ")";
        mnuF[i] = entry(MenuFile, name.constData(), kFile[i][0], kFile[i][1], [this, i] { mnuF_Click(i); });
    }

    MenuPic = top("MenuPic", "&Picture");
    mnuP[0] = entry(MenuPic, "mnuP(0)", "&Update picture", nullptr, [this] { mnuP_Click(0); });
    // The separator holds place 1, so the two entries pass 0 and 2 to mnuP_Click.
    mnuP[1] = entry(MenuPic, "mnuP(1)", "-", nullptr, nullptr);
    mnuP[2] = entry(MenuPic, "mnuP(2)", "&Initialize picture", nullptr, [this] { mnuP_Click(2); });

    MenuEdit = top("MenuEdit", "&Edit");
    // Undo is on Ctrl+U here, which leaves Ctrl+Z to Paste and Ctrl+Y to Copy.
    static const char* const kEdit[][2] = {{"&Undo", "Ctrl+U"},  {"-", nullptr},       {"&Cut", "Ctrl+X"},
                                           {"C&opy", "Ctrl+Y"},  {"&Paste", "Ctrl+Z"}, {"-", nullptr},
                                           {"&Print", "Ctrl+P"}, {"-", nullptr},       {"&Edit selection", "Ctrl+E"}};
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "mnuEdit(" + QByteArray::number(i) + ")";
        mnuEdit[i] = entry(MenuEdit, name.constData(), kEdit[i][0], kEdit[i][1], [this, i] { mnuEdit_Click(i); });
    }

    static const char* const kModes[] = {"&Circular area", "&Polygonal area", "&Rectangular area", "-",
                                         "&Whole picture"};
    mnuSelect = top("mnuSelect", "&Selection");
    MenuPopSel = menu_of(this, "MenuPopSel", "MenuPopSel");
    for (int i = 0; i < 5; ++i) {
        const QByteArray sel = "mnuSel(" + QByteArray::number(i) + ")";
        const QByteArray pop = "PopSel(" + QByteArray::number(i) + ")";
        // One handler serves both menus, so an entry in the bar and its twin in the popup pass on
        // the same number.
        auto choose = [this, i] { mnuSel_Click(i); };
        mnuSel[i] = entry(mnuSelect, sel.constData(), kModes[i], nullptr, choose);
        PopSel[i] = entry(MenuPopSel, pop.constData(), kModes[i], nullptr, choose);
        // A checkable action flips its own mark when clicked. No action group joins these, so
        // choosing one does not by itself clear the others or mark its twin.
        for (QAction* a : {mnuSel[i], PopSel[i]}) a->setCheckable(!a->isSeparator());
    }
    // The mark at creation, on Rectangular area in both menus; start_up later calls
    // mnuSel_Click(4) for Whole picture.
    mnuSel[2]->setChecked(true);
    PopSel[2]->setChecked(true);

    mnuR0 = top("mnuR(0)", "&KR2Ascii");
    QMenu* bw = mnuR0->addMenu(QStringLiteral("Black and white"));
    mnuBW[0] = entry(bw, "mnuBW(0)", "&Characters", nullptr, [this] { mnuBW_Click(0); });
    mnuBW[1] = entry(bw, "mnuBW(1)", "-", nullptr, nullptr);
    mnuBW[2] = entry(bw, "mnuBW(2)", "&Woof", nullptr, [this] { mnuBW_Click(2); });
    // Not kept in a member, so it takes no number and has no object name.
    mnuR0->addSeparator();
    QMenu* col = mnuR0->addMenu(QStringLiteral("Colors"));
    mnuCol[0] = entry(col, "mnuCol(0)", "&Characters", nullptr, [this] { mnuCol_Click(0); });
    mnuCol[1] = entry(col, "mnuCol(1)", "-", nullptr, nullptr);
    mnuCol[2] = entry(col, "mnuCol(2)", "&Woof", nullptr, [this] { mnuCol_Click(2); });

    MenuHelp = top("MenuHelp", "&Help");
    mnuH[0] = entry(MenuHelp, "mnuH(0)", "&Korel32.dll help", nullptr, [this] { mnuH_Click(0); });
    mnuH[1] = entry(MenuHelp, "mnuH(1)", "-", nullptr, nullptr);
    mnuH[2] = entry(MenuHelp, "mnuH(2)", "&Windows help", nullptr, [this] { mnuH_Click(2); });

    MenuAbout = top("MenuAbout", "&?");
    static const char* const kAbout[] = {"&About", "-", "&Order", "-", "&E-mail the author"};
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = "mnuA(" + QByteArray::number(i) + ")";
        mnuA[i] = entry(MenuAbout, name.constData(), kAbout[i], nullptr, [this, i] { mnuA_Click(i); });
    }

    // Popups, never in the menu bar.
    PopEdit = menu_of(this, "PopEdit", "PopEdit");
    // Numbered apart from the Edit menu: 6 is Select all here but Print there, so these entries
    // need their own PopE_Click.
    static const char* const kPopEdit[] = {"&Undo", "-", "&Cut", "C&opy", "&Paste", "-", "&Select all"};
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = "PopE(" + QByteArray::number(i) + ")";
        PopE[i] = entry(PopEdit, name.constData(), kPopEdit[i], nullptr, [this, i] { PopE_Click(i); });
    }
    MenuErase = menu_of(this, "MenuErase", "MenuErase");
    PopErase = entry(MenuErase, "PopErase", "&Erase", nullptr, [this] { PopErase_Click(); });
}

}  // namespace kr32demo
