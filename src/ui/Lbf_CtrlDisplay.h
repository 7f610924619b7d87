// The notice window: a small borderless, translucent window centred on the
// screen with three text lines, a busy animation and an optional cancel
// button whose caption doubles as the cancel flag ("Abortado" = cancelled).
// Only Dll_Display creates and drives it.
#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
public:
    explicit Lbf_CtrlDisplay(QWidget* parent = nullptr);

    // Designed client size in pixels (7845 x 2790 twips).
    static constexpr int kAncho = 523;
    static constexpr int kAlto = 186;
    // Constant opacity of the layered window, of 255.
    static constexpr int kOpacidad = 200;

    QLabel* LblCtrol[3] = {nullptr, nullptr, nullptr};  // objectName "LblCtrol", property "Index" 0..2
    QLabel* Image1 = nullptr;
    QList<QPixmap> ImageList1;                          // frames 1..12 of the animation (index 0 = frame 1)
    QTimer* Timer1 = nullptr;
    QPushButton* CmdDisplayCancelar = nullptr;

    int contador() const { return contador_; }
    // The frame last shown in Image1 (1-based; 0 when none was shown).
    int cuadroMostrado() const { return cuadro_; }

public slots:
    void Timer1_Timer();
    void CmdDisplayCancelar_Click();

protected:
    // The window stays while its work runs: a request to close it is turned
    // down, and counts as the cancel button where the work shows one.
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void MostrarCuadro(int n);

    int contador_ = 0;
    int cuadro_ = 0;
};
