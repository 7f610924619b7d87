#include "platform/suitelib/ClsDialogo.h"

#include "platform/prompt/Prompt.h"
#include "platform/vb/App.h"
#include "platform/vb/TextoAMostrar.h"
#include "platform/vb/VbError.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QStringList>
#include <QTreeView>
#include <QXmlStreamReader>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The name of a kind of file as a Spanish user reads it ("Documento PDF"):
// the system's catalogue of kinds (shared-mime-info) holds it in Spanish,
// and Qt names a kind in the system's language (in English on a system set
// to none). Where the catalogue has no Spanish name, Qt's.
QString tipoEnCastellano(const QMimeType& clase)
{
    static QHash<QString, QString> nombres;
    const auto hallado = nombres.constFind(clase.name());
    if (hallado != nombres.constEnd())
        return *hallado;
    QString nombre;
    QFile archivo(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("mime/") + clase.name() + QStringLiteral(".xml")));
    if (!clase.name().contains(QStringLiteral("..")) && archivo.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&archivo);
        while (nombre.isEmpty() && !xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
            if (xml.isStartElement() && xml.name() == QLatin1String("comment")
                && xml.attributes().value(QStringLiteral("xml:lang")) == QLatin1String("es"))
                nombre = xml.readElementText().trimmed();
        }
    }
    if (nombre.isEmpty())
        nombre = clase.comment().isEmpty() ? clase.name() : clase.comment();
    else
        nombre[0] = nombre[0].toUpper();
    nombres.insert(clase.name(), nombre);
    return nombre;
}

// The lists of Qt's file dialog as a Spanish user reads them: Qt writes the
// files' dates and sizes, and the kinds of the files, in the system's
// language (month names in English on a system set to none).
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
        case 2:   // the kind
            if (archivos->isDir(fuente))
                return QIdentityProxyModel::data(indice, rol);
            return tipoEnCastellano(QMimeDatabase().mimeTypeForFile(archivos->fileInfo(fuente),
                                                                    QMimeDatabase::MatchExtension));
        case 3:   // the date modified
            return archivos->lastModified(fuente).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        default:
            return QIdentityProxyModel::data(indice, rol);
        }
    }
};

// Qt's file dialog as the program shows it.
//
// Opened as wide as its list of files needs to show each column whole, its
// heading unclipped ("Última modificación"), and no wider than the screen it
// opens on leaves to windows: Qt sizes the columns by English samples and
// opens the dialog narrower than its columns. It is measured as it shows,
// laid out and not yet on the screen (a hidden window's parts take their
// sizes only then), and keeps its middle where it was placed.
//
// Saving a file of one kind: a name typed that does not end in the kind's
// extension takes it as the dialog is accepted, before the dialog looks the
// file up (a file that exists is asked about by the name that will be
// written). Qt's own default suffix adds it to a name with no dot; a name
// with a dot of its own ("Ventas 12.03") takes it here.
//
// A name typed is read where the dialog stands, as its list shows it: the
// name of a folder there (with or without a separator at its end, or a path
// to one) opens it, as in any file dialog; Qt's default suffix would look the
// name up in the program's working folder and save "carpeta.pdf" beside the
// folder, or a hidden ".pdf" in it for "carpeta/". A name ending in a
// separator that is no folder, and a name longer than the folder's file
// system takes (the extension added included), are refused in Spanish with
// the dialog left open on what was typed (Qt would do nothing, saying nothing).
// The blanks around a name typed, and around the extension typed with it,
// are left out; a name of blanks alone, or of the extension alone (a hidden
// ".pdf" with no name), is refused in Spanish the same way.
class DialogoDeArchivos : public QFileDialog {
public:
    DialogoDeArchivos(QWidget* padre, const QString& titulo, const QString& filtros, const QString& extension)
        : QFileDialog(padre, titulo, QString(), filtros), extension_(extension)
    {
        setDefaultSuffix(extension);
    }

