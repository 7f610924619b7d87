// Fixtures of the look-and-feel tests: a scratch application folder for the
// INI files, a test form holding one control of every kind the style engine
// knows, a stand-in command bar, and pixel probes.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "support/TestSupport.h"
#include "ui/Ui.h"

namespace uitest {

// Points KELO_APPDIR at a fresh folder for the life of the object and resets
// the look-and-feel state before and after.
class AppFolder {
public:
    AppFolder();
    ~AppFolder();
    QString path() const { return dir_.path(); }
    // Writes a file of the application folder (Latin-1 text).
    void write(const QString& name, const QString& text) const;
    // The INI prefix of the running Windows user and the given database:
    // "ANA_EMPRESA1".
    static QString prefix(const QString& db);

private:
    testsupport::ScratchDir dir_;
    QByteArray oldAppDir_;
    bool hadAppDir_ = false;
};

// A command bar as the engine sees one: its kind by the "TypeName" property,
// the members it reaches by name.
class BarraDePrueba : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Theme READ Theme WRITE setTheme)
    Q_PROPERTY(QVariant StyleBar READ StyleBar WRITE setStyleBar)
public:
    explicit BarraDePrueba(const QString& typeName, QWidget* parent = nullptr) : QWidget(parent)
    {
        setProperty("TypeName", typeName);
    }
    int Theme() const { return theme_; }
    void setTheme(int v) { theme_ = v; }
    QVariant StyleBar() const { return styleBar_; }
    void setStyleBar(const QVariant& v) { styleBar_ = v; }
    Q_INVOKABLE void ApplyColorStyle(int v) { applied_ = v; }
    int applied() const { return applied_; }

private:
    int theme_ = 0;
    int applied_ = 0;
    QVariant styleBar_;
};

// The test form "FrmPrueba".
struct FormPrueba {
    std::unique_ptr<QWidget> form;
    QLabel* Label1;
    QLabel* LblBlancoTransparente;   // white text, transparent
    QLabel* LblBlancoAzul;           // white text on opaque dark blue
    QLabel* LblBlancoAmarillo;       // white text on opaque yellow
    QLabel* lbltotal;                // keeps its colours
    QLabel* LblMarlett;
    QLabel* LblGrande;               // 14 points
    QLineEdit* Text1;
    QLineEdit* TxtBlanco;            // designed white, no border
    QComboBox* Combo1;
    QListWidget* List1;
    QCheckBox* Check1;
    QRadioButton* Option1;
    QGroupBox* Frame1;               // on the form
    QLineEdit* Text2;                // inside Frame1
    QTabWidget* SSTab1;
    QGroupBox* Frame2;               // on a tab
    QCheckBox* Check2;               // inside Frame2 on the tab
    QPushButton* CmdAceptar;
    QPushButton* CmdCancelar;
    QPushButton* CmdBuscar;
    QPushButton* CmdEscape;          // Cancel = True, caption "&Aceptar"
    QPushButton* CmdGrabarSalir;
    QTableWidget* MSFlexGrid1;
    QTreeWidget* ListView1;
    BarraDePrueba* UtilVek1;
    BarraDePrueba* UtilVekBar1;

    explicit FormPrueba(const QString& name = QStringLiteral("FrmPrueba"));
    // Shows the form (offscreen) and waits until it is drawn.
    void show();
    // The colour drawn at a point of a control (control coordinates).
    QColor pixel(QWidget* control, QPoint at) const;
    QColor pixelCentre(QWidget* control) const { return pixel(control, control->rect().center()); }
};

// (r, g, b) as the suite's colour value.
inline ui::OleColor rgb(int r, int g, int b) { return ui::RGB(r, g, b); }
inline ui::OleColor ole(const QColor& c) { return ui::fromQColor(c); }

} // namespace uitest
