#include "platform/report/Documento.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>

#include "platform/report/RutasReporte.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

namespace report {

namespace {

void camposSeccion(const Seccion& s, QList<Campo>& r)
{
    CamposDe(s.visibleSi, r);
    CamposDe(s.siAlguna, r);
    CamposDe(s.siNinguna, r);
    for (const Objeto& o : s.objetos) {
        if (o.tieneCampo)
            r << o.campo;
        if (o.tieneFactor)
            r << o.factor;
        if (o.tieneResta)
            r << o.resta;
        r << o.camposTexto;
        CamposDe(o.visibleSi, r);
        CamposDe(o.siAlguna, r);
        CamposDe(o.siNinguna, r);
        CamposDe(o.sumaSi, r);
    }
}

void camposGrupos(const QList<Grupo>& grupos, QList<Campo>& r)
{
    for (const Grupo& g : grupos) {
        r << g.campo;
        camposSeccion(g.encabezado, r);
        camposSeccion(g.pie, r);
    }
}

// A value as a number: numbers as they are; texts as the program writes
// amounts (with the locale's decimal separator, "1234,56" or "1.234,56"),
// or as SQL writes them ("10.5") when they hold no such separator.
double comoNumero(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.contains(vb::Locale::current().decimal) && vb::IsNumeric(t))
            return vb::CDbl(t);
        return vb::Val(t);
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : vb::Val(v.toString());
}

// A number that does not fit its box is drawn down to this part of its size.
constexpr double kEscalaMinima = 0.7;
// The most "#" of a number that does not fit even so.
constexpr qsizetype kMaximoDesborde = 200;

// A pattern of the suite's Format that prints numbers: a named number format
// or digit placeholders ("#,##0.00", "\"COD. \"00"); not a date pattern nor
// one of "@".
bool patronNumerico(const QString& formato)
{
    static const QStringList nombres{QStringLiteral("General Number"), QStringLiteral("Currency"), QStringLiteral("Fixed"),
                                     QStringLiteral("Standard"), QStringLiteral("Percent"), QStringLiteral("Scientific")};
    if (nombres.contains(formato.trimmed(), Qt::CaseInsensitive))
        return true;
    bool literal = false, digitos = false;
    for (qsizetype i = 0; i < formato.size(); ++i) {
        const QChar c = formato.at(i);
        if (c == QLatin1Char('"'))
            literal = !literal;
        else if (literal)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            digitos = true;
        else if (c == QLatin1Char('@') || QStringLiteral("dmyhnsDMYHNS").contains(c))
            return false;
    }
    return digitos;
}

// Whether a field, formula or sum prints a number: its pattern prints
// numbers, or without a pattern its value is a decimal number or its text a
// number with a separator ("1.234,56", "-10.5"). Whole numbers and digits
// without a pattern are codes (ids, entry numbers, bar codes), not numbers.
bool EsNumero(const QVariant& valor, const QString& formato, const QString& texto)
{
    if (!formato.isEmpty())
        return patronNumerico(formato);
    const int tipo = valor.typeId();
    if (tipo == QMetaType::Double || tipo == QMetaType::Float || valor.metaType() == QMetaType::fromType<vb::Currency>())
        return true;
    static const QRegularExpression re(QStringLiteral("^[-+]?[0-9]+(?:[.,][0-9]+)+$"));
    return re.match(texto.trimmed()).hasMatch();
}

// Breaks paragraphs into lines no wider than `limite` (reference pixels).
struct Parrafo {
    Parrafo(const QFontMetricsF& m, double l) : medidas(m), limite(l) { std::fill(std::begin(latinos), std::end(latinos), -1.0); }

    QFontMetricsF medidas;
    double limite;
    QVector<double> propios;
    QHash<char16_t, double> anchos;   // each character's own advance: where to measure
    double latinos[256];              // the same for the first 256 characters (< 0: not yet)
    QString texto;

    double propio(QChar c)
    {
        const char16_t u = c.unicode();
        if (u < 256) {
            if (latinos[u] < 0)
                latinos[u] = medidas.horizontalAdvance(c);
            return latinos[u];
        }
        auto it = anchos.constFind(u);
        if (it == anchos.cend())
            it = anchos.insert(u, medidas.horizontalAdvance(c));
        return *it;
    }
    // The width of [a, b) as painted, blanks at its end left out.
    double mide(qsizetype a, qsizetype b) const
    {
        while (b > a && texto.at(b - 1).isSpace())
            --b;
        return b > a ? medidas.horizontalAdvance(texto.mid(a, b - a)) : 0;
    }

    // Of the ends cortes[desde..hasta] of a line that starts at `a`, the
    // farthest one whose line fits; desde - 1 when not even cortes[desde]
    // fits. The characters' own widths give the first guess and keep the
    // search within about two lines of text; whole measures decide.
    qsizetype ultimoQueCabe(qsizetype a, const QVector<qsizetype>& cortes, qsizetype desde, qsizetype hasta)
    {
        qsizetype tope = desde - 1, guia = desde;
        double w = 0;
        propios.clear();   // the own widths up to each end
        qsizetype i = a;
        for (qsizetype j = desde; j <= hasta; ++j) {
            for (; i < cortes[j] && w <= 2 * limite; ++i)
                w += propio(texto.at(i));
            if (i < cortes[j] || w > 2 * limite)
                break;
            tope = j;
            propios << w;
            if (w <= limite)
                guia = j;
        }
        if (tope < desde)
            return desde - 1;
        qsizetype j = std::min(guia, tope);
        double medido = 0;
        while (j >= desde && (medido = mide(a, cortes[j])) > limite)
            --j;
        if (j < desde)
            return j;
        // One more end is measured only when, with its own width, it might
        // still fit (kerning takes off a little, never half a letter).
        while (j + 1 <= tope && medido + (propios[j + 1 - desde] - propios[j - desde]) / 2 <= limite) {
            const double siguiente = mide(a, cortes[j + 1]);
            if (siguiente > limite)
                break;
            medido = siguiente;
            ++j;
        }
        return j;
    }

