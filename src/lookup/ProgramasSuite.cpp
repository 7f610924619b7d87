/*
 * Keeps the program names in a single Nombres object, built with its defaults on first use, and
 * hands out references into it. An assignment through an accessor is therefore seen by later
 * readers of that name.
 */
#include "lookup/ProgramasSuite.h"

#include "platform/vb/App.h"

namespace programas {

namespace {

struct Nombres {
    QString tablas = QStringLiteral("KeloTablas");
    QString clientesProveedores = QStringLiteral("KeloCuentas");
    QString tecnicos = QStringLiteral("KeloTecnicos");
    QString vendedores = QStringLiteral("KeloVendedores");
    QString articulos = QStringLiteral("KeloArticulos");
    // Independent of articulos: changing Articulos() leaves this list as it was, so a renamed
    // program has to be set in both.
    QStringList programasArticulos{QStringLiteral("KeloArticulos")};
    QStringList programasVentas{QStringLiteral("KeloVentas"), QStringLiteral("KeloVentasMostrador"),
                                QStringLiteral("KeloVentasRapidas"), QStringLiteral("KeloFacturaRemitos")};
};

Nombres& nombres()
{
    static Nombres n;
    return n;
}

} // namespace

QString& Tablas() { return nombres().tablas; }
QString& ClientesProveedores() { return nombres().clientesProveedores; }
QString& Tecnicos() { return nombres().tecnicos; }
QString& Vendedores() { return nombres().vendedores; }
QString& Articulos() { return nombres().articulos; }
QStringList& ProgramasArticulos() { return nombres().programasArticulos; }
QStringList& ProgramasVentas() { return nombres().programasVentas; }

bool EsProgramaActual(const QStringList& lista)
{
    const QString exe = vb::App::EXEName();
    for (const QString& n : lista)
        if (QString::compare(n, exe, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Assigns over the same object, so references taken earlier stay valid and now show the defaults.
void Reinicia() { nombres() = Nombres(); }

} // namespace programas
