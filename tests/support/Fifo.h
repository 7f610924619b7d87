// A FIFO (named pipe) where a file is expected, and a watchdog for code that
// must refuse it instead of waiting for a writer: the code runs on a helper
// thread; if it has not returned within the time given, the test fails and
// the FIFO is opened for writing so the waiting reader wakes and the test
// can end.
#pragma once

#include <QString>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#ifdef Q_OS_UNIX
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

#ifdef Q_OS_UNIX
inline bool creaFifo(const QString& ruta)
{
    return ::mkfifo(QFile::encodeName(ruta).constData(), 0600) == 0;
}

// Runs `f` and returns its result; a call still waiting after `segundos`
// is a failure of the test.
template <typename F>
auto sinEsperarA(const QString& fifo, F f, int segundos = 10) -> decltype(f())
{
    std::packaged_task<decltype(f())()> tarea(std::move(f));
    auto resultado = tarea.get_future();
    std::thread hilo(std::move(tarea));
    if (resultado.wait_for(std::chrono::seconds(segundos)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting on the FIFO " << fifo.toStdString();
        // A writer lets the waiting open return.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    hilo.join();
    return resultado.get();
}
#endif

} // namespace testsupport
