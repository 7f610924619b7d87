// frmAcceso: the login and connection window.
//
// The user types the application user and password, the database and the
// server; picks one of the connections registered on this workstation
// (BASES.TXT, list lstBases); registers the typed connection (Registrar) or
// puts a desktop launcher that starts the program on it (Crear Acceso
// Directo). Callers work on the shared instance:
//
//   frmAcceso& f = frmAcceso::Instancia();          // loads it (Form_Load) when needed
//   f.TxtDbName->setText(...); ...                  // preset the boxes
//   f.MostrarModal();                               // until Conectar / Cancelar / Esc
//   if (f.Aceptar) { ... read the boxes ... }
//   frmAcceso::Descarga();                          // the data-access object unloads it
//
// Conectar copies the typed user and password to the sign-in variables
// through the function installed with setDestinoSesion (the start-up
// subsystem installs it), sets Aceptar, registers the typed connection when
// BASES.TXT does not exist yet, and hides the window. Nothing typed is
// validated; a box still showing its cue text passes the cue on.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "data/ArchivoBases.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its loading (Form_Load).
    explicit frmAcceso(QWidget* parent = nullptr);
    ~frmAcceso() override;

    // ---- the window's interface ---------------------------------------------
    bool Aceptar = false;
    void RegistrarBases();
    // Starts the command line and waits, letting events through, until the
    // process ends. False (and "Error al ejecutar el comando" in ErrDevuelto)
    // when the process cannot be followed; a command that cannot be started
    // raises VbError 53.
    bool EjecutarCmdRegDB(const QString& Archivo, QString* ErrDevuelto = nullptr);
    void llenarList();
    void DatosBase(const QString& Nombre);
    // True when a connection with these values opens (on gDB().gCnn, left
    // closed). Never raises.
    bool ExisteBaseDeDatos(const QString& Servidor, const QString& Dbname, const QString& Usuario,
                           const QString& Password, const QString& Proveedor = QString());
    void AsignarDatosBase();
    void MensajeInicial(QLineEdit* ObjTxt);

    // ---- event handlers (the buttons and the list call them) -----------------
    void bcAceptar_Click();
    void bcCancelar_Click();
    void CmdLineaComando_Click();
    void CmdRegistrar_Click();
    void Label8_Click();

    // ---- controls -------------------------------------------------------------
    QLabel* Label1[3] = {};        // control array: 0 "AUTENTICACION", 1 "Conexiones registradas", 2 the title band
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* framAcceso = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TxtUserId = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* TxtUserPassword = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* TxtDbName = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* TxtServidor = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* CboPlataformaDB = nullptr;
    QLineEdit* TxtPuerto = nullptr;
    QListWidget* lstBases = nullptr;
    QPushButton* CmdRegistrar = nullptr;
    QPushButton* CmdLineaComando = nullptr;
    QFrame* Line1 = nullptr;
    QPushButton* bcAceptar = nullptr;
    QPushButton* bcCancelar = nullptr;

    // ---- private state, readable for tests -----------------------------------
    QString ServidorActual() const { return mServidorActual; }
    QString BaseActual() const { return mBaseActual; }
    QString PuertoActual() const { return mPuerto; }
    QString RutaArchivoBases() const { return mArchivo; }

    // The vendor's web address shown by Label8 and opened by its click.
    static QString DireccionWeb();

    // ---- the shared instance ----------------------------------------------------
    static frmAcceso& Instancia();   // loads the window when it is not loaded
    static bool Cargado();
    static void Descarga();          // unloads it (the next Instancia() loads it again)

    // Shows the window modally. By default exec(); tests install a function
    // that works the real window (types, clicks) and leaves it hidden.
    using Mostrar = std::function<void(frmAcceso& f)>;
    static void setMostrarModal(Mostrar mostrar);
    void MostrarModal();

    // Where Conectar puts the typed user and password (gUsuarioLogeado and
    // gClaveUsuario of the start-up subsystem).
    using DestinoSesion = std::function<void(const QString& usuario, const QString& clave)>;
    static void setDestinoSesion(DestinoSesion destino);

protected:
    void reject() override;   // Esc and the window's close act as Cancelar
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void construye();
    void Form_Load();
    void Oculta(int resultado);
    void ArrancaOdbc(const QString& servidor, const QString& base);

    QString mArchivo;          // full path of BASES.TXT
    RegistroBases mRegistro;   // the record last read
    QString mServidorActual;
    QString mBaseActual;
    QString mPuerto;
    bool mEnCue = false;
};
