// Shared pieces of the libFuzzer targets of this folder. Each target defines
// LLVMFuzzerTestOneInput; the replay test of the regular test suite compiles
// the same sources with the entry points renamed and calls them on every
// corpus file, so the corpora are checked on every build without the fuzzer.
#pragma once

#include "platform/prompt/Prompt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString texto(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

// The input cut at the byte 0x01 into at most n parts (the last keeps the rest).
inline QStringList partes(const uint8_t* data, size_t size, int n)
{
    QStringList p = texto(data, size).split(QChar(1));
    while (p.size() > n) {
        const QString ultima = p.takeLast();
        p.last() += QChar(1) + ultima;
    }
    while (p.size() < n)
        p << QString();
    return p;
}

// The same cut on the raw bytes, for file contents.
inline QList<QByteArray> partesBytes(const uint8_t* data, size_t size, int n)
{
    QList<QByteArray> p = bytes(data, size).split('\x01');
    while (p.size() > n) {
        const QByteArray ultima = p.takeLast();
        p.last() += '\x01' + ultima;
    }
    while (p.size() < n)
        p << QByteArray();
    return p;
}

// A property that does not hold is a finding: report it and stop, as a crash.
#define FUZZ_CHECK(cond)                                                                                       \
    do {                                                                                                       \
        if (!(cond)) {                                                                                         \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                  \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (0)

// The application folder of the targets that read files: a private folder
// made on first use and named by KELO_APPDIR.
inline QString carpetaAplicacion()
{
    static QTemporaryDir carpeta;
    static const bool puesta = [] {
        qputenv("KELO_APPDIR", carpeta.path().toLocal8Bit());
        QDir().mkpath(carpeta.path() + QStringLiteral("/data"));
        qputenv("KELO_DATADIR", (carpeta.path() + QStringLiteral("/data")).toLocal8Bit());
        return true;
    }();
    (void)puesta;
    return carpeta.path();
}

inline void escribe(const QString& ruta, const QByteArray& contenido)
{
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(contenido);
}

// Answers every message box with OK and every input box with a fixed text,
// so targets that may prompt run unattended.
class RespuestasFijas : public prompt::Handler {
public:
    int msgBox(const QString&, int, const QString&) override { return prompt::vbOK; }
    QString inputBox(const QString&, const QString&, const QString& defecto, bool* ok) override
    {
        if (ok)
            *ok = true;
        return defecto + QStringLiteral("!");
    }
    [[noreturn]] void endProgram(int) override { std::abort(); }
};

// Installs RespuestasFijas for the lifetime of the object.
class ConRespuestasFijas {
public:
    ConRespuestasFijas() : anterior_(prompt::installedHandler()) { prompt::setHandler(&respuestas_); }
    ~ConRespuestasFijas() { prompt::setHandler(anterior_); }

private:
    RespuestasFijas respuestas_;
    prompt::Handler* anterior_;
};

} // namespace fuzz
