// One voucher through the report printer: accounting entries, or fixed
// formulas, printer and copies, selection and report files by type, the
// payment footer, destination, routing and the output of the copies.
#include "printing/output/ImpresionComprobantes.h"

#include <QFileInfo>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/report/ClsReporte.h"
#include "platform/report/RutasReporte.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "printing/output/Comun.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/UnidadNegocio.h"

using namespace impresion::detail;

namespace {

const QString kRutina = QStringLiteral("ImprimirComprobante");

QString campoTexto(const ado::Recordset& rs, const char* nombre)
{
    return gUtiles().SinNuloTexto(rs(QString::fromLatin1(nombre)).Value());
}

// The report printer, with the program's connection and folder once it has them.
report::ClsReporte& reporte()
{
    // Both settings are filled in only when missing, so a connection already open on the report
    // printer and a folder already set are kept.
    report::ClsReporte& r = report::gReporte();
    if (r.Conexion().State() == 0 && gDB().gCnn.State() != 0)
        r.setConexion(gDB().gCnn);
    if (r.RutaAplicacion().isEmpty())
        r.setRutaAplicacion(CarpetaAplicacionReportes());
    return r;
}

// "device|driver": both trimmed; a text without "|" is the device alone.
void divideImpresora(const QString& texto, QString& dispositivo, QString& driver)
{
    const int barra = texto.indexOf(QLatin1Char('|'));
    dispositivo = trim(barra < 0 ? texto : texto.left(barra));
    driver = barra < 0 ? QString() : trim(texto.mid(barra + 1));
}

// One print of one voucher, made for a single call of imprime(). The steps talk through the
// members: formulas() fills the company data and the formula list, impresoraYCopias() the printer
// and number of copies, seleccionPorTipo() the selection and files, and the output steps only read
// them. Moving a step ahead of the one that fills its members makes it work with empty values.
class Impresion {
public:
    // Reporte and ReporteSolicitado both start from the argument. seleccionPorTipo() later
    // replaces Reporte with a file, while ReporteSolicitado keeps the name that was asked for,
    // which the output still needs to tell certificates apart.
    Impresion(const QString& TC, const QString& IdComprobante, const QString& IdComplemento, const QString& Reporte,
              QStringList& Orden, QString& Seleccion, QStringList& FormulasAdicionales, short& Destino,
              short& SinFiltroComprobante, QString& Fecha, QString& Formulario, short& EsContable, short& UnaCopia)
        : TC(TC), IdComprobante(IdComprobante), IdComplemento(IdComplemento), Orden(Orden), Seleccion(Seleccion),
          FormulasAdicionales(FormulasAdicionales), Destino(Destino), SinFiltroComprobante(SinFiltroComprobante),
          Fecha(Fecha), Formulario(Formulario), EsContable(EsContable), UnaCopia(UnaCopia), Reporte(Reporte),
          ReporteSolicitado(Reporte), run(ReportaErrorEn(kRutina)), rep(reporte())
    {
    }

    bool imprime();

private:
    // ---- steps
    void sistema();
    void formulas();
    void impresoraYCopias();
    void seleccionPorTipo();
    void piePagos();
    // False means that the voucher must not be printed: the user cancelled at the printer box, or
    // the check was broken off.
    bool destinoEImpresora();
    // Takes its texts by value because it may swap them for the installed printer's name while it
    // retries.
    bool chequeaImpresora(QString dispositivo, QString driver);
    void salidaCopias();
    void salidaUnArchivo();
    void impresionDividida(const QString& archivo);

    // ---- helpers
    void agregaFormula(const QString& f) { ListaFormulas.insert(ListaFormulas.size() - 1, f); }
    // The first condition goes in bare and the later ones after AND, so a selection brought by the
    // caller is kept and narrowed.
    void agrega(const QString& c) { Seleccion = trim(Seleccion).isEmpty() ? Seleccion + c : Seleccion + QStringLiteral(" AND ") + c; }
    QString nombreReporte(const QString& tipo, const QString& equipo = QString(), const QString& clave = QString());
    bool existe(const QString& archivo) const;
    void faltaFormulario(const QString& archivo);
    void imprimir(const QString& archivo, const QVariantList& f = {}, const QString& s1 = QString(),
                  const QString& s2 = QString(), const QString& s3 = QString());
    // The report type of a voucher, such as FC-A for type FC and letter A. Letra must have been
    // read from the key before.
    QString tcL() const { return trim(TC) + QLatin1Char('-') + Letra; }
    // F1..F5 of electronic vouchers (the copy legend in CodigoPostal) and of T3 / LQ.
    QVariantList formulasElectronicas(const QString& finCodigoPostal) const;
    QVariantList formulasTercerosLiquidacion() const;

    const QString TC, IdComprobante, IdComplemento;
    // From here to UnaCopia the members are the caller's own variables: a change to the selection,
    // the order, the destination or EsContable is seen after the print.
    QStringList& Orden;
    QString& Seleccion;
    QStringList& FormulasAdicionales;
    short& Destino;
    short& SinFiltroComprobante;
    QString& Fecha;
    QString& Formulario;
    short& EsContable;
    short& UnaCopia;

    // The list ends in an empty entry at all times, and agregaFormula inserts just before it. An
    // empty list would make that insert position -1.
    QStringList ListaFormulas{QString()};
    // Files of copies 1 to 4, filled by NombreReporte through nombreReporte().
    QStringList Archivos{QString(), QString(), QString(), QString()};
    QString Reporte, ReporteSolicitado;
    bool EsStock = false, EsElectronico = false;
    QString Letra, Impresora, DestinoDefault, LeyendaCopia, UltimoArchivo;
    short Copias = 0;
    QString Nombre, CUIT, InicioActividades, IngresosBrutos, CondicionIva, Direccion;
    QString FormulaDireccion, FormulaLocalidad, FormulaCodigoPostal, FormulaTelefono;

