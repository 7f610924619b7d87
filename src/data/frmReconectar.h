// The reconnect window: shown by DB_Dll while it tries to reopen a lost
// connection in series of attempts (DB_Dll::IntentaReconexion). Its buttons
// only set flags that the loop reads: "Reintentar" starts a new series at
// once, "Cerrar Sistema" gives up (the program then ends).
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class frmReconectar : public QDialog {
    Q_OBJECT
public:
    // The shared instance, created (loaded) on first use.
    static frmReconectar& instancia();
    static bool cargado();
    // Unloads the shared instance (hides and drops it); harmless when none.
    static void descarga();

    // The wait between two attempts (500 ms in the program). The default
    // waits on a local event loop, so the buttons keep working; tests put
    // their own here (nothing = the default).
    using Espera = std::function<void(int milisegundos)>;
    static void setEspera(Espera espera);
    static void espera(int milisegundos);

    bool Cancelar = false;
    bool Reintentar = false;

    QLabel* lblMensaje = nullptr;
    QProgressBar* prgIntentos = nullptr;
    QPushButton* CmdReintentar = nullptr;
    QPushButton* cmdCancelar = nullptr;

    static QString Titulo();   // "Intentando reconectar con el servidor…"

    // Escape does not close the window: only the loop unloads it.
    void reject() override {}

private:
    explicit frmReconectar(QWidget* parent = nullptr);
    void Form_Load();
};
