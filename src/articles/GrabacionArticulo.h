// The two save paths of the article dialog, over its values
// (RegistroArticulo) and on the main connection gDB(). Each save is ONE
// transaction (TransaccionArticulo): the codes ElCodigo creates, the rows of
// category, brand and unit, the article row, its price row or unit
// equivalences, the picture and barcode edits are all written or none is. A
// failure anywhere rolls everything back and is shown once; the operator's
// Retry runs the whole save again. After the commit the article row goes to
// the points of sale and the group database (ActualizaGEmpresas).
//
//   AltaArticulos  an article that the typed barcode (or, without one, the
//                  typed description) already names is handed to
//                  ActualizarDatos; otherwise the article gets a new numeric
//                  code and its rows are inserted. A refused statement is
//                  recorded in AUX_ERR and shown ("Aviso al Operador!").
//   ActualizarDatos  the lookup rows, then the article row with its price
//                  row (existing article) or its unit equivalences (new
//                  article) as the suite's script (GActualizarDatoScript,
//                  which shows its own failure), the picture, the price row
//                  of a new article in a second script, and the automatic
//                  barcode (CodigoBarraAutomatico). Other failures go to
//                  MensajeErrorGrabacion.
//
// Every question of a save is asked before its transaction begins, so that
// nobody is waited for while the save holds the shop: a category, brand or
// unit that a typed description would create is named first (one question,
// default No; No ends the save with nothing written and mError set, no other
// message), then each stored description of a category, brand or unit the
// save would change (default No keeps it). When, inside the transaction, the
// shop no longer is what the questions were about (another program made,
// renamed or removed one of those rows meanwhile), the save is rolled back
// and asks again; after three rounds it gives up and says so. Messages of
// routines that fail inside the transaction are shown once it let go.
//
// The codes an article is filed under (category, brand, unit, family,
// supplier account) are written as their tables hold them: a code typed or
// loaded in another form (trimmed, say) takes the form of the row whose
// trimmed code it is; a code no row has takes its stored form (4 wide for
// category, brand and unit; trimmed for family and account).
//
// Typed texts are written as typed: literals double their apostrophes. In
// retail mode the cost also goes to the supplier list's price column, unless
// that class is the sale class: a statement names each column once, and the
// sale price keeps its column.
//
//   RegistroArticulo r = RegistroArticulo::DelDialogo();
//   ... r.ponTexto("Descripcion", ...) ...
//   GrabacionArticulo g(r, entorno);
//   g.AltaArticulos();
//   if (!g.mError) ... "Se ha grabado correctamente el articulo " + g.CodArtNuevo
//
// The paths write back into the record the boxes the dialog shows changed:
// IdArticulo, Codigo (scale barcode) and the codes of category, brand and
// unit (update path).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "articles/RegistroArticulo.h"
#include "articles/TransaccionArticulo.h"

namespace articulos {

// What the dialog knows that the save paths read.
struct EntornoGrabacion {
    bool mRetail = false;          // RETAIL = "SI"
    QString mRutaImagenes;         // pictures folder (RutaImagenes)
    int mDigitosCodigo = 5;        // code digits of scale barcodes (TIPOEAN)
    bool programaCompras = false;  // the running program is the suite's purchases program
    // The caption of LblProceso while codes are searched.
    std::function<void(const QString&)> ponProceso;
    // The article-code box, shown each free code candidate as it is tried.
    std::function<void(const QString&)> ponCodigo;
};

class GrabacionArticulo {
public:
    GrabacionArticulo(RegistroArticulo& registro, EntornoGrabacion entorno);

    // ---- dialog state read and written -------------------------------------
    QString CodArtNuevo;        // the new code (25 wide) once its row is saved
    QString pIdLista;           // the sale price list (replaced by the configured one)
    QVariant mArticuloNuevo;    // unset counts as false
    bool mArticuloExiste = false;
    bool mError = false;        // the save failed
    QString mIdLista;
    QString mClasePrecioVenta;
    QStringList mSentencias;    // the update script
    // DataField of the text box a failed update points at (the dialog moves
    // the focus there); empty when none.
    QString mCampoError;

    void AltaArticulos();
    void ActualizarDatos();
    // Whether AltaArticulos would hand the record over to the update path
    // (its barcode, or without one its description, names a stored
    // article), on reads that keep and change nothing.
    static bool SeActualizaria(const RegistroArticulo& registro);

private:
    // Desistida: the operator did not want the codes it would create; the
    // record is given back as it was. Replantea: the questions are to be
    // asked again (the shop changed while they were up).
    enum class Fin { Grabado, Existente, NoGrabado, OtraVez, Desistida, Replantea };
    // One try of each path: its questions, then its transaction (thrown
    // failures are the caller's); contador: the box a failure points at;
    // retenidas: the boxes shown while the transaction was open.
    Fin alta();
    void actualiza(int& contador, QList<CajaRetenida>& retenidas);
    bool nuevo() const { return mArticuloNuevo.isValid() && mArticuloNuevo.toBool(); }
    // The typed barcode (or, without one, description) names a stored
    // article: the flags and the IdArticulo box say which.
    bool existente(TransaccionArticulo& t);
    // The insert path's category, brand and unit codes (as their tables hold
    // them) and typed descriptions.
    void codigosDeCajas(TransaccionArticulo& t, QString (&codigos)[3], QString (&descripciones)[3]);
    // The save gave up asking: nothing was written.
    void CambiosDuranteLasPreguntas();
    // What the picture step had to tell, once the save is committed.
    void avisaImagen();

    RegistroArticulo& r;
    EntornoGrabacion e;
    bool desistida_ = false;   // the last update was given up at the question
    QString avisoImagen_;      // the pictures folder could not be written
};

// The two statements that make sure a category ("v_ta_rubros"), brand
// ("v_ta_TipoArticulo") or unit ("v_ta_unidad") row exists with its
// description: the insert when the code is missing (with descAlta), the
// update of the description when it is there (with descCambio).
QStringList SentenciasCodigo(const QString& tabla, const QString& codigo, const QString& descAlta,
                             const QString& descCambio);

} // namespace articulos
