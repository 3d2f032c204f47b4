#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "routine/atomic_update.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace tq {

class RestClient;
class SignInState;
class StoreRoutines;

// The change handed back and the rest left due for `received` on `total`.
struct PaymentSplit {
    Money change;
    Money due;
};
PaymentSplit splitPayment(Money total, Money received);

// "Fonction non autorisé pour un invité" when a guest's booking would leave a due; "" else.
QString guestRefusal(const QString& customerType, Money due);

// What tells the bookings of one side from another's: where its record goes, the counter its
// number comes from, what tells whether a try was stored, and what its messages say.
struct BookingSide {
    QString records;    // the record's collection ("Sales Transition")
    QString counterKey; // "saleInvoiceCounter"
    // Whether the journal entry tells that a try was stored; else the record itself does.
    bool journalWitness = true;
    QString readFailed;  // %1 what could not be read, %2 the status
    QString witnessWhat; // what the read of the witness names in readFailed ("la vente")
    // The refusal of a try after the shop in use changed; "": no such refusal.
    QString sessionChanged;
};

// What a sale or a purchase says of the products and the party it reads again.
struct TradeTexts {
    QString party;         // "le client": what a failed read names
    QString partyGone;     // %1 the party's name
    QString dueNotWhole;   // %1 the party's name, %2 its due as stored
    QString stockNotWhole; // %1 the product's name, %2 its stock as stored
};

// A product as read again just before the update, its stock a whole number.
struct FreshProduct {
    ProductModel product;
    qint64 stock = 0;
};

// What an update writes into one product.
struct ProductWrite {
    QString key;
    QString stock;
    std::optional<QStringList> serials; // only for a product counted by serial number
};

// What a sale or a purchase writes besides its record, from what was read just before.
struct TradeWrites {
    QList<ProductWrite> products;
    QString partyKey;
    std::optional<QString> partyDue; // none: the party's due is not written
};

// What a sale takes or a purchase brings of one product, its lines put together.
struct TradeLine {
    QString key;
    QString name;
    qint64 quantity = 0;
    QStringList serials;
};
// Adds a cart line to `lines`, put together with the other lines of its product.
void addTradeLine(QList<TradeLine>& lines, const QString& key, const QString& name, qint64 quantity,
                  const QStringList& serials);
// What the update writes into the product of `line`, from the product as read again; an error
// refuses the booking.
using ProductChange = Result<ProductWrite> (*)(const TradeLine& line, const FreshProduct& fresh);

// The party whose due a sale or a purchase raises.
struct TradeParty {
    QString key;
    QString name;
    bool read = true; // false: the party is neither read nor written
};

// What every booking shares, whatever it books (a sale, a purchase, a due collection): the
// shop it belongs to, its keys, its invoice number reserved once and kept for every retry, its
// journal entry with the move of the balance, and whether the last update sent is known to be
// stored or not. One object serves one record; its own rules stay with its writer, which
// derives from Booking below.
class BookingBase {
public:
    // The number reserved for this booking, once it has one.
    std::optional<qint64> invoiceNumber() const { return m_number; }
    // Whether an update was sent and the store was not yet found with or without it.
    bool isUnsettled() const { return m_unsettled; }
    // Whether this booking may still be tried: it has not started yet, or for the shop in use.
    bool isForShopInUse() const;
    // The key of the record in its collection, once made.
    QString recordKey() const { return m_recordKey; }
    // The body of the update last sent, once one was.
    const std::optional<QJsonObject>& lastUpdate() const { return m_lastUpdate; }
    // The reserved number while this booking is known to have written nothing (no update sent,
    // or the store found without it since) and is not running: the next booking of the same
    // screen may bear it, so the numbering keeps no gap. None once stored or while its outcome
    // is unknown.
    std::optional<qint64> unusedNumber() const;
    // Before this booking's first try: takes the unused number of `earlier`, a booking of the
    // same side, when it was for the shop in use; this booking then reserves none of its own.
    void takeUnusedNumber(BookingBase& earlier);

    static Error failure(const QString& code, const QString& message, int status = 0);

protected:
    BookingBase(RestClient& rest, const SignInState& state, StoreRoutines& routines,
                BookingSide side);
    ~BookingBase() = default;

    // The name of who books, as the records keep it.
    QString sellerName() const;

