/*
 * Turns one voucher from the database into ESC/POS bytes and sends them to a serial printer.
 * ImprimeEnComandera picks the printer and then builds a Ticket, whose Imprime opens the port,
 * reads the header row and the items, writes heading, items and foot in that order, and closes the
 * port. Work that can fail runs as a step of run_, whose handler Falla gives the answer that
 * decides whether to repeat the step, go on or end. Ending leaves the runner inactive, which the
 * later stages check.
 */
#include "printing/output/kitchen/ImprimeEnComandera.h"

#include <QFile>
#include <QList>

#include "data/DB_Dll.h"
#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/ado/Ado.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/TextoAMostrar.h"
#include "printing/output/kitchen/Comanderas.h"
#include "printing/output/kitchen/PuertoSerie.h"
#include "startup/config/Cfg.h"

using textosql::TextoDe;
using textosql::Trim;
using vb::Currency;

namespace comandera {

namespace {

std::function<QDateTime()>& reloj()
{
    static std::function<QDateTime()> r;
    return r;
}

// Device I/O error of the runtime: the port refused bytes or did not drain.
constexpr long kErrorDispositivo = 57;

} // namespace

void setReloj(std::function<QDateTime()> r)
{
    reloj() = std::move(r);
}

} // namespace comandera

namespace {

const QString kRutina = QStringLiteral("ImprimeEnComandera");
constexpr int kAnchoLinea = 33;
constexpr int kAnchoDescripcion = 27;

// Right-aligned in `ancho` characters; a longer text keeps every character
// (an amount is never cut).
QString Alinea(const QString& texto, int ancho)
{
    return texto.size() >= ancho ? texto : texto.rightJustified(ancho, QLatin1Char(' '));
}

QString Numero(Currency c, const char* patron)
{
    return vb::Format(QVariant::fromValue(c), QLatin1String(patron));
}

// Currency rounded to two decimals, halves to the even cent.
Currency ADosDecimales(Currency c)
{
    // raw() counts ten-thousandths, so 100 of them are one cent. 1.2350 is 12350: 123 cents, rest
    // 50, and 123 is odd, so it becomes 1.24; 1.2450 gives 124 and 50 and stays 1.24. C++ division
    // truncates toward zero, so a negative amount has a negative rest and needs the second branch.
    const std::int64_t raw = c.raw();
    std::int64_t centavos = raw / 100;
    const std::int64_t resto = raw % 100;
    if (resto > 50 || (resto == 50 && (centavos % 2) != 0))
        ++centavos;
    else if (resto < -50 || (resto == -50 && (centavos % 2) != 0))
        --centavos;
    return Currency::fromRaw(centavos * 100);
}

// ESC ! n sets the print mode (32 double width, 0 plain) and ESC a m the alignment (0 left, 1
// centred, 2 right). The printer keeps both until they are sent again, so a part that must look
// different has to send its own.
QByteArray Modo(char n, char m)
{
    return QByteArray("\x1B\x21", 2) + n + QByteArray("\x0D\x1B\x61", 3) + m;
}

QByteArray Renglon(const QString& texto)
{
    return vb::toWindows1252(texto) + '\n';
}

// Holds one ticket while it is printed. incompleto_ speaks of the write at hand, perdido_ of the
// whole ticket: once set, it is never cleared.
class Ticket {
public:
    // The printer's record is copied here, so gComandera must already hold the right one; a later
    // lookup does not change a ticket under way.
    Ticket(const QString& tc, const QString& id, bool cocina, bool barra)
        : tc_(tc), id_(id), cocina_(cocina), barra_(barra), registro_(gComandera()),
          puerto_(comandera::NuevoPuerto()), run_([this](const vb::VbError& e) { return Falla(e); })
    {
    }

    bool Imprime();

private:
    int Falla(const vb::VbError& e)
    {
        if (abriendo_) {
            // The port's reason (what holds it, a missing device ...) under
            // the box's own words, a sentence of its own, and in the error
            // log as the reporter writes it, with the answer: the box's only
            // button.
            QString motivo = Trim(vb::textoAMostrar(e.info().Description));
            if (!motivo.isEmpty() && !motivo.endsWith(QLatin1Char('.')))
                motivo += QLatin1Char('.');
            const int respuesta = prompt::MsgBox(
                QStringLiteral("Error de Comunicacion con el Puerto seleccionado (") + vb::textoAMostrar(registro_.Puerto)
                    + QStringLiteral(") verifiquelo y vuelva a intentarlo. EL COMPROBANTE NO SE HA IMPRESO")
                    + (motivo.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + motivo),
                prompt::vbCritical, QStringLiteral("Aviso al operador!!"));
            zkerr::Log::DelReporte().Escribe(
                zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(kRutina), zkerr::Mensaje(e.info()),
                             QStringLiteral(" Respondio : "),
                             respuesta == prompt::vbOK ? QStringLiteral("Aceptar")
                                                       : zkerr::PalabraRespuesta(respuesta, false)));
            // The answer is abort whatever closed the box, so a failed opening is not retried and
            // nothing is printed.
            return prompt::vbAbort;
        }
        return ReportaError(e, kRutina);
    }

