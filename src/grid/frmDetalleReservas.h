// frmDetalleReservas: the reservations of an article in a warehouse, or the
// article's pending deliveries, in a paged grid.
//
// The caller sets IdArticulo (stored form, 25 characters), IdDeposito
// (stored form, 4 characters; empty selects the pending deliveries) and
// DepEspecial, then shows the dialog modally (exec). For the special
// warehouse the program's shared connection is pointed at the group
// company's database while the dialog is open, because the grid reads
// through that connection; it points at the signed-in user's database again
// however the dialog closes ("&Cerrar", Esc, the close box, or the dialog
// being destroyed).
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class ZkDbGrid;

class frmDetalleReservas : public QDialog {
    Q_OBJECT
public:
    explicit frmDetalleReservas(QWidget* parent = nullptr);
    ~frmDetalleReservas() override;

    // ---- public variables, set before the dialog loads ------------------------
    QString IdArticulo;
    QString IdDeposito;
    bool DepEspecial = false;

    ZkDbGrid* ZkDbGrid1 = nullptr;
    QPushButton* cmdCancelar = nullptr;
    QLabel* lblTitulo = nullptr;

    // Load: runs once, when the dialog is first shown (or when called).
    void Form_Load();
    void cmdCancelar_Click();

    // The statements the grid is given.
    static QString SentenciaReservas(const QString& articulo, const QString& deposito);
    static QString SentenciaPendientes(const QString& articulo);

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ponTitulo();
    void restauraConexion();

    bool cargado_ = false;
    bool conexionCambiada_ = false;
    QString mServidor;
    QString mDBName;
    QString mUsuario;
    QString mUserPassWord;
};
