#include "platform/suitelib/ClsDialogo.h"

#include "platform/vb/App.h"
#include "platform/vb/VbError.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

ClsDialogo::Hook& ClsDialogo::hook()
{
    static Hook h;
    return h;
}

QString ClsDialogo::filtroQt(const QString& filtro)
{
    const QStringList partes = filtro.split(QLatin1Char('|'));
    QStringList filtros;
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        const QString titulo = partes.at(i).trimmed();
        QStringList patrones;
        for (QString p : partes.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p.isEmpty())
                continue;
            // Windows matched patterns without regard to case; the patterns
            // are given in both cases so "*.MDB" also finds "x.mdb".
            for (const QString& q : {p, p.toLower(), p.toUpper()}) {
                if (!patrones.contains(q))
                    patrones << q;
            }
        }
        if (patrones.isEmpty())
            patrones << QStringLiteral("*");
        filtros << (titulo.isEmpty() ? QString() : titulo + QLatin1Char(' ')) + QLatin1Char('(')
                       + patrones.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (filtros.isEmpty() && !filtro.trimmed().isEmpty())
        filtros << filtro.trimmed();
    return filtros.join(QStringLiteral(";;"));
}

void ClsDialogo::MostrarAbrir(QWidget* padre)
{
    QString elegido;
    if (hook()) {
        elegido = hook()(Titulo, Filtro);
    } else {
        const QString filtros = filtroQt(Filtro);
        const QStringList lista = filtros.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        QString seleccionado;
        if (IndiceFiltro >= 1 && IndiceFiltro <= lista.size())
            seleccionado = lista.at(IndiceFiltro - 1);
        QString inicio = NombreArchivo.trimmed().isEmpty() ? vb::App::Path() : vb::toLocalSeparators(NombreArchivo);
        elegido = QFileDialog::getOpenFileName(padre, Titulo, inicio, filtros, &seleccionado);
    }
    NombreArchivo = elegido;
    Cancelado = elegido.isEmpty();
    if (Cancelado && ErrorAlCancelar)
        throw vb::VbError(kErrorCancelar, QStringLiteral("Se seleccionó Cancelar."), QStringLiteral("ClsDialogo"));
}