    bool Seccion() const { return cocina_ || barra_; }
    // incompleto_ is set before the throw, so it survives when the user chooses Ignore, and a
    // retry that succeeds clears it. A write that fails once and then goes out leaves perdido_
    // false; an ignored one sets it, and Imprime returns false though the rest was sent.
    void Envia(const QByteArray& bytes)
    {
        run_([&] {
            if (!puerto_->escribe(bytes)) {
                incompleto_ = true;
                throw vb::VbError(comandera::kErrorDispositivo, puerto_->error());
            }
            incompleto_ = false;
        });
        perdido_ = perdido_ || incompleto_;
        incompleto_ = false;
    }
    void Linea(const QString& texto) { Envia(Renglon(texto)); }
    void Vacia() { Envia(QByteArray(1, '\n')); }
    void Modo(char n, char m) { Envia(::Modo(n, m)); }

    void AbrePuerto();
    void Encabezado();
    void Items();
    // The writes of one item row (none when the row is not printed).
    QList<QByteArray> Item(const ado::Recordset& rs) const;
    void Pie();

    QString tc_, id_;
    bool cocina_, barra_;
    RegistroComandera registro_;
    std::unique_ptr<comandera::PuertoSerie> puerto_;
    vb::StepRunner run_;
    bool abriendo_ = false;
    bool incompleto_ = false;   // the write being tried did not go out
    bool perdido_ = false;      // some bytes of the ticket never went out
    ado::Recordset cabecera_, items_;
};

QString Sql(const QString& valor)
{
    return gDB().SQLValue(valor, QStringLiteral("'")).toString();
}

void Ticket::AbrePuerto()
{
    // "COM3 " loses its COM and its blank and becomes port 3.
    run_([&] {
        const QString numero = Trim(gUtiles().ReemplazaCadena(registro_.Puerto, QStringLiteral("COM"), QString()));
        puerto_->setPuerto(vb::CInt(numero));
    });
    // Set only around the opening, because Falla reads it while run_ is handling the error. Left
    // on, it would make a later failure look like a port that did not open.
    abriendo_ = true;
    run_([&] {
        if (!puerto_->abre())
            throw vb::VbError(comandera::kErrorDispositivo, puerto_->error());
    });
    abriendo_ = false;
}

// Each text is worked out in a step and sent after it, so a retry of the reading prints nothing
// twice. A heading that is switched on but blank in the record falls back on the business data in
// Cfg.
void Ticket::Encabezado()
{
    if (RegistroComandera::Si(registro_.ImprimeEncabezado1)) {
        Modo(32, 1);
        QString texto;
        run_([&] {
            texto = Trim(gUtiles().RecortaFijo(registro_.Encabezado1));
            if (texto.isEmpty())
                texto = Cfg(QStringLiteral("NOMBRE"));
        });
        Linea(texto);
    }
    if (RegistroComandera::Si(registro_.ImprimeEncabezado2)) {
        Modo(0, 1);
        QString texto;
        run_([&] {
            texto = Trim(gUtiles().RecortaFijo(registro_.Encabezado2));
            if (texto.isEmpty())
                texto = Cfg(QStringLiteral("CALLE")) + QStringLiteral(" ") + Cfg(QStringLiteral("NUMERO"))
                        + QStringLiteral(" - ") + Cfg(QStringLiteral("LOCALIDAD"));
        });
        Linea(texto);
    }
    Modo(0, 2);
    Vacia();
    const QDateTime ahora = comandera::reloj() ? comandera::reloj()() : QDateTime::currentDateTime();
    Linea(vb::Format(ahora, QStringLiteral("dd/mm/yy")) + QStringLiteral(" ") + vb::Format(ahora, QStringLiteral("hh:nn")));
    QString mesa;
    run_([&] {
        const QString vendedor = Trim(gUtiles().SinNuloTexto(cabecera_(QStringLiteral("IdVendedor")).Value()));
        const QString mozo = TextoDe(gDB().DatosTabla(QStringLiteral("V_TA_VENDEDORES"), vendedor, QStringLiteral("NOMBRE"),
                                                     QStringLiteral("IdVendedor"), 8, QString(), true, false));
        mesa = QStringLiteral("MESA:") + Trim(gUtiles().SinNuloTexto(cabecera_(QStringLiteral("transporte")).Value()))
               + QStringLiteral("  Mozo:") + Trim(gUtiles().AjustaAncho(mozo, 15));
    });
    Linea(mesa);
    if (RegistroComandera::Si(registro_.ImprimeComprobante)) {
        Modo(0, 2);
        Linea(tc_ + QStringLiteral(" ") + id_);
    }
    if (RegistroComandera::Si(registro_.ImprimeNombre)) {
        Modo(0, 0);
        QString nombre;
        run_([&] { nombre = Trim(gUtiles().SinNuloTexto(cabecera_(QStringLiteral("Nombre")).Value())); });
        Linea(nombre);
        Vacia();
        Vacia();
    }
}

