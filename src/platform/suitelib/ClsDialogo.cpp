#include "platform/suitelib/ClsDialogo.h"

#include "platform/vb/App.h"
#include "platform/vb/VbError.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>

namespace {

// The lists of Qt's file dialog as a Spanish user reads them: Qt writes the
// files' dates and sizes in the system's language (month names in English
// on a system set to none).
class ArchivosEnCastellano : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int rol) const override
    {
        const auto* archivos = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (rol != Qt::DisplayRole || !archivos || !indice.isValid())
            return QIdentityProxyModel::data(indice, rol);
        const QModelIndex fuente = mapToSource(indice);
        static const QLocale castellano(QLocale::Spanish, QLocale::Argentina);
        switch (indice.column()) {
        case 1:   // the size
            if (archivos->isDir(fuente))
                return QIdentityProxyModel::data(indice, rol);
            return castellano.formattedDataSize(archivos->size(fuente));
        case 3:   // the date modified
            return archivos->lastModified(fuente).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        default:
            return QIdentityProxyModel::data(indice, rol);
        }
    }
};

} // namespace

QString ClsDialogo::EligeArchivo(QWidget* padre, const QString& titulo, const QString& inicio, const QString& filtros,
                                 QString* filtro, bool guardar)
{
    QFileDialog dialogo(padre, titulo, QString(), filtros);
    dialogo.setProxyModel(new ArchivosEnCastellano(&dialogo));
    dialogo.setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialogo.setFileMode(guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QFileInfo donde(inicio);
    if (donde.isDir()) {
        dialogo.setDirectory(donde.absoluteFilePath());
    } else {
        dialogo.setDirectory(donde.absolutePath());
        dialogo.selectFile(donde.fileName());
    }
    if (filtro && !filtro->isEmpty())
        dialogo.selectNameFilter(*filtro);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    if (filtro)
        *filtro = dialogo.selectedNameFilter();
    return dialogo.selectedFiles().constFirst();
}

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
        elegido = EligeArchivo(padre, Titulo, inicio, filtros, &seleccionado, false);
    }
    NombreArchivo = elegido;
    Cancelado = elegido.isEmpty();
    if (Cancelado && ErrorAlCancelar)
        throw vb::VbError(kErrorCancelar, QStringLiteral("Se seleccionó Cancelar."), QStringLiteral("ClsDialogo"));
}