    // Runs each step under the error trap. After an abort active() is false, which is what the
    // steps and loops below test before they go on.
    impresion::PasosImpresion run;
    report::ClsReporte& rep;
    bool completo = true;   // every print asked for went out
    bool salida = false;    // something was sent
};

// The voucher's name on the report printer for the length of one print.
class NombreEnImpresion {
public:
    // The destructor takes the name off on every way out of the print, so it cannot stay on the
    // shared report printer for the next job. Copying is barred because a second object would
    // clear the name too early.
    NombreEnImpresion(report::ClsReporte& rep, const QString& nombre) : rep_(rep) { rep_.setNombreDocumento(nombre); }
    ~NombreEnImpresion() { rep_.setNombreDocumento(QString()); }
    NombreEnImpresion(const NombreEnImpresion&) = delete;
    NombreEnImpresion& operator=(const NombreEnImpresion&) = delete;

private:
    report::ClsReporte& rep_;
};

// Drives the whole print. Accounting vouchers leave early through their entries; the rest pass
// through formulas, printer, selection, footer and destination, in that order, and then go to the
// kitchen printer, to the report printer or nowhere. True needs something sent, nothing missing
// and no failed step.
bool Impresion::imprime()
{
    const NombreEnImpresion nombre(rep, impresion::NombreDocumento(TC, IdComprobante));
    // Must come first: it can turn EsContable on for a voucher the caller did not mark, and that
    // decides the branch below.
    sistema();
    if (!run.active())
        return false;
    if (EsContable != 0) {
        // The entries' reports read no print rows: the workstation's turn goes.
        auto* intento = impresion::IntentoImpresion::actual();
        if (intento)
            intento->terminaLectura();
        int asientos = 0;
        run([&] {
            asientos = ImprimeAsientosComprobante(TC, IdComprobante, Fecha,
                                                  igual(Formulario, "Asientos con Centro de Costo"));
        });
        // The attempt is told that something came out only when at least one entry was shown; a
        // voucher without entries answers false.
        if (intento && asientos > 0)
            intento->salio();
        return run.ok() && asientos > 0;
    }
    formulas();
    // The letter is the 13th character of the key. Printer lookup and report type both use it, so
    // it is read before them; a key of 12 characters gives an empty letter.
    run([&] { Letra = IdComprobante.mid(12, 1); });
    impresoraYCopias();
    seleccionPorTipo();
    piePagos();
    // Handed over only now, because piePagos() adds the last formula to the list.
    run([&] { rep.FormulasFijas(ListaFormulas, 0); });
    if (!run.active() || !destinoEImpresora() || !run.active())
        return false;

    // Stays false for the two destinations that print nothing here, so the caller is not told that
    // the voucher left.
    bool enviado = false;
    if (igual(DestinoDefault, "Selectivo")) {
        // The output is someone else's: nothing to print here.
    } else if (igual(DestinoDefault, "Controlador Fiscal:")) {
        prompt::MsgBox(impresion::kTextoControladorFiscal, prompt::vbExclamation, impresion::kTituloAviso);
    } else if (textosql::Contiene(DestinoDefault, QStringLiteral("Comandera"))) {
        // The variants of an order are sent under the plain type PE with a flag for the place:
        // PECO sets cocina, PEBA and PEBR set barra, and PE itself sets neither.
        QString tipo = TC;
        bool cocina = false, barra = false;
        if (igual(TC.left(2), "PE")) {
            tipo = QStringLiteral("PE");
            cocina = igual(TC, "PECO");
            barra = enLista(TC, {"PEBA", "PEBR"});
        }
        // The kitchen ticket reads no print rows: the workstation's turn goes.
        auto* intento = impresion::IntentoImpresion::actual();
        if (intento)
            intento->terminaLectura();
        run([&] { enviado = ImprimeEnComandera(tipo, IdComprobante, DestinoDefault, cocina, barra); });
        if (intento && enviado)
            intento->salio();
    } else {
        if (trim(Formulario).isEmpty() || igual(trim(Formulario), "Todos"))
            salidaCopias();
        else
            salidaUnArchivo();
        // Both flags are needed. With two copies of which the second has no file, salida is true
        // but completo is false; with no copy tried at all, completo is still true but salida is
        // false.
        enviado = salida && completo;
    }
    if (!run.active())
        return false;
    // The wait is a step of its own, so an error in it is trapped as well and run.ok() is asked
    // only afterwards.
    run([&] { rep.EsperaImpresion(30); });
    return enviado && run.ok();
}

// ---- voucher system ------------------------------------------------------

void Impresion::sistema()
{
    const auto condicion = [&](const char* sistema) {
        return QStringLiteral("CODIGO='") + q(TC) + QStringLiteral("' AND SISTEMA='") + QLatin1String(sistema) +
               QLatin1Char('\'');
    };
    // Only ever turns the flag on (-1, the suite's True): a voucher the caller marked as
    // accounting stays so even when its type is not listed. NCPE and RN count as accounting
    // whatever the table says.
    run([&] {
        if (gDB().ExisteEnTabla(QStringLiteral("V_TA_CPTE"), TC, QStringLiteral("CODIGO"), nullptr, 8,
                                condicion("CONTABLE"), true) ||
            enLista(TC, {"NCPE", "RN"}))
            EsContable = -1;
    });
    run([&] {
        EsStock = gDB().ExisteEnTabla(QStringLiteral("V_TA_CPTE"), TC, QStringLiteral("CODIGO"), nullptr, 8,
                                      condicion("STOCK"), true);
    });
}

// ---- fixed formulas ------------------------------------------------------

void Impresion::formulas()
{
    // Stays empty for the types not listed and for a voucher that is not found; the company data
    // is then asked for with an empty unit.
    QString unidad;
    run([&] {
        if (!enLista(TC, {"OT", "PR", "RM", "FC", "FCE", "NC", "NCFP", "ND", "NDFP", "FP", "NP", "GF", "TK", "TKFC",
                          "CB", "CBFP", "CBCT", "OPG", "PG", "REC"}))
            return;
        ado::Recordset rs;
        if (!gDB().AbrirRecordset(QStringLiteral("Select UNegocio from v_mv_cpte WHERE TC = '") + q(TC) +
                                     QStringLiteral("' AND IDCOMPROBANTE = '") + q(IdComprobante) + QLatin1Char('\''),
                                 rs)) {
            // A read that did not open ends the print here, before any formula is built on missing
            // data.
            run.abort();
            return;
        }
        if (!rs.Eof())
            unidad = campoTexto(rs, "UNegocio");
        gDB().CierraRecordset(rs);
    });
    run([&] {
        QString pv, domicilio;
        // The point of sale and address it returns are dropped: the address printed is put
        // together from the configuration just below.
        DatosUnidadNegocio(unidad, Nombre, CUIT, InicioActividades, IngresosBrutos, CondicionIva, pv, domicilio);
    });
    run([&] {
        const auto c = [](const char* clave) { return trim(Cfg(QString::fromLatin1(clave))); };
        // Gives one line such as "Mitre 120 (1000) Centro - Provincia Tel:4000"; the separators
        // stay even when a setting is empty.
        Direccion = c("CALLE") + QLatin1Char(' ') + c("NUMERO") + QStringLiteral(" (") + c("CPOSTAL") +
                    QStringLiteral(") ") + c("Localidad") + QStringLiteral(" - ") + c("PROVINCIA") +
                    QStringLiteral(" Tel:") + c("TELEFONO");
    });
    // Starts again from the single empty entry that agregaFormula needs.
    ListaFormulas = QStringList{QString()};
    QString localidad, cpostal, telefono;
    run([&] {
        localidad = Cfg(QStringLiteral("LOCALIDAD"));
        cpostal = Cfg(QStringLiteral("CPOSTAL"));
        telefono = trim(Cfg(QStringLiteral("TELEFONO")));
    });
    // Stock vouchers and IR get no company heading.
    if (!igual(TC, "IR") && !EsStock) {
        agregaFormula(QStringLiteral("NombreEmpresa = '") + Nombre + QLatin1Char('\''));
        agregaFormula(QStringLiteral("Direccion = '") + Direccion + QLatin1Char('\''));
        agregaFormula(QStringLiteral("Localidad= '") + localidad + QLatin1Char('\''));
        agregaFormula(QStringLiteral("CodigoPostal= '") + cpostal + QLatin1Char('\''));
        agregaFormula(QStringLiteral("Telefono= 'Telefono:") + telefono + QLatin1Char('\''));
    }
    if (!EsStock) {
        // The same texts are also kept apart from the list, because T3 and LQ pass them as direct
        // formulas with each print (formulasTercerosLiquidacion).
        FormulaDireccion = QStringLiteral("Direccion = '") + Direccion + QLatin1Char('\'');
        FormulaLocalidad = QStringLiteral(" Localidad= '") + localidad + QLatin1Char('\'');
        FormulaCodigoPostal = QStringLiteral("CodigoPostal= '") + cpostal + QLatin1Char('\'');
        FormulaTelefono = QStringLiteral("Telefono= 'Telefono:") + telefono + QLatin1Char('\'');
    }
    // The tax lines are left out by the report asked for as well as by the voucher type.
    // ReporteSolicitado is tested so that the answer rests on the request and not on a file name.
    if (!enLista(trim(ReporteSolicitado), {"STK5", "STK7", "RMC", "STK5CLIENTE"}) && !enLista(TC, {"T3", "IR"}) &&
        !EsStock) {
        run([&] {
            const QString iva = gDB()
                                    .DatosTabla(QStringLiteral("TA_CONDIVA"), CondicionIva, QStringLiteral("DESCRIPCION"),
                                                QStringLiteral("Codigo"), 8, QString(), true, false)
                                    .toString();
            agregaFormula(QStringLiteral("Condicion IVA= 'IVA:") + iva + QLatin1Char('\''));
        });
        agregaFormula(QStringLiteral("CUIT= 'CUIT:") + CUIT + QLatin1Char('\''));
    }
    // The caller's formulas go in after the fixed ones, in the order given.
    if (!EsStock)
        for (const QString& f : FormulasAdicionales)
            agregaFormula(f);
}

// ---- printer configuration, electronic copies ------------------------------

void Impresion::impresoraYCopias()
{
    // PEC has no printer setup of its own here and borrows that of PE. The empty user makes the
    // lookup fill in this workstation, and the number of lines is not used.
    run([&] {
        short lineas = 0;
        QString usuario;
        ObtieneImpresoraComprobante(igual(TC, "PEC") ? QStringLiteral("PE") : TC, Letra, Impresora, Copias, lineas,
                                    DestinoDefault, usuario);
    });
    run([&] {
        // For a voucher found among the electronic ones, the copies setting copias_efactura
        // replaces the number configured for the workstation, with 0 taken as 1. The flag set here
        // later chooses the electronic formulas.
        if (!gDB().ExisteEnTabla(QStringLiteral("V_MV_CPTE_ELECTRONICOS"), TC, QStringLiteral("TC"), nullptr, 8,
                                 QStringLiteral(" TC='") + q(TC) + QStringLiteral("' AND IDCOMPROBANTE='") +
                                     q(IdComprobante) + QLatin1Char('\''),
                                 true))
            return;
        const vb::Currency c = gUtiles().TextoAMoneda(Cfg(QStringLiteral("copias_efactura")));
        Copias = vb::CInt(QVariant(c.toDouble()));
        if (Copias == 0)
            Copias = 1;
        EsElectronico = true;
    });
    // Comes last so that a request for a single copy overrides both the printer setup and the
    // electronic setting.
    if (UnaCopia != 0)
        Copias = 1;
}

// ---- selection and report files by type ------------------------------------

QString Impresion::nombreReporte(const QString& tipo, const QString& equipo, const QString& clave)
{
    // Each call hands over Archivos together with the main file, so the last report type asked for
    // decides the files of the copies.
    return NombreReporte(tipo, equipo, &Archivos, clave);
}

// Chooses by voucher type the record selection, the order and the report files. Some branches add
// to the caller's selection through agrega(), others assign it and so drop what was passed in;
// keep that difference when adding a type.
void Impresion::seleccionPorTipo()
{
    const QString Id = trim(IdComprobante);
    const QString& Compl = IdComplemento;
    const QString t = trim(TC).toUpper();
    const QString tc4 = q(gUtiles().FormatoCodigo(TC, 4));
    // When the caller switches the voucher filter off, the branches that test this select by type
    // or workstation without naming the voucher.
    const bool filtro = SinFiltroComprobante == 0;
    // The print tables' rows of this workstation: the key the builders write.
    const QString equipo = q(ClaveImpresion());
    // Compares the report name asked for, so it has to be evaluated before Reporte is replaced by
    // a file.
    const auto esCertificado = [&] { return enLista(Reporte, {"RETIGAN", "RETIBR", "RETIVA", "RETSUSS"}); };

    // This block does not end the routine: the chain by type below still runs, so a type with a
    // branch there can add to the selection or choose another report.
    if (EsStock) {
        run([&] {
            agrega(QStringLiteral(" {V_MV_STOCK.TC} = '") + q(TC) + QLatin1Char('\''));
            if (filtro)
                agrega(QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + q(Id) + QStringLiteral("' "));
            // The caller may pass an empty list; entry 0 has to exist before it is written.
            if (Orden.isEmpty())
                Orden << QString();
            Orden[0] = QString();
            Reporte = nombreReporte(QStringLiteral("STK5"));
        });
    }

    run([&] {
        if (enLista(t, {"OT", "PR", "RM", "FC", "FCE", "NC", "NCFP", "ND", "NDFP", "FP", "NP", "GF", "TK", "TKFC",
                        "REC", "EEFC", "EENC", "EEND"})) {
            agrega(QStringLiteral(" {V_MV_CPTE.TC} = '") + tc4 + QLatin1Char('\''));
            if (filtro)
                agrega(QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) +
                       QStringLiteral("' AND {V_MV_CPTE.IDCOMPLEMENTO} = ") + Compl +
                       QStringLiteral(" AND {Aux_MV_CPte.USUARIO} = '") + equipo + QLatin1Char('\''));
            // Noted before the next line overwrites Reporte with the file found for the type and
            // letter.
            const bool ot2 = igual(trim(Reporte), "OT2");
            Reporte = nombreReporte(tcL(), QString(), Id);
            if (ot2) {
                // The "2" form beside the user's form, then its own local copy.
                const auto dos = [](const QString& a) {
                    // The name is built on the source form, not on its cached copy. The last four
                    // characters are taken as the extension: FC.rpt gives FC2.rpt.
                    const QString fuente = report::FuenteDeReporte(a);
                    return CopiaLocalReporte(fuente.left(fuente.size() - 4) + QStringLiteral("2.rpt"));
                };
                Reporte = dos(Reporte);
                for (QString& a : Archivos)
                    a = dos(a);
            }
        } else if (t == QLatin1String("OP")) {
            agrega(QStringLiteral(" {V_MV_CPTE.TC} = '") + tc4 + QLatin1Char('\''));
            if (filtro)
                agrega(QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QStringLiteral("' "));
            if (Orden.isEmpty())
                Orden << QString();
            Orden[0] = QStringLiteral("+{V_Mv_CpteInsumos.Id}");
            Reporte = nombreReporte(tcL());
        } else if (t == QLatin1String("PE")) {
            if (Orden.isEmpty())
                Orden << QString();
            Orden[0] = QString();
            Reporte = nombreReporte(QStringLiteral("ParteConsumoPE"));
        } else if (t == QLatin1String("IR")) {
            agrega(QStringLiteral(" {V_MV_STOCK.TC} = 'IR'"));
            if (filtro)
                agrega(QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + q(Id) + QStringLiteral("' "));
            if (Orden.isEmpty())
                Orden << QString();
            Orden[0] = QString();
            Reporte = nombreReporte(QStringLiteral("IR-OC"));
        } else if (t == QLatin1String("PEC") || t == QLatin1String("PECO") || t == QLatin1String("PEBA") ||
                   t == QLatin1String("PEBR")) {
            if (t == QLatin1String("PEC")) {
                if (igual(DestinoDefault, "Impresora")) {
                    Destino = rep.DestinoImpresora();
                    rep.setDestino(Destino);
                } else {
                    rep.setDestino(rep.DestinoPantalla());
                }
            }
            // The kitchen and bar variants are read as vouchers of type PE; only the form chosen
            // below tells them apart.
            agrega(QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'PE'"));
            const char* nombre = t == QLatin1String("PEC")    ? "COMANDA"
                                 : t == QLatin1String("PECO") ? "COMANDA_COCINA"
                                 : t == QLatin1String("PEBA") ? "COMANDA_BAR"
                                                              : "COMANDA_BAR2";
            Reporte = nombreReporte(QString::fromLatin1(nombre));
        } else if (t == QLatin1String("T3")) {
            // T3 prints the data of an OT voucher. The assignment replaces the caller's selection,
            // but with the filter off that selection stands as it came.
            if (filtro)
                Seleccion = QStringLiteral("({v_mv_cpte.tc} = 'OT') and (") + QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") +
                            q(Id) + QStringLiteral("' ") + QStringLiteral(")");
            Reporte = nombreReporte(QStringLiteral("RP_MV_3ros"), gGlobal().gClaveEquipo);
        } else if (t == QLatin1String("LQ")) {
            // Also reads an OT voucher, and names it whether or not the filter is on.
            Seleccion = QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'OT'");
            Reporte = nombreReporte(QStringLiteral("RP_Liq_Com"), gGlobal().gClaveEquipo);
        } else if (t == QLatin1String("STK5") || t == QLatin1String("STK7")) {
            // The customer variant keeps the report asked for; the others look up the file of
            // their type and letter.
            if (!igual(Reporte, "STK5CLIENTE"))
                Reporte = nombreReporte(tcL());
        } else if (t == QLatin1String("OPG")) {
            // Payment orders start a new selection. Certificates keep their report name and read
            // the voucher without the workstation condition; the normal form adds it, since it
            // joins the workstation's print rows.
            Seleccion = QStringLiteral("{V_MV_CPTE.TC} = '") + tc4 + QLatin1Char('\'');
            if (esCertificado()) {
                if (filtro)
                    agrega(QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QLatin1Char('\''));
            } else {
                Reporte = nombreReporte(tcL());
                if (filtro)
                    agrega(QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QLatin1Char('\'') +
                           QStringLiteral(" and {AUX_MV_CPTE.USUARIO} = '") + equipo +
                           QLatin1Char('\''));
            }
        } else if (t == QLatin1String("PG") || t == QLatin1String("PGFP")) {
            if (!esCertificado()) {
                // A payment is selected from the workstation's print rows, so the user condition
                // applies even with the filter off. Its certificates read the voucher view instead
                // and look up their own report type.
                Seleccion = QStringLiteral("{AUX_MV_CPTE.TC} = '") + tc4 + QLatin1Char('\'');
                agrega(QStringLiteral("{AUX_MV_CPTE.USUARIO} = '") + equipo + QLatin1Char('\''));
                if (filtro)
                    agrega(QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) +
                           QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + Compl);
                Reporte = nombreReporte(QStringLiteral("LiqOPG"));
            } else {
                Seleccion = QStringLiteral("{V_MV_CPTE.TC} = '") + tc4 + QLatin1Char('\'');
                if (filtro)
                    agrega(QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QLatin1Char('\''));
                Reporte = nombreReporte(Reporte);
            }
        } else if (t == QLatin1String("CB") || t == QLatin1String("CBCT") || t == QLatin1String("CBFP")) {
            // Receipts are always limited to the voucher and the workstation, whatever the filter
            // flag says, and any order the caller gave is dropped.
            agrega(QStringLiteral(" {AUX_MV_CPTE.TC} = '") + tc4 + QLatin1Char('\''));
            agrega(QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) +
                   QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + Compl);
            agrega(QStringLiteral(" {AUX_MV_CPTE.USUARIO} = '") + equipo + QLatin1Char('\''));
            Orden = QStringList{QString()};
            Reporte = nombreReporte(tcL());
        } else if (t == QLatin1String("AUTOT")) {
            // The authorisation is selected as an OT voucher, ordered by the Id of its print rows.
            agrega(QStringLiteral(" {V_MV_CPTE.TC} = '") + q(gUtiles().FormatoCodigo(QStringLiteral("OT"), 4)) +
                   QLatin1Char('\''));
            if (filtro)
                agrega(QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) +
                       QStringLiteral("' AND {V_MV_CPTE.IDCOMPLEMENTO} = ") + Compl +
                       QStringLiteral(" AND {Aux_MV_CPte.USUARIO} = '") + equipo + QLatin1Char('\''));
            if (Orden.isEmpty())
                Orden << QString();
            Orden[0] = QStringLiteral("+{Aux_Mv_Cpte.ID}");
            Reporte = nombreReporte(QStringLiteral("AutOT"));
            // All copies use this one form, in place of the separate files just looked up.
            for (QString& a : Archivos)
                a = Reporte;
        } else if (enLista(t, {"RMC", "OC", "FCC", "NCC", "LNCC", "NCCP", "NDC", "LNDC", "FPC", "LQCO"})) {
            // Purchase vouchers are read from C_MV_CPTE with type and key together, regardless of
            // the filter flag.
            Reporte = nombreReporte(tcL());
            agrega(QStringLiteral("{C_MV_CPTE.IDCOMPROBANTE} = '") + q(Id) + QStringLiteral("' AND {C_MV_CPTE.TC} = '") +
                   q(trim(TC)) + QLatin1Char('\''));
        }
    });
}

