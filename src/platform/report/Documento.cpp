#include "platform/report/Documento.h"

#include <QFileInfo>
#include <QHash>
#include <QPdfWriter>

#include "platform/report/RutasReporte.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

namespace report {

namespace {

void camposSeccion(const Seccion& s, QList<Campo>& r)
{
    CamposDe(s.visibleSi, r);
    for (const Objeto& o : s.objetos) {
        if (o.tieneCampo)
            r << o.campo;
        CamposDe(o.visibleSi, r);
        CamposDe(o.sumaSi, r);
    }
}

double comoNumero(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return vb::Val(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : vb::Val(v.toString());
}

class Maquetador {
public:
    Maquetador(const DefinicionReporte& d, const Entrada& e) : d_(d), e_(e)
    {
        doc_.titulo = d.titulo;
        doc_.pagina = d.pagina;
        limite_ = d.pagina.height() - d.margenes.bottom() - d.piePagina.alto;
        carpeta_ = QFileInfo(d.archivo).absolutePath();
        for (const auto& f : d.formulas)
            defectos_.insert(f.first.toCaseFolded(), f.second);
    }

    Documento arma(const FilasReporte& filas)
    {
        const qsizetype n = filas.cuenta();
        Fila todo{&filas, n > 0 ? 0 : -1, 0, n};
        nuevaPagina(todo, true);
        const int G = int(d_.grupos.size());
        QVector<qsizetype> inicio(G, 0);
        for (qsizetype i = 0; i < n; ++i) {
            int cambio = i == 0 ? 0 : G;
            for (int g = 0; i > 0 && g < G; ++g)
                if (distinto(filas, i - 1, i, g)) {
                    cambio = g;
                    break;
                }
            for (int g = G - 1; i > 0 && g >= cambio; --g)
                coloca(d_.grupos[g].pie, Fila{&filas, i - 1, inicio[g], i});
            for (int g = cambio; g < G; ++g) {
                inicio[g] = i;
                qsizetype fin = i + 1;
                while (fin < n && !distintoHasta(filas, i, fin, g))
                    ++fin;
                coloca(d_.grupos[g].encabezado, Fila{&filas, i, i, fin});
            }
            ultima_ = Fila{&filas, i, 0, n};
            for (const Seccion& s : d_.detalle)
                coloca(s, ultima_);
        }
        for (int g = G - 1; n > 0 && g >= 0; --g)
            coloca(d_.grupos[g].pie, Fila{&filas, n - 1, inicio[g], n});
        for (const auto& s : e_.subreportes)
            subreporte(*s.first, *s.second);
        coloca(d_.pieReporte, Fila{&filas, n - 1, 0, n});
        cierraPagina();
        return std::move(doc_);
    }

private:
    struct Fila {
        const FilasReporte* filas = nullptr;
        qsizetype fila = -1;          // -1: no row
        qsizetype desde = 0, hasta = 0;
        QVariant valor(const QString& k) const { return fila >= 0 ? filas->valor(fila, k) : QVariant(); }
    };

    const DefinicionReporte& d_;
    const Entrada& e_;
    Documento doc_;
    QHash<QString, QString> defectos_;
    QHash<QString, int> imagenesArchivo_;
    QString carpeta_;
    double y_ = 0, limite_ = 0;
    Fila ultima_;

    bool distinto(const FilasReporte& f, qsizetype a, qsizetype b, int g) const
    {
        const QString k = d_.grupos[g].campo.clave();
        return comparaTexto(f.valor(a, k).toString(), f.valor(b, k).toString()) != 0;
    }
    // Row b still belongs to row a's group of level g (and of every outer level).
    bool distintoHasta(const FilasReporte& f, qsizetype a, qsizetype b, int g) const
    {
        for (int i = 0; i <= g; ++i)
            if (distinto(f, a, b, i))
                return true;
        return false;
    }

    int fuente(const QFont& f)
    {
        const int i = int(doc_.fuentes.indexOf(f));
        if (i >= 0)
            return i;
        doc_.fuentes << f;
        return int(doc_.fuentes.size()) - 1;
    }

    void nuevaPagina(const Fila& f, bool primera)
    {
        doc_.paginas.append(QVector<Trazo>());
        y_ = d_.margenes.top();
        if (primera)
            pone(d_.encabezadoReporte, f);
        pone(d_.encabezadoPagina, f);
    }

    void cierraPagina()
    {
        const double y = y_;
        y_ = limite_;
        pone(d_.piePagina, ultima_);
        y_ = y;
    }

    void coloca(const Seccion& s, const Fila& f)
    {
        if (!s.definida() || !evalua(s.visibleSi, [&](const QString& k) { return f.valor(k); }))
            return;
        if (y_ + s.alto > limite_ + 1e-6 && y_ > d_.margenes.top() + 1e-6) {
            cierraPagina();
            nuevaPagina(f, false);
        }
        pone(s, f);
    }

    // Places a section at the current height, without a page break.
    void pone(const Seccion& s, const Fila& f)
    {
        if (!s.definida())
            return;
        const auto valor = [&](const QString& k) { return f.valor(k); };
        if (!evalua(s.visibleSi, valor))
            return;
        const QPointF origen(d_.margenes.left(), y_);
        for (const Objeto& o : s.objetos) {
            if (!evalua(o.visibleSi, valor))
                continue;
            Trazo t;
            t.rect = o.rect.translated(origen);
            t.alineacion = o.alineacion;
            t.grosor = o.grosor;
            switch (o.tipo) {
            case Objeto::Tipo::Texto:
                t.texto = o.texto;
                break;
            case Objeto::Tipo::Campo:
                t.texto = TextoCampo(f.valor(o.campo.clave()), o.formato);
                break;
            case Objeto::Tipo::Formula:
                t.texto = e_.formulas.contiene(o.formula) ? e_.formulas.valor(o.formula)
                                                          : defectos_.value(o.formula.toCaseFolded());
                break;
            case Objeto::Tipo::Especial:
                especial(o.texto, t);
                break;
            case Objeto::Tipo::Suma:
                t.texto = TextoCampo(suma(o, f), o.formato);
                break;
            case Objeto::Tipo::Linea:
                t.tipo = Trazo::Tipo::Linea;
                break;
            case Objeto::Tipo::Caja:
                t.tipo = Trazo::Tipo::Caja;
                break;
            case Objeto::Tipo::Imagen:
                t.tipo = Trazo::Tipo::Imagen;
                t.imagen = imagen(o, f);
                if (t.imagen < 0)
                    continue;
                break;
            }
            if (t.tipo == Trazo::Tipo::Texto) {
                if (t.texto.isEmpty() && t.especial == Trazo::Especial::Ninguno)
                    continue;
                t.fuente = fuente(o.fuente);
            }
            doc_.paginas.last().append(t);
        }
        y_ += s.alto;
    }

    void especial(const QString& tipo, Trazo& t) const
    {
        if (tipo == QLatin1String("pageNumber"))
            t.especial = Trazo::Especial::Pagina;
        else if (tipo == QLatin1String("pageCount"))
            t.especial = Trazo::Especial::TotalPaginas;
        else if (tipo == QLatin1String("pageNofM"))
            t.especial = Trazo::Especial::PaginaDeTotal;
        else if (tipo == QLatin1String("printDate"))
            t.texto = vb::Format(e_.momento, QStringLiteral("dd/mm/yyyy"));
        else
            t.texto = vb::Format(e_.momento, QStringLiteral("hh:nn"));
    }

    QVariant suma(const Objeto& o, const Fila& f) const
    {
        double total = 0;
        const QString k = o.campo.clave();
        for (qsizetype i = f.desde; i < f.hasta; ++i) {
            if (o.sumaSi && !evalua(o.sumaSi, [&](const QString& c) { return f.filas->valor(i, c); }))
                continue;
            total += comoNumero(f.filas->valor(i, k));
        }
        return total;
    }

    int imagen(const Objeto& o, const Fila& f)
    {
        if (o.tieneCampo) {
            const QVariant v = f.valor(o.campo.clave());
            const QImage img = QImage::fromData(v.toByteArray());
            if (v.isNull() || img.isNull())
                return -1;
            doc_.imagenes << img;
            return int(doc_.imagenes.size()) - 1;
        }
        const auto it = imagenesArchivo_.constFind(o.archivo);
        if (it != imagenesArchivo_.cend())
            return *it;
        const QImage img = ImagenDeReporte(carpeta_, o.archivo);
        int i = -1;
        if (!img.isNull()) {
            doc_.imagenes << img;
            i = int(doc_.imagenes.size()) - 1;
        }
        imagenesArchivo_.insert(o.archivo, i);
        return i;
    }

    void subreporte(const SubReporte& s, const FilasReporte& filas)
    {
        const qsizetype n = filas.cuenta();
        coloca(s.encabezado, Fila{&filas, n > 0 ? 0 : -1, 0, n});
        for (qsizetype i = 0; i < n; ++i)
            for (const Seccion& sec : s.detalle)
                coloca(sec, Fila{&filas, i, 0, n});
        coloca(s.pie, Fila{&filas, n - 1, 0, n});
    }
};

} // namespace

QStringList Documento::textos() const
{
    QStringList r;
    for (int p = 0; p < paginas.size(); ++p)
        for (const Trazo& t : paginas[p])
            if (t.tipo == Trazo::Tipo::Texto)
                r << t.texto;
    return r;
}

QList<Campo> CamposPrincipales(const DefinicionReporte& d)
{
    QList<Campo> r;
    for (const Grupo& g : d.grupos) {
        r << g.campo;
        camposSeccion(g.encabezado, r);
        camposSeccion(g.pie, r);
    }
    for (const Seccion* s : {&d.encabezadoReporte, &d.encabezadoPagina, &d.pieReporte, &d.piePagina})
        camposSeccion(*s, r);
    for (const Seccion& s : d.detalle)
        camposSeccion(s, r);
    for (const SubReporte& s : d.subreportes)
        for (const auto& e : s.enlace)
            r << e.first;
    return r;
}

QList<Campo> CamposSubReporte(const SubReporte& s)
{
    QList<Campo> r;
    camposSeccion(s.encabezado, r);
    camposSeccion(s.pie, r);
    for (const Seccion& sec : s.detalle)
        camposSeccion(sec, r);
    return r;
}

QString TextoCampo(const QVariant& valor, const QString& formato)
{
    if (valor.isNull())
        return QString();
    try {
        if (!formato.isEmpty())
            return vb::Format(valor, formato);
        const int t = valor.typeId();
        if (t == QMetaType::QDateTime || t == QMetaType::QDate)
            return vb::Format(valor, QStringLiteral("dd/mm/yyyy"));
        if (t == QMetaType::QString)
            return valor.toString().trimmed();   // fixed-width codes print without their padding
        if (t == QMetaType::QByteArray)
            return QString();
        return vb::CStr(valor);
    } catch (const vb::VbError&) {
        return valor.toString();
    }
}

Documento ArmaDocumento(const DefinicionReporte& d, const FilasReporte& filas, const Entrada& entrada)
{
    return Maquetador(d, entrada).arma(filas);
}

void PintaPagina(const Documento& doc, int pagina, QPainter& p)
{
    const double kx = p.device()->logicalDpiX() / 25.4;
    const double ky = p.device()->logicalDpiY() / 25.4;
    const auto px = [&](const QRectF& r) { return QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky); };
    const int total = int(doc.paginas.size());
    int fuente = -1;
    p.setPen(Qt::black);
    for (const Trazo& t : doc.paginas.at(pagina)) {
        switch (t.tipo) {
        case Trazo::Tipo::Texto: {
            if (t.fuente != fuente) {
                p.setFont(doc.fuentes.at(t.fuente));
                fuente = t.fuente;
            }
            QString texto = t.texto;
            if (t.especial == Trazo::Especial::Pagina)
                texto = QString::number(pagina + 1);
            else if (t.especial == Trazo::Especial::TotalPaginas)
                texto = QString::number(total);
            else if (t.especial == Trazo::Especial::PaginaDeTotal)
                texto = QStringLiteral("Página %1 de %2").arg(pagina + 1).arg(total);
            p.drawText(px(t.rect), t.alineacion, texto);
            break;
        }
        case Trazo::Tipo::Linea:
        case Trazo::Tipo::Caja: {
            QPen pen(Qt::black);
            pen.setWidthF(t.grosor * kx);
            p.setPen(pen);
            const QRectF r = px(t.rect);
            if (t.tipo == Trazo::Tipo::Linea)
                p.drawLine(r.topLeft(), r.bottomRight());
            else
                p.drawRect(r);
            p.setPen(Qt::black);
            break;
        }
        case Trazo::Tipo::Imagen: {
            const QImage& img = doc.imagenes.at(t.imagen);
            const QRectF r = px(t.rect);
            const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.topLeft(), s), img);
            break;
        }
        }
    }
}

void Imprime(const Documento& doc, QPagedPaintDevice& destino)
{
    const bool apaisada = doc.pagina.width() > doc.pagina.height();
    const QSizeF vertical = apaisada ? doc.pagina.transposed() : doc.pagina;
    destino.setPageLayout(QPageLayout(QPageSize(vertical, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                      apaisada ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter p(&destino);
    for (int i = 0; i < doc.paginas.size(); ++i) {
        if (i > 0)
            destino.newPage();
        PintaPagina(doc, i, p);
    }
    if (doc.paginas.isEmpty())
        p.end();
}

bool GuardaPdf(const Documento& doc, const QString& archivo)
{
    {
        QPdfWriter w(archivo);
        w.setTitle(doc.titulo);
        w.setCreator(QStringLiteral("fichastock"));
        w.setResolution(600);
        Imprime(doc, w);
    }
    const QFileInfo f(archivo);
    return f.exists() && f.size() > 0;
}

} // namespace report
