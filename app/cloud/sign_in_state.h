#pragma once

#include "core/permissions.h"

#include <QObject>
#include <QString>

class QSettings;

namespace tq {

// Who works on which node: the process-wide sign-in state, and the three values kept in the
// local settings ("userId", "subUserTitle", "isSubUser", plus the flag "loginOrNot").
class SignInState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInState)

public:
    struct Values {
        QString email;
        QString activeDatabaseId;
        bool isSubUser = false;
        QString subUserTitle;
        QString roleName;
        Permissions permissions; // the active role's; all granted for an owner

        bool operator==(const Values&) const = default;
    };

    SignInState(QString databaseBaseUrl, QSettings& settings, QObject* parent = nullptr);

    const QString& databaseBaseUrl() const { return m_base; }
    const Values& values() const { return m_values; }
    const QString& activeDatabaseId() const { return m_values.activeDatabaseId; }
    bool isSubUser() const { return m_values.isSubUser; }
    const QString& subUserTitle() const { return m_values.subUserTitle; }
    const Permissions& permissions() const { return m_values.permissions; }
    // The seller name written on sales, purchases and due collections.
    QString sellerName() const;

    // A whole sign-in at once: memory and settings together, synchronously.
    void commitSignIn(const Values& values, bool markLoggedIn);
    // Sign-out: every value back to its start (no node, the active role with all grants); the
    // settings stay.
    void signOut();
    // Fills in from the settings only what the current sign-in has not set.
    void restoreFromSettings();

Q_SIGNALS:
    void changed();

private:
    QString m_base;
    QSettings& m_settings;
    Values m_values;
};

} // namespace tq
