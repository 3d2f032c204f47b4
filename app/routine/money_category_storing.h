#pragma once

#include "core/result.h"
#include "model/money_entry.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace tq {

class RestClient;
class SignInState;

// Adds, changes and removes the expense or income categories, each addressed by its store key.
// Every check runs on what the store holds just before the write: the names of the categories
// (a category another till stored meanwhile counts), and for a removal the records of the same
// side that still name the category.
class MoneyCategoryStoring final {
public:
    MoneyCategoryStoring(RestClient& rest, const SignInState& state, MoneySide side);

    // The refusal of `name` (trimmed) among `categories`, leaving out the one keyed
    // `ownKey`: "Entrez le nom de la catégorie" for a blank name, "Le nom de la catégorie existe
    // déjà" for one whose duplicate key another category has; "" when it passes.
    static QString nameRefusal(const QString& name, const QList<MoneyCategory>& categories,
                               const QString& ownKey = {});
    // Whether a record names `category`, compared by the duplicate key.
    static bool isInUse(const QList<MoneyEntry>& entries, const QString& category);

    // Posts a new category; gives it with its key.
    QCoro::Task<Result<MoneyCategory>> add(QString name, QString description);
    // Writes the name and the description of the stored category `category`. A new name is
    // refused ("IN_USE", "Cette catégorie ne peut pas être modifiée") while a record of the
    // side, read again, names the category; its description may still change.
    QCoro::Task<Result<MoneyCategory>> edit(MoneyCategory category, QString name,
                                            QString description);
    // Refuses ("IN_USE") when a record of the side, read again, names `category`.
    QCoro::Task<Result<Done>> checkRemovable(MoneyCategory category);
    // Deletes `category` unless a record of the side names it.
    QCoro::Task<Result<Done>> remove(MoneyCategory category);

private:
    QCoro::Task<Result<QList<MoneyCategory>>> readCategories();
    QCoro::Task<Result<QList<MoneyEntry>>> readEntries();

    RestClient& m_rest;
    const SignInState& m_state;
    MoneySide m_side;
};

} // namespace tq
