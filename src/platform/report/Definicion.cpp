/*
 * Turns the JSON of a report file into a DefinicionReporte and throws at the first bad member it
 * meets. CargaReporte opens the file and checks its size, then hands the bytes to LeeReporte,
 * which checks the marker, the version and the page before a Lector walks the rest: sections,
 * objects, data sources, groups, formulas and sub-reports. The Lector's fuenteBase must be set
 * before a section is read, since objects start from it. The path of the member being read travels
 * down as `donde`, so an error can name report.details[0].objects[2].field.
 */
#include "platform/report/Definicion.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPageSize>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "platform/report/Errores.h"
#include "platform/report/RutasReporte.h"
#include "platform/vb/ArchivoRegular.h"

namespace report {

namespace {

// Being noreturn, it may stand as the last statement of a function that returns a value, as in
// campo and paginas. Both texts go in with one arg() call, so a "%2" inside a file name is not
// taken for a placeholder.
[[noreturn]] void invalido(const QString& archivo, const QString& miembro)
{
    throw err::error(err::ReporteInvalido,
                     QStringLiteral("reporte con errores: %1: miembro \"%2\" no válido").arg(archivo, miembro));
}

// Keeps only the file name for messages and the base font; its methods are const and pass their
// results back, so the order of calls matters only for fuenteBase. As a rule an absent optional
// member gives its default, while one that is checked and found wrong ends in invalido.
class Lector {
public:
    explicit Lector(const QString& archivo) : archivo_(archivo) {}

    // The font objects start from. LeeReporte fills it from the report's own "font" right after
    // building the Lector.
    QFont fuenteBase;

    // Copies `base` and changes only the members present: {"bold": true} over a 9 point base gives
    // the same family at 9 points in bold. An absent font is the base itself; a JSON null is not
    // absent and is refused.
    QFont fuente(const QJsonValue& v, const QFont& base, const QString& donde) const
    {
        QFont f = base;
        if (v.isUndefined())
            return f;
        if (!v.isObject())
            invalido(archivo_, donde + QStringLiteral(".font"));
        const QJsonObject o = v.toObject();
        if (o.contains(QLatin1String("family")))
            f.setFamily(o.value(QLatin1String("family")).toString());
        if (o.contains(QLatin1String("size"))) {
            const double p = o.value(QLatin1String("size")).toDouble();
            if (p < 1 || p > 200)
                invalido(archivo_, donde + QStringLiteral(".font.size"));
            f.setPointSizeF(p);
        }
        if (o.contains(QLatin1String("bold")))
            f.setBold(o.value(QLatin1String("bold")).toBool());
        if (o.contains(QLatin1String("italic")))
            f.setItalic(o.value(QLatin1String("italic")).toBool());
        return f;
    }

    // A null pointer means "no condition", for an absent member and a JSON null alike. An error of
    // LeeSeleccion is not caught here: it passes up to LeeReporte, which adds the file name and
    // keeps the parser's description.
    CondicionPtr condicion(const QJsonObject& o, const char* miembro, const QString& donde) const
    {
        const QJsonValue v = o.value(QLatin1String(miembro));
        if (v.isUndefined() || v.isNull())
            return nullptr;
        if (!v.isString())
            invalido(archivo_, donde + QLatin1Char('.') + QLatin1String(miembro));
        return LeeSeleccion(v.toString());
    }

    // The parser's error is replaced at once by one that names the member, because only here is
    // `donde` known.
    Campo campo(const QJsonValue& v, const QString& donde) const
    {
        if (!v.isString())
            invalido(archivo_, donde);
        try {
            return LeeCampo(v.toString());
        } catch (const vb::VbError&) {
            invalido(archivo_, donde);
        }
    }

