// Fixtures of the command bar tests: a bar on a scratch application folder,
// a recorder of its signals, and PNG files written on demand.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <memory>

#include "ui/UiTestSupport.h"
#include "ui/commandbar/BolsaPropiedades.h"
#include "ui/commandbar/UtilVek.h"

namespace uitest {

struct BarraFixture {
    AppFolder app;
    std::unique_ptr<UtilVek> bar;
    QStringList clicks;
    QStringList avisos;  // PropertyChanged names
    QList<QPair<bool, QString>> checks;

    // A new bar, vertical (70 x 700 pixels) unless a size is given.
    explicit BarraFixture(QSize size = QSize(70, 700))
    {
        bar = std::make_unique<UtilVek>();
        bar->resize(size);
        QObject::connect(bar.get(), &UtilVek::click, [this](QString& k) { clicks << k; });
        QObject::connect(bar.get(), &UtilVek::PropertyChanged, [this](const QString& n) { avisos << n; });
        QObject::connect(bar.get(), &UtilVek::CheckClick,
                         [this](bool c, const QString& t) { checks.append({c, t}); });
    }
    // A square PNG (or w x h) of one colour in the application folder's
    // sub-folder; returns the folder as the suite writes it (with "\").
    QString png(const QString& sub, const QString& name, int w, int h, QColor c = Qt::red) const
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(c);
        const QString dir = app.path() + QLatin1Char('/') + sub;
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + name, "PNG");
        return app.path() + QLatin1Char('/') + sub + QLatin1Char('\\');
    }
};

} // namespace uitest
