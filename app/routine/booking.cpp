/*
 * Builds and sends the store writes behind a booking, and tracks whether a booking was stored. The
 * free functions split payments, merge cart lines and refuse bad input without reading anything. A
 * try then goes through checkShop, makeKeys, fresh reads of products and party, reserveNumber,
 * addJournal and send, in that order, so that whatever refuses the record does so before a number
 * is taken. The steps share m_tried, m_unsettled, m_number and m_node, which outlive a failed try
 * and decide how the next one proceeds. After an unclear outcome, readWitness looks in the store
 * for what the earlier try wrote.
 */
#include "routine/booking.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/json_text.h"
#include "core/text.h"
#include "routine/store_routines.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

PaymentSplit splitPayment(Money total, Money received)
{
    // At most one of the two is above zero. For a total of 5000, receiving 6000 gives change 1000
    // and due 0; receiving 3000 gives change 0 and due 2000. An exact payment falls to the second
    // return with both at zero. A negative amount received makes the due larger than the total, so
    // callers check for it separately.
    if (received > total)
        return {received - total, Money()};
    return {Money(), total - received};
}

QString guestRefusal(const QString& customerType, Money due)
{
    // A guest may pay exactly or too much: only a due above zero refuses.
    if (customerType == u"Invité"_s && due > Money())
        return u"Fonction non autorisé pour un invité"_s;
    return {};
}

void addTradeLine(QList<TradeLine>& lines, const QString& key, const QString& name, qint64 quantity,
                  const QStringList& serials)
{
    // Lines are matched by store key alone. Left apart, two lines of one product would each be
    // worked out from the same stored stock, and neither write would carry the sum.
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&key](const TradeLine& line) { return line.key == key; });
    if (it == lines.end()) {
        // Starts at quantity 0 so that the additions below serve new and known products alike:
        // quantities 2 then 3 of one key give one line of 5. The iterator is taken again because
        // append may move the list's storage. The first line's name is kept.
        lines.append({key, name, 0, {}});
        it = lines.end() - 1;
    }
    it->quantity += quantity;
    it->serials += serials;
}

std::optional<Error> emptyCartRefusal(bool empty)
{
    if (empty)
        return BookingBase::failure(u"INVALID_REQUEST"_s, u"Veuillez d'abord ajouter un produit"_s);
    return std::nullopt;
}

std::optional<Error> amountRefusal(std::initializer_list<Money> amounts)
{
    for (const Money amount : amounts) {
        if (amount.isTooLarge())
            return BookingBase::failure(u"AMOUNT_TOO_LARGE"_s, Money::tooLargeMessage());
    }
    return std::nullopt;
}

std::optional<Error> lineRefusal(const QString& storeKey, const QString& name,
                                 std::optional<qint64> quantity)
{
    // The key becomes part of a store path, so it is checked before any address is built from it.
    if (!StoreAddress::isValidSegment(storeKey))
        return BookingBase::failure(
            u"INVALID_REQUEST"_s,
            u"Le produit « %1 » est introuvable : retirez-le du panier."_s.arg(name));
    if (!quantity || *quantity < 1)
        return BookingBase::failure(u"INVALID_REQUEST"_s,
                                    u"La quantité de « %1 » n’est pas valide."_s.arg(name));
    return std::nullopt;
}

BookingBase::BookingBase(RestClient& rest, const SignInState& state, StoreRoutines& routines,
                         BookingSide side)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
    , m_side(std::move(side))
{
}

QString BookingBase::sellerName() const
{
    return m_state.sellerName();
}

Error BookingBase::failure(const QString& code, const QString& message, int status)
{
    return {code, message, status};
}

Error BookingBase::readFailed(const QString& what, int status) const
{
    // Both values go into one arg call, which replaces in a single pass: a product name holding
    // "%2" is left as it is.
    return failure(u"READ_FAILED"_s, m_side.readFailed.arg(what, QString::number(status)), status);
}

std::optional<qint64> BookingBase::unusedNumber() const
{
    // While a try runs or its outcome is unknown, the number may already be in the store, and
    // handing it out could put it on two records.
    if (m_booked || m_running || m_unsettled)
        return std::nullopt;
    return m_number;
}

bool BookingBase::isForShopInUse() const
{
    return m_node.isEmpty() || m_node == m_state.activeDatabaseId();
}