    // An absent member gives `defecto`; a present one must be a number from -10000 to 10000.
    // Negative numbers pass, so a caller that needs a narrower range, such as a section's height,
    // checks it itself.
    double numero(const QJsonObject& o, const char* m, const QString& donde, double defecto = 0) const
    {
        const QJsonValue v = o.value(QLatin1String(m));
        if (v.isUndefined())
            return defecto;
        if (!v.isDouble() || v.toDouble() < -10000 || v.toDouble() > 10000)
            invalido(archivo_, donde + QLatin1Char('.') + QLatin1String(m));
        return v.toDouble();
    }

    // The type is read first, because the later checks depend on it. Most members are read
    // whatever the type is, so a bad "width" is refused even in a text object; only the members a
    // type cannot do without are tied to it.
    Objeto objeto(const QJsonValue& v, const QString& donde) const
    {
        if (!v.isObject())
            invalido(archivo_, donde);
        const QJsonObject o = v.toObject();
        Objeto ob;
        const QString tipo = o.value(QLatin1String("type")).toString();
        static const QList<QPair<QString, Objeto::Tipo>> tipos = {
            {QStringLiteral("text"), Objeto::Tipo::Texto},      {QStringLiteral("field"), Objeto::Tipo::Campo},
            {QStringLiteral("formula"), Objeto::Tipo::Formula}, {QStringLiteral("special"), Objeto::Tipo::Especial},
            {QStringLiteral("line"), Objeto::Tipo::Linea},      {QStringLiteral("box"), Objeto::Tipo::Caja},
            {QStringLiteral("image"), Objeto::Tipo::Imagen},    {QStringLiteral("sum"), Objeto::Tipo::Suma}};
        bool conocido = false;
        for (const auto& t : tipos)
            if (t.first == tipo) {
                ob.tipo = t.second;
                conocido = true;
            }
        // An absent "type" reads as an empty text, which matches no name, so the member is
        // required.
        if (!conocido)
            invalido(archivo_, donde + QStringLiteral(".type"));
        // Absent coordinates are 0. A line is painted from the top-left to the bottom-right corner
        // of this box: x 10, y 5, w 0, h 20 gives a vertical line from (10, 5) to (10, 25).
        ob.rect = QRectF(numero(o, "x", donde), numero(o, "y", donde), numero(o, "w", donde), numero(o, "h", donde));
        ob.fuente = fuente(o.value(QLatin1String("font")), fuenteBase, donde);
        // Only the horizontal part can be chosen; the text is centred vertically in all cases. An
        // absent or unknown word gives left.
        const QString al = o.value(QLatin1String("align")).toString(QStringLiteral("left"));
        ob.alineacion = Qt::AlignVCenter
            | (al == QLatin1String("right") ? Qt::AlignRight
                                             : (al == QLatin1String("center") ? Qt::AlignHCenter : Qt::AlignLeft));
        ob.texto = o.value(ob.tipo == Objeto::Tipo::Especial ? QLatin1String("value") : QLatin1String("text")).toString();
        // The kind must be checked here: Maquetador::especial takes whatever it does not recognise
        // for the print time.
        if (ob.tipo == Objeto::Tipo::Especial
            && !QStringList{QStringLiteral("pageNumber"), QStringLiteral("pageCount"), QStringLiteral("pageNofM"),
                            QStringLiteral("printDate"), QStringLiteral("printTime")}
                    .contains(ob.texto))
            invalido(archivo_, donde + QStringLiteral(".value"));
        // A field is accepted in any type, and tieneCampo tells the layout that there is one. Only
        // a field and a sum cannot do without it.
        if (o.contains(QLatin1String("field"))) {
            ob.campo = campo(o.value(QLatin1String("field")), donde + QStringLiteral(".field"));
            ob.tieneCampo = true;
        } else if (ob.tipo == Objeto::Tipo::Campo || ob.tipo == Objeto::Tipo::Suma) {
            invalido(archivo_, donde + QStringLiteral(".field"));
        }
        ob.formato = o.value(QLatin1String("format")).toString();
        ob.formula = o.value(QLatin1String("name")).toString();
        if (ob.tipo == Objeto::Tipo::Formula && ob.formula.trimmed().isEmpty())
            invalido(archivo_, donde + QStringLiteral(".name"));
        ob.archivo = o.value(QLatin1String("file")).toString();
        // An image needs a file or a column. This check comes after "field" has been read because
        // it relies on tieneCampo; with both given, Maquetador::imagen uses the column.
        if (ob.tipo == Objeto::Tipo::Imagen && ob.archivo.isEmpty() && !ob.tieneCampo)
            invalido(archivo_, donde + QStringLiteral(".file"));
        // The default has to be passed: without it numero would return 0 and overwrite the 0.3
        // that Objeto starts with.
        ob.grosor = numero(o, "width", donde, 0.3);
        ob.visibleSi = condicion(o, "visibleWhen", donde);
        ob.siAlguna = condicion(o, "visibleWhenAnyRow", donde);
        ob.siNinguna = condicion(o, "visibleWhenNoRow", donde);
        ob.sumaSi = condicion(o, "when", donde);
        ob.ajusta = booleano(o, "wrap", donde);
        // In a sum "minus" is taken away first, then "scale" and "factor" multiply: value 10,
        // minus 2, scale 1 and factor 3 add (10 - 2) * 1 * 3 = 24. The flags tell a field that was
        // given from an untouched Campo.
        if (o.contains(QLatin1String("factor"))) {
            ob.factor = campo(o.value(QLatin1String("factor")), donde + QStringLiteral(".factor"));
            ob.tieneFactor = true;
        }
        if (o.contains(QLatin1String("minus"))) {
            ob.resta = campo(o.value(QLatin1String("minus")), donde + QStringLiteral(".minus"));
            ob.tieneResta = true;
        }
        if (ob.tipo == Objeto::Tipo::Texto) {
            // Finds the {TABLE.COLUMN} marks and passes over {@Name}, which is a formula: "{A.B}
            // de {@X}" yields only {A.B}. CamposPrincipales and CamposSubReporte need these fields
            // in their lists, and a mark that is no field is refused now rather than when expande
            // reads it during the layout.
            static const QRegularExpression re(QStringLiteral("\\{[^@{}][^{}]*\\}"));
            for (auto it = re.globalMatch(ob.texto); it.hasNext();)
                ob.camposTexto << campo(it.next().captured(0), donde + QStringLiteral(".text"));
        }
        // The default of 1 leaves a sum as it is; with numero's own default of 0 every sum without
        // "scale" would be 0.
        ob.escala = numero(o, "scale", donde, 1);
        ob.acumulado = booleano(o, "running", donde);
        ob.paginas = paginas(o, donde);
        return ob;
    }

