/*
 * Runs one unattended picture: startScreenshot() turns the command line into a Request, starts the
 * app at a fixed size and launches the coroutine run(). That signs the demo owner in, stores a
 * sample shop if one is given, may go on as a sub-user with limited permissions, opens a sample or
 * a route, waits and saves the window as a PNG. The order matters: the shop is written under the
 * owner's uid before that uid becomes the active database, and the role record is stored before
 * the sub-user signs in. A step that fails goes through fail(), which reports on stderr and asks
 * for exit code 1.
 */
#include "screenshot_mode.h"

#include "cloud/store_address.h"
#include "model/user_role_model.h"
#include "routine/sign_in_routine.h"
#include "ui/customer/due_sample.h"
#include "ui/invoice/invoice_samples.h"
#include "ui/money/money_list.h"
#include "ui/my_app.h"
#include "ui/purchase/purchase_edit_sample.h"
#include "ui/purchase/purchase_sample.h"
#include "ui/report/report_samples.h"
#include "ui/sale/pos_sale_sample.h"
#include "ui/sale/sale_edit_sample.h"
#include "ui/shell/calendar_picker.h"
#include "ui/shell/main_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroTimer>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The records of one collection written in one request.
constexpr qsizetype kRecordsPerWrite = 2000;

// What the command line asks for. A non-empty sample wins over route, as run() looks at it first;
// an empty shop leaves the stored data as it is.
struct Request {
    QString file;
    QString route;
    QString sample;
    QString shop;
    QStringList role;   // the permissions of a sub-user to look through; none: the owner
    bool toEnd = false; // the screen's tables scrolled to their last rows
    int waitMs = 2500;  // for the screen's reads and pictures
};

// The keys come by value because the coroutine goes on after its caller has returned; app and rest
// are references and must outlive the request.
QCoro::Task<void> lowerBalance(AppContext& app, RestClient& rest, QString partyKey, QString balance)
{
    const QUrl url = StoreAddress::record(app.state.databaseBaseUrl(), app.state.activeDatabaseId(),
                                          u"Customers"_s, partyKey);
    // Only remainedBalance is sent, as a patch, so the request names no other field of the
    // customer.
    const QJsonValue body = QJsonObject{{u"remainedBalance"_s, balance}};
    const Result<RestReply> written = co_await rest.patch(url, body);
    Q_UNUSED(written) // a picture only: what it shows tells
}

// exit() only asks the event loop to stop and then returns, so each caller in run() leaves with
// co_return right after it.
void fail(const QString& why)
{
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(why));
    QCoreApplication::exit(1);
}

// Lowers a party's balance as another till would, behind the screen.
std::function<void(QString, QString)> otherTill(AppContext& app, RestClient& rest)
{
    // Pointers are captured by value: the returned function outlives this call, but not the app
    // context and client it points to.
    AppContext* context = &app;
    RestClient* client = &rest;
    return [context, client](QString partyKey, QString balance) {
        QCoro::Task<void> writing = lowerBalance(*context, *client, partyKey, balance);
        Q_UNUSED(writing) // runs on by itself
    };
}

// The sample screens that no route opens.
QWidget* sampleScreen(AppContext& app, RestClient& rest, const QString& name)
{
    // Each group is asked in turn and the first one that gives a widget wins; a null means that
    // the name is not one of its own. The remaining name, "shell", is handled at the end, and any
    // other gives null, which run() reports.
    if (QWidget* invoice = invoiceSample(app, name))
        return invoice;
    if (QWidget* sale = posSaleSample(app, name))
        return sale;
    if (QWidget* purchase = purchaseSample(app, name))
        return purchase;
    if (QWidget* edit = saleEditSample(app, name))
        return edit;
    if (QWidget* edit = purchaseEditSample(app, name))
        return edit;
    if (QWidget* report = reportSample(app, name))
        return report;
    if (QWidget* due = dueSample(app, name, otherTill(app, rest)))
        return due;
    if (name != u"shell"_s)
        return nullptr;
    auto* card = new QFrame;
    card->setProperty("card", true);
    card->setMinimumHeight(480);
    return new MainFrame(app, SideBarEntry::Dashboard, card);
}

