// The suite's control properties on Qt widgets.
//
// The suite's forms were made of the windowing runtime's intrinsic controls
// and common controls; here they are Qt widgets, and the look-and-feel engine
// (Estilo.h) recognises them by kind. TypeName() gives a widget's kind under
// the suite's type name:
//
//   suite kind       Qt widget
//   ---------------  ------------------------------------------------------
//   "CommandButton"  QPushButton
//   "Label"          QLabel
//   "TextBox"        QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox
//   "CheckBox"       QCheckBox
//   "OptionButton"   QRadioButton
//   "ComboBox"       QComboBox
//   "ListBox"        QListView / QListWidget
//   "ListView"       QTreeView / QTreeWidget (the report-mode list)
//   "MSFlexGrid"     QTableView / QTableWidget; fixed cells = header
//                    sections, lines = grid line colour
//   "SSTab"          QTabWidget (its pages are not controls of their own)
//   "Frame"          QGroupBox, and a plain QFrame that is not a line
//   "Timer" ...      anything else: the widget's own class name, so a user
//                    control class named UtilVek reads "UtilVek"
//
// A widget that stands for another kind says so with the dynamic property
// "TypeName" (e.g. a QTableView used as the hierarchical grid sets
// "MSHFlexGrid", a QLabel that shows a picture sets "Image"; the engine then
// leaves them as designed). A widget with that property is also treated as a
// user control: its children are not controls of the form.
//
// Colours are the suite's values: 32-bit, red in the low byte, then green,
// then blue; a value with the high bit set is a system colour (&H8000000F is
// the button face). The setters remember the suite value in a dynamic
// property of the same name (so a read by member name gives it back exactly,
// system colours included) and show it through the widget's palette, or a
// style sheet where the palette cannot (flat graphical buttons, grid lines,
// header cells). A style sheet the form set itself is kept; the engine's
// rules are appended to it. Reading a property that was never set gives the
// suite's design-time default for that kind of control.
//
// Controls() lists a form's controls the way the suite's Controls collection
// did: every control on the form, inside frames, plain containers and tab
// pages included, but not the inner parts of a control (a combo box's line
// edit, a grid's headers) nor the constituent controls of a user control (a
// widget of a class of its own).
#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace ui {

using OleColor = qint32;

constexpr OleColor vbWhite = 0xFFFFFF;
constexpr OleColor vbBlack = 0;
constexpr OleColor vbButtonFace = static_cast<OleColor>(0x8000000Fu);
constexpr OleColor vbButtonText = static_cast<OleColor>(0x80000012u);
constexpr OleColor vbWindowBackground = static_cast<OleColor>(0x80000005u);
constexpr OleColor vbWindowText = static_cast<OleColor>(0x80000008u);

// RGB(r, g, b) as the suite wrote it.
constexpr OleColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
// A suite colour as a QColor; system colours come from the application's palette.
QColor toQColor(OleColor c);
// A QColor as a suite colour value.
OleColor fromQColor(const QColor& c);

// The suite's type name of a widget (see the table above).
QString TypeName(const QWidget* w);

// The form's controls, in tree order (see above).
QList<QWidget*> Controls(QWidget* form);

// The control's container as the suite saw it: its parent, skipping the
// inner widgets Qt puts between a tab widget (or a scroll area) and its
// pages; nullptr at the top.
QWidget* Container(const QWidget* w);

// BackColor / ForeColor of any control.
OleColor BackColor(const QWidget* w);
void SetBackColor(QWidget* w, OleColor c);
OleColor ForeColor(const QWidget* w);
void SetForeColor(QWidget* w, OleColor c);

// BackStyle of labels: 0 transparent, 1 opaque.
int BackStyle(const QWidget* w);
void SetBackStyle(QWidget* w, int v);

// BorderStyle of text boxes: 0 none, 1 fixed single.
int BorderStyle(const QWidget* w);
void SetBorderStyle(QWidget* w, int v);

// Appearance: 0 flat, 1 3-D.
int Appearance(const QWidget* w);
void SetAppearance(QWidget* w, int v);

// Style of command buttons: 0 standard, 1 graphical (shows BackColor).
int Style(const QWidget* w);
void SetStyle(QWidget* w, int v);

// Grid colours.
OleColor BackColorFixed(const QWidget* w);
void SetBackColorFixed(QWidget* w, OleColor c);
OleColor ForeColorFixed(const QWidget* w);
void SetForeColorFixed(QWidget* w, OleColor c);
OleColor GridColor(const QWidget* w);
void SetGridColor(QWidget* w, OleColor c);
OleColor GridColorFixed(const QWidget* w);
void SetGridColorFixed(QWidget* w, OleColor c);

// Caption of a label, button, frame or form.
QString Caption(const QWidget* w);
void SetCaption(QWidget* w, const QString& text);

} // namespace ui