    Error readFailed(const QString& what, int status) const;

    // The checks at the top of every try: a shop in use, and the same one as the first try's.
    std::optional<Error> checkShop();
    // The record's and the journal entry's keys, made once.
    void makeKeys();

    // The record at `key` of `collection` as the store holds it now (null when there is none).
    QCoro::Task<Result<QJsonValue>> readRecord(QString collection, QString key, QString what);
    // The product at `key`, read again; it must exist and hold a whole stock.
    QCoro::Task<Result<FreshProduct>> readProduct(QString key, QString name, TradeTexts texts);
    // The party's due, read again, raised by `due` cut to whole francs, as its records keep it:
    // none when nothing is to be written. The party must exist; a due that does not read is
    // left for the owner to correct, as writing over it would lose it.
    QCoro::Task<Result<std::optional<QString>>> raisedPartyDue(QString partyKey, QString partyName,
                                                               Money due, TradeTexts texts);
    // Every product of `lines` read again and changed by `change`, and the party's due raised
    // by `due`.
    QCoro::Task<Result<TradeWrites>> readTrade(QList<TradeLine> lines, ProductChange change,
                                               TradeParty party, Money due, TradeTexts texts);
    // Takes the number for this booking once, from the side's counter.
    QCoro::Task<Result<qint64>> reserveNumber();
    // Adds the journal entry under the booking's journal key to `update`.
    QCoro::Task<Result<DailyTransactionModel>> addJournal(AtomicUpdate& update,
                                                          DailyTransactionModel entry);
    // Sends the update, keeping what is known of its outcome.
    QCoro::Task<Result<Done>> send(AtomicUpdate update);

    static void addProductWrites(AtomicUpdate& update, const QList<ProductWrite>& products);

    // The witness of an earlier try: none when the store holds none, so that try wrote nothing.
    QCoro::Task<Result<std::optional<QJsonValue>>> readWitness();

    RestClient& m_rest;
    const SignInState& m_state;
    StoreRoutines& m_routines;
    BookingSide m_side;
    QString m_node; // the shop the booking belongs to, from its first try on
    QString m_recordKey;
    QString m_journalKey;
    std::optional<qint64> m_number;
    bool m_tried = false;
    bool m_running = false;
    bool m_unsettled = false; // an update was sent and the store was not yet found without it
    bool m_booked = false;
    std::optional<QJsonObject> m_lastUpdate;
};

