// The values of the article dialog that its two save paths read and write,
// without the widgets: the text boxes (txtfields), the description boxes
// (TxtDesc), the description labels (lblDesc) and the bound check boxes
// (ChkFields), each element named by its DataField and kept in index order.
// Every element is found by its DataField in any case, as IndiceCampo did.
//
//   RegistroArticulo r = RegistroArticulo::DelDialogo();   // the dialog's 14 boxes, empty
//   r.ponTexto("Codigo", "7790001000012");
//   r.ponTexto("Descripcion", "YERBA SUAVE 1KG");
//   r.ponDesc("IdUnidad", "UNIDAD");
//
// The new article code (RegistroArticulo::NuevoCodigoArticulo) is the
// greatest numeric code (stored right-aligned, so it begins with a blank;
// codes holding an "e" never count) plus one, written with as many digits as
// that code had; a candidate already taken is replaced by the first free
// code, and the scan moves on past every code still taken.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace articulos {

// The caption of a description label beside an empty code: it names nothing
// and is never read as a description.
inline const QString kSinDescripcion = QStringLiteral("...");

struct CampoArticulo {
    QString DataField;
    QString Texto;
};

struct CasillaArticulo {
    QString DataField;
    int Valor = 0;   // 0 clear, 1 checked, 2 grey
};

struct RegistroArticulo {
    QVector<CampoArticulo> txtfields;
    QVector<CampoArticulo> TxtDesc;
    QVector<CampoArticulo> lblDesc;   // captions
    QVector<CasillaArticulo> ChkFields;
    // The picture holder imglogo shows a picture.
    bool hayImagen = false;

    // The boxes of the article dialog in index order, all empty, and its
    // description labels with their design caption (kSinDescripcion).
    static RegistroArticulo DelDialogo();

    // Index of the element whose DataField equals dataField in any case; -1 when none.
    static int IndiceCampo(const QVector<CampoArticulo>& lista, const QString& dataField);

    // "" (and nothing written) for a DataField the list does not have.
    QString texto(const QString& dataField) const;
    void ponTexto(const QString& dataField, const QString& valor);
    QString desc(const QString& dataField) const;
    void ponDesc(const QString& dataField, const QString& valor);
    QString etiqueta(const QString& dataField) const;
    void ponEtiqueta(const QString& dataField, const QString& valor);
    int chk(const QString& dataField) const;
    void ponChk(const QString& dataField, int valor);
};

// The new code in its stored form (25 wide) on gDB() (inside an open save,
// through it); a failure of a read reaches the caller as VbError.
// ponProceso receives "Buscando Codigo " + each candidate the rescan tries
// (the message loop runs once per pass); ponCodigo each free-code candidate
// BuscaCodigoLibre tries.
QString NuevoCodigoArticulo(const std::function<void(const QString&)>& ponProceso = {},
                            const std::function<void(const QString&)>& ponCodigo = {});

// The candidate that follows a greatest code read from the table: its number
// plus one, left-padded with zeros to the trimmed greatest code's length; "1"
// when there is no greatest code (Null).
QString SiguienteCodigo(const QVariant& maximo);

} // namespace articulos