    void accept() override
    {
        auto* nombre = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString tecleado = nombre ? nombre->text() : QString();
        if (acceptMode() != AcceptSave || tecleado.isEmpty() || tecleado.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        // The name without the blanks around it, and around the extension
        // typed with it: "  espacios  .pdf" is "espacios.pdf".
        const qsizetype barra = std::max(tecleado.lastIndexOf(QLatin1Char('/')), tecleado.lastIndexOf(QDir::separator()));
        const QString carpetaEscrita = tecleado.left(barra + 1);
        QString nombreEscrito = tecleado.mid(barra + 1).trimmed();
        const QString punto = QStringLiteral(".");
        const QString conExtension = punto + extension_;
        const bool traeExtension =
            !extension_.isEmpty() && nombreEscrito.endsWith(conExtension, Qt::CaseInsensitive);
        if (traeExtension)
            nombreEscrito = nombreEscrito.chopped(conExtension.size()).trimmed() + nombreEscrito.right(conExtension.size());
        if (carpetaEscrita.trimmed().isEmpty() && nombreEscrito.isEmpty()) {
            avisa(QStringLiteral("Escriba un nombre para el archivo."));
            return;
        }
        const QString escrito = carpetaEscrita + nombreEscrito;
        const QString ruta = rutaEscrita(escrito);
        const QFileInfo donde(ruta);
        if (donde.isDir()) {
            setDirectory(donde.absoluteFilePath());
            // The name box emptied, and the list of names that completed what
            // was typed (the folder's name) closed.
            nombre->setText(QString());
            if (QCompleter* completa = nombre->completer(); completa && completa->popup())
                completa->popup()->hide();
            return;
        }
        if (nombreEscrito.isEmpty()) {
            avisa(QStringLiteral("%1 %2.").arg(
                donde.exists() ? QStringLiteral("No es una carpeta:") : QStringLiteral("No existe la carpeta"),
                vb::textoAMostrar(QDir::toNativeSeparators(QDir::cleanPath(ruta)))));
            return;
        }
        // A name that is the extension alone (".pdf", ".", "  .PDF") would
        // be saved as a hidden file with no name.
        const QString sinExtension =
            traeExtension ? nombreEscrito.chopped(conExtension.size())
                          : (nombreEscrito.endsWith(punto) ? nombreEscrito.chopped(1) : nombreEscrito);
        if (!extension_.isEmpty() && sinExtension.trimmed().isEmpty()) {
            avisa(QStringLiteral("El nombre no puede ser solo la extensión \"%1\". Escriba un nombre para el archivo.")
                      .arg(conExtension));
            return;
        }
        QString elegido = escrito;
        const bool agrega = !extension_.isEmpty() && !traeExtension;
        if (agrega)
            elegido = escrito + (escrito.endsWith(punto) ? QString() : punto) + extension_;
        const QFileInfo archivo(rutaEscrita(elegido));
        if (!archivo.exists()) {
            const QString largo = nombreLargo(archivo, agrega ? conExtension : QString());
            if (!largo.isEmpty()) {
                avisa(largo);
                return;
            }
        }
        if (elegido != tecleado)
            nombre->setText(elegido);
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QFileDialog::showEvent(e);
        if (!medido_) {
            medido_ = true;
            ajustaAlListado();
        }
    }

private:
    // The width the list's columns lack in its view (none: 0), each column
    // made at least as wide as its heading asks, and the type's as wide as
    // the kind saved is named in it (the list shows only folders and that
    // kind); room kept for the scroll bar.
    int faltaAlListado(QTreeView& lista) const
    {
        constexpr int kTipo = 2;   // the file system model's column of the type
        QHeaderView* cabecera = lista.header();
        int tipo = 0;
        if (!extension_.isEmpty()) {
            // As the list names a file's type: the comment of its kind.
            const QMimeType clase =
                QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension_, QMimeDatabase::MatchExtension);
            const QString nombre = tipoEnCastellano(clase);
            const int margen = 2 * (lista.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &lista) + 1);
            tipo = lista.fontMetrics().horizontalAdvance(nombre) + margen + 4;
        }
        int ancho = 0;
        for (int i = 0; i < cabecera->count(); ++i) {
            if (cabecera->isSectionHidden(i))
                continue;
            const int debe = std::max(cabecera->sectionSizeHint(i), i == kTipo ? tipo : 0);
            if (cabecera->sectionSize(i) < debe)
                cabecera->resizeSection(i, debe);
            ancho += cabecera->sectionSize(i);
        }
        const int barra = lista.verticalScrollBar()->isVisible() ? 0 : lista.verticalScrollBar()->sizeHint().width();
        return ancho + barra - lista.viewport()->width();
    }

    void ajustaAlListado()
    {
        // The list with its columns (the detailed view; the user may have
        // left the dialog showing icons instead).
        auto* lista = findChild<QTreeView*>(QStringLiteral("treeView"));
        const QScreen* pantalla = screen();
        if (!lista || !lista->isVisible() || !layout() || !pantalla)
            return;
        // Room for the window manager's frame around it.
        const QRect libre = pantalla->availableGeometry().marginsRemoved(QMargins(8, 32, 8, 16));
        const QPoint medio = geometry().center();
        // The splitter shares what is added with the list of places beside
        // the list: measured again until it fits.
        for (int vez = 0; vez < 4; ++vez) {
            const int falta = faltaAlListado(*lista);
            if (falta <= 0 || width() >= libre.width())
                break;
            resize(std::min(width() + falta, libre.width()), height());
            layout()->activate();
        }
        resize(width(), std::min(std::max(height(), width() * 3 / 5), libre.height()));
        QRect lugar(QPoint(), size());
        lugar.moveCenter(medio);
        lugar.moveLeft(std::clamp(lugar.left(), libre.left(), std::max(libre.left(), libre.right() - lugar.width())));
        lugar.moveTop(std::clamp(lugar.top(), libre.top(), std::max(libre.top(), libre.bottom() - lugar.height())));
        move(lugar.topLeft());
    }

    // The path a name typed names: from the folder the dialog shows, a
    // "~" at its start the user's home folder (as Qt reads it).
    QString rutaEscrita(const QString& escrito) const
    {
        QString ruta = escrito;
        if (ruta == QLatin1String("~") || ruta.startsWith(QLatin1String("~/")))
            ruta = QDir::homePath() + ruta.mid(1);
        return QDir(directory().absolutePath()).absoluteFilePath(ruta);
    }

    // Why the file system of its folder cannot hold a file of that name
    // ("" when it can): the name's length as that system counts it (bytes
    // of its encoding: an accented letter or a ñ takes two) against the
    // longest it takes. `agregado` is the extension the dialog adds, which
    // the user did not type.
    static QString nombreLargo(const QFileInfo& archivo, const QString& agregado)
    {
        const QString nombre = archivo.fileName();
        const qsizetype largo = QFile::encodeName(nombre).size();
        const long maximo = largoMaximoDeNombre(archivo.absolutePath());
        if (largo <= maximo)
            return QString();
        const QString cuenta = largo == nombre.size()
                                   ? QStringLiteral("tiene %1 caracteres").arg(largo)
                                   : QStringLiteral("ocupa %1 lugares (una letra con acento o una ñ ocupa dos)").arg(largo);
        return QStringLiteral("El nombre es demasiado largo para el sistema: %1%2, y el sistema admite hasta %3. "
                              "Escriba un nombre más corto.")
            .arg(agregado.isEmpty() ? QString() : QStringLiteral("con \"%1\", que se le agrega, ").arg(agregado),
                 cuenta)
            .arg(maximo);
    }

    // The longest name a file of `carpeta` may have, as its file system
    // counts it; where the system does not say (or the folder is missing),
    // the usual 255.
    static long largoMaximoDeNombre(const QString& carpeta)
    {
        long maximo = -1;
#ifdef Q_OS_UNIX
        maximo = ::pathconf(QFile::encodeName(carpeta).constData(), _PC_NAME_MAX);
#else
        Q_UNUSED(carpeta);
#endif
        return maximo > 0 ? maximo : 255;
    }

    void avisa(const QString& texto) { prompt::MsgBox(texto, prompt::vbExclamation, windowTitle()); }

    QString extension_;
    bool medido_ = false;
};

} // namespace

QString ClsDialogo::EligeArchivo(QWidget* padre, const QString& titulo, const QString& inicio, const QString& filtros,
                                 QString* filtro, bool guardar, const QString& extension)
{
    DialogoDeArchivos dialogo(padre, titulo, filtros, guardar ? extension : QString());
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