// ---- payment footer ------------------------------------------------------

void Impresion::piePagos()
{
    // Only FC and FP carry the payment line; for the rest the report gets no PieDePagina formula
    // from here.
    if (!enLista(TC, {"FC", "FP"}))
        return;
    // Numbered alike: 1 cash, 2 card, 3 others, 4 cheque. The argument order of
    // ObtieneMediosDePago is not regular, so check the pairs when touching the call.
    vb::Currency a1, a2, a3, a4;
    QString l1, l2, l3, l4;
    bool leido = false;
    run([&] {
        ObtieneMediosDePago(TC, IdComprobante, a1, a2, l1, l2, l3, a3, l4, a4);
        leido = true;
    });
    if (!run.active())
        return;
    // Reached when the read failed and the user chose to go on: the footer is then built as if
    // nothing had been paid.
    if (!leido)
        a1 = a2 = a3 = a4 = vb::Currency();
    // The opening words are kept only when some class has a description to follow them.
    QString lead = QStringLiteral("Su pago: ");
    if (trim(l1).isEmpty() && trim(l2).isEmpty() && trim(l3).isEmpty() && trim(l4).isEmpty())
        lead.clear();
    QString leyenda;
    run([&] { leyenda = trim(Cfg(QStringLiteral("LEYENDACOMPROBANTES"))); });
    if (!leyenda.isEmpty()) {
        // With amounts, the configured legend follows the payments after 22 spaces, as "->
        // (text)". When the four amounts add up to zero it is printed as it is and the opening
        // words are dropped.
        if ((a1 + a2 + a3 + a4).raw() != 0) {
            leyenda = QString(22, QLatin1Char(' ')) + QStringLiteral("-> (") + leyenda + QLatin1Char(')');
        } else {
            lead.clear();
        }
    }
    // Leaves a zero amount blank, so a class without payments adds only spaces. Cash of 1500
    // described as EFECTIVO gives "Su pago: EFECTIVO 1500" and then blanks.
    const auto T = [](vb::Currency x) { return x.raw() == 0 ? QString() : vb::CStr(x.toDouble()); };
    const QChar b = QLatin1Char(' ');
    agregaFormula(QStringLiteral("PieDePagina = '") + lead + l1 + b + T(a1) + b + l2 + b + T(a2) + b + l3 + b + T(a3) +
                  b + l4 + b + T(a4) + leyenda + QLatin1Char('\''));
}

