#include "codesearch/TeclasEnOrden.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <exception>

TeclasEnOrden::TeclasEnOrden(QWidget* ventana) : ventana_(ventana) {}

TeclasEnOrden::~TeclasEnOrden() = default;

TeclasEnOrden::Ocupado::Ocupado(TeclasEnOrden& t) : t_(t)
{
    ++t_.ocupado_;
}

TeclasEnOrden::Ocupado::~Ocupado()
{
    // Leaving by an exception (the program ending) hands nothing on.
    if (--t_.ocupado_ == 0 && std::uncaught_exceptions() == 0)
        t_.Despacha();
}

bool TeclasEnOrden::Entrega(QWidget* destino, QKeyEvent* e, const std::function<bool()>& previa)
{
    if (e == reenviada_)
        return false;
    if (e != turno_ && (ocupado_ > 0 || !espera_.empty())) {
        espera_.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(e->clone())));
        return true;
    }
    Ocupado ocupado(*this);
    const QPointer<QWidget> hacia(destino);
    if (previa() || !hacia)
        return true;
    const QKeyEvent* anterior = reenviada_;
    reenviada_ = e;
    QCoreApplication::sendEvent(hacia, e);
    reenviada_ = anterior;
    return true;
}

void TeclasEnOrden::Despacha()
{
    if (despachando_)
        return;
    despachando_ = true;
    while (ocupado_ == 0 && !espera_.empty()) {
        std::unique_ptr<QKeyEvent> k = std::move(espera_.front());
        espera_.pop_front();
        // The window hands the key to its focus widget of the moment (and
        // drops it while a modal dialog blocks the window), as for a key
        // typed now.
        QObject* hacia = nullptr;
        if (ventana_) {
            QWidget* w = ventana_->window();
            hacia = w->windowHandle() ? static_cast<QObject*>(w->windowHandle()) : static_cast<QObject*>(w->focusWidget());
        }
        if (!hacia)
            continue;
        const QKeyEvent* anterior = turno_;
        turno_ = k.get();
        try {
            QCoreApplication::sendEvent(hacia, k.get());
        } catch (...) {
            turno_ = anterior;
            despachando_ = false;
            throw;
        }
        turno_ = anterior;
    }
    despachando_ = false;
}

void TeclasEnOrden::Pulsada(const QObject* campo, int tecla)
{
    if (campo)
        pulsadas_.insert(tecla, campo);
    else
        pulsadas_.remove(tecla);
}

bool TeclasEnOrden::Soltada(const QObject* campo, int tecla)
{
    const auto it = pulsadas_.constFind(tecla);
    const bool propia = it != pulsadas_.cend() && campo && it.value() == campo;
    if (it != pulsadas_.cend())
        pulsadas_.erase(it);
    return propia;
}