// One booking of a record of type `Record`, stored at most once: a retry after a failure keeps
// its keys, its number and its date, and first finds out whether the earlier try was stored after
// all. Found stored while the request now asks for something else, nothing of the request is
// written: the booking fails with kEarlierStored, saying what was stored, and stored() gives it.
template <typename Record> class Booking : public BookingBase {
public:
    bool isStored() const { return m_stored.has_value(); }
    const std::optional<Record>& stored() const { return m_stored; }
    // The record asked for now, by its signature (see tradeSignature). Another than the one
    // this booking's tries sent, a try found stored is never taken for it, however alike the
    // two look.
    void ask(QByteArray signature) { m_asked = std::move(signature); }
    // The signature of the record this booking's tries sent; empty before its first.
    const QByteArray& sentFor() const { return m_sentFor; }

protected:
    // The record of an earlier try, from its witness as stored.
    using Decode = std::function<Result<Record>(const QJsonValue& witness)>;
    // What kEarlierStored says of the record stored.
    using Earlier = std::function<QString(const Record& stored)>;
    // Whether a stored record is what the request now asks for.
    using Matches = std::function<bool(const Record&)>;

    Booking(RestClient& rest, const SignInState& state, StoreRoutines& routines, BookingSide side,
            Decode decode, Earlier earlier)
        : BookingBase(rest, state, routines, std::move(side))
        , m_decode(std::move(decode))
        , m_earlier(std::move(earlier))
    {
    }

    // Once known stored: that record when it is what `matches` asks for, else kEarlierStored.
    // None while the booking is not known stored.
    std::optional<Result<Record>> settled(const Matches& matches) const
    {
        if (!m_stored)
            return std::nullopt;
        if (asksAnother() || !matches(*m_stored))
            return Result<Record>(earlierStored(*m_stored));
        return Result<Record>(*m_stored);
    }

    // Stores the booking at most once (see storeOnce): `attempt` builds the update from fresh
    // reads and sends it.
    QCoro::Task<Result<Record>> book(Matches matches,
                                     std::function<QCoro::Task<Result<Record>>()> attempt)
    {
        makeKeys();
        m_running = true;
        // A try sends what is asked now: nothing of an earlier one was found stored.
        std::function<QCoro::Task<Result<Record>>()> sending = [this,
                                                                attempt = std::move(attempt)] {
            m_sentFor = m_asked;
            return attempt();
        };
        QCoro::Task<Result<Record>> storing = storeOnce<Record>(
            m_tried, [this, matches] { return storedRecord(matches); }, std::move(sending));
        const Result<Record> done = co_await storing;
        m_running = false;
        if (done) {
            m_stored = done.value();
            m_booked = true;
            m_unsettled = false;
        }
        co_return done;
    }

private:
    bool asksAnother() const { return !m_sentFor.isEmpty() && m_asked != m_sentFor; }

    Error earlierStored(const Record& record) const
    {
        return failure(QStringView(kEarlierStored).toString(), m_earlier(record));
    }

    QCoro::Task<Result<std::optional<Record>>> storedRecord(Matches matches)
    {
        QCoro::Task<Result<std::optional<QJsonValue>>> reading = readWitness();
        const Result<std::optional<QJsonValue>> witness = co_await reading;
        if (!witness)
            co_return witness.error();
        if (!witness.value())
            co_return std::optional<Record>();
        Result<Record> record = m_decode(*witness.value());
        if (!record)
            co_return record.error();
        record.value().storeKey = m_recordKey;
        if (asksAnother() || !matches(record.value())) {
            // Stored, but not what is asked now: this booking is done, the request is not.
            m_unsettled = false;
            m_stored = record.value();
            m_booked = true;
            co_return earlierStored(record.value());
        }
        co_return std::optional<Record>(std::move(record).value());
    }

    Decode m_decode;
    Earlier m_earlier;
    QByteArray m_asked;
    QByteArray m_sentFor;
    std::optional<Record> m_stored;
};

// What a sale or a purchase asks to store: its record as the screen built it, the key of its
// party in "Customers" ("" for none), and the payment.
template <typename Record> struct TradeAsk {
    Record record;
    QString partyKey;
    Money received;
    QString paymentType;
};

// The refusal of a record without a line.
std::optional<Error> emptyCartRefusal(bool empty);
// The refusal of a record that would store a figure beyond what an amount can be.
std::optional<Error> amountRefusal(std::initializer_list<Money> amounts);
// The refusal of a cart line whose product has no store key, or whose quantity does not read
// (none) or is below 1.
std::optional<Error> lineRefusal(const QString& storeKey, const QString& name,
                                 std::optional<qint64> quantity);

// What tells a sale's booking from a purchase's, beyond where it writes.
struct TradeSide {
    BookingSide booking;
    TradeTexts texts;
    QString entryType;    // the journal entry's type ("Vente")
    bool paysOut = false; // the money paid goes out of the till
    QString noRecord;     // the journal entry found without the record it books
    QString earlier;      // kEarlierStored: %1 the amount, %2 the payment type stored
};

// The rules that a sale and a purchase each keep their own way, over their record type.
template <typename Record> struct TradeRules {
    // The record with what the payment sets, `sellerName` the one who books it.
    Record (*withPayment)(Record record, Money received, const QString& paymentType,
                          const QString& sellerName) = nullptr;
    // What refuses the request before anything is read: its lines, figures and party key.
    std::optional<Error> (*refusal)(const TradeAsk<Record>& ask) = nullptr;
    // The record's lines put together by product; an error refuses the booking.
    Result<QList<TradeLine>> (*lines)(const Record& record) = nullptr;
    ProductChange change = nullptr;
    // The party is read and its due raised only when the record leaves a due; else whenever
    // the record names one.
    bool partyOnlyWhenDue = false;
};

// The booking of a sale or a purchase: `Record` is the record type, `embedded` where a journal
// entry carries it.
template <typename Record, std::optional<Record> DailyTransactionModel::*embedded>
class TradeBooking : public Booking<Record> {
public:
    // Whether `stored` is what asking `asked` with this payment stores: its party, total and
    // payment.
    static bool isSameTrade(const Record& stored, const Record& asked, Money received,
                            const QString& paymentType)
    {
        return stored.customerName == asked.customerName &&
               stored.customerPhone == asked.customerPhone &&
               stored.totalAmount == asked.totalAmount && stored.amountReceipt == received &&
               stored.paymentType == paymentType;
    }

