// Another program that writes to the shop again and again, each write given
// up at once when the shop is held (no wait for the lock): the longest
// stretch between two of its writes is the longest the shop was held, what a
// program waiting for the lock would have waited.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QString>

#include "ReferenciaConjunto.h"

class OtroPrograma {
public:
    explicit OtroPrograma(const QString& archivo)
    {
        if (sqlite3_open_v2(archivo.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            std::exit(1);
        sqlite3_create_collation(db_, "KELOCI", SQLITE_UTF8, nullptr, referencia::keloci);
        sqlite3_exec(db_, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        if (!escribe()) {
            std::fprintf(stderr, "the other program cannot write: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        hilo_ = std::thread([this] {
            auto ultima = reloj::now();
            while (!fin_) {
                if (escribe()) {
                    const auto ahora = reloj::now();
                    mayor_ = std::max(mayor_, std::chrono::duration<double, std::milli>(ahora - ultima).count());
                    ultima = ahora;
                    ++escrituras_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            mayor_ = std::max(mayor_, std::chrono::duration<double, std::milli>(reloj::now() - ultima).count());
        });
    }
    ~OtroPrograma()
    {
        termina();
        sqlite3_close(db_);
    }
    // The longest stretch without a write, in ms.
    double termina()
    {
        if (hilo_.joinable()) {
            fin_ = true;
            hilo_.join();
        }
        return mayor_;
    }
    long escrituras() const { return escrituras_; }

private:
    using reloj = std::chrono::steady_clock;
    bool escribe()
    {
        const bool hecho = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                           && sqlite3_exec(db_, "UPDATE TA_CONFIGURACION SET VALORAUX = VALORAUX WHERE CLAVE = 'CUIT'",
                                           nullptr, nullptr, nullptr)
                                  == SQLITE_OK
                           && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return hecho;
    }
    sqlite3* db_ = nullptr;
    std::thread hilo_;
    std::atomic<bool> fin_{false};
    double mayor_ = 0;
    long escrituras_ = 0;
};