    void parte(const QString& parrafo, QStringList& r)
    {
        texto = parrafo;
        const qsizetype n = texto.size();
        if (n == 0) {
            r << QString();
            return;
        }
        // Where a line may end (and the next start), and which of them must.
        QVector<qsizetype> cortes;
        QVector<bool> obligado;
        QTextBoundaryFinder lb(QTextBoundaryFinder::Line, texto);
        for (qsizetype b = lb.toNextBoundary(); b > 0; b = lb.toNextBoundary()) {
            cortes << b;
            obligado << (b == n || (lb.boundaryReasons() & QTextBoundaryFinder::MandatoryBreak));
        }
        QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, texto);
        qsizetype a = 0, k = 0, hasta = -1;   // the line's start, the first end after it, the next forced end
        while (k < cortes.size()) {
            if (hasta < k)
                for (hasta = k; !obligado[hasta];)
                    ++hasta;
            const qsizetype j = ultimoQueCabe(a, cortes, k, hasta);
            if (j >= k) {
                r << texto.mid(a, cortes[j] - a).trimmed();
                a = cortes[j];
                k = j + 1;
                continue;
            }
            // Not even the next word fits: it is cut between letters (at
            // least one on each line), looking no further than two lines on.
            QVector<qsizetype> letra;
            double w = 0;
            letras.setPosition(a);
            for (qsizetype b = letras.toNextBoundary(); b > 0 && b <= cortes[k] && w <= 2 * limite;
                 b = letras.toNextBoundary()) {
                for (qsizetype i = letra.isEmpty() ? a : letra.last(); i < b; ++i)
                    w += propio(texto.at(i));
                letra << b;
            }
            const qsizetype g = std::max<qsizetype>(0, ultimoQueCabe(a, letra, 0, letra.size() - 1));
            r << texto.mid(a, letra[g] - a).trimmed();
            a = letra[g];
            if (a == cortes[k])
                ++k;
        }
    }
};

// Text measures on a 1200 dpi reference device, in millimetres.
class Medidor {
public:
    static Medidor& uno()
    {
        static Medidor m;
        return m;
    }
    double ancho(const QFont& f, const QString& t) { return QFontMetricsF(f, &ref_).horizontalAdvance(t) * kMm; }
    double alto(const QFont& f) { return QFontMetricsF(f, &ref_).height() * kMm; }
    double interlinea(const QFont& f) { return QFontMetricsF(f, &ref_).lineSpacing() * kMm; }
    // The part of a box `lugar` mm wide that a line may fill: the rest is
    // room for devices that set text a little wider.
    static double util(double lugar) { return lugar * kMargen; }
    // The text fits on one line of a box `lugar` mm wide, on every device.
    bool cabe(const QFont& f, const QString& t, double lugar) { return ancho(f, t) <= util(lugar); }

    // The text broken into lines no wider than `ancho` mm: where a line may
    // break (after blanks, by the Unicode rules), or inside a word that alone
    // is wider; line feeds of the text are kept. Each line is the longest that
    // fits; its width is measured whole (kerning included) once or twice, the
    // characters' own widths only tell where to measure, so the time grows
    // with the text and not with the length of its words.
    QStringList lineas(const QFont& f, const QString& texto, double ancho)
    {
        QString t = texto;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        Parrafo p{QFontMetricsF(f, &ref_), std::max(1.0, util(ancho) / kMm)};
        QStringList r;
        for (const QString& parrafo : t.split(QLatin1Char('\n')))
            p.parte(parrafo, r);
        return r.isEmpty() ? QStringList{QString()} : r;
    }

private:
    Medidor() : ref_(8, 8, QImage::Format_ARGB32)
    {
        ref_.setDotsPerMeterX(kDpm);
        ref_.setDotsPerMeterY(kDpm);
    }
    static constexpr int kDpm = 47244;                       // 1200 dpi
    static constexpr double kMm = 1000.0 / kDpm;             // mm per pixel
    static constexpr double kMargen = 0.97;                  // room for devices that set text a little wider
    QImage ref_;
};

// The text of a page-number object as it is painted.
QString textoEspecial(const Trazo& t, int pagina, int total)
{
    if (t.especial == Trazo::Especial::Pagina)
        return QString::number(pagina + 1);
    if (t.especial == Trazo::Especial::TotalPaginas)
        return QString::number(total);
    if (t.especial == Trazo::Especial::PaginaDeTotal)
        return QStringLiteral("Página %1 de %2").arg(pagina + 1).arg(total);
    return t.texto;
}