// ---- destination and printer ---------------------------------------------

bool Impresion::destinoEImpresora()
{
    // -1 means that the caller left the destination open. The printer setup then decides, and a
    // text that matches none of the names ends as 0.
    if (Destino == -1) {
        if (igual(DestinoDefault, "Pantalla") || igual(DestinoDefault, "Ninguno"))
            Destino = rep.DestinoPantalla();
        else if (igual(DestinoDefault, "Impresora"))
            Destino = rep.DestinoImpresora();
        else if (igual(DestinoDefault, "E-M@ail"))
            Destino = rep.DestinoEMail();
        if (Destino == -1)
            Destino = 0;
    }
    rep.setDestino(Destino);
    // The printer is checked only when output goes to one; screen and mail need no device.
    if (rep.Destino() == rep.DestinoImpresora()) {
        QString dispositivo, driver;
        if (!trim(Impresora).isEmpty())
            divideImpresora(Impresora, dispositivo, driver);
        if (!chequeaImpresora(dispositivo, driver))
            return false;
    }
    // No copies configured, or no setup row at all, still means one copy.
    if (Copias == 0)
        Copias = 1;
    return true;
}

// Repeats until the printer is found or the user decides. Yes reads the printer list again, No
// sends the output to the screen, and any other answer returns false, which the callers take as
// the end of the print.
bool Impresion::chequeaImpresora(QString dispositivo, QString driver)
{
    while (true) {
        QString instalado;
        bool hay = false;
        run([&] { hay = ExisteImpresora(dispositivo, instalado, driver); });
        if (!run.active())
            return false;
        if (hay) {
            // The installed name can differ from the configured one by its redirection suffix, and
            // the report printer needs the installed one.
            dispositivo = instalado;
            break;
        }
        const int r = prompt::MsgBox(impresion::TextoImpresoraNoDisponible(dispositivo),
                                     prompt::vbYesNoCancel + prompt::vbExclamation,
                                     impresion::kTituloImpresoraNoDisponible);
        if (r == prompt::vbYes)
            continue;
        if (r == prompt::vbNo) {
            // The change stays on the report printer for the rest of this print: later copies see
            // the screen as destination and skip the printer check.
            rep.setDestino(rep.DestinoPantalla());
            break;
        }
        return false;
    }
    rep.setDispositivoImpresora(dispositivo);
    rep.setNombreImpresora(dispositivo);
    rep.setDriverImpresora(driver);
    return true;
}