// Builds the row's lines without sending them, so Items can repeat a failed calculation without
// printing part of a row twice.
QList<QByteArray> Ticket::Item(const ado::Recordset& rs) const
{
    auto valor = [&](const char* campo) { return rs(QLatin1String(campo)).Value(); };
    auto moneda = [&](const QVariant& v) { return gUtiles().TextoAMoneda(gUtiles().SinNulo(v)); };
    // The quantity still to prepare (kitchen) or to invoice (bar); a missing
    // value on either side reads as 0.
    auto pendiente = [&](const char* restado) {
        // With CANTIDAD 3 and 1 already prepared this gives 2. A null on either side gives 0,
        // which drops the row; a negative difference is not 0, so it is still printed.
        const QVariant a = valor("CANTIDAD"), b = valor(restado);
        return (a.isNull() || b.isNull()) ? Currency() : moneda(a) - moneda(b);
    };
    const QString descripcion = gUtiles().SinNuloTexto(valor("DESCRIPCION"));
    const Currency unitario = moneda(valor("IMPORTE"));
    const QString secciones = gUtiles().SinNuloTexto(valor("talledefault"));
    Currency cantidad = moneda(valor("CANTIDAD"));
    if (cocina_) {
        cantidad = pendiente("Cantidadpreparada");
        if (cantidad == Currency() || !secciones.contains(QLatin1Char('C'), Qt::CaseInsensitive))
            return {};
    }
    // With both flags set the row must pass both tests, and the bar's quantity replaces the
    // kitchen's.
    if (barra_) {
        cantidad = pendiente("CANTIDADAFACTURAR");
        if (cantidad == Currency() || !secciones.contains(QLatin1Char('B'), Qt::CaseInsensitive))
            return {};
    }
    // A weighed article prints the quantity of its row, like any other.
    const Currency importe = ADosDecimales(unitario * cantidad);
    const QString detalle = QStringLiteral("[") + Numero(cantidad, "###0.00") + QStringLiteral(" X $ ")
                            + Numero(unitario, "#####0.00") + QStringLiteral("]");
    const bool dosLineas = RegistroComandera::Si(registro_.DetalleEnDosLineas);
    QList<QByteArray> partes;
    if (dosLineas)
        partes << ::Modo(0, 0);
    if (Seccion()) {
        // Up to three lines of 27 characters of the description.
        partes << Renglon(Numero(cantidad, "###0.00") + QStringLiteral("  ") + descripcion.left(kAnchoDescripcion));
        // desde is 27 and then 54: a description of 60 characters prints as 27, 27 and 6, and what
        // lies past 81 is dropped. The six blanks match the width of a quantity such as 2.00 with
        // its two blanks.
        for (int desde = kAnchoDescripcion; desde < 3 * kAnchoDescripcion && desde < descripcion.size();
             desde += kAnchoDescripcion)
            partes << Renglon(QStringLiteral("      ") + descripcion.mid(desde, kAnchoDescripcion));
    } else if (dosLineas) {
        partes << Renglon(detalle) << Renglon(LineaImporteComandera(descripcion, importe, kAnchoLinea));
    } else {
        // 2 at 1.50 makes "[2.00 X $ 1.50]", 15 characters, so after the blank 8 of the 24 text
        // columns remain for the description. On two lines the description has all 24.
        partes << Renglon(LineaImporteComandera(detalle + QStringLiteral(" ") + descripcion, importe, kAnchoLinea));
    }
    return partes;
}

void Ticket::Items()
{
    // Without the active() test an ended ticket would never leave the loop, as MoveNext no longer
    // runs. The State test skips the items when their recordset is not open.
    while (run_.active() && items_.State() == ado::adStateOpen && !items_.Eof()) {
        QList<QByteArray> partes;
        run_([&] { partes = Item(items_); });
        for (const QByteArray& p : partes)
            Envia(p);
        run_([&] { items_.MoveNext(); });
    }
}

