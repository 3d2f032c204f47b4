/*
 * Sets up the shared transaction list for purchases: it supplies the French texts, the side bar
 * entry and the purchase provider, and leaves the work on the rows to TransactionListOn.
 */
#include "ui/purchase/purchase_list.h"

#include "provider/provider_scope.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/purchase/purchase_edit.h"
#include "ui/shell/app_context.h"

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
    // The %1 is the place for a value filled in later, so a new wording has to keep it.
    texts.skipped = u"Achats illisibles non affichés : %1"_s;
    texts.sideBarEntry = SideBarEntry::PurchaseList;
    texts.cellLines = 2;
    return texts;
}

} // namespace

PurchaseList::PurchaseList(AppContext& app, QWidget* parent)
    : TransactionListOn(app, purchaseListTexts(), app.providers.purchaseTransitionProvider, parent)
{
}

PurchaseList::~PurchaseList() = default;

} // namespace tq
