// Helpers for the data-entry controls of the suite's forms.
//
// A control array of the suite (txtfields(0..n)) is a list of widgets that
// share an objectName; each element carries its Index in the dynamic property
// "Index" and the column it is bound to in the dynamic property "DataField".
// Key codes are the suite's: Enter is 13 (Qt's Key_Return and Key_Enter are
// accepted too).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

class ClsControles {
public:
    // The Index of the element whose "DataField" equals `campo`, case
    // ignored (its position in the list when it has no "Index"); -1 when none.
    int IndiceCampo(const QString& campo, const QList<QWidget*>& controles) const;

    bool EsEnter(int keyCode) const;
    // On Enter moves the focus from `desde` (the focused widget when null) to
    // the next control in tab order that can take it, and sets keyCode to 0.
    // Other keys are left alone.
    void SiguienteControl(int& keyCode, QWidget* desde = nullptr) const;
    // Filters a character typed into `caja` (KeyAscii, by reference): a
    // character the suite's files and tables (Windows-1252) cannot hold is
    // cancelled (0); everything else passes unchanged.
    void FiltraTecla(QWidget* caja, int& keyAscii) const;
    // Selects the whole text of a box (line edit, text edit, spin box, editable combo).
    void SeleccionaTexto(QWidget* caja) const;

    // Puts the values of the current row into the controls whose "DataField"
    // names a column: `valor` answers a column's value, or nothing when the
    // row has no such column (the control is then left alone). Null shows as
    // empty; check boxes are ticked for a non-zero / true value.
    using ValorDeColumna = std::function<std::optional<QVariant>(const QString& columna)>;
    void CargaControles(const QList<QWidget*>& controles, const ValorDeColumna& valor) const;
    // The same from a recordset (anything with fields().contains(name) and
    // operator()(name).Value(), as ado::Recordset).
    template <class Registros>
    void CargaControles(const QList<QWidget*>& controles, Registros& registros) const
    {
        CargaControles(controles, [&registros](const QString& columna) -> std::optional<QVariant> {
            if (!registros.fields().contains(columna))
                return std::nullopt;
            return QVariant(registros(columna).Value());
        });
    }
    // Empties every data-entry control of the form: texts cleared, check
    // boxes unticked, combos without a choice, spin boxes cleared.
    void LimpiaControles(QWidget* formulario) const;

    // The text of a data-entry control (text, combo text, "1"/"0" of a check box).
    static QString textoDe(const QWidget* control);
};

ClsControles& gControles();
void resetControles();
