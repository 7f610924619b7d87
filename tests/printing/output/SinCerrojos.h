// The environment of a program whose flock() calls on the files under a
// folder fail with ENOLCK, as on a network folder whose lock service cannot be
// reached (tests/support/programas/SinCerrojos.c, preloaded into it).
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#ifdef KELO_SIN_CERROJOS
inline QList<QPair<QString, QString>> EntornoSinCerrojos(const QString& carpeta)
{
    // A sanitized program checks that its runtime is the first library it
    // loads: the preloaded one comes before it.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    asan += (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("verify_asan_link_order=0");
    QDir().mkpath(carpeta);
    return {{QStringLiteral("LD_PRELOAD"), QStringLiteral(KELO_SIN_CERROJOS)},
            {QStringLiteral("KELO_PRUEBA_SIN_CERROJOS"), QFileInfo(carpeta).canonicalFilePath()},
            {QStringLiteral("ASAN_OPTIONS"), asan}};
}
#endif
