// How the data-access object asks the user for a connection: the login form
// frmAcceso plugs itself in here, tests plug in a scripted answer. The object
// presets the boxes, the host shows the form modally and says whether the
// user accepted; on acceptance the object reads the boxes back.
#pragma once

#include <QString>
#include <functional>

struct DatosLogin {
    QString TxtDbName;
    QString TxtServidor;
    QString TxtUserId;
    QString TxtUserPassword;
    // 0 SQL Server, above 0 Oracle; read back -1 when the form showed an
    // embedded shop's own platform (no entry of its list chosen).
    int CboPlataformaDB = 0;
};

class LoginFormHost {
public:
    virtual ~LoginFormHost() = default;
    // Shows the form with the given values; true when the user accepted
    // (the form's Aceptar flag), with the values as the user left them.
    virtual bool PideConexion(DatosLogin& datos) = 0;
};

// A host made of a function, for tests and small callers.
class LoginFormFunction : public LoginFormHost {
public:
    explicit LoginFormFunction(std::function<bool(DatosLogin&)> f) : f_(std::move(f)) {}
    bool PideConexion(DatosLogin& datos) override { return f_ ? f_(datos) : false; }

private:
    std::function<bool(DatosLogin&)> f_;
};

// Installs the host (not owned); nullptr means no form: every request is
// answered as a cancelled form.
void setLoginFormHost(LoginFormHost* host);
LoginFormHost* loginFormHost();