    // `record` with what the payment sets: the paid flag, the due, the change, the amount
    // received (or paid), the payment type and who booked it.
    static Record withTradePayment(Record record, Money received, const QString& paymentType,
                                   const QString& sellerName)
    {
        const PaymentSplit paid = splitPayment(record.totalAmount, received);
        record.isPaid = paid.due <= Money();
        record.dueAmount = paid.due;
        record.returnAmount = paid.change;
        record.amountReceipt = received;
        record.paymentType = paymentType;
        record.sellerName = sellerName;
        return record;
    }

protected:
    TradeBooking(RestClient& rest, const SignInState& state, StoreRoutines& routines,
                 TradeSide side, TradeRules<Record> rules)
        : Booking<Record>(
              rest, state, routines, side.booking,
              [noRecord = side.noRecord](const QJsonValue& witness) -> Result<Record> {
                  const Result<DailyTransactionModel> entry =
                      DailyTransactionModel::fromJson(witness);
                  if (!entry)
                      return entry.error();
                  if (!(entry.value().*embedded))
                      return BookingBase::failure(QStringLiteral("INVALID_RECORD"), noRecord);
                  return *(entry.value().*embedded);
              },
              [earlier = side.earlier](const Record& stored) {
                  return earlier.arg(stored.amountReceipt.toString(), stored.paymentType);
              })
        , m_trade(std::move(side))
        , m_rules(rules)
    {
    }

    // Stores what `ask` asks, at most once; gives the record as stored, with its number and its
    // store key. The products and the party are read again by their store keys, and the
    // number is reserved only once nothing they hold refuses the record.
    QCoro::Task<Result<Record>> storeTrade(TradeAsk<Record> ask)
    {
        const auto matches = [ask](const Record& stored) {
            return isSameTrade(stored, ask.record, ask.received, ask.paymentType);
        };
        if (const std::optional<Result<Record>> known = this->settled(matches))
            co_return *known;
        if (const std::optional<Error> shop = this->checkShop())
            co_return *shop;
        if (const std::optional<Error> refusal = paymentRefusal(ask.record, ask.received))
            co_return *refusal;
        if (const std::optional<Error> refusal = m_rules.refusal(ask))
            co_return *refusal;
        QCoro::Task<Result<Record>> booking =
            this->book(matches, [this, ask] { return attemptTrade(ask); });
        const Result<Record> done = co_await booking;
        co_return done;
    }

private:
    // The refusal of a payment that a guest may not leave due, or that is below 0.
    std::optional<Error> paymentRefusal(const Record& record, Money received) const
    {
        const PaymentSplit paid = splitPayment(record.totalAmount, received);
        const QString guest = guestRefusal(record.customerType, paid.due);
        if (!guest.isEmpty())
            return BookingBase::failure(QStringLiteral("GUEST"), guest);
        if (received < Money())
            return BookingBase::failure(QStringLiteral("INVALID_AMOUNT"),
                                        QStringLiteral("Entrez un montant valide"));
        return std::nullopt;
    }

    QCoro::Task<Result<Record>> attemptTrade(TradeAsk<Record> ask)
    {
        // What the store holds may refuse the record: before a number is taken for it.
        const Result<QList<TradeLine>> lines = m_rules.lines(ask.record);
        if (!lines)
            co_return lines.error();
        const PaymentSplit paid = splitPayment(ask.record.totalAmount, ask.received);
        const TradeParty party{ask.partyKey, ask.record.customerName,
                               !ask.partyKey.isEmpty() &&
                                   (!m_rules.partyOnlyWhenDue || paid.due > Money())};
        QCoro::Task<Result<TradeWrites>> reading =
            this->readTrade(lines.value(), m_rules.change, party, paid.due, m_trade.texts);
        const Result<TradeWrites> read = co_await reading;
        if (!read)
            co_return read.error();
        const Record record =
            m_rules.withPayment(ask.record, ask.received, ask.paymentType, this->sellerName());
        QCoro::Task<Result<Record>> sending = sendTrade(record, read.value());
        const Result<Record> sent = co_await sending;
        co_return sent;
    }

