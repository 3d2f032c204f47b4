#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"

#include <QByteArray>
#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPagedPaintDevice;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;
class QStackedLayout;

namespace tq {

struct AppContext;

// A document the preview shows: its PDF bytes, and the same layout painted on a printer. The
// documents are A4 whatever the printer's paper: there is no format to choose.
struct PreviewDocument {
    QString title;      // the app bar's
    QString busyText;   // while it is made: "Chargement..." or "Génération de PDF"
    QString pictureUrl; // the shop's logo
    std::function<QByteArray(const QImage& logo)> bytes;
    std::function<bool(QPagedPaintDevice& device, const QImage& logo)> paint;
};

// The preview page of an A4 document: an app bar with its title and "Fermer" (no back arrow),
// "Imprimer" (the system's print dialog, job "Document") and "Partager" (saves
// "document.pdf" where the user chooses). The document is made when the page opens, behind
// the busy overlay, with the shop's logo when it can be had and none otherwise; "Ok" shows
// once its bytes exist, a failure in the message bar and in the page.
class PdfPreview : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPreview)

public:
    enum class Status { Building, Shown, Failed };

    ~PdfPreview() override;

    Status status() const { return m_status; }
    QByteArray bytes() const { return m_bytes; }
    QPdfDocument* document() const { return m_document; }
    QString title() const;
    QPushButton* closeButton() const { return m_close; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* shareButton() const { return m_share; }

    // What "Imprimer" does once the dialog has set the printer up.
    bool printOn(QPrinter& printer) const;
    // What "Partager" does once the user has chosen where.
    bool saveTo(const QString& path) const;

Q_SIGNALS:
    void statusChanged(Status status);

protected:
    PdfPreview(AppContext& app, PreviewDocument document, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> build();
    void setStatus(Status status);
    void fitPages();
    void onCloseClicked();
    void onPrintClicked();
    void onShareClicked();

    AppContext& m_app;
    PreviewDocument m_source;
    QLabel* m_title;
    QPushButton* m_close;
    QPushButton* m_print;
    QPushButton* m_share;
    QStackedLayout* m_body;
    QLabel* m_message;
    QPdfView* m_view;
    QPdfDocument* m_document;
    QBuffer m_buffer;
    QByteArray m_bytes;
    QImage m_logo;
    Status m_status = Status::Building;
};

// The A4 sale invoice.
class ViewSalePDF final : public PdfPreview {
    Q_OBJECT

public:
    ViewSalePDF(AppContext& app, const SaleTransactionModel& saleTransaction,
                const PersonalInformationModel& profile, QWidget* parent = nullptr);
};

// The A4 purchase invoice.
class ViewPurchasePDF final : public PdfPreview {
    Q_OBJECT

public:
    ViewPurchasePDF(AppContext& app, const PurchaseTransactionModel& purchaseTransaction,
                    const PersonalInformationModel& profile, QWidget* parent = nullptr);
};

// The A4 receipt of one due payment.
class ViewDuePDF final : public PdfPreview {
    Q_OBJECT

public:
    ViewDuePDF(AppContext& app, const DueTransactionModel& dueTransaction,
               const PersonalInformationModel& profile, QWidget* parent = nullptr);
};

} // namespace tq
