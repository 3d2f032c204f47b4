#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tq {

// Equal texts of the records decoded at one time, held once. A collection of years of sales
// names the same few customers, sellers, payment types and products on every record; decoded
// one by one, each would hold its own copy of each text. While a `Scope` is alive anywhere in
// the program, `share` gives an equal text already given on the same thread, so the records
// share it (each decoding thread keeps a pool of its own, so that none waits for another; the
// texts are shared with an atomic count, so a record may go to any thread). Once the last
// scope ends, every thread's pool lets go of everything: the records keep what they share, and
// nothing of a shop outlives its records. Without a scope, `share` gives what it is given.
//
// Only texts that recur from record to record go through it; keys, invoice numbers and full
// dates and times are unique, and sharing them would only grow the pool.
class TextPool final {
public:
    // Construct one around the decoding of many records, on any thread; scopes may overlap.
    class Scope final {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // An equal text already held, or `text` itself, which the pool then holds.
    static QString share(QString text);
    static std::optional<QString> share(std::optional<QString> text);
    // The same for a value: a text is held on its own, apart from the record it was read
    // from; an object, or an empty list, is held when the same JSON text comes again. Other
    // values hold no memory of their own and come back as they are.
    static QJsonValue share(const QJsonValue& value);

    // Whether a scope is alive, and how many entries the pool holds.
    static bool active();
    static qsizetype size();

    // The most entries the pool holds (a text counts once, and once more for each thread that
    // looked it up); past that, what comes is given back unshared.
    static constexpr qsizetype kMaxEntries = 1 << 18;
};

} // namespace tq