// The writes that store `shop` under `uid`: the whole node first, then its large collections
// (a shop of 20,000 sales) in parts, as one request body of the whole shop would pass the
// store's bound.
QList<QPair<QUrl, QJsonObject>> shopWrites(const QString& base, const QString& uid,
                                           QJsonObject shop)
{
    // Each entry is a URL with its body. The order is part of the result: run() sends entry 0 with
    // put and the later ones with patch.
    QList<QPair<QUrl, QJsonObject>> parts;
    for (auto it = shop.begin(); it != shop.end();) {
        const QJsonObject records = it.value().toObject();
        // A collection of exactly 2000 records still travels with the node. A value that is not an
        // object reads as an empty one here, so it stays in the node too.
        if (records.size() <= kRecordsPerWrite) {
            ++it;
            continue;
        }
        const QUrl collection = StoreAddress::of(base, {uid, it.key()});
        QJsonObject part;
        for (auto record = records.begin(); record != records.end(); ++record) {
            part.insert(record.key(), record.value());
            // A full part is sent off and a new one begun: 5000 records give parts of 2000, 2000
            // and 1000.
            if (part.size() == kRecordsPerWrite) {
                parts.append({collection, part});
                part = QJsonObject();
            }
        }
        // With 4000 records the last part is already stored and nothing is left over; this test
        // keeps an empty write out of the list.
        if (!part.isEmpty())
            parts.append({collection, part});
        // Taken out of the node, so its records are not sent twice. erase() gives the next entry,
        // which is why only the other branch advances the iterator.
        it = shop.erase(it);
    }
    // Goes in last, once the large collections are out of shop, but at the front: a put replaces
    // the whole node and would wipe parts written before it.
    parts.prepend({StoreAddress::of(base, {uid}), shop});
    return parts;
}

// The account of `email`, made on the first run and signed in on the next ones.
QCoro::Task<Result<AuthTokens>> accountOf(AuthClient& auth, QString email, QString password)
{
    Result<AuthTokens> tokens = co_await auth.signUp(email, password);
    // Whatever made the sign-up fail, a sign-in is tried, so the error a caller sees is that of
    // the sign-in.
    if (!tokens)
        tokens = co_await auth.signIn(email, password);
    co_return tokens;
}

// The request is a copy, since startScreenshot() returns while this coroutine is still waiting;
// root must live until the end.
QCoro::Task<void> run(MyApp* root, Request request)
{
    AppContext& app = root->context();
    CloudClients& clients = root->clients();
    const QString email = u"demo@tallyquill.test"_s;
    const QString password = u"demo-secret"_s;
    QCoro::Task<Result<AuthTokens>> owning = accountOf(clients.auth, email, password);
    const Result<AuthTokens> tokens = co_await owning;
    if (!tokens) {
        fail(tokens.error().message);
        co_return;
    }
    app.session.signedIn(tokens.value());

    if (!request.shop.isEmpty()) {
        QFile file(request.shop);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(u"cannot read "_s + request.shop);
            co_return;
        }
        const QList<QPair<QUrl, QJsonObject>> writes =
            shopWrites(app.options.databaseUrl, tokens.value().uid,
                       QJsonDocument::fromJson(file.readAll()).object());
        bool refused = false;
        for (qsizetype i = 0; !refused && i < writes.size(); ++i) {
            const QUrl url = writes.at(i).first;
            const QJsonValue body = writes.at(i).second;
            // Empty until one of the two branches below has run; it is filled on each pass before
            // it is read.
            std::optional<Result<RestReply>> written;
            if (i == 0)
                written = co_await clients.rest.put(url, body);
            else
                written = co_await clients.rest.patch(url, body);
            // No reply and a reply with a bad status both count as a refusal. The loop then stops,
            // and the parts after it are not sent.
            refused = !*written || !written->value().isOk();
        }
        if (refused) {
            fail(u"the sample shop was refused"_s);
            co_return;
        }
    }

    // The active database is the owner's uid, the same node that shopWrites() filled.
    SignInState::Values values;
    values.email = email;
    values.activeDatabaseId = tokens.value().uid;
    app.state.commitSignIn(values, true);

    if (!request.role.isEmpty()) {
        // A sub-user of the sample shop, signed in as the sign-in screen signs one in.
        const QString subEmail = u"role@tallyquill.test"_s;
        const QString subPassword = u"role-secret"_s;
        QCoro::Task<Result<AuthTokens>> joining = accountOf(clients.auth, subEmail, subPassword);
        const Result<AuthTokens> sub = co_await joining;
        if (!sub) {
            fail(sub.error().message);
            co_return;
        }
        UserRoleModel role;
        role.email = subEmail;
        role.userTitle = u"Caisse"_s;
        role.databaseId = tokens.value().uid;
        role.userRoleName = u"Rôle"_s;
        QJsonObject record = role.toJson();
        // Its flags are the permissions: only those asked for stay granted.
        for (auto it = record.begin(); it != record.end(); ++it) {
            // A flag becomes true only if its key is in the --role list. Fields that are not
            // booleans, such as the e-mail, keep their values, and a listed name that matches no
            // flag has no effect.
            if (it.value().isBool())
                it.value() = request.role.contains(it.key());
        }
        // The role record is written while the session holds the owner's tokens, not those of the
        // sub-user account just obtained.
        app.session.signedIn(tokens.value());
        const QUrl roleUrl = StoreAddress::of(app.options.databaseUrl,
                                              {u"Admin Panel"_s, u"User Role"_s, sub.value().uid});
        const Result<RestReply> written = co_await clients.rest.put(roleUrl, record);
        if (!written || !written.value().isOk()) {
            fail(u"the role was refused"_s);
            co_return;
        }
        app.logIn.setEmail(subEmail);
        app.logIn.setPassword(subPassword);
        // Uses the e-mail and password set just above. Success alone is not enough: an outcome
        // other than SubUser would show the screen with the wrong permissions, so it ends the run.
        const Result<SignInOutcome> signedIn = co_await app.logIn.signIn();
        if (!signedIn || signedIn.value().kind != SignInOutcome::Kind::SubUser) {
            fail(u"the sub-user's sign-in failed"_s);
            co_return;
        }
    }

    if (request.sample == u"datePicker"_s) {
        // The expense list with the calendar of its first day open.
        QWidget* page = app.router.push(u"/expenses"_s);
        // The pushed page may be the list itself or a frame around it, so both are tried.
        auto* list = qobject_cast<MoneyList*>(page);
        if (!list && page)
            list = page->findChild<MoneyList*>();
        if (!list) {
            fail(u"the expense list did not open"_s);
            co_return;
        }
        list->fromBox()->openCalendar();
    } else if (!request.sample.isEmpty()) {
        QWidget* screen = sampleScreen(app, clients.rest, request.sample);
        if (!screen) {
            fail(u"no sample screen named "_s + request.sample);
            co_return;
        }
        app.router.pushPage(screen);
    } else {
        app.router.push(request.route);
    }
    // Time for the screen's reads and pictures.
    QTimer wait;
    // The same timer serves the second wait below; single shot, it fires once for each start().
    wait.setSingleShot(true);
    wait.start(request.waitMs);
    co_await wait;
    if (request.toEnd) {
        for (QAbstractItemView* view : root->window().findChildren<QAbstractItemView*>()) {
            if (view->isVisible())
                view->scrollToBottom();
        }
        // A short second wait lets the scrolled views settle and repaint before the picture is
        // taken.
        wait.start(200);
        co_await wait;
    }
    QPixmap picture = root->window().grab();
    // A dialog open over the screen is a window of its own: drawn where it stands.
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != &root->window()) {
        // The dialog's corner is turned from screen to window coordinates: at (500, 300) on
        // screen, over a window at (100, 50), it is drawn at (400, 250). The painter ends with
        // this block, before the picture is saved.
        QPainter painter(&picture);
        painter.drawPixmap(root->window().mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))),
                           dialog->grab());
    }
    // The format is given outright, so the file is a PNG whatever its extension.
    if (!picture.save(request.file, "PNG")) {
        fail(u"cannot write "_s + request.file);
        co_return;
    }
    QCoreApplication::exit(0);
}

} // namespace

