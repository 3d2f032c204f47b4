#include "ui/purchase/purchase_list.h"

#include "provider/provider_scope.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/purchase/purchase_edit.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TransactionListTexts purchaseListTexts()
{
    TransactionListTexts texts;
    texts.objectName = u"purchaseList"_s;
    texts.title = u"Liste d'achat"_s;
    texts.empty = u"Aucune transaction d'achat trouvée"_s;
    texts.dueHeader = u"dû"_s;
    texts.unpaid = u"Dû"_s;
    texts.skipped = u"Achats illisibles non affichés : %1"_s;
    texts.sideBarEntry = SideBarEntry::PurchaseList;
    texts.cellLines = 2;
    return texts;
}

} // namespace

PurchaseList::PurchaseList(AppContext& app, QWidget* parent)
    : PurchaseList(app, new PurchaseListModel(purchaseListTexts()), parent)
{
}

PurchaseList::PurchaseList(AppContext& app, PurchaseListModel* model, QWidget* parent)
    : TransactionList(app, model, parent)
    , m_model(model)
{
    follow(m_app.providers.purchaseTransitionProvider, m_model);
}

PurchaseList::~PurchaseList() = default;

QWidget* PurchaseList::openInvoiceFor(const QString& key)
{
    const PurchaseTransactionModel* purchase = recordFor(*m_model, key);
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    if (purchase == nullptr || profile == nullptr)
        return nullptr;
    auto* invoice = new PurchaseInvoice(m_app, *purchase, *profile, false);
    m_app.router.pushPage(invoice);
    return invoice;
}

QWidget* PurchaseList::openEditFor(const QString& key)
{
    const PurchaseTransactionModel* purchase = recordFor(*m_model, key);
    if (purchase == nullptr)
        return nullptr;
    auto* edit = new PurchaseEdit(m_app, *purchase);
    m_app.router.pushPage(edit);
    return edit;
}

} // namespace tq