    // Absent means false, but a present member must be a real JSON boolean: the text "true" or the
    // number 1 is refused.
    bool booleano(const QJsonObject& o, const char* m, const QString& donde) const
    {
        const QJsonValue v = o.value(QLatin1String(m));
        if (v.isUndefined())
            return false;
        if (!v.isBool())
            invalido(archivo_, donde + QLatin1Char('.') + QLatin1String(m));
        return v.toBool();
    }

    // Absent means every page. An unknown word is refused, and so is a value that is not a text,
    // since it reads as an empty one.
    Paginas paginas(const QJsonObject& o, const QString& donde) const
    {
        const QJsonValue v = o.value(QLatin1String("pages"));
        if (v.isUndefined())
            return Paginas::Todas;
        static const QList<QPair<QString, Paginas>> nombres = {
            {QStringLiteral("all"), Paginas::Todas},        {QStringLiteral("first"), Paginas::Primera},
            {QStringLiteral("notFirst"), Paginas::NoPrimera}, {QStringLiteral("last"), Paginas::Ultima},
            {QStringLiteral("notLast"), Paginas::NoUltima}};
        for (const auto& n : nombres)
            if (v.toString() == n.first)
                return n.second;
        invalido(archivo_, donde + QStringLiteral(".pages"));
    }