// True means that the arguments asked for a picture, even when they were incomplete and only the
// usage text was printed.
bool startScreenshot(MyApp& root, const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(u"--screenshot"_s);
    if (at < 0)
        return false;
    Request request;
    // value() gives an empty string past the end of the list, so a flag in last place ends in the
    // usage text below.
    request.file = arguments.value(at + 1);
    const auto valueOf = [&arguments](const QString& flag) {
        const qsizetype i = arguments.indexOf(flag);
        return i < 0 ? QString() : arguments.value(i + 1);
    };
    request.route = valueOf(u"--route"_s);
    request.sample = valueOf(u"--sample"_s);
    request.shop = valueOf(u"--shop"_s);
    request.toEnd = arguments.contains(u"--to-end"_s);
    // A missing value, a text that is no number, zero and negative numbers all leave the default
    // of 2500 ms.
    if (const int ms = valueOf(u"--wait"_s).toInt(); ms > 0)
        request.waitMs = ms;
    if (const QString role = valueOf(u"--role"_s); !role.isEmpty())
        request.role = role.split(u',');
    if (request.file.isEmpty() || (request.route.isEmpty() && request.sample.isEmpty())) {
        std::fprintf(stderr,
                     "usage: tallyquill --screenshot FILE (--route ROUTE | --sample "
                     "NAME) [--shop FILE.json] [--role PERMISSION,...] [--to-end] [--wait MS]\n");
        QCoreApplication::exit(2);
        return true;
    }
    root.start(QSize(1440, 900));
    // The coroutine starts at once and runs to its first wait inside this call; the event loop
    // carries it on after the task handle is gone.
    QCoro::Task<void> task = run(&root, request);
    Q_UNUSED(task)
    return true;
}

} // namespace tq
