/*
 * Supplies the French texts and the side bar entry that make the shared transaction list the list
 * of sales, and hands the base the provider whose records it shows.
 */
#include "ui/sale/sale_list.h"

#include "provider/provider_scope.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/app_context.h"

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
    // The base puts the number of skipped records in place of %1.
    texts.skipped = u"Ventes illisibles non affichées : %1"_s;
    texts.sideBarEntry = SideBarEntry::SaleList;
    return texts;
}

} // namespace

SaleList::SaleList(AppContext& app, QWidget* parent)
    : TransactionListOn(app, saleListTexts(), app.providers.transitionProvider, parent)
{
}

SaleList::~SaleList() = default;

} // namespace tq
