#include "ui/sale/sale_list.h"

#include "provider/provider_scope.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TransactionListTexts saleListTexts()
{
    TransactionListTexts texts;
    texts.objectName = u"saleList"_s;
    texts.title = u"Liste de vente"_s;
    texts.empty = u"Aucune transaction de vente trouvée"_s;
    texts.dueHeader = u"Du"_s;
    texts.unpaid = u"Du"_s;
    texts.skipped = u"Ventes illisibles non affichées : %1"_s;
    texts.sideBarEntry = SideBarEntry::SaleList;
    return texts;
}

} // namespace

SaleList::SaleList(AppContext& app, QWidget* parent)
    : SaleList(app, new SaleListModel(saleListTexts()), parent)
{
}

SaleList::SaleList(AppContext& app, SaleListModel* model, QWidget* parent)
    : TransactionList(app, model, parent)
    , m_model(model)
{
    follow(m_app.providers.transitionProvider, m_model);
}

SaleList::~SaleList() = default;

QWidget* SaleList::openInvoiceFor(const QString& key)
{
    const SaleTransactionModel* sale = recordFor(*m_model, key);
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    if (sale == nullptr || profile == nullptr)
        return nullptr;
    auto* invoice = new SaleInvoice(m_app, *sale, *profile, false);
    m_app.router.pushPage(invoice);
    return invoice;
}

QWidget* SaleList::openEditFor(const QString& key)
{
    const SaleTransactionModel* sale = recordFor(*m_model, key);
    if (sale == nullptr)
        return nullptr;
    auto* edit = new SaleEdit(m_app, *sale);
    m_app.router.pushPage(edit);
    return edit;
}

} // namespace tq