void BookingBase::takeUnusedNumber(BookingBase& earlier)
{
    const std::optional<qint64> unused = earlier.unusedNumber();
    // The number is only taken over within one shop, and only by a booking that has neither
    // started nor got a number.
    if (!unused || m_tried || m_running || m_number || earlier.m_node.isEmpty() ||
        earlier.m_node != m_state.activeDatabaseId())
        return;
    m_number = unused;
    m_node = earlier.m_node;
    // Cleared so that two bookings never bear the same number.
    earlier.m_number.reset();
}

std::optional<Error> BookingBase::checkShop()
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        return StoreAddress::noShop();
    // The first try ties the booking to its shop. Later tries under another shop are refused only
    // when the side has a sessionChanged text.
    if (m_node.isEmpty())
        m_node = m_state.activeDatabaseId();
    else if (m_node != m_state.activeDatabaseId() && !m_side.sessionChanged.isEmpty())
        return failure(u"SESSION_CHANGED"_s, m_side.sessionChanged);
    return std::nullopt;
}

void BookingBase::makeKeys()
{
    // A retry must write under the same keys, as readWitness looks for the earlier try there. One
    // test is enough because both keys are made together.
    if (!m_recordKey.isEmpty())
        return;
    m_recordKey = m_rest.newPushId();
    m_journalKey = m_rest.newPushId();
}

// The texts are taken by value because a coroutine may resume after the caller's own strings are
// gone.
QCoro::Task<Result<QJsonValue>> BookingBase::readRecord(QString collection, QString key,
                                                        QString what)
{
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          collection, key);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    // A request that failed keeps its own error; an answer with a bad status becomes READ_FAILED.
    if (!read.value().isOk())
        co_return readFailed(what, read.value().status);
    const QJsonValue json = read.value().json();
    co_return json;
}

QCoro::Task<Result<FreshProduct>> BookingBase::readProduct(QString key, QString name,
                                                           TradeTexts texts)
{
    const QString products = u"Products"_s;
    const QString what = u"le produit « %1 »"_s.arg(name);
    const Result<QJsonValue> json = co_await readRecord(products, key, what);
    if (!json)
        co_return json.error();
    // A write under a removed product's key would leave a record without a name.
    if (!json.value().isObject())
        co_return failure(u"NOT_FOUND"_s,
                          u"Le produit « %1 » n’existe plus : retirez-le du panier."_s.arg(name));
    Result<ProductModel> product = ProductModel::fromJson(json.value());
    if (!product)
        co_return product.error();
    const std::optional<qint64> stock = text::parseStoredWhole(product.value().productStock);
    if (!stock)
        co_return failure(u"INVALID_RECORD"_s,
                          texts.stockNotWhole.arg(name, product.value().productStock));
    FreshProduct fresh{std::move(product).value(), *stock};
    co_return fresh;
}

QCoro::Task<Result<std::optional<QString>>>
BookingBase::raisedPartyDue(QString partyKey, QString partyName, Money due, TradeTexts texts)
{
    const QString customers = u"Customers"_s;
    const QString what = texts.party;
    const Result<QJsonValue> json = co_await readRecord(customers, partyKey, what);
    if (!json)
        co_return json.error();
    if (!json.value().isObject())
        co_return failure(u"NOT_FOUND"_s, texts.partyGone.arg(partyName));
    // With a due of 1500.75 the party's due rises by 1500. A due of 0.40 raises nothing and ends
    // here, though a missing party has already been refused.
    const qint64 raise = due.toWhole(Rounding::TowardZero);
    if (raise == 0)
        co_return std::optional<QString>();
    // A missing due counts as 0.
    const QJsonValue storedDue = json.value().toObject().value(u"due"_s);
    const QString dueText = storedDue.isUndefined() ? u"0"_s : storedDue.toString();
    // Only a missing field or a string is parsed. A JSON number or null is refused, and the
    // message then shows its raw JSON. A stored "2000" raised by 1500 gives "3500".
    const std::optional<qint64> stored = storedDue.isUndefined() || storedDue.isString()
                                             ? text::parseStoredWhole(dueText)
                                             : std::nullopt;
    if (!stored)
        co_return failure(
            u"INVALID_RECORD"_s,
            texts.dueNotWhole.arg(partyName, storedDue.isString()
                                                 ? dueText
                                                 : QString::fromUtf8(jsonText(storedDue))));
    co_return std::optional<QString>(QString::number(*stored + raise));
}