void Ticket::Pie()
{
    Vacia();
    Vacia();
    Modo(32, 2);
    QString total;
    // A kitchen or bar ticket leaves total empty, and its line goes out blank. On a full ticket
    // 150 gives "TOTAL $   150.00", 16 characters, which at double width take the room of 32.
    run_([&] {
        if (!Seccion())
            total = QStringLiteral("TOTAL $")
                    + Alinea(Numero(gUtiles().TextoAMoneda(gUtiles().SinNulo(cabecera_(QStringLiteral("Importe")).Value())),
                                    "#######0.00"),
                             9);
    });
    Linea(total);
    Vacia();
    if (cocina_)
        Linea(QStringLiteral("** COCINA **"));
    if (barra_)
        Linea(QStringLiteral("** BARRA **"));
    Vacia();
    Vacia();
    if (RegistroComandera::Si(registro_.ImprimePie) && !Seccion()) {
        Modo(0, 1);
        Linea(Trim(gUtiles().RecortaFijo(registro_.Pie)));
    }
    Vacia();
    Vacia();
    Vacia();
    // GS V 0, the full cut; the blank lines before it move the last text past the cutter, which
    // sits beyond the print head. The length is given because the last byte is zero, where a C
    // string would end.
    Envia(QByteArray("\x1D\x56\x00", 3));
}

bool Ticket::Imprime()
{
    AbrePuerto();
    // NOLOCK reads without waiting for other sessions' locks, so the row may not be committed yet.
    // When AbrirRecordset returns false the run ends without passing through Falla, and Imprime
    // returns false.
    run_([&] {
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM V_MV_CPTE WITH(NOLOCK) WHERE TC = ") + Sql(tc_)
                                     + QStringLiteral(" AND IDCOMPROBANTE = ") + Sql(id_),
                                 cabecera_))
            run_.abort();
    });
    // The outer join keeps items whose article is not in V_MA_ARTICULOS, so a full ticket still
    // lists them.
    run_([&] {
        if (!gDB().AbrirRecordset(
                QStringLiteral("SELECT V_MV_CpteInsumos.IDARTICULO,V_MV_CpteInsumos.DESCRIPCION,V_MV_CpteInsumos.CANTIDAD,"
                               "V_MV_CpteInsumos.Cantidadpreparada,V_MV_CpteInsumos.CANTIDADAFACTURAR, "
                               "V_MV_CpteInsumos.IMPORTE_S_IVA, V_MV_CpteInsumos.IMPORTE, v_ma_articulos.Pesable, "
                               "v_ma_articulos.talledefault FROM V_MV_CPTEINSUMOS LEFT OUTER JOIN dbo.V_MA_ARTICULOS ON "
                               "dbo.V_MV_CpteInsumos.IDARTICULO = dbo.V_MA_ARTICULOS.IDARTICULO WHERE TC = ")
                    + Sql(tc_) + QStringLiteral(" AND IDCOMPROBANTE = ") + Sql(id_)
                    + QStringLiteral(" ORDER BY V_MV_CpteInsumos.ID"),
                items_))
            run_.abort();
    });
    if (run_.active())
        Encabezado();
    if (run_.active())
        Items();
    if (run_.active())
        Pie();
    // The port closes once the bytes have left it, also after a failure.
    bool drenado = true;
    // An inactive runner would not run the step, so the port is closed directly; the result no
    // longer matters, as Imprime returns false anyway.
    if (!run_.active())
        puerto_->cierra();
    else
        run_([&] {
            if (!puerto_->cierra()) {
                // Ignore keeps the runner active, so the failure is remembered apart: once a close
                // has failed, the ticket does not count as printed.
                drenado = false;
                throw vb::VbError(comandera::kErrorDispositivo, puerto_->error());
            }
        });
    return run_.active() && !perdido_ && drenado;
}

} // namespace

QString LineaImporteComandera(const QString& Texto, Currency Importe, int Ancho)
{
    // At the default width, 24 characters of text, 2 for "$ " and 7 for the amount make 33. An
    // amount of 12345.67 takes 8, so the line grows to 34 rather than lose a digit.
    return gUtiles().AjustaAncho(Texto.left(Ancho - 9), Ancho - 9) + QStringLiteral("$ ") + Alinea(Numero(Importe, "###0.00"), 7);
}

bool ImprimeEnComandera(const QString& TC, const QString& IdComprobante, const QString& Impresora, bool SoloCocina,
                        bool SoloBarra)
{
    // "Comandera : COCINA" becomes COCINA. If nothing is left, the lookup takes the workstation's
    // first named printer.
    const QString nombre = Trim(gUtiles().ReemplazaCadena(Impresora, QStringLiteral("Comandera :"), QString()));
    if (!ComanderaConfigurada(nombre)) {
        prompt::MsgBox(QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a "
                                      "intentarlo!!!"),
                       prompt::vbCritical, QStringLiteral("Aviso al operador!!! - 7"));
        return false;
    }
    Ticket ticket(TC, IdComprobante, SoloCocina, SoloBarra);
    return ticket.Imprime();
}