// ---- output --------------------------------------------------------------

bool Impresion::existe(const QString& archivo) const
{
    if (trim(archivo).isEmpty())
        return false;
    // A local copy that has gone since stands for its source, which the
    // report printer then reads.
    const QString local = RutaLocalReporte(archivo);
    return QFileInfo(local).isFile() || QFileInfo(report::FuenteDeReporte(local)).isFile();
}

// Tells the user and marks the print as incomplete. The loop over the copies goes on, so the
// remaining ones can still come out although the final answer will be false.
void Impresion::faltaFormulario(const QString& archivo)
{
    prompt::MsgBox(QStringLiteral("No se encuentra el Formulario ") + vb::textoAMostrar(report::FuenteDeReporte(archivo)),
                   prompt::vbInformation, QStringLiteral("Atencion"));
    completo = false;
}

// The one place where a form goes to the report printer. The formulas fill F1 to F5 by position;
// places not given stay as null variants, and entries past the fifth are ignored.
void Impresion::imprimir(const QString& archivo, const QVariantList& f, const QString& s1, const QString& s2,
                         const QString& s3)
{
    QVariant F[5];
    for (int i = 0; i < 5 && i < f.size(); ++i)
        F[i] = f[i];
    bool hecho = false;
    // The workstation's print rows are read inside the print's own short
    // transaction, which holds them (see TransaccionLectura.h); it ends, and
    // the turn goes, once they are read, before the layout and the output (a
    // preview waits for the user), and on every other way out.
    impresion::IntentoImpresion* intento = impresion::IntentoImpresion::actual();
    // The destructor removes the callback, which holds a pointer to the attempt, and ends the
    // reading on normal exit, abort or exception alike. The attempt can thus be told twice that
    // reading is over, here and by the callback, so terminaLectura() has to bear repeated calls.
    struct AlLeer {
        report::ClsReporte& rep;
        impresion::IntentoImpresion* intento;
        ~AlLeer()
        {
            rep.setAlLeerDatos({});
            if (intento)
                intento->terminaLectura();
        }
    } alLeer{rep, intento};
    if (intento)
        rep.setAlLeerDatos([intento] { intento->terminaLectura(); });
    run([&] {
        // Also when a failure of the print (shown, the transaction ended) is tried again.
        if (intento && !intento->antesDeLeer()) {
            // Without the turn to read there is nothing valid to print, so the whole print stops
            // and not just this copy.
            run.abort();
            return;
        }
        rep.Imprimir(RutaLocalReporte(archivo), Orden, Seleccion, gGlobal().gCadenaDsn, F[0], F[1], F[2], F[3], F[4], s1,
                     s2, s3);
        // Set only after Imprimir has returned. An error that the user chose to skip leaves it
        // false, and the print then counts as incomplete.
        hecho = true;
        if (intento)
            intento->salio();
    });
    if (hecho)
        salida = true;
    else
        completo = false;
}