    // Numbers `record`, already paid, and stores it under its key with `writes` and its journal
    // entry, as one update.
    QCoro::Task<Result<Record>> sendTrade(Record record, TradeWrites writes)
    {
        QCoro::Task<Result<qint64>> reserving = this->reserveNumber();
        const Result<qint64> number = co_await reserving;
        if (!number)
            co_return number.error();
        record.invoiceNumber = QString::number(number.value());
        record.storeKey = this->recordKey();

        AtomicUpdate update;
        update.set({this->m_side.records, record.storeKey}, record.toJson());
        BookingBase::addProductWrites(update, writes.products);
        if (writes.partyDue)
            update.set({QStringLiteral("Customers"), writes.partyKey, QStringLiteral("due")},
                       *writes.partyDue);

        DailyTransactionModel entry;
        entry.name = record.customerName;
        entry.date = record.purchaseDate;
        entry.type = m_trade.entryType;
        entry.total = record.totalAmount;
        const Money paid = record.totalAmount - record.dueAmount;
        entry.paymentIn = m_trade.paysOut ? Money() : paid;
        entry.paymentOut = m_trade.paysOut ? paid : Money();
        entry.id = record.invoiceNumber;
        entry.*embedded = record;
        QCoro::Task<Result<DailyTransactionModel>> journaling = this->addJournal(update, entry);
        const Result<DailyTransactionModel> journal = co_await journaling;
        if (!journal)
            co_return journal.error();
        QCoro::Task<Result<Done>> sending = this->send(update);
        const Result<Done> stored = co_await sending;
        if (!stored)
            co_return stored.error();
        co_return record;
    }

    TradeSide m_trade;
    TradeRules<Record> m_rules;
};

// What makes one sale or purchase the same record: its lines, amounts and party (by store key),
// not the moment nor the number "Paiement" gave it.
template <typename Record> QByteArray tradeSignature(const Record& record, const QString& partyKey)
{
    QJsonObject json = record.toJson();
    for (const QString& key :
         {QStringLiteral("purchaseDate"), QStringLiteral("invoiceNumber"), QStringLiteral("time")})
        json.remove(key);
    // Nor when a line was written, nor the stock its product had when it came into the cart: the
    // same cart made again on another screen is the same record.
    QJsonArray lines;
    for (const QJsonValue& line : json.value(QStringLiteral("productList")).toArray()) {
        QJsonObject traded = line.isString()
                                 ? QJsonDocument::fromJson(line.toString().toUtf8()).object()
                                 : line.toObject();
        traded.remove(QStringLiteral("time"));
        traded.remove(QStringLiteral("stock"));
        lines.append(traded);
    }
    json.insert(QStringLiteral("productList"), lines);
    QJsonArray keys;
    if (record.productList) {
        for (const auto& line : *record.productList)
            keys.append(line.storeKey);
    }
    json.insert(QStringLiteral("productKeys"), keys);
    json.insert(QStringLiteral("customerKey"), partyKey);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The booking the screens of one side keep across their tries, at most once; it outlives the
// screen, so that a cashier who leaves after a try whose outcome is unknown and comes back
// meets that try again. The same record asked for again keeps its booking until it is known
// stored, and so does another record after a try whose outcome is unknown: that try is settled
// first and, found stored, is what the booking gives (kEarlierStored), with nothing of the new
// record stored. Another record gets a booking of its own, which bears the number that a try
// known to have written nothing left unused; so does any record once the shop in use changed.
template <typename Storing> class KeptBooking {
public:
    // The booking for the record of `signature` (see tradeSignature); `make` makes a new one.
    std::shared_ptr<Storing> forRecord(const QByteArray& signature,
                                       const std::function<std::shared_ptr<Storing>()>& make)
    {
        if (!m_kept || m_kept->isStored() || !m_kept->isForShopInUse() ||
            (signature != m_kept->sentFor() && !m_kept->isUnsettled())) {
            std::shared_ptr<Storing> next = make();
            if (m_kept)
                next->takeUnusedNumber(*m_kept);
            m_kept = std::move(next);
        }
        m_kept->ask(signature);
        return m_kept;
    }

private:
    std::shared_ptr<Storing> m_kept;
};

} // namespace tq