    // An absent section comes back empty, so its definida() is false and the layout passes over
    // it. A JSON null is not absent: the other overload refuses it.
    Seccion seccion(const QJsonObject& padre, const char* miembro, const QString& donde) const
    {
        const QJsonValue v = padre.value(QLatin1String(miembro));
        if (v.isUndefined())
            return {};
        return seccion(v, donde + QLatin1Char('.') + QLatin1String(miembro));
    }

    Seccion seccion(const QJsonValue& v, const QString& donde) const
    {
        if (!v.isObject())
            invalido(archivo_, donde);
        const QJsonObject o = v.toObject();
        Seccion s;
        s.alto = numero(o, "height", donde);
        // numero lets negative numbers through, and a negative height would move the layout back
        // up the page. Height 0 is allowed: a section with objects still counts as defined.
        if (s.alto < 0)
            invalido(archivo_, donde + QStringLiteral(".height"));
        s.visibleSi = condicion(o, "visibleWhen", donde);
        s.siAlguna = condicion(o, "visibleWhenAnyRow", donde);
        s.siNinguna = condicion(o, "visibleWhenNoRow", donde);
        s.paginas = paginas(o, donde);
        const QJsonArray objs = o.value(QLatin1String("objects")).toArray();
        for (int i = 0; i < objs.size(); ++i)
            s.objetos << objeto(objs.at(i), donde + QStringLiteral(".objects[%1]").arg(i));
        return s;
    }

    // The member may be a single section or a list of them, and an absent one gives no sections.
    // The path in messages follows the form used: report.details for a single object,
    // report.details[0] for the first of a list.
    QList<Seccion> secciones(const QJsonObject& padre, const char* miembro, const QString& donde) const
    {
        QList<Seccion> r;
        const QJsonValue v = padre.value(QLatin1String(miembro));
        if (v.isObject())
            return {seccion(v, donde + QLatin1Char('.') + QLatin1String(miembro))};
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i)
            r << seccion(a.at(i), donde + QStringLiteral(".%1[%2]").arg(QLatin1String(miembro)).arg(i));
        return r;
    }

    // Reads a list of two-field lists, for the "on" of a join and the "link" of a sub-report,
    // where the main report's field comes first. An absent list gives no pairs, which a join
    // refuses and a link accepts.
    QList<QPair<Campo, Campo>> pares(const QJsonValue& v, const QString& donde) const
    {
        QList<QPair<Campo, Campo>> r;
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            const QJsonArray p = a.at(i).toArray();
            if (p.size() != 2)
                invalido(archivo_, donde + QStringLiteral("[%1]").arg(i));
            r << qMakePair(campo(p.at(0), donde), campo(p.at(1), donde));
        }
        return r;
    }

