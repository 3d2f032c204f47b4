// Times the landing on the dashboard: from the sign-in request until every card of the
// dashboard shows its figures, on the embedded store holding a whole shop.
//   tallyquill-bench-dashboard --shop FILE.json [--runs N]

#include "app_bench.h"
#include "ui/my_app.h"
#include "ui/report/dashboard_cards.h"
#include "ui/report/home_screen.h"
#include "ui/shell/theme.h"
#include "ui/shell/top_bar.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::pause;

using Card = tq::DashboardBody::Card;
const QList<QPair<Card, QString>> kCards = {
    {Card::TotalSales, u"ventes"_s},           {Card::TotalPurchases, u"achats"_s},
    {Card::Customers, u"clients"_s},           {Card::LastDues, u"encaissements"_s},
    {Card::TopProducts, u"produits vendus"_s}, {Card::Inventory, u"inventaire"_s},
};

bool settled(const tq::DashboardBody& body)
{
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::Customers, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        const tq::ProviderSlot* slot = body.slot(card);
        if (slot && slot->shown() != tq::ProviderSlot::Shown::Card)
            return false;
    }
    return true;
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    std::vector<qint64> figures;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const bool signedIn = co_await tq::bench::signInBench(root, uid);
        if (!signedIn)
            co_return 1;
        // The guard may wrap the screen in a page of its own.
        QWidget* page = app.router.push(u"/dashBoard"_s);
        auto* screen = qobject_cast<tq::MtHomeScreen*>(page);
        if (!screen && page)
            screen = page->findChild<tq::MtHomeScreen*>();
        if (!screen) {
            std::fprintf(stderr, "the dashboard did not open\n");
            co_return 1;
        }
        QStringList ready;
        while (!settled(*screen->body())) {
            co_await pause(1);
            for (const auto& [card, name] : kCards) {
                const tq::ProviderSlot* slot = screen->body()->slot(card);
                if (slot && slot->shown() == tq::ProviderSlot::Shown::Card &&
                    !ready.contains(name)) {
                    ready.append(name);
                    std::printf("  %s: %lld ms\n", qPrintable(name),
                                static_cast<long long>(clock.elapsed()));
                }
            }
        }
        QApplication::processEvents(); // the cards are laid out and painted
        figures.push_back(clock.elapsed());
        std::printf("run %d: %lld ms\n", i + 1, static_cast<long long>(figures.back()));
        tq::signOut(app);
        co_await pause(50);
    }
    std::sort(figures.begin(), figures.end());
    std::printf("median: %lld ms\n", static_cast<long long>(figures[figures.size() / 2]));
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-dashboard", run);
}