QCoro::Task<Result<TradeWrites>> BookingBase::readTrade(QList<TradeLine> lines,
                                                        ProductChange change, TradeParty party,
                                                        Money due, TradeTexts texts)
{
    TradeWrites writes;
    writes.partyKey = party.key;
    // Products are read one after another, and the first error ends the try with nothing sent.
    for (const TradeLine& line : lines) {
        const Result<FreshProduct> read = co_await readProduct(line.key, line.name, texts);
        if (!read)
            co_return read.error();
        const Result<ProductWrite> write = change(line, read.value());
        if (!write)
            co_return write.error();
        writes.products.append(write.value());
    }
    if (!party.read)
        co_return writes;
    const Result<std::optional<QString>> partyDue =
        co_await raisedPartyDue(party.key, party.name, due, texts);
    if (!partyDue)
        co_return partyDue.error();
    writes.partyDue = partyDue.value();
    co_return writes;
}

QCoro::Task<Result<qint64>> BookingBase::reserveNumber()
{
    if (!m_number) {
        const QString counter = m_side.counterKey;
        // Noted before the wait, since the shop in use may change while the number is being
        // reserved.
        const QString node = m_state.activeDatabaseId();
        const Result<qint64> number = co_await m_routines.reserveInvoiceNumber(counter);
        if (!number)
            co_return number.error();
        m_number = number.value();
        m_node = node; // where the number may go unused to another booking
    }
    const qint64 number = *m_number;
    co_return number;
}

QCoro::Task<Result<DailyTransactionModel>> BookingBase::addJournal(AtomicUpdate& update,
                                                                   DailyTransactionModel entry)
{
    const QString journalKey = m_journalKey;
    const Result<DailyTransactionModel> prepared =
        co_await m_routines.prepareDailyTransaction(update, entry, journalKey);
    co_return prepared;
}

QCoro::Task<Result<Done>> BookingBase::send(AtomicUpdate update)
{
    const Result<QJsonObject> body = update.body();
    if (body)
        m_lastUpdate = body.value();
    // Must be read before m_tried is set, or a first send would look like a repeat.
    const bool sentBefore = m_tried;
    m_tried = true;
    // Set before the wait, so the outcome counts as unknown for as long as no answer has come. A
    // successful send leaves it set; the booking's book() clears it.
    m_unsettled = true;
    const Result<Done> stored = co_await update.commit(m_rest, m_state);
    if (!stored) {
        // The store answered without storing, or was found without the update. A refusal
        // after an earlier send may be that send landing late: the witness tells.
        const QString code = stored.error().code;
        // NOT_STORED settles the matter on any try, UNCERTAIN on none. Another refusal settles a
        // first send, but after an earlier one the booking stays unsettled until readWitness finds
        // nothing.
        if (code == u"NOT_STORED"_s || (code != u"UNCERTAIN"_s && !sentBefore))
            m_unsettled = false;
    }
    co_return stored;
}

void BookingBase::addProductWrites(AtomicUpdate& update, const QList<ProductWrite>& products)
{
    for (const ProductWrite& product : products) {
        update.set({u"Products"_s, product.key, u"productStock"_s}, product.stock);
        // Without serials the stored list is not touched; an empty list that is present is still
        // written.
        if (product.serials)
            update.set({u"Products"_s, product.key, u"serialNumber"_s},
                       QJsonArray::fromStringList(*product.serials));
    }
}

QCoro::Task<Result<std::optional<QJsonValue>>> BookingBase::readWitness()
{
    const QString collection = m_side.journalWitness ? u"Daily Transaction"_s : m_side.records;
    const QString key = m_side.journalWitness ? m_journalKey : m_recordKey;
    const QString what = m_side.witnessWhat;
    const Result<QJsonValue> stored = co_await readRecord(collection, key, what);
    if (!stored)
        co_return stored.error();
    // Finding nothing frees the reserved number for reuse once the booking is no longer running. A
    // failed read above leaves the outcome unknown.
    if (stored.value().isNull()) {
        m_unsettled = false;
        co_return std::optional<QJsonValue>();
    }
    co_return std::optional<QJsonValue>(stored.value());
}

} // namespace tq