// The electronic forms reuse formula names for other data: Localidad carries the gross income
// number, Direccion the start of activities, Encabezado the address and CodigoPostal the copy
// legend. The caller gives the end of the last one, including its closing apostrophe.
QVariantList Impresion::formulasElectronicas(const QString& finCodigoPostal) const
{
    return {QStringLiteral("NombreEmpresa='") + Nombre + QLatin1Char('\''),
            QStringLiteral("Localidad='") + QStringLiteral("Ingresos Brutos: ") + IngresosBrutos + QLatin1Char('\''),
            QStringLiteral("Direccion='") + QStringLiteral("Inicio de Actividades: ") + InicioActividades + QLatin1Char('\''),
            QStringLiteral("Encabezado='") + Direccion + QLatin1Char('\''),
            QStringLiteral("CodigoPostal='") + LeyendaCopia + finCodigoPostal};
}

// The positions matter: the company comes first, then the four texts kept by formulas(), which are
// empty for stock vouchers.
QVariantList Impresion::formulasTercerosLiquidacion() const
{
    return {QStringLiteral("Empresa='") + Cfg(QStringLiteral("Nombre")) + QLatin1Char('\''), FormulaDireccion,
            FormulaLocalidad, FormulaCodigoPostal, FormulaTelefono};
}

