// A laid-out report drawn the cheapest way: its marks straight on QPdfWriter,
// with nothing read or laid out (what the report benchmarks compare the
// report printer's PDF with), and a PDF's bytes without what changes from
// one writing to the next.
#pragma once

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/report/Documento.h"

namespace pdfref {

// The reference: the laid-out voucher's drawing, straight on QPdfWriter.
inline void dibuja(const report::Documento& doc, const QString& archivo)
{
    QPdfWriter w(archivo);
    w.setTitle(doc.titulo);
    w.setCreator(QStringLiteral("fichastock"));
    w.setResolution(600);
    // The page size is handed over upright and the orientation turns it: a page of 297 x 210 mm is
    // passed as 210 x 297 with Landscape. ExactMatch keeps the given measures instead of snapping
    // to a near standard size.
    const bool apaisada = doc.pagina.width() > doc.pagina.height();
    w.setPageLayout(QPageLayout(QPageSize(apaisada ? doc.pagina.transposed() : doc.pagina, QPageSize::Millimeter, QString(),
                                          QPageSize::ExactMatch),
                                apaisada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                QPageLayout::Millimeter));
    // Declared after the writer so that it is destroyed first, which ends the painting and
    // completes the file by the time the function returns.
    QPainter p(&w);
    // Dots per millimetre: at 600 dpi about 23.62, so a width of 210 mm becomes some 4961 dots.
    const double k = w.logicalDpiX() / 25.4, ky = w.logicalDpiY() / 25.4;
    const int total = int(doc.paginas.size());
    for (int i = 0; i < total; ++i) {
        // The painter already starts on a first page, so a new one is asked for only between
        // pages; otherwise the PDF would gain a blank sheet.
        if (i > 0)
            w.newPage();
        int fuente = -1;
        p.setPen(Qt::black);
        for (const report::Trazo& t : doc.paginas[i]) {
            const QRectF r(t.rect.x() * k, t.rect.y() * ky, t.rect.width() * k, t.rect.height() * ky);
            switch (t.tipo) {
            case report::Trazo::Tipo::Texto:
                if (t.fuente != fuente)
                    p.setFont(doc.fuentes.at(fuente = t.fuente));
                // Page numbers are resolved while drawing, from the zero-based index: the first of
                // three pages gives "Página 1 de 3".
                if (t.especial == report::Trazo::Especial::Pagina)
                    p.drawText(r, t.alineacion, QString::number(i + 1));
                else if (t.especial == report::Trazo::Especial::TotalPaginas)
                    p.drawText(r, t.alineacion, QString::number(total));
                else if (t.especial == report::Trazo::Especial::PaginaDeTotal)
                    p.drawText(r, t.alineacion, QStringLiteral("Página %1 de %2").arg(i + 1).arg(total));
                else
                    p.drawText(r, t.alineacion, t.texto);
                break;
            case report::Trazo::Tipo::Linea:
            case report::Trazo::Tipo::Caja: {
                QPen pen(Qt::black);
                pen.setWidthF(t.grosor * k);
                p.setPen(pen);
                // A line runs along the diagonal of its rectangle, so one of zero height is
                // horizontal and one of zero width vertical.
                if (t.tipo == report::Trazo::Tipo::Linea)
                    p.drawLine(r.topLeft(), r.bottomRight());
                else
                    p.drawRect(r);
                p.setPen(Qt::black);
                break;
            }
            case report::Trazo::Tipo::Imagen: {
                const QImage& img = doc.imagenes.at(t.imagen);
                // The image grows or shrinks to fit its rectangle without distortion and stays at
                // the top left: 400 x 200 pixels in 1000 x 1000 dots take 1000 x 500.
                p.drawImage(QRectF(r.topLeft(), QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio)), img);
                break;
            }
            }
        }
    }
}

// A PDF's bytes without the moment it was written and its identifier.
inline std::string sinFecha(const QString& archivo)
{
    QFile f(archivo);
    // Ending the run here keeps two unreadable files from comparing equal as empty texts.
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(archivo));
        std::exit(1);
    }
    QByteArray b = f.readAll();
    static const QRegularExpression fecha(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    static const QRegularExpression id(QStringLiteral("/ID \\[<[0-9a-fA-F]*> <[0-9a-fA-F]*>\\]"));
    static const QRegularExpression xmp(QStringLiteral("<xmp:CreateDate>[^<]*</xmp:CreateDate>|"
                                                       "<xmp:ModifyDate>[^<]*</xmp:ModifyDate>|"
                                                       "<xmp:MetadataDate>[^<]*</xmp:MetadataDate>|"
                                                       "<xmpMM:DocumentID>[^<]*</xmpMM:DocumentID>|"
                                                       "<xmpMM:InstanceID>[^<]*</xmpMM:InstanceID>"));
    // Latin-1 maps each byte to one character and back, so binary streams come through unchanged.
    QString t = QString::fromLatin1(b);
    // Whole entries are cut out, which shifts the byte offsets a PDF records: the result serves
    // for comparing, not for opening.
    t.replace(fecha, QString()).replace(id, QString()).replace(xmp, QString());
    return t.toLatin1().toStdString();
}

} // namespace pdfref
