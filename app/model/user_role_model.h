#pragma once

#include "core/permissions.h"
#include "core/result.h"
#include "model/record_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tq {

// A sub-user's role: whose shop it works on, under which title, with which grants. Stored at
// "Admin Panel/User Role/<sub-user account id>".
class UserRoleModel final {
public:
    QString email;
    QString userTitle;
    QString databaseId; // the owner's account id: the node the sub-user works on
    Permissions permissions;
    std::optional<QString> userRoleName;
    // The record's key in the role collection; set by the reads, never written.
    std::optional<QString> roleKey;
    // Other programs may keep a password in the record ("mdp"): only its presence is kept
    // here, so that it can be masked on screen, and it is never written back.
    bool hasStoredPassword = false;

    // Fails, with a French message, on a missing or wrongly typed required value.
    static Result<UserRoleModel> fromJson(const QJsonObject& json);
    static Result<UserRoleModel> fromJson(const QJsonValue& json);

    // The answer to GET "Admin Panel/User Role/<uid>": 200 and null is an account without a
    // role (an owner), 200 and a record is its role; any other answer fails, so that a
    // sub-user is never taken for the owner of an empty shop.
    static Result<std::optional<UserRoleModel>>
    fromOwnRoleAnswer(int status, const QJsonValue& body, const QString& uid);

    // The stored form in its key order, "time" (now, in milliseconds) last.
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const UserRoleModel&) const = default;
};

} // namespace tq
