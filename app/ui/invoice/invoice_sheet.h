#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;

namespace tq {

class PictureLoader;

// What an invoice sheet shows, worked out from its record and the shop profile: every text as
// it stands on screen. The sheet widget only places them.
struct InvoiceSheetContent {
    struct Row {
        QString left;
        QString right;

        bool operator==(const Row&) const = default;
    };
    struct Line {
        QStringList cells;
        QString serials; // "En série: [A1, B2]" under the product, or ""

        bool operator==(const Line&) const = default;
    };
    struct Total {
        QString label;
        QString value;
        bool band = false; // white bold on the accent colour

        bool operator==(const Total&) const = default;
    };

    QString companyName;
    QString countryName;
    QString phoneNumber;
    QString pictureUrl;
    QString title;
    QList<Row> party;
    QStringList headings;
    QList<int> columnWidths; // every column but the last, which takes the rest
    int headingHeight = 30;
    int rowHeight = 0;  // 0: as high as the row's text needs
    bool rules = false; // a grey rule under each line
    QList<Line> lines;
    QList<Total> totals;
    int bandWidth = 250;
};

InvoiceSheetContent saleSheetContent(const SaleTransactionModel& sale,
                                     const PersonalInformationModel& profile);
InvoiceSheetContent purchaseSheetContent(const PurchaseTransactionModel& purchase,
                                         const PersonalInformationModel& profile);
// The due statement of the narrow and wide windows.
InvoiceSheetContent dueSheetContent(const DueTransactionModel& due,
                                    const PersonalInformationModel& profile);
// The tablet card's: "Facturer à:" on a line of its own, no seller, its own table headings.
InvoiceSheetContent tabletDueSheetContent(const DueTransactionModel& due,
                                          const PersonalInformationModel& profile);

// An amount as the screens show it: "XOF 300.0".
QString screenAmount(Money amount);

// The sheet: header with the shop's picture, title, party rows, line table and totals, on a
// white card.
class InvoiceSheet final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceSheet)

public:
    InvoiceSheet(const InvoiceSheetContent& content, PictureLoader& pictures,
                 QWidget* parent = nullptr);
    ~InvoiceSheet() override;

    // Every text the sheet shows, top to bottom, for the tests.
    QStringList texts() const;

private:
    QWidget* header(const InvoiceSheetContent& content);
    QWidget* table(const InvoiceSheetContent& content);
    QWidget* totals(const InvoiceSheetContent& content);
    QCoro::Task<void> loadPicture(PictureLoader& pictures, QString address);

    QLabel* m_picture;
};

} // namespace tq
