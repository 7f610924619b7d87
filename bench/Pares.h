// How every benchmark measures and reports: the program and its reference
// run in turns (one warm-up of each, then pairs whose order alternates), and
// the figures are medians: the program's time, the reference's time and the
// ratio of each pair, so that a burst of load on a shared machine spoils one
// pair and not the result.
//
// Each measure prints one line
//   RESULTADO <name>: programa 612.3 ms, referencia 480.1 ms, cociente 1.28 (objetivo <= 1.40) ok
// or "OBJETIVO NO ALCANZADO" at the end when the target is missed. A missed
// target does not fail the run (the machines these run on are shared);
// a benchmark whose output differs from its reference ends the program with
// a failure before anything is timed (ReferenciaConjunto.h, exigeIguales).
//
// KELO_BENCH_PARES sets the number of pairs (default 5); KELO_BENCH_SOLO=text
// runs only the measures whose name holds the text. KELO_BENCH_PERFIL=
// programa (or referencia) runs only that side, ten times
// (KELO_BENCH_PERFIL_VECES times where set), nothing compared or printed:
// what a profiler is pointed at.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pares {

// Keeps the compiler from dropping a value a loop only reads.
template <class T>
inline void usa(const T& valor)
{
    asm volatile("" : : "g"(&valor) : "memory");
}

inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds one call takes.
inline double cronometra(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

inline int cantidadPares()
{
    const int n = qEnvironmentVariableIntValue("KELO_BENCH_PARES");
    return n > 0 ? n : 5;
}

// The machine's load (the three averages of /proc/loadavg).
inline std::string carga()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> partes = f.readAll().split(' ');
    std::string s;
    for (int i = 0; i < 3 && i < partes.size(); ++i)
        s += (i ? " " : "") + partes[i].toStdString();
    return s;
}

struct Medida {
    std::string nombre;
    double programa = 0;     // ms, median
    double referencia = 0;   // ms, median
    double cociente = 0;     // median of the pairs' ratios
    double objetivo = 0;     // the ratio to stay under (0: none)
    bool alcanzado() const { return objetivo <= 0 || cociente <= objetivo; }
};

inline void imprime(const Medida& m)
{
    char objetivo[64] = "sin objetivo";
    if (m.objetivo > 0)
        std::snprintf(objetivo, sizeof objetivo, "objetivo <= %.2f", m.objetivo);
    std::printf("RESULTADO %s: programa %.1f ms, referencia %.1f ms, cociente %.2f (%s) %s [carga %s]\n",
                m.nombre.c_str(), m.programa, m.referencia, m.cociente, objetivo,
                m.alcanzado() ? "ok" : "OBJETIVO NO ALCANZADO", carga().c_str());
    std::fflush(stdout);
}

// Two measures that each give their own figure (a longest hold, say), taken
// side by side: one warm-up of each, then `n` pairs whose first alternates,
// so that the load of a shared machine falls on both sides of a pair alike;
// the medians of each side and of the pairs' ratios, printed.
inline Medida alternadas(const std::string& nombre, double objetivo, int n, const std::function<double()>& programa,
                         const std::function<double()>& referencia)
{
    programa();
    referencia();
    std::vector<double> tp, tr, cocientes;
    for (int i = 0; i < n; ++i) {
        double p = 0, r = 0;
        if (i % 2 == 0) {
            p = programa();
            r = referencia();
        } else {
            r = referencia();
            p = programa();
        }
        tp.push_back(p);
        tr.push_back(r);
        cocientes.push_back(r > 0 ? p / r : 0);
    }
    Medida m{nombre, mediana(tp), mediana(tr), mediana(cocientes), objetivo};
    imprime(m);
    return m;
}

// The program against its reference: a warm-up of each, then `n` pairs, the
// first of each pair alternating between the two. `antes`, when given, runs
// untimed before each call of the program: what the user has done before the
// measured action (fields typed, the window drawn).
inline Medida mide(const std::string& nombre, double objetivo, const std::function<void()>& programa,
                   const std::function<void()>& referencia, int n = cantidadPares(),
                   const std::function<void()>& antes = {})
{
    const auto prepara = [&] {
        if (antes)
            antes();
    };
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromStdString(nombre).contains(solo))
        return Medida{nombre};
    const QString perfil = qEnvironmentVariable("KELO_BENCH_PERFIL");
    if (!perfil.isEmpty()) {
        const int veces = qEnvironmentVariableIntValue("KELO_BENCH_PERFIL_VECES");
        for (int i = 0; i < (veces > 0 ? veces : 10); ++i) {
            if (perfil == QLatin1String("referencia")) {
                referencia();
            } else {
                prepara();
                programa();
            }
        }
        return Medida{nombre};
    }
    return alternadas(
        nombre, objetivo, n,
        [&] {
            prepara();
            return cronometra(programa);
        },
        [&] { return cronometra(referencia); });
}

// A figure that has a limit of its own instead of a reference (a time, a
// number of bytes).
inline bool informa(const std::string& nombre, double valor, const char* unidad, double limite)
{
    const bool ok = valor <= limite;
    std::printf("RESULTADO %s: %.1f %s (objetivo <= %.0f %s) %s [carga %s]\n", nombre.c_str(), valor, unidad, limite,
                unidad, ok ? "ok" : "OBJETIVO NO ALCANZADO", carga().c_str());
    std::fflush(stdout);
    return ok;
}

} // namespace pares
