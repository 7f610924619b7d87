// The rows of the list dialog: a table model holding one text per cell, a
// tick, a bold flag and a text colour per row (no widget item per cell).
// Sorting reorders the rows themselves, as the suite's list did, so a row's
// position is its place in the list as shown.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <optional>

class ListaConsultaModelo : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListaConsultaModelo(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Text order of one column (blanks kept), stable.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // ---- columns -------------------------------------------------------------
    void LimpiaColumnas();
    void AgregaColumna(const QString& titulo);
    QString TituloColumna(int columna) const;   // 0-based
    int CantidadColumnas() const { return titulos_.size(); }

    // ---- rows ----------------------------------------------------------------
    void LimpiaFilas();
    // Appends rows at once (one model reset per batch).
    struct Fila {
        QStringList textos;
        bool marcada = false;
        bool negrita = false;
        std::optional<QColor> color;
    };
    void AgregaFilas(const QList<Fila>& filas);
    int CantidadFilas() const { return filas_.size(); }
    // Text of a cell; "" past the row's texts.
    QString Texto(int fila, int columna) const;
    void setTexto(int fila, int columna, const QString& texto);
    bool Marcada(int fila) const;
    void setMarcada(int fila, bool marcada);
    const Fila& FilaEn(int fila) const { return filas_.at(fila); }

    void setConMarcas(bool conMarcas);
    bool ConMarcas() const { return conMarcas_; }

private:
    QStringList titulos_;
    QList<Fila> filas_;
    bool conMarcas_ = false;
};