    // Shared by the main report, the sub-reports and the formulas read from the database, so a
    // change in these rules reaches all three.
    OrigenDatos origen(const QJsonValue& v, const QString& donde) const
    {
        if (!v.isObject())
            invalido(archivo_, donde);
        const QJsonObject o = v.toObject();
        OrigenDatos d;
        d.tabla = o.value(QLatin1String("table")).toString().trimmed();
        // After trimming, a table name may hold only ASCII letters, digits, blanks and _ @ # $. A
        // name with a schema, such as dbo.Ventas, is refused for its dot.
        if (d.tabla.isEmpty() || d.tabla.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_@#$ ]"))))
            invalido(archivo_, donde + QStringLiteral(".table"));
        const QJsonArray js = o.value(QLatin1String("joins")).toArray();
        for (int i = 0; i < js.size(); ++i) {
            const QJsonObject j = js.at(i).toObject();
            Union u;
            u.tabla = j.value(QLatin1String("table")).toString().trimmed();
            if (u.tabla.isEmpty() || u.tabla.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_@#$ ]"))))
                invalido(archivo_, donde + QStringLiteral(".joins[%1].table").arg(i));
            // Only "left" makes a left join; any other type, or none, is an inner join.
            u.izquierda = j.value(QLatin1String("type")).toString() == QLatin1String("left");
            u.on = pares(j.value(QLatin1String("on")), donde + QStringLiteral(".joins[%1].on").arg(i));
            // An absent "on" also ends here, since pares returns an empty list for it.
            if (u.on.isEmpty())
                invalido(archivo_, donde + QStringLiteral(".joins[%1].on").arg(i));
            d.uniones << u;
        }
        d.donde = condicion(o, "where", donde);
        // Sort entries are kept as written, sign included, and are not parsed here.
        for (const QJsonValue& s : o.value(QLatin1String("sort")).toArray())
            d.orden << s.toString();
        return d;
    }

    // The order of the list is the nesting, outermost group first, and Maquetador::cuerpo relies
    // on it. `donde` brings its own dot: an empty one gives groups[0].field, and "subreports[0]."
    // gives subreports[0].groups[0].field.
    QList<Grupo> grupos(const QJsonObject& padre, const QString& donde) const
    {
        QList<Grupo> r;
        const QJsonArray gs = padre.value(QLatin1String("groups")).toArray();
        for (int i = 0; i < gs.size(); ++i) {
            const QJsonObject g = gs.at(i).toObject();
            const QString aqui = donde + QStringLiteral("groups[%1]").arg(i);
            Grupo gr;
            gr.campo = campo(g.value(QLatin1String("field")), aqui + QStringLiteral(".field"));
            gr.encabezado = seccion(g, "header", aqui);
            gr.pie = seccion(g, "footer", aqui);
            r << gr;
        }
        return r;
    }

    // "Name": "default text", or "Name": {"table", "field", "where", "default"}.
    void formula(const QString& nombre, const QJsonValue& v, DefinicionReporte& d) const
    {
        if (!v.isObject()) {
            d.formulas << qMakePair(nombre, v.toString());
            return;
        }
        const QString donde = QStringLiteral("formulas.") + nombre;
        const QJsonObject o = v.toObject();
        ConsultaFormula c;
        c.origen = origen(o, donde);
        c.campo = campo(o.value(QLatin1String("field")), donde + QStringLiteral(".field"));
        // The field must belong to the formula's table or to one of its joins. Both sides are put
        // in upper case, so "Ventas" and "ventas" match as VENTAS.
        if (!c.origen.tablas().contains(c.campo.tabla.toUpper()))
            invalido(archivo_, donde + QStringLiteral(".field"));
        c.defecto = o.value(QLatin1String("default")).toString();
        // The name goes into both lists: `formulas` keeps the default, to which
        // Maquetador::formula falls back when the caller assigned no value and the query brought
        // none.
        d.formulas << qMakePair(nombre, c.defecto);
        d.consultas << qMakePair(nombre, c);
    }

private:
    QString archivo_;
};

// Returns the sheet in millimetres, already turned. Without a "size" it is A4; a custom size with
// a side missing has 0 there and fails the range check.
QSizeF tamanoPagina(const QJsonObject& p, const QString& archivo)
{
    const QString nombre = p.value(QLatin1String("size")).toString(QStringLiteral("A4"));
    QSizeF mm;
    if (nombre == QLatin1String("A4"))
        mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    else if (nombre == QLatin1String("Letter"))
        mm = QPageSize(QPageSize::Letter).size(QPageSize::Millimeter);
    else if (nombre == QLatin1String("Legal"))
        mm = QPageSize(QPageSize::Legal).size(QPageSize::Millimeter);
    else if (nombre == QLatin1String("roll80"))
        mm = QSizeF(80, 297);
    else if (nombre == QLatin1String("custom"))
        mm = QSizeF(p.value(QLatin1String("width")).toDouble(), p.value(QLatin1String("height")).toDouble());
    else
        invalido(archivo, QStringLiteral("page.size"));
    // The limits apply to the sides as written, before the turn: a custom 1000 x 3000 in landscape
    // passes and becomes 3000 x 1000, while one written 3000 x 1000 is refused for its width.
    if (mm.width() < 20 || mm.height() < 20 || mm.width() > 2000 || mm.height() > 5000)
        invalido(archivo, QStringLiteral("page.size"));
    // Landscape swaps the two sides, so A4 goes from 210 x 297 to 297 x 210. Any other word leaves
    // them as they are.
    if (p.value(QLatin1String("orientation")).toString() == QLatin1String("landscape"))
        mm.transpose();
    return mm;
}

} // namespace

// The source's own table comes first and the joined ones follow in order. A table joined twice
// appears twice.
QStringList OrigenDatos::tablas() const
{
    QStringList r{tabla.toUpper()};
    for (const Union& u : uniones)
        r << u.tabla.toUpper();
    return r;
}

// Until the marker has matched, a failure means "not a report of this format"; from then on the
// file is taken as one and a failure names the member at fault. The definition is returned only
// when everything has been read, so a caller never gets half of one.
DefinicionReporte LeeReporte(const QByteArray& bytes, const QString& archivo)
{
    const auto desconocido = [&] {
        return err::error(err::FormatoDesconocido, QStringLiteral("formato de reporte no reconocido: ") + archivo);
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        throw desconocido();
    const QJsonObject o = doc.object();
    if (o.value(QLatin1String("format")).toString() != QLatin1String(kMarcaFormato))
        throw desconocido();
    // toInt gives -1 for an absent version, a text or a fraction such as 1.5, so all of these are
    // refused along with other numbers.
    if (o.value(QLatin1String("version")).toInt(-1) != kVersionFormato)
        invalido(archivo, QStringLiteral("version"));

    DefinicionReporte d;
    d.archivo = archivo;
    d.titulo = o.value(QLatin1String("title")).toString();
    const QJsonObject pagina = o.value(QLatin1String("page")).toObject();
    d.pagina = tamanoPagina(pagina, archivo);
    if (pagina.contains(QLatin1String("margins"))) {
        const QJsonArray m = pagina.value(QLatin1String("margins")).toArray();
        if (m.size() != 4)
            invalido(archivo, QStringLiteral("page.margins"));
        // The four numbers go in the order of QMarginsF: left, top, right, bottom.
        d.margenes = QMarginsF(m.at(0).toDouble(), m.at(1).toDouble(), m.at(2).toDouble(), m.at(3).toDouble());
    }
    // Done also for the default margins, and against the page already turned: a custom sheet 20 mm
    // wide without "margins" is refused, because 10 + 10 leaves no width to print on.
    if (d.margenes.left() + d.margenes.right() >= d.pagina.width()
        || d.margenes.top() + d.margenes.bottom() >= d.pagina.height())
        invalido(archivo, QStringLiteral("page.margins"));

    Lector l(archivo);
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(9);
    // The report's font changes only what it names: {"size": 11} gives DejaVu Sans at 11 points.
    // It must come before the sections, whose objects copy this font.
    l.fuenteBase = l.fuente(o.value(QLatin1String("font")), base, QStringLiteral("report"));
    try {
        d.origen = l.origen(o.value(QLatin1String("data")), QStringLiteral("data"));
        const QJsonObject fs = o.value(QLatin1String("formulas")).toObject();
        for (auto it = fs.begin(); it != fs.end(); ++it)
            l.formula(it.key(), it.value(), d);
        d.encabezadoReporte = l.seccion(o, "reportHeader", QStringLiteral("report"));
        d.encabezadoPagina = l.secciones(o, "pageHeader", QStringLiteral("report"));
        d.pieReporte = l.seccion(o, "reportFooter", QStringLiteral("report"));
        // seccion does not read "keepWithRows", so it is taken from the same object here. Without
        // a footer, or without the member, it is 0.
        const double conFilas = l.numero(o.value(QLatin1String("reportFooter")).toObject(), "keepWithRows",
                                         QStringLiteral("report.reportFooter"));
        // Only whole numbers from 0 to 100 pass, which makes the cast to int exact: 2.5 is refused
        // because its floor is 2.
        if (conFilas < 0 || conFilas > 100 || conFilas != std::floor(conFilas))
            invalido(archivo, QStringLiteral("report.reportFooter.keepWithRows"));
        d.filasConPie = int(conFilas);
        d.piePagina = l.seccion(o, "pageFooter", QStringLiteral("report"));
        d.detalle = l.secciones(o, "details", QStringLiteral("report"));
        d.grupos = l.grupos(o, QString());
        const QJsonArray ss = o.value(QLatin1String("subreports")).toArray();
        for (int i = 0; i < ss.size(); ++i) {
            const QJsonObject s = ss.at(i).toObject();
            const QString donde = QStringLiteral("subreports[%1]").arg(i);
            SubReporte sr;
            sr.nombre = s.value(QLatin1String("name")).toString().trimmed();
            // A name is required because a sub-report with "requestedOnly" is printed only when
            // the caller names it.
            if (sr.nombre.isEmpty())
                invalido(archivo, donde + QStringLiteral(".name"));
            sr.soloSolicitado = s.value(QLatin1String("requestedOnly")).toBool();
            sr.origen = l.origen(s.value(QLatin1String("data")), donde + QStringLiteral(".data"));
            sr.enlace = l.pares(s.value(QLatin1String("link")), donde + QStringLiteral(".link"));
            sr.encabezado = l.seccion(s, "header", donde);
            sr.grupos = l.grupos(s, donde + QLatin1Char('.'));
            sr.detalle = l.secciones(s, "details", donde);
            sr.pie = l.seccion(s, "footer", donde);
            sr.alFinal = l.booleano(s, "afterReportFooter", donde);
            d.subreportes << sr;
        }
    } catch (const vb::VbError& e) {
        if (e.number() == err::Seleccion)   // a condition of the file that does not parse
            throw err::error(err::ReporteInvalido, QStringLiteral("reporte con errores: %1: %2").arg(archivo, e.description()));
        // An error with another number goes on unchanged, including those that already name their
        // member.
        throw;
    }
    return d;
}

// The locale is fixed, so the figures look the same on any system: the limit prints as 16.777.216.
// The "16 MB" is written out in the text and does not follow kTamanoMaximo; changing the constant
// means changing it here as well.
QString TextoReporteGrande(const QString& archivo, qint64 tamano)
{
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return QStringLiteral("El reporte %1 es demasiado grande para leerlo: ocupa %2 bytes y un reporte puede ocupar "
                          "hasta %3 bytes (16 MB).")
        .arg(archivo, es.toString(tamano), es.toString(kTamanoMaximo));
}

DefinicionReporte CargaReporte(const QString& archivo)
{
    // A local copy is read as the form it was made from: named so, its
    // pictures beside it.
    const QString nombre = FuenteDeReporte(archivo);
    QFile f;
    // Only a regular file is opened: a FIFO at that name would block.
    if (!vb::AbreArchivoRegular(f, archivo, std::numeric_limits<qint64>::max()))
        throw err::error(err::ArchivoNoEncontrado, QStringLiteral("No se encuentra el reporte: ") + nombre);
    // The size is checked before readAll, so a file that is too big is never loaded into memory.
    // One of exactly kTamanoMaximo bytes is still read.
    if (f.size() > kTamanoMaximo)
        throw err::error(err::FormatoDesconocido, TextoReporteGrande(nombre, f.size()));
    return LeeReporte(f.readAll(), nombre);
}

} // namespace report