const QRegularExpression& reMarca()
{
    static const QRegularExpression re(QStringLiteral("\\{([^{}]+)\\}"));
    return re;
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

    // Lays the report out; with `saltoAntes` >= 0 the row of that index
    // starts a new page (unless it already heads one).
    Documento arma(const FilasReporte& filas, qsizetype saltoAntes = -1)
    {
        const qsizetype n = filas.cuenta();
        principal_ = &filas;
        saltoAntes_ = saltoAntes;
        nuevaPagina(Fila{&filas, n > 0 ? 0 : -1, 0, n}, true);
        cuerpo(filas, d_.grupos, d_.detalle, true);
        return cierra(filas);
    }

    // The main rows that printed, in order, and the page the last of them ends on.
    const QVector<qsizetype>& impresas() const { return impresas_; }
    int paginaUltimaImpresa() const { return paginaUltimaImpresa_; }

    // Keeps, while laying out, where the layout stood at each of the last
    // `cuantas` main rows that print: what rearma needs to lay the end out
    // again with one of them starting a page.
    void guardaPuntos(int cuantas) { guarda_ = std::max(0, cuantas); }
    bool tienePunto(qsizetype fila) const { return punto(fila) != nullptr; }

    // The layout of `primero`, which `antes` laid out keeping its points,
    // laid out again with the main row `fila` (one of those points) starting
    // a page: what `arma(filas, fila)` gives, without laying out again what
    // comes before that row (the same in both).
    Documento rearma(const FilasReporte& filas, const Maquetador& antes, const Documento& primero, qsizetype fila)
    {
        const Punto& p = *antes.punto(fila);
        principal_ = &filas;
        saltoAntes_ = fila;
        doc_ = primero;
        doc_.paginas.resize(p.paginas);
        doc_.paginas.last().resize(p.trazos);
        doc_.fuentes = doc_.fuentes.mid(0, p.fuentes);
        doc_.imagenes = doc_.imagenes.mid(0, p.imagenes);
        for (auto it = antes.imagenesArchivo_.cbegin(); it != antes.imagenesArchivo_.cend(); ++it)
            if (*it < p.imagenes)
                imagenesArchivo_.insert(it.key(), *it);
        y_ = p.y;
        inicioPagina_ = p.inicioPagina;
        ultima_ = p.ultima;
        hechas_ = p.hechas;
        impresas_ = antes.impresas_.mid(0, p.impresas);
        paginaUltimaImpresa_ = p.paginaUltimaImpresa;
        ultimaPagina_ = false;
        alguna_ = antes.alguna_;
        sumas_ = antes.sumas_;
        acumulados_ = p.acumulados;
        cuerpo(filas, d_.grupos, d_.detalle, true, &p);
        return cierra(filas);
    }

private:
    struct Fila {
        const FilasReporte* filas = nullptr;
        qsizetype fila = -1;          // -1: no row
        qsizetype desde = 0, hasta = 0;
        QVariant valor(const QString& k) const { return fila >= 0 ? filas->valor(fila, k) : QVariant(); }
    };
    // A section laid out at a height, not yet on a page.
    struct Bloque {
        QVector<Trazo> trazos;
        double alto = 0;
    };

    const DefinicionReporte& d_;
    const Entrada& e_;
    Documento doc_;
    QHash<QString, QString> defectos_;
    QHash<QString, int> imagenesArchivo_;
    QString carpeta_;
    double y_ = 0, limite_ = 0;
    double inicioPagina_ = 0;         // where the page's first section below its heads starts
    Fila ultima_;
    const FilasReporte* principal_ = nullptr;
    qsizetype hechas_ = 0;            // main rows whose details are on the pages so far
    bool ultimaPagina_ = false;       // the page being filled is the last one
    qsizetype saltoAntes_ = -1;       // the main row that starts a page of its own
    QVector<qsizetype> impresas_;     // main rows with a section on the pages
    int paginaUltimaImpresa_ = -1;

    // What the layout asks again and again of the same rows, worked out once:
    // a section of every row (and the page heads and feet) reads the whole
    // set of rows as its scope, and a running sum goes on from where it was
    // last asked, so that the layout grows with the rows and not with their
    // square. Keyed by the object or condition, the rows and the scope.
    struct Alcance {
        const void* que = nullptr;
        const FilasReporte* filas = nullptr;
        qsizetype desde = 0, hasta = 0;
        bool operator==(const Alcance&) const = default;
        friend size_t qHash(const Alcance& a, size_t seed = 0)
        {
            return qHashMulti(seed, a.que, a.filas, a.desde, a.hasta);
        }
    };
    struct Acumulado {
        qsizetype hasta = 0;   // the rows summed so far: [0, hasta)
        double total = 0;
    };
    mutable QHash<Alcance, bool> alguna_;            // some row of the scope meets the condition
    mutable QHash<Alcance, QVariant> sumas_;         // sums and first rows that meet a condition
    mutable QHash<const Objeto*, Acumulado> acumulados_;

    // Where the layout stood at a main row, right before the page break that
    // may come before it (the feet of the groups it ends placed): the marks
    // so far (pages, marks on the last one, fonts, pictures) and the state
    // of the layout. Everything the layout adds after it is appended.
    struct Punto {
        qsizetype fila = 0;
        int cambio = 0;                   // the outermost group that starts at it
        QVector<qsizetype> inicio;        // where each group started
        qsizetype paginas = 0, trazos = 0, fuentes = 0, imagenes = 0, impresas = 0;
        double y = 0, inicioPagina = 0;
        Fila ultima;
        qsizetype hechas = 0;
        int paginaUltimaImpresa = -1;
        QHash<const Objeto*, Acumulado> acumulados;
    };
    int guarda_ = 0;                  // points kept: those of the last main rows that print
    std::deque<Punto> puntos_;

    const Punto* punto(qsizetype fila) const
    {
        for (const Punto& p : puntos_)
            if (p.fila == fila)
                return &p;
        return nullptr;
    }

    void guardaPunto(qsizetype fila, int cambio, const QVector<qsizetype>& inicio)
    {
        puntos_.push_back(Punto{fila, cambio, inicio, qsizetype(doc_.paginas.size()), doc_.paginas.last().size(),
                                doc_.fuentes.size(), doc_.imagenes.size(), impresas_.size(), y_, inicioPagina_, ultima_,
                                hechas_, paginaUltimaImpresa_, acumulados_});
    }

    // The closing sections after the main rows; the document.
    Documento cierra(const FilasReporte& filas)
    {
        const qsizetype n = filas.cuenta();
        for (const auto& s : e_.subreportes)
            if (!s.first->alFinal)
                subreporte(*s.first, *s.second);
        ultimaPagina_ = true;
        coloca(d_.pieReporte, Fila{&filas, n - 1, 0, n});
        for (const auto& s : e_.subreportes)
            if (s.first->alFinal)
                subreporte(*s.first, *s.second);
        cierraPagina();
        return std::move(doc_);
    }

    // Rows of one source through its groups and detail sections; the main
    // rows `desde` a point on (where that row's page break may come).
    void cuerpo(const FilasReporte& filas, const QList<Grupo>& grupos, const QList<Seccion>& detalle, bool principal,
                const Punto* desde = nullptr)
    {
        const qsizetype n = filas.cuenta();
        const int G = int(grupos.size());
        QVector<qsizetype> inicio(G, 0);
        qsizetype i = 0;
        int cambio = 0;
        if (desde) {
            i = desde->fila;
            cambio = desde->cambio;
            inicio = desde->inicio;
        }
        for (; i < n; ++i) {
            if (principal)
                AvanceReporte::Informa(AvanceReporte::Paso::Armado, i, n);
            if (!desde || i > desde->fila) {
                cambio = i == 0 ? 0 : G;
                for (int g = 0; i > 0 && g < G; ++g)
                    if (distinto(filas, grupos, i - 1, i, g)) {
                        cambio = g;
                        break;
                    }
                for (int g = G - 1; i > 0 && g >= cambio; --g)
                    coloca(grupos[g].pie, Fila{&filas, i - 1, inicio[g], i});
                if (principal && guarda_ > 0)
                    guardaPunto(i, cambio, inicio);
            }
            if (principal && i == saltoAntes_ && y_ > inicioPagina_ + 1e-6)
                saltaPagina(Fila{&filas, i, 0, n});
            for (int g = cambio; g < G; ++g) {
                inicio[g] = i;
                qsizetype fin = i + 1;
                while (fin < n && !distintoHasta(filas, grupos, i, fin, g))
                    ++fin;
                coloca(grupos[g].encabezado, Fila{&filas, i, i, fin});
            }
            const Fila f{&filas, i, 0, n};
            if (principal)
                ultima_ = f;
            bool impresa = false;
            for (const Seccion& s : detalle)
                if (coloca(s, f) && principal) {
                    hechas_ = i + 1;   // a row counts as printed once a section of it is on the page
                    impresa = true;
                }
            if (impresa) {
                impresas_ << i;
                paginaUltimaImpresa_ = pagina();
            }
            // Only the points of the last rows that print stay.
            if (principal && guarda_ > 0 && !puntos_.empty() && puntos_.back().fila == i) {
                if (!impresa)
                    puntos_.pop_back();
                else if (qsizetype(puntos_.size()) > guarda_)
                    puntos_.pop_front();
            }
        }
        for (int g = G - 1; n > 0 && g >= 0; --g)
            coloca(grupos[g].pie, Fila{&filas, n - 1, inicio[g], n});
    }

    static bool distinto(const FilasReporte& f, const QList<Grupo>& grupos, qsizetype a, qsizetype b, int g)
    {
        const QString k = grupos[g].campo.clave();
        return comparaTexto(f.valor(a, k).toString(), f.valor(b, k).toString()) != 0;
    }
    // Row b still belongs to row a's group of level g (and of every outer level).
    static bool distintoHasta(const FilasReporte& f, const QList<Grupo>& grupos, qsizetype a, qsizetype b, int g)
    {
        for (int i = 0; i <= g; ++i)
            if (distinto(f, grupos, a, b, i))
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

    int pagina() const { return int(doc_.paginas.size()) - 1; }

    bool enPagina(Paginas p) const
    {
        switch (p) {
        case Paginas::Todas:
            return true;
        case Paginas::Primera:
            return pagina() == 0;
        case Paginas::NoPrimera:
            return pagina() > 0;
        case Paginas::Ultima:
            return ultimaPagina_;
        case Paginas::NoUltima:
            return !ultimaPagina_;
        }
        return true;
    }

    void nuevaPagina(const Fila& f, bool primera)
    {
        doc_.paginas.append(QVector<Trazo>());
        y_ = d_.margenes.top();
        if (primera)
            pone(d_.encabezadoReporte, f);
        for (const Seccion& s : d_.encabezadoPagina)
            pone(s, f);
        inicioPagina_ = y_;
    }

    // Closes the page (its foot) and opens the next one with its heads,
    // which show the main report's row, also when a sub-report opens the page.
    void saltaPagina(const Fila& f)
    {
        const bool ultima = ultimaPagina_;
        ultimaPagina_ = false;   // the page closed here has another after it
        cierraPagina();
        ultimaPagina_ = ultima;
        nuevaPagina(f.filas == principal_ ? f : ultima_, false);
    }

    void cierraPagina()
    {
        const double y = y_;
        y_ = limite_;
        pone(d_.piePagina, ultima_);
        y_ = y;
    }

    // Places a section, on a new page when it does not fit; false when it does not show.
    bool coloca(const Seccion& s, const Fila& f)
    {
        if (!visible(s, f))
            return false;
        Bloque b = arma(s, f);
        if (y_ + b.alto > limite_ + 1e-6 && y_ > inicioPagina_ + 1e-6) {
            saltaPagina(f);
            b = arma(s, f);   // page numbers and running sums of the new page
        }
        if (y_ + b.alto > limite_ + 1e-6)
            reparte(b, f);
        else
            asienta(b);
        return true;
    }

    // A section taller than a whole page's room (a long wrapped text): its
    // marks go on as far as they fit, the rest on the pages after it (each
    // with its heads and foot), moved up to start below the heads. A mark
    // taller than a page's room by itself goes where it starts.
    void reparte(const Bloque& b, const Fila& f)
    {
        QVector<Trazo> ts = b.trazos;
        std::stable_sort(ts.begin(), ts.end(), [](const Trazo& x, const Trazo& y) { return x.rect.bottom() < y.rect.bottom(); });
        QVector<double> arriba(ts.size() + 1, std::numeric_limits<double>::infinity());   // the highest top from i on
        for (qsizetype i = ts.size() - 1; i >= 0; --i)
            arriba[i] = std::min(arriba[i + 1], ts[i].rect.top());
        double corrido = 0;   // how much of the section the pages before took
        for (qsizetype i = 0;;) {
            qsizetype j = i;
            while (j < ts.size() && ts[j].rect.bottom() - corrido <= limite_ - y_ + 1e-6)
                ++j;
            if (j == i && j < ts.size())
                ++j;
            for (; i < j; ++i) {
                Trazo t = ts[i];
                t.rect.translate(0, y_ - corrido);
                doc_.paginas.last().append(t);
            }
            if (i == ts.size()) {
                y_ += b.alto - corrido;
                return;
            }
            saltaPagina(f);
            corrido = arriba[i];
        }
    }

    // Places a section at the current height, without a page break.
    void pone(const Seccion& s, const Fila& f)
    {
        if (visible(s, f))
            asienta(arma(s, f));
    }

    bool visible(const Seccion& s, const Fila& f) const
    {
        return s.definida() && enPagina(s.paginas) && evalua(s.visibleSi, [&](const QString& k) { return f.valor(k); })
            && enAlcance(s.siAlguna, s.siNinguna, f);
    }

    // "visibleWhenAnyRow" / "visibleWhenNoRow": some row of the scope meets
    // the first, none meets the second.
    bool enAlcance(const CondicionPtr& alguna, const CondicionPtr& ninguna, const Fila& f) const
    {
        const auto hay = [&](const CondicionPtr& c) {
            const Alcance alcance{c.get(), f.filas, f.desde, f.hasta};
            auto it = alguna_.constFind(alcance);
            if (it == alguna_.cend()) {
                bool r = false;
                for (qsizetype i = f.desde; f.filas && i < f.hasta && !r; ++i)
                    r = evalua(c, [&](const QString& k) { return f.filas->valor(i, k); });
                it = alguna_.insert(alcance, r);
            }
            return *it;
        };
        return (!alguna || hay(alguna)) && (!ninguna || !hay(ninguna));
    }

    void asienta(const Bloque& b)
    {
        for (Trazo t : b.trazos) {
            t.rect.translate(0, y_);
            doc_.paginas.last().append(t);
        }
        y_ += b.alto;
    }

    QString formula(const QString& nombre) const
    {
        if (e_.formulas.contiene(nombre))
            return e_.formulas.valor(nombre);
        const QString k = nombre.toCaseFolded();
        const auto it = e_.consultadas.constFind(k);
        return it != e_.consultadas.cend() ? *it : defectos_.value(k);
    }

    // In a text "{@Name}" stands for the formula's value and "{T.C}" for
    // the field's value in the row, printed as a field without a format.
    QString expande(const QString& texto, const Fila& f) const
    {
        if (!texto.contains(QLatin1Char('{')))
            return texto;
        QString r;
        qsizetype desde = 0;
        for (auto it = reMarca().globalMatch(texto); it.hasNext();) {
            const auto m = it.next();
            const QString dentro = m.captured(1);
            r += texto.mid(desde, m.capturedStart() - desde)
                 + (dentro.startsWith(QLatin1Char('@')) ? formula(dentro.mid(1).trimmed())
                                                         : TextoCampo(f.valor(LeeCampo(m.captured(0)).clave()), QString()));
            desde = m.capturedEnd();
        }
        return r + texto.mid(desde);
    }

    // A section's marks with its top at 0, and its height. A wrapped text
    // that needs more room than its box pushes down the objects that start
    // below its box, and the section grows as much.
    Bloque arma(const Seccion& s, const Fila& f)
    {
        Bloque b;
        struct Crece {
            double arriba, fondo, cuanto;   // the box's top and bottom, how far its lines reach below it
        };
        QList<Crece> crecen;
        QList<double> arriba;       // top of the object of each mark
        const auto valor = [&](const QString& k) { return f.valor(k); };
        const QPointF origen(d_.margenes.left(), 0);
        for (const Objeto& o : s.objetos) {
            if (!enPagina(o.paginas) || !evalua(o.visibleSi, valor) || !enAlcance(o.siAlguna, o.siNinguna, f))
                continue;
            Trazo t;
            t.rect = o.rect.translated(origen);
            t.alineacion = o.alineacion;
            t.grosor = o.grosor;
            bool numero = false;   // a number: never cut nor broken into lines
            switch (o.tipo) {
            case Objeto::Tipo::Texto:
                t.texto = expande(o.texto, f);
                break;
            case Objeto::Tipo::Campo: {
                const QVariant v = o.sumaSi ? primeraQueCumple(o, f) : f.valor(o.campo.clave());
                t.texto = TextoCampo(v, o.formato);
                numero = EsNumero(v, o.formato, t.texto);
                break;
            }
            case Objeto::Tipo::Formula:
                t.texto = o.formato.isEmpty() ? formula(o.formula) : TextoCampo(formula(o.formula), o.formato);
                numero = EsNumero(QVariant(), o.formato, t.texto);
                break;
            case Objeto::Tipo::Especial:
                especial(o.texto, t);
                break;
            case Objeto::Tipo::Suma:
                t.texto = TextoCampo(suma(o, f), o.formato);
                numero = true;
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
                if (numero)
                    encaja(o, t);
                else if (o.ajusta && t.especial == Trazo::Especial::Ninguno) {
                    const qsizetype antes = b.trazos.size();
                    const double cuanto = ajusta(o, t, b.trazos);
                    for (qsizetype i = antes; i < b.trazos.size(); ++i)
                        arriba << o.rect.top();
                    if (cuanto > 0)
                        crecen << Crece{o.rect.top(), o.rect.bottom(), cuanto};
                    continue;
                }
            }
            b.trazos.append(t);
            arriba << o.rect.top();
        }
        // How far an object starting at `y` moves: the most that any chain of
        // growing boxes above it pushes (each box moves with those above it).
        std::function<double(double)> baja = [&](double y) {
            double r = 0;
            for (const Crece& c : crecen)
                if (c.fondo <= y + 1e-6)
                    r = std::max(r, baja(c.arriba) + c.cuanto);
            return r;
        };
        double extra = 0;
        for (const Crece& c : crecen)
            extra = std::max(extra, baja(c.arriba) + c.cuanto);
        for (qsizetype i = 0; i < b.trazos.size(); ++i)
            b.trazos[i].rect.translate(0, baja(arriba.at(i)));
        b.alto = s.alto + extra;
        return b;
    }

    // A number that does not fit its box on one line is drawn smaller, down
    // to kEscalaMinima of the object's size; when not even that holds it, the
    // box shows a row of "#" (as many as fit at the object's size) instead
    // of some of its digits.
    void encaja(const Objeto& o, Trazo& t)
    {
        Medidor& m = Medidor::uno();
        const double lugar = t.rect.width();
        if (m.cabe(o.fuente, t.texto, lugar))
            return;
        // The width grows with the size: the first try is the size that just
        // fills the box, then a tenth of a point less until the text fits.
        const double puntos = o.fuente.pointSizeF();
        const double lleno = puntos * m.util(lugar) / std::max(1e-6, m.ancho(o.fuente, t.texto));
        QFont menor = o.fuente;
        for (double tamano = std::floor(lleno * 10) / 10; tamano >= puntos * kEscalaMinima - 1e-9; tamano -= 0.1) {
            menor.setPointSizeF(tamano);
            if (m.cabe(menor, t.texto, lugar)) {
                t.fuente = fuente(menor);
                return;
            }
        }
        qsizetype n = 1;
        while (n < kMaximoDesborde && m.cabe(o.fuente, QString(n + 1, QLatin1Char('#')), lugar))
            ++n;
        t.texto = QString(n, QLatin1Char('#'));
    }

    // The lines of a wrapped text, each a mark of its own: centred in the
    // object's box when they fit in it, else the first line where a single
    // line would stand and the others below it. Returns how far the lines
    // reach below the box.
    double ajusta(const Objeto& o, const Trazo& t, QVector<Trazo>& trazos)
    {
        Medidor& m = Medidor::uno();
        const QStringList ls = m.lineas(o.fuente, t.texto, t.rect.width());
        if (ls.size() == 1) {
            Trazo l = t;
            l.texto = ls.first();
            trazos.append(l);
            return 0;
        }
        const double alto = m.interlinea(o.fuente);
        const double bloque = alto * ls.size();
        const double y0 = t.rect.top() + (bloque <= t.rect.height() ? (t.rect.height() - bloque) / 2
                                                                    : std::max(0.0, (t.rect.height() - alto) / 2));
        for (int i = 0; i < ls.size(); ++i) {
            Trazo l = t;
            l.texto = ls.at(i);
            l.rect = QRectF(t.rect.left(), y0 + i * alto, t.rect.width(), alto);
            if (!l.texto.isEmpty())
                trazos.append(l);
        }
        return std::max(0.0, y0 + bloque - t.rect.bottom());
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

    // The field of the first row of the scope where `when` holds.
    QVariant primeraQueCumple(const Objeto& o, const Fila& f) const
    {
        if (!f.filas)
            return QVariant();
        const Alcance k{&o, f.filas, f.desde, f.hasta};
        auto it = sumas_.constFind(k);
        if (it == sumas_.cend()) {
            QVariant r;
            for (qsizetype i = f.desde; i < f.hasta; ++i)
                if (evalua(o.sumaSi, [&](const QString& c) { return f.filas->valor(i, c); })) {
                    r = f.filas->valor(i, o.campo.clave());
                    break;
                }
            it = sumas_.insert(k, r);
        }
        return *it;
    }

    // The sum of the object's field over the rows [desde, hasta), added on to `total`.
    static void sumaFilas(const Objeto& o, const FilasReporte* filas, qsizetype desde, qsizetype hasta, double& total)
    {
        const QString k = o.campo.clave(), kf = o.factor.clave();
        for (qsizetype i = desde; filas && i < hasta; ++i) {
            if (o.sumaSi && !evalua(o.sumaSi, [&](const QString& c) { return filas->valor(i, c); }))
                continue;
            double v = comoNumero(filas->valor(i, k));
            if (o.tieneResta)
                v -= comoNumero(filas->valor(i, o.resta.clave()));
            v *= o.escala;
            if (o.tieneFactor)
                v *= comoNumero(filas->valor(i, kf));
            total += v;
        }
    }

    QVariant suma(const Objeto& o, const Fila& f) const
    {
        if (o.acumulado) {
            // The rows printed so far only grow: the sum goes on from the
            // last row it took, adding in the same order as from the first.
            Acumulado& a = acumulados_[&o];
            if (hechas_ < a.hasta)
                a = Acumulado();
            sumaFilas(o, principal_, a.hasta, hechas_, a.total);
            a.hasta = hechas_;
            return std::round(a.total * 1e6) / 1e6;
        }
        const Alcance k{&o, f.filas, f.desde, f.hasta};
        auto it = sumas_.constFind(k);
        if (it == sumas_.cend()) {
            double total = 0;
            sumaFilas(o, f.filas, f.desde, f.hasta, total);
            it = sumas_.insert(k, std::round(total * 1e6) / 1e6);
        }
        return *it;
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
        cuerpo(filas, s.grupos, s.detalle, false);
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
    camposGrupos(d.grupos, r);
    for (const Seccion* s : {&d.encabezadoReporte, &d.pieReporte, &d.piePagina})
        camposSeccion(*s, r);
    for (const Seccion& s : d.encabezadoPagina)
        camposSeccion(s, r);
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
    camposGrupos(s.grupos, r);
    camposSeccion(s.encabezado, r);
    camposSeccion(s.pie, r);
    for (const Seccion& sec : s.detalle)
        camposSeccion(sec, r);
    return r;
}

namespace {

// "3," of a pattern with optional decimals ("#,##0.##") prints "3".
QString sinSeparadorSuelto(QString texto)
{
    const QChar dec = vb::Locale::current().decimal;
    const qsizetype i = texto.lastIndexOf(dec);
    if (i >= 0 && (i + 1 == texto.size() || !texto.at(i + 1).isDigit()) && i > 0 && texto.at(i - 1).isDigit())
        texto.remove(i, 1);
    return texto;
}

// A text laid into a pattern of "@" (one character of the text each) and
// other characters printed as they are: "0001-00000052 A" of
// "000100000052A" with "@@@@-@@@@@@@@ @". A text of another length than
// the pattern's "@" prints as it is.
QString conMascara(const QString& texto, const QString& mascara)
{
    if (texto.size() != mascara.count(QLatin1Char('@')))
        return texto;
    QString r;
    qsizetype i = 0;
    for (const QChar c : mascara)
        r += c == QLatin1Char('@') ? texto.at(i++) : c;
    return r;
}

} // namespace

QString TextoCampo(const QVariant& valor, const QString& formato)
{
    if (valor.isNull())
        return QString();
    try {
        if (formato.contains(QLatin1Char('@')))
            return conMascara(valor.toString().trimmed(), formato);
        if (!formato.isEmpty())
            return sinSeparadorSuelto(vb::Format(valor, formato));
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

AvanceReporte::AvanceReporte(Funcion funcion) : funcion_(std::move(funcion)) {}

void AvanceReporte::Informa(Paso paso, qint64 hecho, qint64 total)
{
    if (AvanceReporte* a = delHilo(); a && a->funcion_)
        a->funcion_(paso, hecho, total);
}

namespace {

Documento armaDocumento(const DefinicionReporte& d, const FilasReporte& filas, const Entrada& entrada)
{
    Maquetador m(d, entrada);
    m.guardaPuntos(d.filasConPie);
    Documento doc = m.arma(filas);
    // The closing sections (sub-reports, report footer) kept with the last
    // main rows: when they run onto a page after the last row's, as many of
    // the last rows as the footer asks for (fewer when those do not leave
    // room) start a page and take them along, so no page shows the column
    // heads over an empty body. When not even one row leaves room, the
    // first layout stands.
    const QVector<qsizetype> impresas = m.impresas();
    if (d.filasConPie <= 0 || impresas.isEmpty() || m.paginaUltimaImpresa() >= doc.paginas.size() - 1)
        return doc;
    for (qsizetype k = std::min<qsizetype>(d.filasConPie, impresas.size()); k >= 1; --k) {
        // Only the end is laid out again: what comes before the row that
        // starts the page is as the first layout left it.
        const qsizetype fila = impresas.at(impresas.size() - k);
        Maquetador otro(d, entrada);
        Documento intento = m.tienePunto(fila) ? otro.rearma(filas, m, doc, fila) : otro.arma(filas, fila);
        if (otro.paginaUltimaImpresa() >= intento.paginas.size() - 1)
            return intento;
    }
    return doc;
}

} // namespace

Documento ArmaDocumento(const DefinicionReporte& d, const FilasReporte& filas, const Entrada& entrada)
{
    Documento doc = armaDocumento(d, filas, entrada);
    AvanceReporte::Informa(AvanceReporte::Paso::Armado, filas.cuenta(), filas.cuenta());
    return doc;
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
            p.drawText(px(t.rect), t.alineacion, textoEspecial(t, pagina, total));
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
    const qint64 total = doc.paginas.size();
    for (int i = 0; i < doc.paginas.size(); ++i) {
        AvanceReporte::Informa(AvanceReporte::Paso::Salida, i, total);
        if (i > 0)
            destino.newPage();
        PintaPagina(doc, i, p);
    }
    AvanceReporte::Informa(AvanceReporte::Paso::Salida, total, total);
    if (doc.paginas.isEmpty())
        p.end();
}

namespace {

// Paints the document into the open temporary file of `pdf` (a failed write
// is told by its Termina).
void pintaPdf(const Documento& doc, vb::ArchivoEntero& pdf)
{
    QPdfWriter w(&pdf.archivo());
    w.setTitle(doc.titulo);
    w.setCreator(QStringLiteral("fichastock"));
    w.setResolution(600);
    Imprime(doc, w);
}

} // namespace

bool GuardaPdf(const Documento& doc, const QString& archivo, QString* error)
{
    // The name the user chose, never a link there: one that leads nowhere
    // would put the file wherever it points, outside the folder.
    vb::ArchivoEntero pdf(archivo);
    bool escrito = pdf.AbreSinSeguirEnlace();
    if (escrito) {
        pintaPdf(doc, pdf);
        escrito = pdf.Termina();
    }
    if (!escrito && error)
        *error = pdf.mensaje();
    return escrito;
}

QString GuardaPdfNumerado(const Documento& doc, const std::function<QString(int)>& nombre, int desde, QString* error)
{
    vb::ArchivoEntero pdf(nombre(desde));
    if (pdf.AbreNuevo()) {
        pintaPdf(doc, pdf);
        if (pdf.TerminaNumerado(nombre, desde))
            return pdf.destino();
    }
    if (error)
        *error = pdf.mensaje();
    return QString();
}

double AnchoTexto(const QFont& fuente, const QString& texto)
{
    return Medidor::uno().ancho(fuente, texto);
}

double AltoLinea(const QFont& fuente)
{
    return Medidor::uno().alto(fuente);
}

bool CabeEnLinea(const QFont& fuente, const QString& texto, double ancho)
{
    return Medidor::uno().cabe(fuente, texto, ancho);
}

QStringList Desbordes(const Documento& doc)
{
    QStringList r;
    const int total = int(doc.paginas.size());
    constexpr double kHolgura = 0.15;   // mm
    for (int p = 0; p < total; ++p) {
        struct Tinta {
            QRectF rect;
            QString texto;
        };
        QList<Tinta> tintas;
        for (const Trazo& t : doc.paginas[p]) {
            if (t.tipo == Trazo::Tipo::Imagen) {
                const QImage& img = doc.imagenes.at(t.imagen);
                tintas << Tinta{QRectF(t.rect.topLeft(), QSizeF(img.size()).scaled(t.rect.size(), Qt::KeepAspectRatio)),
                                QStringLiteral("[imagen]")};
                continue;
            }
            if (t.tipo != Trazo::Tipo::Texto)
                continue;
            const QString texto = textoEspecial(t, p, total);
            const QFont& f = doc.fuentes.at(t.fuente);
            const double ancho = AnchoTexto(f, texto), alto = AltoLinea(f);
            const auto excede = [&](double mide, double lugar, const char* que) {
                if (mide > lugar + kHolgura)
                    r << QStringLiteral("página %1: \"%2\" %3 (%4 mm de %5 mm)")
                             .arg(p + 1)
                             .arg(texto, QString::fromUtf8(que))
                             .arg(mide, 0, 'f', 1)
                             .arg(lugar, 0, 'f', 1);
            };
            excede(ancho, t.rect.width(), "no entra en su lugar");
            excede(alto, t.rect.height(), "es más alto que su lugar");
            const double w = std::min(ancho, t.rect.width());
            const double x = (t.alineacion & Qt::AlignRight)     ? t.rect.right() - w
                             : (t.alineacion & Qt::AlignHCenter) ? t.rect.center().x() - w / 2
                                                                 : t.rect.left();
            const double h = std::min(alto, t.rect.height());
            tintas << Tinta{QRectF(x, t.rect.center().y() - h / 2, w, h), texto};
        }
        for (int i = 0; i < tintas.size(); ++i)
            for (int j = i + 1; j < tintas.size(); ++j) {
                const QRectF c = tintas[i].rect.intersected(tintas[j].rect);
                if (c.width() > kHolgura && c.height() > kHolgura)
                    r << QStringLiteral("página %1: \"%2\" se superpone con \"%3\"").arg(p + 1).arg(tintas[i].texto,
                                                                                                 tintas[j].texto);
            }
    }
    return r;
}

} // namespace report