// Prints the copies one after another, each with the file of its place. A missing file costs only
// its own copy, while a cancelled printer box or an aborted step ends the loop.
void Impresion::salidaCopias()
{
    const short copias = Copias;
    int indice = 0;
    const bool t3 = enLista(TC, {"T3", "LQ"});
    for (int n = 1; n <= copias && run.active(); ++n) {
        // Checked again for each copy, because the split printing of an order may have pointed the
        // report printer at the printer of a rule; this puts the voucher's own printer back.
        if (rep.Destino() == rep.DestinoImpresora()) {
            QString dispositivo, driver;
            if (!trim(Impresora).isEmpty())
                divideImpresora(Impresora, dispositivo, driver);
            if (!chequeaImpresora(dispositivo, driver)) {
                run.abort();
                return;
            }
        }
        // There are four files at most: copy 5 and the later ones use the fourth again.
        indice = std::min(indice + 1, 4);
        const QString archivo = Archivos.value(indice - 1);
        if (!t3) {
            if (!existe(archivo)) {
                faltaFormulario(archivo);
            } else if (rep.Destino() == rep.DestinoPantalla() && !UltimoArchivo.isEmpty() &&
                       igual(archivo, UltimoArchivo)) {
                // The screen shows each distinct file once.
            } else if (gUtiles().EstaEnLista(TC, QStringList{"RMC", "OC", "FCC", "NCCP", "NCC", "LNCC", "NDC", "LNDC", "FPC"})) {
                // These purchase and stock types print with two named extra reports, passed in the
                // first and third place with the second left empty.
                imprimir(archivo, {}, QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs"));
            } else if (enLista(ReporteSolicitado, {"RETIGAN", "RETIBR", "RETIVA", "RETSUSS", "STK5CLIENTE"})) {
                imprimir(Reporte);
            } else if (enLista(trim(TC), {"OPG", "PG"})) {
                if (igual(Cfg(QStringLiteral("ImpresionPagosConSubReporte")), "SI"))
                    imprimir(archivo, {}, QStringLiteral("OPGSR"));
                else
                    imprimir(archivo);
            } else if (!igual(TC, "OP")) {
                // The third copy and all after it are marked TRIPLICADO.
                LeyendaCopia = n == 1 ? QStringLiteral("ORIGINAL") : n == 2 ? QStringLiteral("DUPLICADO")
                                                                            : QStringLiteral("TRIPLICADO");
                if (EsElectronico) {
                    imprimir(archivo, formulasElectronicas(QStringLiteral("' ")));
                } else {
                    // Three empty places put the legend in the fourth formula.
                    imprimir(archivo, {QVariant(), QVariant(), QVariant(),
                                       QStringLiteral("Encabezado = '") + LeyendaCopia + QLatin1Char('\'')});
                    // An order also sends its split tickets after each full copy, unless that copy
                    // ended the run.
                    if (igual(TC, "NP") && run.active())
                        impresionDividida(archivo);
                }
            } else {
                imprimir(archivo, {}, QStringLiteral("opSub"));
            }
        } else if (!existe(archivo)) {
            faltaFormulario(archivo);
        } else {
            imprimir(archivo, formulasTercerosLiquidacion());
        }
        // Kept for the screen test of the next copy: when copies 1 and 2 share one file, the
        // preview opens once.
        UltimoArchivo = archivo;
    }
}

// Prints the form the user named, one time, without looking at the number of copies. No copy
// legend is set on this path, so an electronic form gets an empty one.
void Impresion::salidaUnArchivo()
{
    if (enLista(TC, {"T3", "LQ"})) {
        if (!existe(Formulario))
            faltaFormulario(Formulario);
        else
            imprimir(Formulario, formulasTercerosLiquidacion());
        return;
    }
    if (!existe(Formulario)) {
        faltaFormulario(Formulario);
    } else if (gUtiles().EstaEnLista(TC, QStringList{"RMC", "OC", "FCC", "NCC", "LNCC", "LNDC", "NDC", "FPC"})) {
        imprimir(Formulario, {}, QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs"));
    } else if (enLista(Reporte, {"RETIGAN", "RETIBR", "RETIVA", "STK5CLIENTE"})) {
        imprimir(Reporte);
    } else if (EsElectronico) {
        imprimir(Formulario, formulasElectronicas(QStringLiteral("'")));
    } else {
        imprimir(Formulario);
    }
}

// ---- split printing of orders ----------------------------------------------

void Impresion::impresionDividida(const QString& archivo)
{
    ado::Recordset reglas;
    bool abiertas = false;
    run([&] {
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE 'NPS_IMPRESION_%'"), reglas)) {
            run.abort();
            return;
        }
        abiertas = true;
    });
    // Also covers an error that the user chose to skip: the run is still active then, but there
    // are no rules to walk through.
    if (!abiertas || !run.active())
        return;
    while (run.active() && !reglas.Eof()) {
        const QString aux = trim(campoTexto(reglas, "VALORAUX"));
        const QString valor = trim(campoTexto(reglas, "VALOR"));
        const QString clave = trim(campoTexto(reglas, "CLAVE"));
        // Moves on before the tests below, whose continue would otherwise stay on the same rule
        // forever. The three values are already copied.
        reglas.MoveNext();
        const int barra = aux.indexOf(QLatin1Char('|'));
        if (aux.isEmpty() || barra < 0)
            continue;
        // Turns a list of codes into alternatives on one column: two codes give two comparisons
        // joined by "or". Blank codes are passed over, so a list of nothing but commas gives an
        // empty text.
        const auto condicion = [](const QStringList& codigos, const char* columna) {
            QString c;
            for (const QString& codigo : codigos) {
                if (trim(codigo).isEmpty())
                    continue;
                c = (c.isEmpty() ? QString() : c + QStringLiteral(" or ")) + QLatin1Char(' ') + QLatin1String(columna) +
                    QStringLiteral("='") + q(gUtiles().FormatoCodigo(trim(codigo), 4)) + QLatin1Char('\'');
            }
            return c;
        };
        QString cat = condicion(aux.left(barra).split(QLatin1Char(',')), "idrubro");
        if (!trim(cat).isEmpty())
            cat = QStringLiteral(" (") + cat + QStringLiteral(") ");
        const QString un = condicion(aux.mid(barra + 1).split(QLatin1Char(',')), "unegocio");
        // With both lists present an article must match one category and one unit; with a single
        // list only that one counts.
        if (!trim(un).isEmpty())
            cat = trim(cat).isEmpty() ? QStringLiteral(" (") + un + QStringLiteral(") ")
                                      : cat + QStringLiteral(" and (") + un + QStringLiteral(") ");

        QStringList articulos;
        // A rule with both sides empty runs no query and so prints no ticket, instead of matching
        // the whole order.
        if (!trim(cat).isEmpty()) {
            run([&] {
                ado::Recordset rs;
                if (!gDB().AbrirRecordset(
                        QStringLiteral("SELECT a.TC,a.IDCOMPROBANTE,a.unegocio,b.IDARTICULO,b.descripcion, c.idrubro ") +
                            QStringLiteral(" from V_MV_Cpte a LEFT JOIN V_MV_CpteInsumos b on a.TC=b.TC and a.IDCOMPROBANTE = "
                                           "b.IDCOMPROBANTE and a.IDCOMPLEMENTO = b.IDCOMPLEMENTO ") +
                            QStringLiteral(" LEFT JOIN V_MA_ARTICULOS c ON b.IDARTICULO=c.IDARTICULO WHERE a.TC='") + q(TC) +
                            QStringLiteral("' and a.IDCOMPROBANTE='") + q(IdComprobante) + QStringLiteral("' ") +
                            QStringLiteral(" and ") + cat,
                        rs)) {
                    run.abort();
                    return;
                }
                while (!rs.Eof()) {
                    const QString art = trim(campoTexto(rs, "IDARTICULO"));
                    // An article on several lines of the order is kept once, which keeps the
                    // selection short.
                    if (!art.isEmpty() && !articulos.contains(art))
                        articulos << art;
                    rs.MoveNext();
                }
                gDB().CierraRecordset(rs);
            });
        }
        // No covered article means no ticket. After an abort the same jump ends the loop through
        // its condition.
        if (articulos.isEmpty() || !run.active())
            continue;
        // The covered articles: one condition each, any of them.
        QStringList c;
        for (const QString& a : articulos)
            c << QStringLiteral(" {AUX_MV_CPTE.IDARTICULO}='") + q(a) + QStringLiteral("' ");
        // Articles A1 and A2 give one bracket with two comparisons joined by OR. The leading AND
        // is needed only when the voucher's selection is not empty.
        const QString seleccionArticulos =
            (trim(Seleccion).isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + c.join(QStringLiteral("OR")) +
            QStringLiteral(")");

        QString dispositivo, driver;
        if (!valor.isEmpty())
            divideImpresora(valor, dispositivo, driver);
        // Points the report printer at the rule's printer; a cancelled box ends the remaining
        // copies too, not only this ticket.
        if (rep.Destino() == rep.DestinoImpresora() && !chequeaImpresora(dispositivo, driver)) {
            run.abort();
            return;
        }
        // Seleccion is the caller's variable and is used again by the next rule and the next copy.
        // Without putting it back, the article conditions of the rules would pile up.
        const QString seleccionVoucher = Seleccion;
        Seleccion = seleccionVoucher + seleccionArticulos;
        // Tickets of one order look alike: each names its rule and printer.
        imprimir(archivo, {QStringLiteral("ImpresionDividida = '") + impresion::TextoImpresionDividida(clave, dispositivo) +
                               QLatin1Char('\''),
                           QVariant(), QVariant(), QStringLiteral("Encabezado = '") + LeyendaCopia + QLatin1Char('\'')});
        Seleccion = seleccionVoucher;
    }
}

} // namespace

QString impresion::TextoImpresionDividida(const QString& clave, const QString& dispositivo)
{
    static const QString prefijo = QStringLiteral("NPS_IMPRESION_");
    QString regla = trim(clave);
    // The prefix is cut only when a name follows it; a key that is the bare prefix is shown whole.
    if (regla.startsWith(prefijo, Qt::CaseInsensitive) && !trim(regla.mid(prefijo.size())).isEmpty())
        regla = trim(regla.mid(prefijo.size()));
    QString texto = QStringLiteral("Impresión dividida: ") + regla;
    if (!trim(dispositivo).isEmpty())
        texto += QStringLiteral(" - Impresora: ") + trim(dispositivo);
    return texto;
}

QString impresion::NombreDocumento(const QString& TC, const QString& IdComprobante)
{
    const QString clave = trim(IdComprobante);
    // The letter of a 13-character key is left out; only the first twelve characters are shown.
    const QString numero = clave.size() == 12 || clave.size() == 13 ? clave.left(4) + QLatin1Char('-') + clave.mid(4, 8) : clave;
    return trim(trim(TC) + QLatin1Char(' ') + numero);
}

// The three answers described in the text are the ones chequeaImpresora() acts on; change them
// together.
QString impresion::TextoImpresoraNoDisponible(const QString& dispositivo)
{
    return QStringList{QStringLiteral("La impresora configurada para este comprobante no esta disponible:"), dispositivo,
                       QString(),
                       QStringLiteral("Debe reconfigurarse desde Utilidades > Configuracion de impresion de comprobantes "
                                      "(lo debe hacer un administrador)."),
                       QString(), QStringLiteral("Si = Reintentar"), QStringLiteral("No = Ver el comprobante en pantalla"),
                       QStringLiteral("Cancelar = No imprimir")}
        .join(QStringLiteral("\r\n"));
}

bool ImprimirComprobante(const QString& TC, const QString& IdComprobante, const QString& IdComplemento,
                         const QString& Reporte, QStringList& Orden, QString& Seleccion,
                         QStringList& FormulasAdicionales, short& Destino, short& SinFiltroComprobante,
                         QString& Fecha, QString& Formulario, short& EsContable, short& UnaCopia)
{
    // The object keeps references to these arguments and lives only for this call.
    Impresion i(TC, IdComprobante, IdComplemento, Reporte, Orden, Seleccion, FormulasAdicionales, Destino,
                SinFiltroComprobante, Fecha, Formulario, EsContable, UnaCopia);
    return i.imprime();
}
