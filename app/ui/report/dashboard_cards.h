#pragma once

#include "provider/provider.h"
#include "ui/report/dashboard_figures.h"
#include "ui/shell/theme.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QStackedLayout;

namespace tq {

class PictureLoader;

// A line one unit high of 80 equal segments, alternately grey and clear.
class DashedRule final : public QWidget {
    Q_OBJECT

public:
    explicit DashedRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A card with one amount: the title, "XOF " and the value, and the icon on a tinted patch.
class TotalCountWidget final : public QFrame {
    Q_OBJECT

public:
    TotalCountWidget(const QString& title, const QString& value, theme::Glyph icon,
                     const QColor& accent, QWidget* parent = nullptr);

    // The value's size in a window `windowWidth` wide: 13 below 1000, else 1.6 % of it.
    static qreal valuePixelSize(int windowWidth);
    QString valueText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_value;
};

// The card with the number of buyers, always titled "Nouveaux clients".
class CustomerCountWidget final : public QFrame {
    Q_OBJECT

public:
    CustomerCountWidget(const QString& title, const QString& count, theme::Glyph icon, int percent,
                        const QColor& accent, QWidget* parent = nullptr);

    // 14 below 1000, else 1.8 % of the window width.
    static qreal countPixelSize(int windowWidth);
    QString titleText() const;
    QString countText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_count;
};

// A titled card of at most five rows: a name and "XOF " with its amount.
class ReportTableWidget final : public QFrame {
    Q_OBJECT

public:
    ReportTableWidget(theme::Glyph icon, const QString& title, const QColor& accent,
                      const QList<HomeReport>& rows, QWidget* parent = nullptr);

    // Each row shown, as "name|XOF amount".
    QStringList shownRows() const;
};

// "Client du mois": picture, "#" and phone, name, "XOF " and the amount.
class TopCustomerTable final : public QFrame {
    Q_OBJECT

public:
    TopCustomerTable(PictureLoader& pictures, const QList<TopCustomer>& rows,
                     QWidget* parent = nullptr);
    QStringList shownRows() const; // "#phone|name|XOF amount"
};

// "Produit le plus vendu": picture, "#" and code, name, "XOF " and the sale price.
class MtTopListTable final : public QFrame {
    Q_OBJECT

public:
    MtTopListTable(PictureLoader& pictures, const QList<TopSellReport>& rows,
                   QWidget* parent = nullptr);
    QStringList shownRows() const; // "#code|name|XOF price"
};

// "Inventaire": the stock value and the products that run low.
class InventoryCard final : public QFrame {
    Q_OBJECT

public:
    InventoryCard(const QString& stockValueText, const QList<LowStockRow>& lowStock,
                  QWidget* parent = nullptr);
    QString stockValueShown() const;
    QStringList shownRows() const; // "name|stock"

private:
    QLabel* m_value;
    QWidget* m_lowStock;
};

} // namespace tq
