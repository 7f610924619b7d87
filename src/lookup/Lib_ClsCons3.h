// Lib_ClsCons3: the program's one entry point for the F5 lookups.
//
// A caller names the column it wants back, hands over a table or view name
// or a ready SELECT, and reads the value of that column in the row the user
// chose:
//
//   Lib_ClsCons3& c = gConsultas();
//   c.CampoDevuelto = "IdArticulo";
//   c.ConsultaSearch("V_MA_ARTICULOS");
//   const QString codigo = c.ValorDevuelto.toString().trimmed();   // "" = nothing chosen
//
// Further columns: add names to c.CmpsDevueltos, pass &c.CmpsDevueltos and
// read c.Valores (same order) afterwards; the names are emptied by the call.
// Optional by-reference arguments are pointers (nullptr = not passed); a
// VB Collection is a std::optional list (nullopt = no collection).
//
// Each lookup builds the statement, fills a fresh list dialog (Lib_FrmCons3),
// shows it modally, reads the result back and releases the dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

#include "lookup/MascarasConsulta.h"

class Lib_FrmCons3;

using ColeccionNombres = std::optional<QStringList>;
using ColeccionValores = std::optional<QVariantList>;

// What the tree dialog receives and gives back.
struct PedidoArbol {
    QString sql;
    QString CampoDevuelto;
    bool CheckBoxes = false;
    QVariant ValorDevuelto;
    ColeccionValores Valores;
};

class Lib_ClsCons3 {
public:
    Lib_ClsCons3();
    ~Lib_ClsCons3();
    Lib_ClsCons3(const Lib_ClsCons3&) = delete;
    Lib_ClsCons3& operator=(const Lib_ClsCons3&) = delete;

    // ---- public variables ---------------------------------------------------
    QVariant StkNivel1;               // settings "Stk_Nivel1".."Stk_Nivel4"; "" becomes 0
    QVariant StkNivel2;
    QVariant StkNivel3;
    QVariant StkNivel4;
    QString MuestraStock;             // setting "MostrarStockenConsultas"
    ColeccionNombres CmpsDevueltos = QStringList();
    ColeccionValores Valores = QVariantList();
    ColeccionValores Cantidades;
    bool Checks = false;
    QVariant ValorDevuelto;
    QString gConnString;
    QString gRutaMascaraConsultas;    // program folder + "consultas.zkd"
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // ---- pickers over the list dialog ---------------------------------------
    // Options: texts; when the first element is itself a list, that list.
    // Rows are added only when there are two options or more.
    // Check list: a leading "1" starts the option ticked; rows show the text
    // from its second character. Returns ""; the ticked texts are in Valores.
    QString CheckOpciones(const QString& Titulo, ColeccionNombres* CmpsDevueltos, const QVariantList& Opc);
    // One option: the chosen text, "" when nothing was chosen.
    QString MenuOpciones(const QString& Titulo, const QVariantList& Opc);

    // ---- the lookup -----------------------------------------------------------
    void ConsultaSearch(const QString& sql, ColeccionNombres* CmpsDevueltos = nullptr, QString* Clave = nullptr,
                        QString* CampoBusqueda = nullptr, QString* Where = nullptr,
                        QString* SentenciaOpcional = nullptr, bool* TreeView = nullptr,
                        QString* ValoresDefault = nullptr);

    // Does nothing (kept for its callers).
    void GrabaConsultaDefault() {}

    // One line of a text file: the chosen line, "" when nothing was chosen or
    // the file is missing (then a message says so).
    QString ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo,
                                 const QString& Separador = QString());

    // ---- how the dialogs are shown ----------------------------------------
    // Shows a loaded list dialog modally; by default dlg.exec(). Tests install
    // a function that works the real dialog and then accepts or cancels it.
    using MostrarLista = std::function<void(Lib_FrmCons3& dlg)>;
    static void setMostrarLista(MostrarLista mostrar);
    // Replaces the tree dialog (Lib_FrmCons3Tree) of tree lookups.
    using MostrarArbol = std::function<void(PedidoArbol& pedido)>;
    static void setMostrarArbol(MostrarArbol mostrar);

    // The statement of the last lookup that reached a dialog (as handed to it).
    const QString& UltimaSentencia() const { return mUltimaSentencia; }

private:
    bool BuscaMascara(const QString& tabla, RegistroMascaraConsulta& registro);
    void MuestraLista(const QString& sentencia, QString* Clave, const QString& CampoBusqueda,
                      ColeccionNombres* CmpsDevueltos, QString* ValoresDefault);
    QString Picker(const QString& Titulo, const QStringList& filas, const QList<bool>& marcas, int ancho,
                   bool checks);

    RegistroMascaraConsulta mMascaraConsulta;
    bool mUsaConsultaLike = false;
    QString mUltimaSentencia;
};

// The shared lookup object, created on first use.
Lib_ClsCons3& gConsultas();
// Drops the shared object (tests); the next gConsultas() creates a new one.
void ReiniciaConsultas();
